// MerkanUpd: hands a firmware file to the external loader and waits for it.
#include <QApplication>
#include <QMainWindow>

#include "platform/app/signals.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MerkanUpd"));
  vx::app::QuitOnTerminationSignals();
  QMainWindow main;
  main.setWindowTitle(QStringLiteral("MerkanUpd"));
  main.resize(640, 480);
  main.show();
  return QApplication::exec();
}
