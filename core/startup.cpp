#include "core/startup.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/compaction.h"
#include "core/data_file_recognition.h"
#include "core/loop_types.h"
#include "core/progress_window.h"
#include "core/relay_starts.h"
#include "core/relink.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "core/upgrade.h"
#include "model/commands.h"
#include "platform/app/installation.h"
#include "platform/app/save_file.h"
#include "platform/db/error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::core {

namespace {

const QString kMainForm = QStringLiteral("FMain");
const QString kOpenTitle = QStringLiteral("Ошибка открытия базы данных");

void SetMenuEnabled(QWidget* main, const char* name, bool enabled) {
  if (auto* item = ui::FindControl<QAction>(main, QString::fromUtf8(name))) item->setEnabled(enabled);
}

QString ErrorText(const std::exception& e) {
  if (const auto* db = dynamic_cast<const vx::db::DbError*>(&e)) return QString::fromStdString(db->Description());
  return QString::fromUtf8(e.what());
}

Startup* g_programStartup = nullptr;

}  // namespace

Startup* ProgramStartup() { return g_programStartup; }

void SetProgramStartup(Startup* startup) { g_programStartup = startup; }

void SetDataMenusEnabled(bool enabled) {
  QWidget* main = ui::FindForm(kMainForm);
  if (!main) return;
  for (const char* name : {model::menu::Service, model::menu::FindComponent, model::menu::JournalGroup})
    SetMenuEnabled(main, name, enabled);
}

std::string DataFolderOf(const std::string& programFolder) { return programFolder + "/DL"; }

Startup::Startup(SharedState& state, std::string programFolder, StartupHooks hooks)
    : state_(state), programFolder_(std::move(programFolder)), hooks_(std::move(hooks)) {
  lockPath_ = InstanceLockPath(programFolder_);
}

void Startup::EndProgram(int code) {
  ended_ = true;
  exitCode_ = code;
  // Ends the event loop running the start (the roll-back's). Before any
  // loop runs, Qt's exit would leave its quit flag set instead, and every
  // loop begun later (a box's, a progress window's) would end at once: the
  // caller sees Ended() and does not begin one.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(code);
}

bool Startup::Main() {
  // 1. One instance.
  if (!instance_.Acquire(lockPath_)) {
    ui::MsgBox(instance_.Refusal() != 0 ? vx::app::RefusalText(lockPath_, instance_.Refusal())
                                        : QStringLiteral("Один экземпляр задачи уже запущен!"),
               ui::vbCritical | ui::vbOKOnly, QStringLiteral("АРМ Администратора"));
    EndProgram(1);
    return false;
  }
  // 2. The paths.
  state_.DataFolder = DataFolderOf(programFolder_);
  state_.LocalBasePath = state_.DataFolder + "/LocalBase.qdx";
  state_.IntegrityPath = state_.DataFolder + "/Integrity.qdx";
  // 3. The front end, shared. Without it nothing can work: say why and end.
  // Its links attach the data file only once the data file is recognised
  // and connected (ConnectSteps): until then nothing of ours reads or holds
  // that file.
  try {
    if (state_.LocalBase.IsOpen()) state_.LocalBase.Close();
    state_.LocalBase =
        vx::db::Database::OpenUnlinked(state_.LocalBasePath, false, false, vx::app::PasswordConnect(programFolder_));
  } catch (const std::exception& e) {
    const QString text = std::filesystem::exists(state_.LocalBasePath)
                             ? QStringLiteral("Ошибка открытия базы данных! \n") + ErrorText(e)
                             : QStringLiteral("Не найден файл базы данных 'LocalBase.qdx'!");
    ui::MsgBox(text, ui::vbCritical | ui::vbOKOnly, kOpenTitle);
    EndProgram(1);
    return false;
  }
  // 4. The settings, before the main window: its load places the tree window.
  LoadSettings(state_);
  // 5 to 7. The main window, Сервис, Поиск and Журналы disabled.
  QWidget* main = ui::LoadForm(kMainForm);
  SetDataMenusEnabled(false);
  if (main) main->showMaximized();
  // 8. The data file. An error that the connection passes on is shown here;
  // the main window stays with its three menus disabled.
  try {
    ConnectDatabase();
  } catch (const std::exception& e) {
    SetDataMenusEnabled(false);
    // A page the tree could not read is named as the damage it is, once,
    // with the way back to the kept copy.
    const auto* db = dynamic_cast<const vx::db::DbError*>(&e);
    if (db && DamagedDataFile(state_, *db))
      TellDamagedDataFile(state_);
    else
      ui::MsgBox(QStringLiteral("Ошибка открытия базы данных! \n") + ErrorText(e), ui::vbCritical | ui::vbOKOnly,
                 QStringLiteral("Ошибка открытия"));
  }
  return !ended_;
}

bool Startup::ConnectDatabase() {
  // The damage of the file this run opens is told once, whoever meets it.
  ForgetToldDamage();
  // 1. Сервис and Поиск (Журналы stays as Main left it).
  if (QWidget* main = ui::FindForm(kMainForm)) {
    SetMenuEnabled(main, model::menu::Service, false);
    SetMenuEnabled(main, model::menu::FindComponent, false);
  }
  // A copy taken ahead that step 10 does not take goes, however this ends.
  struct DropCopyAhead {
    const StartupHooks& hooks;
    ~DropCopyAhead() {
      if (hooks.dropCopyAhead) hooks.dropCopyAhead();
    }
  } const dropCopyAhead{hooks_};
  if (!ConnectSteps()) return false;
  // 8. From here on no error is handled: it reaches the caller.
  // 9. The offer of the import of a version-1.0.2 database.
  if (hooks_.offerLegacyImport) hooks_.offerLegacyImport();
  // 10. The silent copy into DL/Reserv, which leaves both files shared.
  if (hooks_.silentBackup)
    hooks_.silentBackup();
  else
    state_.IntegrityBase.Share();
  // A copy that is still being written is finished after step 12, however
  // that ends.
  const auto finishCopy = [this] {
    if (hooks_.silentBackup && hooks_.finishSilentBackup) hooks_.finishSilentBackup();
  };
  QWidget* main = ui::FindForm(kMainForm);
  try {
    // 11. The settings again.
    LoadSettings(state_);
    // 12. The component tree, built while the main window is disabled.
    if (main) ui::SetWindowEnabled(main, false);
    if (hooks_.loadTree) hooks_.loadTree();
  } catch (...) {
    finishCopy();
    if (main) ui::SetWindowEnabled(main, true);
    throw;
  }
  finishCopy();
  if (main) ui::SetWindowEnabled(main, true);
  // 13. Every menu.
  SetDataMenusEnabled(true);
  return true;
}

bool Startup::ConnectSteps() {
  FailureHandler handler(state_);
  auto guard = [&handler](const std::function<void()>& step) { return handler.Run(step); };
  auto ended = [&] {
    if (handler.End() == ConnectionEnd::EndProgram) EndProgram(1);
    return false;
  };
  // 3. The data file must exist.
  if (!std::filesystem::exists(state_.IntegrityPath)) {
    ui::MsgBox(QStringLiteral("Не найден файл базы данных 'Integrity.qdx'!"), ui::vbCritical | ui::vbOKOnly,
               kOpenTitle);
    return false;
  }
  // 4. Opened exclusively (an earlier connection of this program is closed
  // first, so that the import command's new run can hold it), once it is
  // recognised as a data file this program takes: nothing is written into
  // another file, nor into a damaged one (the handler names the damage). A
  // current file gets nothing written before its copy, whose check finds
  // damage (core/backup). The file is recognised while no other connection
  // of ours has it open: the front end's links let go of it first (they
  // attach it again below, once it is taken), as a file that comes with a
  // log of committed changes (a program killed after a commit) is read on a
  // connection that the engine must grant the file alone, and a file that is
  // refused is never read, let alone written, through the links.
  const std::string connect = vx::app::PasswordConnect(programFolder_);
  bool wrongVersion = false;
  const bool opened = guard([&] {
    if (state_.LocalBase.IsOpen()) state_.LocalBase.DetachLinks();
    if (state_.IntegrityBase.IsOpen()) state_.IntegrityBase.Close();
    try {
      state_.IntegrityBase = vx::db::Database::Open(state_.IntegrityPath, true, false, connect, RecogniseDataFile);
    } catch (const WrongVersionRefusal&) {
      wrongVersion = true;
    }
  });
  if (!opened) return ended();
  // 5 and 6. The version check, the upgrade and the reference-schema sync.
  DataFile file{state_.IntegrityBase, state_.IntegrityPath, connect};
  const VersionCheck check =
      wrongVersion ? VersionCheck{VersionOutcome::WrongVersion, {}} : CheckSchemaVersion(file, guard);
  if (check.outcome == VersionOutcome::Ended) return ended();
  if (check.outcome == VersionOutcome::WrongVersion) {
    ui::MsgBox(QStringLiteral("Неправильная версия базы данных!"), ui::vbCritical | ui::vbOKOnly, kOpenTitle);
    return false;
  }
  // What a write of the data file that was killed left behind goes, now that
  // this start holds the file alone.
  ClearInterruptedLeftovers(state_);
  // The copy of step 10, taken while the links are made.
  if (hooks_.copyAhead) hooks_.copyAhead();
  // The file is taken: the front end's links reach it again.
  if (!guard([&] { state_.LocalBase.AttachLinks(); })) return ended();
  // 7. The links of the front end, with the progress window.
  ProgressWindow progress;
  const bool linked = RelinkTables(state_.LocalBase, vx::app::DatabasePassword(programFolder_),
                                   state_.DataFolder + "/Integrity.qdx", guard, progress);
  // A relinking that failed leaves no progress window over a locked main
  // window: Файл and Помощь stay usable. Unloading the progress window
  // unlocks the main window with every menu; the three menus of the data
  // stay disabled until the end.
  if (!linked) progress.Finish();
  SetDataMenusEnabled(false);
  if (!linked) return ended();
  // The security loop types that earlier versions stored and that an image
  // cannot carry, in the zones the data file gained since the last start.
  if (!guard([&] { UpgradeSecurityLoopTypesOnce(state_.LocalBase, state_.IntegrityBase); })) return ended();
  // Relays that name another panel's partition, in the outputs the data
  // file gained since the last start.
  if (!guard([&] { PointRelaysAtOwnPartitionsOnce(state_.LocalBase, state_.IntegrityBase); })) return ended();
  return true;
}

}  // namespace vx::core
