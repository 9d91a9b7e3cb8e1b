#pragma once
// The request bodies of the panel commands (ExportCommand rows), built for
// the current selection by the panel image builder. The panel links send
// them; the image builder fills them. The two meet here: the builder
// installs itself at start-up (SetCommandBodyBuilder), and until it has,
// asking for a body raises.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vx::library {

// The body of the command whose ExportCommand.CommandID is given, for the
// records of CurrentSelection (the panel, and for the key command the key
// of class 7). Raises when it cannot be built.
using CommandBodyBuilder = std::function<std::vector<std::uint8_t>(std::int32_t commandId)>;

// Installs the builder (an empty function removes it).
void SetCommandBodyBuilder(CommandBodyBuilder builder);
bool HasCommandBodyBuilder();

// Builds a body; std::runtime_error when no builder is installed, or the
// builder's own error.
std::vector<std::uint8_t> BuildCommandBody(std::int32_t commandId);

}  // namespace vx::library
