// Ventrix, "АРМ Администратора": the administrator's workstation.
#include <QApplication>
#include <QMainWindow>

#include "platform/app/signals.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("АРМ Администратора"));
  vx::app::QuitOnTerminationSignals();
  QMainWindow main;
  main.setObjectName(QStringLiteral("FMain"));
  main.setWindowTitle(QStringLiteral("АРМ Администратора"));
  main.resize(1024, 720);
  main.show();
  return QApplication::exec();
}
