#pragma once
// The links of the front end to the data file, checked at every start: one
// link per row of `Tables`, to the table of the same name in the data file,
// and no other link. Links that are so already are kept; otherwise the whole
// link catalogue is written afresh at once.
#include <functional>
#include <string>
#include <vector>

#include "core/upgrade.h"
#include "model/progress.h"
#include "platform/db/database.h"

namespace vx::core {

// The connect text of a linked table: "MS Access;PWD=<password>;DATABASE=<file>".
std::string LinkedTableConnect(const std::string& password, const std::string& dataFile);

// The text of each step of the relinking.
inline constexpr char kRelinkStepText[] = "Пожалуйста, подождите! Обновление связей... ";

// Whether the links of `front` are exactly one per name, each to the table
// of that name with `connect`, and each reaches its table.
bool LinksAreCurrent(const vx::db::Database& front, const std::vector<std::string>& names, const std::string& connect);

// Relinks the front end `front` to `dataFile`. Reading `Tables` and the
// writing of the links run through `guard`; false when the guard ended the
// connection. An empty `Tables` fails at the move to its last row; a table
// that cannot be linked fails the writing, which leaves the links as they
// were (3024, 3031, 3011 …). Current links (LinksAreCurrent) are kept
// without a write. `progress` starts with a bar of one step per table
// standing at 1, steps once per table (kRelinkStepText) and finishes after
// the last; a relinking that fails leaves it to the caller to finish.
bool RelinkTables(vx::db::Database& front, const std::string& password, const std::string& dataFile,
                  const StepGuard& guard = RunUnguarded, model::Progress& progress = model::NoProgress());

}  // namespace vx::core
