#include "shell/fmain.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "core/shared_state.h"
#include "journals/report_request.h"
#include "library/window_lock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/redraw.h"
#include "platform/ui/twips.h"
#include "shell/exit_check.h"
#include "shell/fabout.h"
#include "shell/fmessage.h"
#include "shell/fsubstrate.h"
#include "shell/main_menu.h"
#include "shell/program_picture.h"

namespace vx::shell {

namespace {

// A half of the client area in pixels, kept inside it: half of an odd width
// rounds up, and the background beside the tree's half would then reach a
// pixel past the edge. The MDI area would show a scroll bar for that pixel,
// shrinking the client area, whose halves then fit, so that it hid it again,
// over and over.
QRect InsideClient(QRect half, const QWidget* client) {
  half.setWidth(std::max(0, std::min(half.width(), client->width() - half.x())));
  return half;
}

}  // namespace

FMain::FMain() {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Ventrix (вер. 2.1.0)"));
  setWindowIcon(ProgramIcon());

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MDIClient"));
  mdi_->setBackground(palette().color(QPalette::Dark));
  // A card taller or wider than the window (a small screen, a window the
  // system keeps from being maximized) is reached by scrolling.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A window that goes (the progress window, a dialog of the area) gives
  // the activation back to the one used before it, not to the first one
  // made (the background, which would cover the rest).
  mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setCentralWidget(mdi_);
  mdi_->viewport()->installEventFilter(this);
  ui::SetMdiArea(mdi_);

  BuildMainMenu(menuBar());

  TimerInPocket = new QTimer(this);
  TimerInPocket->setObjectName(QStringLiteral("TimerInPocket"));
  TimerInPocket->setInterval(50);
  connect(TimerInPocket, &QTimer::timeout, this, [this] {
    if (inPocket_)
      inPocket_();
    else
      TimerInPocket->stop();
  });

  TControlTimeOut = new QTimer(this);
  TControlTimeOut->setObjectName(QStringLiteral("TControlTimeOut"));
  TControlTimeOut->setInterval(10000);
  connect(TControlTimeOut, &QTimer::timeout, this, [this] {
    if (timeOut_)
      timeOut_();
    else
      TControlTimeOut->stop();
  });

  CDialog = new ui::FileDialog(this);
  CDialog->setObjectName(QStringLiteral("CDialog"));

  // The commands the main window carries out itself.
  SetMenuCommand(model::command::Exit, [this] { MFileExit_Click(); });
  SetMenuCommand(model::command::Help, [this] { MHelpHelp_Click(); });
  SetMenuCommand(model::command::About, [this] { MHelpAbout_Click(); });
}

FMain::~FMain() {
  if (ui::MdiArea() == mdi_) ui::SetMdiArea(nullptr);
}

double FMain::ScaleWidth() const { return ui::PixelsToTwips(mdi_->viewport()->width()); }

double FMain::ScaleHeight() const { return ui::PixelsToTwips(mdi_->viewport()->height()); }

void FMain::SetTimerHandlers(std::function<void()> inPocket, std::function<void()> timeOut) {
  inPocket_ = std::move(inPocket);
  timeOut_ = std::move(timeOut);
}

void FMain::SetMSComm1(QObject* port) {
  if (port) {
    port->setParent(this);
    port->setObjectName(QStringLiteral("MSComm1"));
  }
  comm_ = port;
}

QAction* FMain::MenuItem(const QString& name, int index) const {
  return ui::FindControl<QAction>(menuBar(), name, index);
}

bool FMain::SetMenuCommand(const QString& name, int index, std::function<void()> command) {
  QAction* item = MenuItem(name, index);
  if (!item) return false;
  disconnect(item, &QAction::triggered, nullptr, nullptr);
  connect(item, &QAction::triggered, this, [command = std::move(command)] { command(); });
  item->setEnabled(true);
  return true;
}

bool FMain::SetMenuCommand(model::CommandId id, std::function<void()> command) {
  return SetMenuCommand(QString::fromUtf8(id.name.data(), static_cast<qsizetype>(id.name.size())), id.index,
                        std::move(command));
}

std::vector<model::CommandId> FMain::ResolveCommands(const core::CommandRegistry& commands) {
  core::SetActiveCommands(&commands);
  std::vector<model::CommandId> unresolved;
  for (model::CommandId id : commands.Commands())
    if (!SetMenuCommand(id, *commands.Find(id))) unresolved.push_back(id);
  return unresolved;
}

void FMain::FormLoad() {
  const double half = ScaleWidth() * 0.5;
  if (auto* substrate = ui::LoadForm<FSubstrate>()) {
    ui::WindowFrame(substrate)->show();
    ui::MoveWindow(substrate, InsideClient(ui::TwipsToRect(half, 0, half, ScaleHeight()), mdi_->viewport()));
    ui::SetWindowEnabled(substrate, false);
  }
  const QString treeName = core::Shared().TreeForm;
  if (!treeName.isEmpty()) {
    if (QWidget* tree = ui::LoadForm(treeName)) {
      ui::MoveWindow(tree, ui::TwipsToRect(0, 0, half, ScaleHeight()));
      ui::WindowFrame(tree)->show();
    }
  }
}

void FMain::Form_Resize() {
  ui::RedrawLock lock(this);
  if (windowState() == Qt::WindowNoState) setWindowState(Qt::WindowMaximized);
  if (ui::PixelsToTwips(height()) <= 200 || ui::PixelsToTwips(width()) <= 200) return;
  QWidget* tree = ui::FindForm(core::Shared().TreeForm);
  QWidget* substrate = ui::FindForm(QString::fromUtf8(FSubstrate::kFormName));
  // Everything in the area back where it was placed, so that the halves
  // lie where the cards expect them and the scroll range is worked out
  // afresh over the halves and the cards' whole sizes.
  ui::ScrollMdiAreaHome();
  const double half = ScaleWidth() * 0.5;
  const int edge = tree ? ui::WindowGeometry(tree).right() + 1 : 0;
  if (tree) ui::MoveWindow(tree, ui::TwipsToRect(0, 0, half, ScaleHeight()));
  const double left = tree ? ui::PixelsToTwips(ui::WindowGeometry(tree).width()) : half;
  // The windows that stood at the tree window's edge (the cards, the
  // editors beside it) go on standing there.
  if (const int moved = tree ? ui::WindowGeometry(tree).right() + 1 - edge : 0; moved != 0)
    for (QMdiSubWindow* w : mdi_->subWindowList())
      if (w != ui::WindowFrame(tree) && w != ui::WindowFrame(substrate) && w->x() == edge)
        w->move(w->x() + moved, w->y());
  if (substrate)
    ui::MoveWindow(substrate, InsideClient(ui::TwipsToRect(left, 0, half, ScaleHeight()), mdi_->viewport()));
}

void FMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Form_Resize();
}

bool FMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mdi_->viewport() && event->type() == QEvent::Resize) Form_Resize();
  return QMainWindow::eventFilter(watched, event);
}

void FMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A window restored to its normal size goes back to maximized.
  if (event->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState && isVisible())
    QTimer::singleShot(0, this, [this] {
      if (windowState() == Qt::WindowNoState) setWindowState(Qt::WindowMaximized);
    });
}

bool FMain::FormQueryUnload(ui::UnloadMode mode) {
  core::SharedState& s = core::Shared();
  if ((mode != ui::UnloadMode::FormControlMenu && mode != ui::UnloadMode::FormCode) || s.IntegrityPath.empty())
    return false;
  QString text;
  try {
    text = ExitCheckText(ReadPanelsAwaitingProgramming(s.LocalBase));
  } catch (const std::exception&) {
    text.clear();  // the listing is a reminder: without it the program still ends
  }
  if (text.isEmpty()) return false;
  auto* message = ui::LoadForm<FMessage>();
  if (!message) return false;
  message->FormRegime = 1;
  message->TBMessage->setPlainText(text);
  ui::SetTopmost(message);
  ui::ShowModal(message);
  if (s.UserAnswer == -1) {
    s.UserAnswer = 0;
    return true;
  }
  return false;
}

void FMain::FormUnload() {
  core::SharedState& s = core::Shared();
  try {
    s.IntegrityBase.Close();
  } catch (const std::exception&) {
    // every change was committed when it was made: a close that fails at the end loses nothing
  }
  try {
    s.LocalBase.Close();
  } catch (const std::exception&) {
    // as above: the program ends with its data already committed
  }
  QCoreApplication::quit();
}

void FMain::MFileExit_Click() {
  library::CloseChildForms();
  ui::UnloadForm(this, ui::UnloadMode::FormCode);
  QCoreApplication::processEvents();
}

void FMain::MHelpHelp_Click() {
  core::Shared().HelpTopic = "outline_0.htm";
  ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QString::fromStdString(core::Shared().HelpTopic));
}

void FMain::MJournal_Click() { journals::OpenJournalWindow(); }

void FMain::MHelpAbout_Click() {
  library::CloseChildForms();
  if (auto* about = ui::LoadForm<FAbout>()) ui::ShowModal(about);
}

}  // namespace vx::shell
