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

// For each output that `outputs` selects (a query whose first two columns
// are КОД_ВЫХОДА and ДАННЫЕ, with `params` bound) and whose start partition
// is not 0, asks `to` for the code it names from now on and writes it when
// it differs. Outputs whose parameters do not hold the field are left as
// they are. Runs inside the caller's transaction; errors reach the caller.
void RepointRelayStartPartitions(const std::string& outputs, const std::vector<vx::db::Value>& params,
                                 const std::function<std::int64_t(std::int64_t)>& to);

}  // namespace vx::library
