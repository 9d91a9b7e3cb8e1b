#include "platform/app/signals.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

#include "platform/app/ready_moment.h"

namespace vx::app {

namespace {

int g_pipe[2] = {-1, -1};
bool g_terminating = false;

void OnSignal(int) {
  char c = 1;
  // Only async-signal-safe work here: wake the event loop through the pipe.
  [[maybe_unused]] auto n = ::write(g_pipe[0], &c, 1);
}

}  // namespace

bool TerminationRequested() { return g_terminating; }

void QuitOnTerminationSignals() {
  if (g_pipe[0] != -1) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char c;
    [[maybe_unused]] auto n = ::read(g_pipe[1], &c, 1);
    g_terminating = true;
    // A modal window runs an event loop of its own: close it first, or the
    // request to stop would wait for somebody to answer it.
    if (auto* gui = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      for (QWidget* w : gui->topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    }
    QCoreApplication::exit(0);
  });
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  // A test that stops the program waits for this line: from here on a stop
  // is handled, however slowly the machine got here.
  if (qEnvironmentVariableIsSet("VX_ANNOUNCE_READY"))
    QTimer::singleShot(0, QCoreApplication::instance(), WriteReadyMoment);
}

}  // namespace vx::app
