#pragma once
// The main window's commands of the key window: MFind(7), the Поиск menu's
// "ключ" — a key presented to a reader is looked up, its full identifier is
// written into every key record that ends in the same 14 characters, and
// the key search shows the sites, panels and keys that hold it.
#include <string>

#include "core/command_registry.h"

namespace vx::keys {

// Runs the key search for an identifier read: binds it into the matching
// key records and opens the tree's key search window (FSubTree in its key
// search regime, empty when no key holds the identifier), or the handler
// installed through library::SetKeySearchHandler. False only for an empty
// identifier (the reader was cancelled): nothing is searched then.
bool ShowKeyHolders(const std::string& identifier);

// MFind(7): the child windows closed (the search window hidden), FFind and
// FSubTree unloaded, CurrentClassId 7, the key window in regime 1, then
// ShowKeyHolders.
void FindKey();

// MFind(7) and the "в ключ" items (MExportKey, MExportMerkanTm: the selected
// panel's image onto a key through the export driver), and the key window
// as the export driver's target 0.
void RegisterKeyCommands(core::CommandRegistry& commands);

}  // namespace vx::keys
