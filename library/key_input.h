#pragma once
// The key-input window as the rest of the program reaches it. keys/ owns the
// window and installs its opener at start; a card that adds a key, the key
// search and the export to a Touch Memory key open it through here and read
// its result from KeyIdentifier() (and, for a password opened for editing,
// EditState and CurrentSelection of class 7 in the shared state).
//
// Regimes: 0 a new key of the selected panel (or a password), 1 find a key
// in the database, 2 write the image in ExportBuffer() onto a key.
#include <functional>
#include <string>

namespace vx::library {

// The identifier the key window accepted; "" when none.
std::string& KeyIdentifier();
// The image length the transfer windows set from the panel type.
int& ExportSize();

// Shows the key window modally in `regime`; returns when it has closed.
using KeyInputOpener = std::function<void(int regime)>;
void SetKeyInputOpener(KeyInputOpener opener);
// False when no opener is installed (nothing is shown). Regimes other than
// 2 claim the devices while the window is open (ClaimExchange); while
// another exchange runs the window is refused (true, KeyIdentifier() empty:
// no key read). Regime 2 is opened by the export driver under its claim.
bool OpenKeyInput(int regime);

// The key search of the component tree: shows the sites, panels and keys
// holding `identifier`. The tree's search window installs it.
using KeySearchHandler = std::function<void(const std::string& identifier)>;
void SetKeySearchHandler(KeySearchHandler handler);
// False when no handler is installed.
bool OpenKeySearch(const std::string& identifier);

}  // namespace vx::library
