#pragma once
// The windows of a long operation on the database files (the backup, the
// compaction, the roll-back's wait for the check of the start-up's copy),
// and its work run off the window's thread.
//
// BusyWindows, for as long as it lives: the main window disabled, the tree
// and the background hidden, the child windows closed and the progress
// window shown; then everything as it was, the data menus (Сервис, Поиск,
// Журналы) as they were before, not as the progress window's end leaves
// them (after a start that did not get through, Сервис stays alone).
//
// Run carries the work out on a thread of its own, with its own database
// connections, while the window's thread keeps its event loop running: the
// progress window repaints and moves on, timers fire, and a window the
// window manager asks to close stays until the work is done.
#include <array>
#include <functional>
#include <optional>

#include "model/progress.h"

namespace vx::core {

class BusyWindows {
 public:
  // `progress` shows `info` over a bar of `maximum` steps.
  BusyWindows(model::Progress& progress, const char* info, int maximum);
  ~BusyWindows();
  BusyWindows(const BusyWindows&) = delete;
  BusyWindows& operator=(const BusyWindows&) = delete;

  // One step of the bar.
  void Step();
  // The progress window goes (a message is shown next); the rest stays.
  void CloseSplash();
  // Everything back as it was (once; the destructor does it otherwise).
  void Restore();

  // Runs `work` off the window's thread (RunBesideEventLoop); each call of
  // the step it is given moves the bar on by one, shown by the window's
  // thread. Raises what `work` raised.
  void Run(const std::function<void(const std::function<void()>& step)>& work);

 private:
  static constexpr std::size_t kDataMenus = 3;
  model::Progress& progress_;
  std::array<std::optional<bool>, kDataMenus> menusBefore_;  // enabled, for each menu found
  bool restored_ = false;
};

// Runs `work` on a thread of its own and returns once it is done, raising
// what it raised. Meanwhile the calling thread, when it is the window's,
// runs its event loop, calling `woken` each time the loop wakes (a wake of
// the work's: WakeWindowThread), and holds back the window manager's
// requests to close a window. Without an application, off the window's
// thread, or without a thread to be had, `work` runs here.
void RunBesideEventLoop(const std::function<void()>& work, const std::function<void()>& woken = {});
// Wakes the window's thread from the work's (RunBesideEventLoop's `woken`).
void WakeWindowThread();
// Waits `milliseconds` with the event loop running (the progress window's
// pause at the end of a backup).
void PauseBesideEventLoop(int milliseconds);

}  // namespace vx::core
