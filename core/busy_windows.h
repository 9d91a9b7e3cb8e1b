#pragma once
// The windows of a long operation on the database files (the backup, the
// compaction, the roll-back and the start it runs again), and its work run
// off the window's thread.
//
// BusyHold, for as long as it lives: nothing the user does at the main
// window reaches the program, and a request to close it waits for the end
// of the work (below).
//
// BusyWindows, for as long as it lives: a hold, the main window disabled,
// the tree and the background hidden, the child windows closed and the
// progress window shown; then everything as it was, the data menus
// (Сервис, Поиск, Журналы) as they were before, not as the progress
// window's end leaves them (after a start that did not get through, Сервис
// stays alone).
//
// Run carries the work out on a thread of its own, with its own database
// connections, while the window's thread keeps its event loop running: the
// progress window repaints and moves on, timers fire, and a window the
// window manager asks to close stays until the work is done.
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "model/progress.h"

namespace vx::core {

// A hold of the main window while work on the database files runs (holds
// nest; the outermost one's work is named). Meanwhile the user's input to
// the main window (the mouse, the keys, the wheel, its menus' shortcuts)
// is dropped, as a disabled window drops it, the progress window's
// excepted: nothing the user does there runs into the work, whatever
// enables the window on the way (the start-up run again). A request of the
// window manager to close the main window is held, whenever it comes: also
// while a box of the work waits for the user's answer (its question, a
// failure, its report), where Qt itself drops it unseen (the window
// system's report of it is read: ui/close_request.h), and with the click
// that started the work. The request is carried out, as the window
// manager's, once the outermost hold has ended and no modal window is up.
// The user is told once, in a box that waits for nobody, that the program
// closes when the work ends (ClosesWhenDoneText): while the work runs, not
// over a box that waits for an answer (a request asked then is told when
// the work's windows come up, or, when they are up already, once the box
// is answered: for a question of the work, once its answer is read and
// with what the work goes on with, AskInWork), and not once they went
// (CloseNotice: the report comes next, the close right after it); the box
// goes when the work's windows do. Other windows (message boxes, dialogs)
// take input and close as ever. Held on the window's thread.
class BusyHold {
 public:
  // `work` in the genitive, as the notice names it ("копирования базы данных").
  explicit BusyHold(const char* work = kCurrentWork);
  ~BusyHold();
  BusyHold(const BusyHold&) = delete;
  BusyHold& operator=(const BusyHold&) = delete;

  // The notice goes (the work is done, its report comes next); a close
  // asked stays held until the outermost hold ends, and one asked from now
  // on is held without a notice.
  static void CloseNotice();

  static constexpr const char* kCurrentWork = "текущей операции";
};

// "Программа будет закрыта по окончании <work>."
QString ClosesWhenDoneText(const char* work);

// Asks, as ui::MsgBox does, a question of the work under way whose answer
// decides what the work goes on with (the backup's whether to replace an
// earlier copy: no copy is made after Cancel). A close asked while it waits
// is told once the answer is known, not as the box goes, in a notice that
// names the work `after` gives for the answer; that is the work's name for
// the rest of the outermost hold (nullptr keeps the name it has).
int AskInWork(const QString& prompt, int style, const QString& title,
              const std::function<const char*(int answer)>& after);

class BusyWindows {
 public:
  // `progress` shows `info` over a bar of `maximum` steps; `work` names the
  // work for the hold.
  BusyWindows(model::Progress& progress, const char* info, int maximum, const char* work);
  ~BusyWindows();
  BusyWindows(const BusyWindows&) = delete;
  BusyWindows& operator=(const BusyWindows&) = delete;

  // One step of the bar.
  void Step();
  // The progress window goes (a message is shown next), and the notice of a
  // held close with it; the rest stays.
  void CloseSplash();
  // Everything back as it was (once; the destructor does it otherwise).
  void Restore();
  // Reads the data menus as they are now: they are given back so, not as
  // they were before (the start-up has run again and set them).
  void ReadMenus();

  // Runs `work` off the window's thread (RunBesideEventLoop); each call of
  // the step it is given moves the bar on by one, shown by the window's
  // thread. Raises what `work` raised.
  void Run(const std::function<void(const std::function<void()>& step)>& work);

 private:
  static constexpr std::size_t kDataMenus = 3;
  BusyHold hold_;
  model::Progress& progress_;
  std::array<std::optional<bool>, kDataMenus> menusBefore_;  // enabled, for each menu found
  bool restored_ = false;
};

// Runs `work` on a thread of its own and returns once it is done, raising
// what it raised. Meanwhile the calling thread, when it is the window's,
// runs its event loop, calling `woken` each time the loop wakes (a wake of
// the work's: WakeWindowThread), under a BusyHold. Without an application,
// off the window's thread, or without a thread to be had, `work` runs here.
void RunBesideEventLoop(const std::function<void()>& work, const std::function<void()>& woken = {});
// Wakes the window's thread from the work's (RunBesideEventLoop's `woken`).
void WakeWindowThread();
// Waits `milliseconds` with the event loop running, under a BusyHold (the
// progress window's pause at the end of a backup).
void PauseBesideEventLoop(int milliseconds);

}  // namespace vx::core
