#include "core/busy_windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

#include "core/backup.h"
#include "model/commands.h"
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

// Holds back the window manager's requests to close a window while the
// work runs: the main window's end would close the connections the work
// has closed or holds.
class ClosesHeldBack final : public QObject {
 public:
  ClosesHeldBack() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  ~ClosesHeldBack() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }
  ClosesHeldBack(const ClosesHeldBack&) = delete;
  ClosesHeldBack& operator=(const ClosesHeldBack&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && event->spontaneous()) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

static_assert(std::size(kDataMenuNames) == 3);

BusyWindows::BusyWindows(model::Progress& progress, const char* info, int maximum) : progress_(progress) {
  for (std::size_t i = 0; i < kDataMenus; ++i)
    if (QAction* menu = DataMenu(kDataMenuNames[i])) menusBefore_[i] = menu->isEnabled();
  EnableMain(false);
  ShowWindow("FTree", false);
  ShowWindow("FSubstrate", false);
  CloseChildWindows();
  progress_.Start(maximum, info, 0);
  Pump();
}

BusyWindows::~BusyWindows() { Restore(); }

void BusyWindows::Step() { progress_.Step(); }

void BusyWindows::CloseSplash() { progress_.Finish(); }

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
    const ClosesHeldBack closes;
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
  const ClosesHeldBack closes;
  loop.exec();
}

}  // namespace vx::core
