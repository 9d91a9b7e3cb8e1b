// Torvel: writes MAC addresses into network devices over a COM port, taking
// them from the central pool of the site's PostgreSQL server (or, offline,
// from the ranges of the workshop and the office).
#include <QApplication>

#include "macwriter/frm_conf.h"
#include "macwriter/installation.h"
#include "platform/app/installation.h"
#include "platform/app/signals.h"
#include "platform/app/translation.h"
#include "platform/ui/probe.h"
#include "platform/ui/window_fit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Torvel"));
  vx::app::QuitOnTerminationSignals();
  vx::app::InstallQtTranslation(app);
  // Its windows fit the screen they open on.
  vx::ui::InstallWindowFit();
  // The tests that drive the built program read its windows here.
  vx::ui::InstallProbe();
  vx::macwriter::TorvelOptions options;
  options.programFolder = vx::app::ProgramFolder();
  options.portMap = vx::macwriter::InstalledPortMap(options.programFolder);
  vx::macwriter::FrmConf frmConf(options);
  if (!frmConf.Load()) return 0;
  frmConf.show();
  return QApplication::exec();
}
