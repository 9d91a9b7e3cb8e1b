#pragma once
// FMain: the main window. An MDI window that holds the tree window on its
// left half and the background FSubstrate on its right half, with the cards
// and other child windows over the background; the main menu, the invisible
// context menu of the tree and the three programming menus the panel card
// pops up; the two timers of the serial reply pump and the slot of the
// panels' serial port; the shared file dialog. Closing it ends the program
// after the check for panels still waiting to be programmed.
//
// A menu item runs a command only once the command is wired to it: the
// subsystems register their commands in a core::CommandRegistry and the
// program has the main window resolve it (ResolveCommands). Until then an
// item is disabled, never a silent no-op.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <vector>

#include "core/command_registry.h"
#include "platform/ui/window_registry.h"

class QAction;
class QMdiArea;
class QTimer;

namespace vx::ui {
class FileDialog;
}

namespace vx::shell {

class FMain : public QMainWindow, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FMain";

  FMain();
  ~FMain() override;

  QMdiArea* mdiArea() const { return mdi_; }
  // The inner (client) area in twips.
  double ScaleWidth() const;
  double ScaleHeight() const;

  QTimer* TimerInPocket;    // 50 ms, off: gathers a panel's reply bytes
  QTimer* TControlTimeOut;  // 10 s, off: ends an unanswered exchange
  // The handlers of the two timers (the reply pump installs them); a timer
  // that ticks without one stops.
  void SetTimerHandlers(std::function<void()> inPocket, std::function<void()> timeOut);

  // The serial port through which panels are programmed over a COM port;
  // the panel links put it here (owned by the main window from then on).
  QObject* MSComm1() const { return comm_; }
  void SetMSComm1(QObject* port);

  // The common file dialog of the main window's file commands; it keeps its
  // properties from one use to the next.
  ui::FileDialog* CDialog;

  // The menu item `name` (element `index` of a control array), or nullptr.
  QAction* MenuItem(const QString& name, int index = -1) const;
  // Wires a command to a menu item and enables it. Returns false when the
  // menu has no such item.
  bool SetMenuCommand(const QString& name, int index, std::function<void()> command);
  bool SetMenuCommand(model::CommandId id, std::function<void()> command);
  // Wires every command of the registry to its menu item (a command
  // registered again replaces the earlier wiring). Returns the commands
  // that name no item of the menus (none in a sound program).
  std::vector<model::CommandId> ResolveCommands(const core::CommandRegistry& commands);

  // The handlers of the commands the main window carries out itself.
  void MFileExit_Click();
  void MHelpHelp_Click();
  void MHelpAbout_Click();
  // Opens the journal window for whatever report ReportRequest names (other
  // windows call it; ReportRequest is left as it is).
  void MJournal_Click();

  // Load: the background on the right half (disabled), the tree window on
  // the left half.
  void FormLoad() override;
  // The exit check: true (stay open) when the user chose not to leave.
  bool FormQueryUnload(ui::UnloadMode mode) override;
  // Closes both connections (errors ignored) and ends the program.
  void FormUnload() override;
  // Puts the two halves in place.
  void Form_Resize();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The client area (the MDI area's viewport) settles after the window's
  // own resize: the halves follow it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMdiArea* mdi_;
  QPointer<QObject> comm_;
  std::function<void()> inPocket_, timeOut_;
};

}  // namespace vx::shell
