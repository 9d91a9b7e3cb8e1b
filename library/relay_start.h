#pragma once
// The partition that starts an output's relay is named inside the output's
// packed parameters (ВЫХОД.ДАННЫЕ), by the partition's code. When partitions
// are copied or deleted, the outputs that name them are pointed again here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/value.h"

namespace vx::library {

// For each output that `outputs` selects (a query whose first three columns
// are КОД_ВЫХОДА, ДАННЫЕ and КОД_ПРИБОРА, with `params` bound) and whose
// start partition is not 0 and one that `names` picks, asks `to` for the
// code it names from now on (given the start partition and the output's
// panel) and writes it when it differs. The outputs are read row by row and
// only the picked ones kept. Outputs whose parameters do not hold the field
// are left as they are. Returns the panels (КОД_ПРИБОРА, in order, each
// once) of the relays it pointed at none (0). Runs inside the caller's
// transaction; errors reach the caller.
std::vector<std::int32_t> RepointRelayStartPartitions(
    const std::string& outputs, const std::vector<vx::db::Value>& params,
    const std::function<bool(std::int64_t)>& names,
    const std::function<std::int64_t(std::int64_t, const vx::db::Value&)>& to);

}  // namespace vx::library
