// Torvel: writes MAC addresses into network devices over a COM port.
#include <QApplication>
#include <QMainWindow>

#include "platform/app/signals.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Torvel"));
  vx::app::QuitOnTerminationSignals();
  QMainWindow main;
  main.setWindowTitle(QStringLiteral("Torvel"));
  main.resize(640, 480);
  main.show();
  return QApplication::exec();
}
