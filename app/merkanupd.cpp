// MerkanUpd: hands a firmware file to the external loader and waits for it.
#include <QApplication>

#include "fwupdate/merkanupd.h"
#include "platform/app/installation.h"
#include "platform/app/signals.h"
#include "platform/app/translation.h"
#include "platform/ui/probe.h"
#include "platform/ui/window_fit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MerkanUpd"));
  vx::app::QuitOnTerminationSignals();
  vx::app::InstallQtTranslation(app);
  // Its windows fit the screen they open on.
  vx::ui::InstallWindowFit();
  // The tests that drive the built program read its windows here.
  vx::ui::InstallProbe();
  vx::fwupdate::MerkanUpd window(QString::fromStdString(vx::app::ProgramFolder()));
  window.show();
  return QApplication::exec();
}
