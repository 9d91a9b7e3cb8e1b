/*
 * Keeps two maps from command to handler, owners and fallbacks, and resolves a command to its
 * owner's handler first, its fallback otherwise. Register refuses an empty handler or a second
 * owner; RegisterFallback refuses only an empty handler and replaces an earlier fallback. A
 * process-wide pointer names the registry the free functions run commands from.
 */
#include "core/command_registry.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vx::core {

void CommandRegistry::Register(model::CommandId id, Handler handler) {
  if (!handler) throw std::logic_error("No handler for the command " + std::string(id.name));
  // emplace leaves the map unchanged when the id is already there, so the first owner's handler
  // stays and the second registration throws.
  if (!owned_.emplace(id, std::move(handler)).second)
    throw std::logic_error("The command " + std::string(id.name) + "(" + std::to_string(id.index) +
                           ") is registered twice");
}

void CommandRegistry::RegisterFallback(model::CommandId id, Handler handler) {
  if (!handler) throw std::logic_error("No handler for the command " + std::string(id.name));
  fallbacks_[id] = std::move(handler);
}

const CommandRegistry::Handler* CommandRegistry::Find(model::CommandId id) const {
  if (auto it = owned_.find(id); it != owned_.end()) return &it->second;
  if (auto it = fallbacks_.find(id); it != fallbacks_.end()) return &it->second;
  return nullptr;
}

std::vector<model::CommandId> CommandRegistry::Commands() const {
  std::vector<model::CommandId> ids;
  for (const auto& [id, handler] : owned_) ids.push_back(id);
  for (const auto& [id, handler] : fallbacks_)
    if (!owned_.count(id)) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

namespace {
const CommandRegistry*& Active() {
  static const CommandRegistry* active = nullptr;
  return active;
}
}  // namespace

void SetActiveCommands(const CommandRegistry* commands) { Active() = commands; }

bool RunCommand(model::CommandId id) {
  const CommandRegistry* commands = Active();
  const CommandRegistry::Handler* handler = commands ? commands->Find(id) : nullptr;
  if (!handler) return false;
  (*handler)();
  return true;
}

bool HasActiveCommand(model::CommandId id) {
  const CommandRegistry* commands = Active();
  return commands && commands->Find(id);
}

}  // namespace vx::core
