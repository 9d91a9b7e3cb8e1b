// Ventrix, "АРМ Администратора": the administrator's workstation.
#include <QApplication>
#include <QTimer>

#include "core/backup.h"
#include "core/busy_windows.h"
#include "core/command_registry.h"
#include "core/database_menu.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "devices/fappliancetype.h"
#include "editors/cfobject.h"
#include "editors/key_commands.h"
#include "image/panel_image.h"
#include "image/panel_import.h"
#include "image/settings_file.h"
#include "journals/report_request.h"
#include "keys/fkeynew.h"
#include "keys/key_commands.h"
#include "library/panel_marks.h"
#include "library/window_lock.h"
#include "links/link_commands.h"
#include "links/panel_link.h"
#include "model/codes.h"
#include "platform/app/installation.h"
#include "platform/app/ready_moment.h"
#include "platform/app/signals.h"
#include "platform/app/translation.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/message_box.h"
#include "platform/ui/probe.h"
#include "platform/ui/window_fit.h"
#include "platform/ui/window_registry.h"
#include "programmer/fflesh.h"
#include "programmer/programmer_commands.h"
#include "reports/cards.h"
#include "scenarios/cfscript.h"
#include "schedules/schedule_commands.h"
#include "shell/context_actions.h"
#include "shell/context_commands.h"
#include "shell/fmain.h"
#include "shell/freminding.h"
#include "shell/fsplash.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/ffind.h"
#include "tree/ftree.h"
#include "tree/tree_engine.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("АРМ Администратора"));
  vx::ui::SetApplicationTitle(QStringLiteral("АРМ Администратора"));
  vx::app::QuitOnTerminationSignals();
  vx::app::InstallQtTranslation(app);
  // Every window fits the screen it opens on, opens in sight and leaves by
  // Escape (platform/ui/window_fit.h).
  vx::ui::InstallWindowFit();
  // The tests that drive the built program read its windows here.
  vx::ui::InstallProbe();
  // What a printout drew is kept for the tests only: a long journal's would
  // hold kilobytes a line until the next printout.
  vx::print::Printer().KeepLog(false);

  // The start-up loads the main window and the progress window by name.
  vx::ui::RegisterForm(QStringLiteral("FMain"), [] { return new vx::shell::FMain; });
  vx::ui::RegisterForm(QStringLiteral("FSplash"), [] { return new vx::shell::FSplash; });
  // The panel marks (library) show the reminder by name.
  vx::ui::RegisterForm(QStringLiteral("FReminding"), [] { return new vx::shell::FReminding; });
  vx::tree::RegisterTreeForm();
  vx::tree::InstallContextServices();
  // A panel's node is coloured by its marks: refreshed whenever one is set.
  vx::library::SetPanelMarksListener([](std::int32_t panel) {
    try {
      vx::tree::RefreshTree(vx::tree::RefreshKind::Refresh, vx::model::cls::Panel, panel, 1, 0, false);
    } catch (const std::exception&) {
      // No tree yet, or the node is not shown: its colour is read when it is.
    }
  });
  vx::image::InstallPanelImageBuilder();
  vx::editors::RegisterEditorCards();
  vx::scenarios::RegisterScenarioCards();
  vx::journals::RegisterJournalForm();
  vx::keys::RegisterKeyWindow();
  // A new key of a panel is read in the key window.
  vx::editors::SetKeyReader(&vx::editors::ReadKeyThroughKeyWindow);

  const std::string programFolder = vx::app::ProgramFolder();
  vx::core::SharedState& shared = vx::core::Shared();
  vx::core::StartupHooks hooks;
  hooks.offerLegacyImport = [&] { vx::core::OfferLegacyImport(shared, vx::app::PasswordConnect(programFolder)); };
  hooks.copyAhead = [] { vx::core::BeginStartupCopyAhead(); };
  hooks.dropCopyAhead = [] { vx::core::DropStartupCopyAhead(); };
  hooks.silentBackup = [] { vx::core::BeginSilentStartupBackup(); };
  hooks.finishSilentBackup = [] { vx::core::FinishSilentStartupBackup(); };
  hooks.loadTree = [] { vx::tree::LoadComponentTree(); };
  vx::core::Startup startup(shared, programFolder, hooks);
  vx::core::SetProgramStartup(&startup);

  // Every subsystem offers its commands; the order does not matter.
  auto mainWindow = [] { return vx::ui::FindForm<vx::shell::FMain>(); };
  vx::core::CommandRegistry commands;
  const vx::tree::MenuItemFn menuItem = [mainWindow](const QString& name, int index) -> QAction* {
    vx::shell::FMain* main = mainWindow();
    return main ? main->MenuItem(name, index) : nullptr;
  };
  vx::tree::WireContextMenu(menuItem, commands);
  vx::shell::RegisterContextCommands(commands, menuItem);
  vx::shell::RegisterDispatchWindows(commands);
  vx::tree::RegisterSearchCommands(commands);
  vx::devices::RegisterApplianceTypeCommands(commands);
  vx::journals::RegisterJournalCommands(commands);
  vx::reports::RegisterPrintCommands(commands);
  vx::schedules::RegisterScheduleCommands(commands);
  vx::programmer::RegisterProgrammerCommands(commands);
  vx::programmer::InstallProgrammerTransfer();
  // An image read back through the programmer becomes a new panel of the site.
  vx::programmer::SetImageImporter([](std::int32_t site) { vx::image::ImportPanelImage(site); });
  vx::keys::RegisterKeyCommands(commands);
  vx::image::RegisterSettingsFileCommands(commands);
  vx::links::RegisterPanelLinkCommands(commands);
  vx::core::RegisterDatabaseCommands(commands, {.runMain = [&startup] { startup.Main(); },
                                                .connectDatabase = [&startup] { startup.ConnectDatabase(); },
                                                .closeChildForms = &vx::library::CloseChildForms,
                                                .fileDialog = [mainWindow]() -> vx::ui::FileDialog* {
                                                  vx::shell::FMain* main = mainWindow();
                                                  return main ? main->CDialog : nullptr;
                                                }});

  int code = 0;
  bool started = false;
  {
    // A close asked while the start runs is carried out once it is through.
    const vx::core::BusyHold hold("загрузки базы данных");
    started = startup.Main();
  }
  if (started && !vx::app::TerminationRequested()) {
    // The menu items run their commands once the start-up is through.
    if (vx::shell::FMain* main = mainWindow()) {
      main->ResolveCommands(commands);
      // The panel link runs its exchanges on the main window's two timers.
      vx::links::AttachReplyTimers(main->TimerInPocket, main->TControlTimeOut);
      main->SetTimerHandlers(&vx::links::ReplyPumpTick, &vx::links::ReplyTimeOutTick);
    }
    // The start-up benchmark measures the start to a usable tree: with
    // VX_QUIT_WHEN_READY set, the program writes the moment its loop runs
    // ("ready" and the monotonic clock in nanoseconds) and ends.
    if (qEnvironmentVariableIsSet("VX_QUIT_WHEN_READY"))
      QTimer::singleShot(0, &app, [] {
        vx::app::WriteReadyMoment();
        QCoreApplication::quit();
      });
    code = QApplication::exec();
  }
  if (startup.Ended()) code = startup.ExitCode();
  // The start-up's copy into DL/Reserv goes to the disk before the end (one
  // whose check is still running is let go: the earlier copy stays).
  vx::core::EndStartupCopy();
  // The windows go without questions: the program is ending.
  vx::ui::UnloadAllForms();
  vx::core::SetProgramStartup(nullptr);
  return code;
}
