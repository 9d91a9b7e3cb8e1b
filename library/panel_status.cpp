/*
 * Keeps one installed refresh in a function-local static; RefreshPanelStatus calls it only when
 * one is installed.
 */
#include "library/panel_status.h"

namespace vx::library {

namespace {
std::function<void()>& Refresh() {
  static std::function<void()> refresh;
  return refresh;
}
}  // namespace

void SetPanelStatusRefresh(std::function<void()> refresh) { Refresh() = std::move(refresh); }

void RefreshPanelStatus() {
  if (Refresh()) Refresh()();
}

}  // namespace vx::library
