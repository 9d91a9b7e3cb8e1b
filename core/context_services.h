#pragma once
// What the layers below the component tree (the forms engine, the
// configuration library) use of the tree and of the main window's lock:
// placeholder expansion, the selection context of a given record, the
// change journal's row, and a share of the main window's lock.
// The program installs them once at start
// (vx::tree::InstallContextServices); a service called before it is
// installed raises DbError 91 ("Object variable not set") instead of doing
// nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "model/codes.h"

namespace vx::core {

// One holder's share of the main window's lock: a card in edit mode, an
// exchange with a device, a dialog that works over the main window. While
// any share is held the tree, the background and the six menus stay
// disabled, whatever asks them enabled meanwhile; they come back only when
// the last share goes. Move-only: dropping it, or Release, gives the share
// back once, on every path. The lock's keeper (library::HoldMainWindow)
// makes it with the function that gives its share back; the lock has no
// other way in, so no holder can leave it behind.
class [[nodiscard]] MainWindowHold {
 public:
  using GiveBack = void (*)();
  MainWindowHold() = default;  // holds nothing
  explicit MainWindowHold(GiveBack giveBack) : giveBack_(giveBack) {}
  ~MainWindowHold() { Release(); }
  MainWindowHold(MainWindowHold&& other) noexcept : giveBack_(std::exchange(other.giveBack_, nullptr)) {}
  MainWindowHold& operator=(MainWindowHold&& other) noexcept {
    if (this != &other) {
      Release();
      giveBack_ = std::exchange(other.giveBack_, nullptr);
    }
    return *this;
  }
  MainWindowHold(const MainWindowHold&) = delete;
  MainWindowHold& operator=(const MainWindowHold&) = delete;

  explicit operator bool() const { return giveBack_ != nullptr; }
  // Gives the share back; a hold given back or never held is left alone.
  void Release() {
    if (GiveBack giveBack = std::exchange(giveBack_, nullptr)) giveBack();
  }

 private:
  GiveBack giveBack_ = nullptr;
};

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
  // A share of the main window's lock, held until it is dropped.
  std::function<MainWindowHold()> HoldMainWindow;
};

ContextServices& Services();

// The installed services, each raising DbError 91 when not installed.
std::string ExpandPlaceholders(const std::string& text);
void SetRecordContext(std::int32_t classId, std::int32_t recordId);
void AddJournalRow(model::JournalOperation operation, std::int32_t record, std::int32_t classId,
                   const std::string& text);
[[nodiscard]] MainWindowHold HoldMainWindow();

}  // namespace vx::core
