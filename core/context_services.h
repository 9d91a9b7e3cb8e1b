#pragma once
// What the layers below the component tree (the forms engine, the
// configuration library) use of the tree and of the main window's lock:
// placeholder expansion, the selection context of a given record, the
// change journal's row, and the lock of the main window. The program installs them once at start
// (vx::tree::InstallContextServices); a service called before it is
// installed raises DbError 91 ("Object variable not set") instead of doing
// nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "model/codes.h"

namespace vx::core {

struct ContextServices {
  // The text with every "?CCSS" placeholder replaced by CurrentSelection(SS, CC).
  std::function<std::string(const std::string&)> ExpandContextPlaceholders;
  // Rebuilds CurrentSelection for a record of a class and the classes above it.
  std::function<void(std::int32_t classId, std::int32_t recordId)> SetCurrentContext;
  // Adds the change journal's row (operation, record, class, text; 0 for
  // the current record and class).
  std::function<void(model::JournalOperation operation, std::int32_t record, std::int32_t classId,
                     const std::string& text)>
      AddJournalRecord;
  // Disables and enables the tree, the background and the main menus.
  std::function<void()> LockMainWindow;
  std::function<void()> UnlockMainWindow;
};

ContextServices& Services();

// The installed services, each raising DbError 91 when not installed.
std::string ExpandPlaceholders(const std::string& text);
void SetRecordContext(std::int32_t classId, std::int32_t recordId);
void AddJournalRow(model::JournalOperation operation, std::int32_t record, std::int32_t classId,
                   const std::string& text);
void LockMainWindow();
void UnlockMainWindow();

}  // namespace vx::core
