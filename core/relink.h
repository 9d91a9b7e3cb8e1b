#pragma once
// The links of the front end to the data file, made afresh at every start:
// every linked table definition is deleted, then one link is made per row of
// `Tables`, to the table of the same name in the data file.
#include <functional>
#include <string>

#include "core/upgrade.h"
#include "model/progress.h"
#include "platform/db/database.h"

namespace vx::core {

// The connect text of a linked table: "MS Access;PWD=<password>;DATABASE=<file>".
std::string LinkedTableConnect(const std::string& password, const std::string& dataFile);

// The text of each step of the relinking.
inline constexpr char kRelinkStepText[] = "Пожалуйста, подождите! Обновление связей... ";

// Relinks the front end `front` to `dataFile`. Every operation runs through
// `guard` (deleting the old links, reading `Tables`, and for each table its
// append and its refresh); false when the guard ended the connection. An
// empty `Tables` fails at the move to its last row, as a missing table fails
// at its link. `progress` starts with a bar of one step per table standing
// at 1, steps once per linked table (kRelinkStepText) and finishes after
// the last; a relinking that fails leaves it to the caller to finish.
bool RelinkTables(vx::db::Database& front, const std::string& password, const std::string& dataFile,
                  const StepGuard& guard = RunUnguarded, model::Progress& progress = model::NoProgress());

}  // namespace vx::core
