// Ventrix, "АРМ Администратора": the administrator's workstation.
#include <QApplication>

#include "platform/app/signals.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "shell/fmain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("АРМ Администратора"));
  vx::ui::SetApplicationTitle(QStringLiteral("АРМ Администратора"));
  vx::app::QuitOnTerminationSignals();

  auto* main = vx::ui::LoadForm<vx::shell::FMain>();
  main->showMaximized();
  const int code = QApplication::exec();
  // The windows go without questions: the program is ending.
  vx::ui::UnloadAllForms();
  return code;
}
