#include "core/busy_windows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/backup.h"
#include "model/commands.h"
#include "platform/ui/close_request.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_input.h"
#include "platform/ui/window_registry.h"

namespace vx::core {

namespace {

// The menus of the data, in the order menusBefore_ keeps them.
constexpr const char* kDataMenuNames[] = {model::menu::Service, model::menu::FindComponent, model::menu::JournalGroup};

void Pump() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void ShowWindow(const char* name, bool visible) {
  if (QWidget* w = ui::FindForm(QString::fromUtf8(name))) ui::WindowFrame(w)->setVisible(visible);
}

void EnableMain(bool enabled) {
  if (QWidget* main = ui::FindForm(QStringLiteral("FMain"))) ui::SetWindowEnabled(main, enabled);
}

QAction* DataMenu(const char* name) {
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  return main ? ui::FindControl<QAction>(main, QString::fromUtf8(name)) : nullptr;
}

// The state of the holds, one for the program.
struct Holds {
  int depth = 0;
  std::string work;              // the outermost hold's
  QPointer<QWidget> closeAsked;  // the main window, once its close was asked
  // A request to close the main window that the window system reported and
  // Qt has not handed to the window yet (it drops one that a modal window
  // blocks).
  bool onItsWay = false;
  int asking = 0;            // questions of the work waiting for their answer (AskInWork)
  bool told = false;         // the user was told, in this outermost hold
  bool windowsUp = false;    // the work's windows came up, in this outermost hold
  bool workOver = false;     // the work's windows went: its report comes next
  QPointer<QDialog> notice;  // the box that told
  bool carryOutPosted = false;
};

Holds& TheHolds() {
  static Holds holds;
  return holds;
}

QWidget* MainWindow() {
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  return main ? main->window() : nullptr;
}

// The widget an event goes to, or that the action or shortcut it goes to
// belongs to.
QWidget* WidgetOf(QObject* target) {
  for (QObject* o = target; o; o = o->parent())
    if (o->isWidgetType()) return static_cast<QWidget*>(o);
  return nullptr;
}

// Tells the user, once per outermost hold, that the program closes when
// the work ends: a box that waits for nobody (recorded, not shown, while a
// test scripts the boxes).
void TellCloseWaits(QWidget* main) {
  Holds& h = TheHolds();
  if (std::exchange(h.told, true)) return;
  const QString text = ClosesWhenDoneText(h.work.c_str());
  const int style = ui::vbInformation | ui::vbOKOnly;
  if (ui::MessageBoxScript* script = ui::MessageBoxScript::Current()) {
    script->Record({text, ui::BoxTitle(QString()), ui::vbOKOnly, ui::vbInformation, ui::vbOK, false});
    return;
  }
  std::unique_ptr<QDialog> box = ui::MakeMsgBoxDialog(text, style, QString(), main);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  h.notice = box.release();
}

// A request to close the main window, met while a hold lives: carried out
// once the outermost hold has ended. The user is told at once while the
// work runs; not over a box that waits for the user's answer (the work's
// question, a failure, its report), where the notice would cover it, nor
// once the work's windows went (its report comes next, and the close right
// after it): a request asked before the work's windows come up is told
// when they do (BusyWindows).
void HoldClose(QWidget* main) {
  Holds& h = TheHolds();
  h.closeAsked = main;
  if (!h.workOver && !QApplication::activeModalWidget()) TellCloseWaits(main);
}

// The window system's report of a request to close a window, before Qt
// hands it to the window or drops it (behind a modal window: the work's
// question or report box).
void CloseRequested(QWindow* window) {
  Holds& h = TheHolds();
  QWidget* main = MainWindow();
  if (!main || main->windowHandle() != window) return;
  if (h.depth > 0)
    HoldClose(main);
  else if (!QApplication::activeModalWidget())
    h.onItsWay = true;  // read with the click that starts a hold, it comes under it
}

// A box that blocked the main window went (the user answered it): a close
// asked while it was up is told now, when the work's windows are up and
// the work goes on. A question of the work is told once its answer is read
// (AskInWork): what the work goes on with depends on it.
void BoxAnswered() {
  Holds& h = TheHolds();
  if (h.depth > 0 && h.asking == 0 && h.windowsUp && !h.workOver && h.closeAsked && !QApplication::activeModalWidget())
    TellCloseWaits(h.closeAsked);
}

void CarryOutClose();

void PostCloseCarriedOut(int afterMs) {
  Holds& h = TheHolds();
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || std::exchange(h.carryOutPosted, true)) return;
  QTimer::singleShot(afterMs, app, CarryOutClose);
}

// The held request, carried out as the window manager's: not while a hold
// lives again (its end carries it out), nor under a modal window (the
// report of the work, a question): once that has gone.
void CarryOutClose() {
  Holds& h = TheHolds();
  h.carryOutPosted = false;
  if (h.depth > 0 || !h.closeAsked) return;
  if (QApplication::activeModalWidget()) {
    PostCloseCarriedOut(50);
    return;
  }
  QWidget* main = std::exchange(h.closeAsked, nullptr);
  if (!main->isVisible() || !main->windowHandle()) return;
  QCloseEvent request;
  QCoreApplication::sendEvent(main->windowHandle(), &request);
}

// The hold's filter of the application's events. Application filters come
// before the windows' own (the window registry's unload on a close).
class HeldMainWindow final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    Holds& h = TheHolds();
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
      // The window manager's request reaches the window itself as a
      // spontaneous close (the program's own close() does not).
      if (!event->spontaneous() || !watched->isWidgetType()) return false;
      QWidget* main = MainWindow();
      if (watched != main) return false;
      h.onItsWay = false;
      if (h.depth == 0) {
        h.closeAsked = nullptr;  // carried out now, the ordinary way
        return false;
      }
      event->ignore();
      HoldClose(main);
      return true;
    }
    // Qt drops a request on its way once a modal window blocks the main
    // window outside a hold.
    if (type == QEvent::WindowBlocked && h.depth == 0) {
      if (QWidget* main = MainWindow(); main && watched == main->windowHandle()) h.onItsWay = false;
      return false;
    }
    if (type == QEvent::WindowUnblocked && h.depth > 0) {
      if (QWidget* main = MainWindow(); main && watched == main->windowHandle()) BoxAnswered();
      return false;
    }
    if (h.depth == 0 || !ui::IsUserInput(type)) return false;
    QWidget* target = WidgetOf(watched);
    QWidget* main = MainWindow();
    if (!target || !main || target->window() != main) return false;
    if (QWidget* splash = ui::FindForm(QStringLiteral("FSplash"));
        splash && (splash == target || splash->isAncestorOf(target)))
      return false;
    return true;
  }
};

void InstallHoldFilter() {
  static QPointer<HeldMainWindow> filter;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || (filter && filter->parent() == app)) return;
  filter = new HeldMainWindow(app);  // goes with the application
  app->installEventFilter(filter);
  ui::WatchCloseRequests(CloseRequested);
}

// The work's windows are up: a close asked before them is told now.
void WorkShows() {
  Holds& h = TheHolds();
  h.windowsUp = true;
  h.workOver = false;
  if (h.depth > 0 && h.closeAsked && !QApplication::activeModalWidget()) TellCloseWaits(h.closeAsked);
}

}  // namespace

static_assert(std::size(kDataMenuNames) == 3);

QString ClosesWhenDoneText(const char* work) {
  return QStringLiteral("Программа будет закрыта по окончании ") + QString::fromUtf8(work) + QStringLiteral(".");
}

int AskInWork(const QString& prompt, int style, const QString& title,
              const std::function<const char*(int answer)>& after) {
  Holds& h = TheHolds();
  int answer = 0;
  {
    ++h.asking;
    struct Asked {
      ~Asked() { --TheHolds().asking; }
    } asked;
    answer = ui::MsgBox(prompt, style, title);
  }
  if (h.depth > 0 && after)
    if (const char* work = after(answer)) h.work = work;
  BoxAnswered();
  return answer;
}

BusyHold::BusyHold(const char* work) {
  Holds& h = TheHolds();
  if (h.depth++ == 0) {
    h.work = work ? work : kCurrentWork;
    h.told = false;
    h.windowsUp = false;
    h.workOver = false;
  }
  InstallHoldFilter();
  // A request reported with the click that started the work comes under the
  // hold (told once the work's windows are up).
  if (std::exchange(h.onItsWay, false))
    if (QWidget* main = MainWindow()) h.closeAsked = main;
}

BusyHold::~BusyHold() {
  Holds& h = TheHolds();
  if (--h.depth > 0) return;
  CloseNotice();
  if (h.closeAsked) PostCloseCarriedOut(0);
}

void BusyHold::CloseNotice() {
  // The work is over (its report comes next, which the notice must not
  // cover): what the notice said is coming now.
  Holds& h = TheHolds();
  h.workOver = true;
  if (QDialog* notice = h.notice) notice->close();
}

BusyWindows::BusyWindows(model::Progress& progress, const char* info, int maximum, const char* work)
    : hold_(work), progress_(progress) {
  ReadMenus();
  EnableMain(false);
  ShowWindow("FTree", false);
  ShowWindow("FSubstrate", false);
  CloseChildWindows();
  progress_.Start(maximum, info, 0);
  WorkShows();
  Pump();
}

BusyWindows::~BusyWindows() { Restore(); }

void BusyWindows::Step() { progress_.Step(); }

void BusyWindows::CloseSplash() {
  // A message comes next: the notice of a held close does not cover it.
  BusyHold::CloseNotice();
  progress_.Finish();
}

void BusyWindows::ReadMenus() {
  for (std::size_t i = 0; i < kDataMenus; ++i) {
    QAction* menu = DataMenu(kDataMenuNames[i]);
    menusBefore_[i] = menu ? std::optional<bool>(menu->isEnabled()) : std::nullopt;
  }
}

void BusyWindows::Restore() {
  if (restored_) return;
  restored_ = true;
  CloseSplash();
  EnableMain(true);
  ShowWindow("FTree", true);
  ShowWindow("FSubstrate", true);
  Pump();
  for (std::size_t i = 0; i < kDataMenus; ++i)
    if (QAction* menu = DataMenu(kDataMenuNames[i]); menu && menusBefore_[i]) menu->setEnabled(*menusBefore_[i]);
}

void BusyWindows::Run(const std::function<void(const std::function<void()>& step)>& work) {
  // Steps asked by the work, shown by this thread as it wakes.
  auto asked = std::make_shared<std::atomic<int>>(0);
  int shown = 0;
  const std::function<void()> step = [asked] {
    ++*asked;
    WakeWindowThread();
  };
  const auto showSteps = [&] {
    for (; shown < asked->load(); ++shown) Step();
  };
  RunBesideEventLoop([&] { work(step); }, showSteps);
  showSteps();
}

void WakeWindowThread() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] {}, Qt::QueuedConnection);
}

void RunBesideEventLoop(const std::function<void()>& work, const std::function<void()>& woken) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    work();
    return;
  }
  struct Outcome {
    std::atomic<bool> done{false};
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread worker;
  try {
    worker = std::thread([&work, outcome] {
      try {
        work();
      } catch (...) {
        outcome->error = std::current_exception();
      }
      outcome->done = true;
      WakeWindowThread();
    });
  } catch (const std::system_error&) {  // no thread to be had: the work is done here
    work();
    return;
  }
  {
    const BusyHold hold;
    // The work's end posts an event, so the wait cannot miss it.
    while (!outcome->done) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      if (woken) woken();
    }
  }
  worker.join();
  if (outcome->error) std::rethrow_exception(outcome->error);
}

void PauseBesideEventLoop(int milliseconds) {
  if (milliseconds <= 0) return;
  if (!QCoreApplication::instance()) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  const BusyHold hold;
  loop.exec();
}

}  // namespace vx::core
