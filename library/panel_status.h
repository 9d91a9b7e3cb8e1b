#pragma once
// The programming status an open panel card shows ("Прибор
// запрограммирован" or not, with the times of the last change and the last
// write). Code that changes a panel's marks outside its card (the COM link
// after a programming run) asks for a refresh here; the panel card installs
// the refresh when it registers itself. Without one installed the request
// does nothing.
#include <functional>

namespace vx::library {

// Installs the refresh (an empty function removes it).
void SetPanelStatusRefresh(std::function<void()> refresh);

// Refreshes the open panel card's status, if a refresh is installed.
void RefreshPanelStatus();

}  // namespace vx::library
