#include "library/command_bodies.h"

namespace vx::library {

namespace {
CommandBodyBuilder& Builder() {
  static CommandBodyBuilder builder;
  return builder;
}
}  // namespace

void SetCommandBodyBuilder(CommandBodyBuilder builder) { Builder() = std::move(builder); }

bool HasCommandBodyBuilder() { return static_cast<bool>(Builder()); }

std::vector<std::uint8_t> BuildCommandBody(std::int32_t commandId) {
  if (!Builder()) throw std::runtime_error("no builder of panel command bodies is installed");
  return Builder()(commandId);
}

}  // namespace vx::library
