#pragma once
// The exit check of the main window: the panels changed since they were
// last programmed, and the question listing them.
#include <QString>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace vx::shell {

struct PanelAwaitingProgramming {
  std::string number;    // four digits
  std::string typeName;  // the panel type's name; empty for a panel without a type
};

// The panels whose ЗАПИСЬ is above 0, as the database returns them. Raises
// DbError when the query fails.
std::vector<PanelAwaitingProgramming> ReadPanelsAwaitingProgramming(vx::db::Database& db);

// The question of the exit check listing the panels; "" when there are none.
QString ExitCheckText(const std::vector<PanelAwaitingProgramming>& panels);

}  // namespace vx::shell
