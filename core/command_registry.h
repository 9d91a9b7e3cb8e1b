#pragma once
// The one way a subsystem offers its commands to the main window. Each
// subsystem registers a handler per command it carries out (its own
// Register… function takes the registry); the program then has the main
// window resolve the registry (FMain::ResolveCommands), which wires every
// menu item that has a handler and leaves the others disabled. The order in
// which subsystems register does not matter:
//   - a command has one owner: registering it twice is a programming error
//     (std::logic_error);
//   - a fallback (the tree's "not available yet" for the items of its
//     context menu) runs only while no owner has registered the command,
//     whether the owner registers before or after it.
#include <functional>
#include <map>
#include <vector>

#include "model/commands.h"

namespace vx::core {

class CommandRegistry {
 public:
  using Handler = std::function<void()>;

  void Register(model::CommandId id, Handler handler);
  void RegisterFallback(model::CommandId id, Handler handler);

  // The handler of a command: its owner's, else its fallback, else nullptr.
  const Handler* Find(model::CommandId id) const;
  // True when an owner has registered the command.
  bool HasOwner(model::CommandId id) const { return owned_.count(id) != 0; }
  // Every command with a handler, in order of name and index.
  std::vector<model::CommandId> Commands() const;

 private:
  std::map<model::CommandId, Handler> owned_;
  std::map<model::CommandId, Handler> fallbacks_;
};

// The registry the main window resolved its menus from (FMain::
// ResolveCommands sets it), so that a window other than the main window
// (a card's button or property) runs the same handler as the menu item.
// The registry must outlive its use; nullptr clears it.
void SetActiveCommands(const CommandRegistry* commands);
// Runs the active registry's handler of a command; false when there is no
// active registry or it has no handler for the command.
bool RunCommand(model::CommandId id);
// Whether the active registry has a handler for a command (an item that
// would run nothing stays disabled).
bool HasActiveCommand(model::CommandId id);

}  // namespace vx::core
