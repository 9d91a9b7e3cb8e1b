#include "core/backup.h"

#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QWidget>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "core/connect_failures.h"
#include "core/progress_window.h"
#include "core/shared_state.h"
#include "model/commands.h"
#include "platform/app/installation.h"
#include "platform/db/error.h"
#include "platform/db/file_copy.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::core {

namespace fs = std::filesystem;

const char* const kBackupFolderTitle = "Укажите каталог, в который будет скопирован файл базы данных Ventrix";
const char* const kBackupSameFolderText = "Нельзя скопировать файл в каталог текущей базы данных!";
const char* const kBackupNotMadeText = "Резервная копия базы данных не создана!";
const char* const kRollbackDoneText = "Откат изменений в базе даннных выполнен успешно!";
const char* const kRollbackNoCopyText = "Восстановление базы даннных невозможно, в виду отсутствия сохраненной копии!";
const char* const kRollbackNotDoneText = "Откат изменений не выполнен!";

namespace {

int g_pause = 500;
std::function<void()> g_closer;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

void Pump() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void ShowWindow(const char* name, bool visible) {
  if (QWidget* w = ui::FindForm(QString::fromUtf8(name))) ui::WindowFrame(w)->setVisible(visible);
}

void EnableMain(bool enabled) {
  if (QWidget* main = ui::FindForm(QStringLiteral("FMain"))) ui::SetWindowEnabled(main, enabled);
}

// The canonical form of a folder's path, as far as it exists.
fs::path Canonical(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) p = fs::path(folder).lexically_normal();
  // "DL/" and "DL" name the same folder.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

// A failed copy: its outcome, and the disk's reason when the disk gave one.
void CopyFailed(BackupResult& result, const vx::db::DbError& e) {
  result.outcome = e.Number() == vx::db::err::Damaged ? BackupOutcome::Damaged : BackupOutcome::CopyFailed;
  result.reason = vx::db::DiskFailureReason(e);
}

// The start-up's message for a data file that others hold open.
void ShowHeldMessage(const SharedState& state) {
  const FailureAction action = ConnectFailureAction(vx::db::err::ExclusivelyLocked, "", state.IntegrityPath);
  ui::MsgBox(action.text, ui::vbCritical | ui::vbOKOnly, action.title);
}

}  // namespace

std::string ProgramConnect(const std::string& dataFolder) {
  fs::path data = fs::path(dataFolder).lexically_normal();
  if (!data.has_filename()) data = data.parent_path();  // "…/DL/"
  return vx::app::PasswordConnect(data.parent_path().string());
}

void SetBackupPause(int milliseconds) { g_pause = milliseconds; }
int BackupPause() { return g_pause; }

void SetChildFormsCloser(std::function<void()> closer) { g_closer = std::move(closer); }
void CloseChildWindows() {
  if (g_closer) g_closer();
}

namespace {

// The menus of the data as they were before the busy windows: the progress
// window's end unlocks every menu, and after a start that did not get
// through (a damaged data file: Сервис alone, for the roll-back) they stay
// as the start left them.
constexpr const char* kDataMenus[] = {model::menu::Service, model::menu::FindComponent, model::menu::JournalGroup};

std::vector<bool>& DataMenusBefore() {
  static std::vector<bool> enabled;
  return enabled;
}

QAction* DataMenu(const char* name) {
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  return main ? ui::FindControl<QAction>(main, QString::fromUtf8(name)) : nullptr;
}

}  // namespace

void ShowBusyWindows(model::Progress& progress, const char* info, int maximum) {
  DataMenusBefore().clear();
  for (const char* name : kDataMenus)
    if (QAction* menu = DataMenu(name)) DataMenusBefore().push_back(menu->isEnabled());
  EnableMain(false);
  ShowWindow("FTree", false);
  ShowWindow("FSubstrate", false);
  CloseChildWindows();
  progress.Start(maximum, info, 0);
  Pump();
}

void StepBusyWindows(model::Progress& progress) { progress.Step(); }

void CloseSplash(model::Progress& progress) { progress.Finish(); }

void RestoreBusyWindows(model::Progress& progress) {
  CloseSplash(progress);
  EnableMain(true);
  ShowWindow("FTree", true);
  ShowWindow("FSubstrate", true);
  Pump();
  if (DataMenusBefore().size() == std::size(kDataMenus))
    for (std::size_t i = 0; i < std::size(kDataMenus); ++i)
      if (QAction* menu = DataMenu(kDataMenus[i])) menu->setEnabled(DataMenusBefore()[i]);
}

namespace {
bool CollectPlacingCopy(bool wait);
std::string StartupCopyFolder(const SharedState& state);
}  // namespace

void CloseConnections(SharedState& state) {
  // The start-up's copy, once its bytes are read, is the copy's thread's
  // alone (its temporary file in DL/Reserv): closing the files does not wait
  // for its check or its placing. A copy taken ahead goes.
  DropStartupCopyAhead();
  CollectPlacingCopy(false);
  if (state.IntegrityBase.IsOpen()) state.IntegrityBase.Close();
  if (state.LocalBase.IsOpen()) state.LocalBase.Close();
}

void ReopenConnections(SharedState& state) {
  const std::string connect = ProgramConnect(state.DataFolder);
  state.LocalBase = vx::db::Database::Open(state.LocalBasePath, false, false, connect);
  state.IntegrityBase = vx::db::Database::Open(state.IntegrityPath, false, false, connect);
}

namespace {

// A copy taken from the open data connection, possibly still being written.
struct OpenFileCopy {
  BackupResult result;
  vx::db::Database::PendingCopy copy;
};

// The start-up's copies are checked before they take their place, and the
// user is told from the event loop once a check has found damage.
void StartupCopySettled();
vx::db::Database::CopyOptions StartupCopyOptions(bool held) {
  return {.held = held, .checked = true, .settled = StartupCopySettled};
}

OpenFileCopy BeginOpenDataFileCopy(SharedState& state, const std::string& folder,
                                   const vx::db::Database::CopyOptions& options = {}) {
  SettleStartupCopy();  // the same temporary file
  OpenFileCopy c;
  const fs::path target = fs::path(folder) / "Integrity.qdx";
  c.result.target = target.string();
  std::error_code ec;
  fs::create_directory(folder, ec);
  try {
    c.copy = state.IntegrityBase.BeginCopyTo(target.string(), options);
    c.result.outcome = BackupOutcome::Copied;
  } catch (const vx::db::DbError& e) {
    CopyFailed(c.result, e);
  }
  return c;
}

// Waits until the copy is written whole (`whole`) or until it holds the
// data file's bytes, then lets the data file be shared.
BackupResult FinishOpenDataFileCopy(SharedState& state, OpenFileCopy& c, bool whole = true) {
  try {
    if (whole)
      c.copy.Finish();
    else
      c.copy.FinishReading();
  } catch (const vx::db::DbError& e) {
    CopyFailed(c.result, e);
  }
  // The start-up holds the data file exclusively until here.
  state.IntegrityBase.Share();
  return c.result;
}

// Whether a silent copy is taken from the open data connection: both files
// are open and the folder is not the data folder (which the whole backup
// refuses with its message).
bool CopiesFromOpenConnection(SharedState& state, const std::string& folder) {
  return !state.IntegrityPath.empty() && !state.LocalBasePath.empty() && state.IntegrityBase.IsOpen() &&
         state.LocalBase.IsOpen() && Canonical(folder) != Canonical(state.DataFolder);
}

// The start-up's copy between its two halves.
struct StartupCopy {
  OpenFileCopy open;
  bool fromOpenConnection = false;
};

StartupCopy& PendingStartupCopy() {
  static StartupCopy copy;
  return copy;
}

// The start-up's copy after its data was taken, while it is flushed to the
// disk and put in place.
vx::db::Database::PendingCopy& PlacingStartupCopy() {
  static vx::db::Database::PendingCopy copy;
  return copy;
}

// The start-up's copy taken ahead, until the copy step takes or drops it.
vx::db::Database::PendingCopy& AheadStartupCopy() {
  static vx::db::Database::PendingCopy copy;
  return copy;
}

std::string StartupCopyFolder(const SharedState& state) { return state.DataFolder + "/Reserv"; }

// Whether the damage found by the check of the copy being placed was told.
bool& DamageTold() {
  static bool told = false;
  return told;
}

// Tells a damaged data file once per start-up copy: the wait for the copy,
// the event loop and the copy step may each find the damage.
void TellDamageOnce() {
  if (!std::exchange(DamageTold(), true)) TellDamagedDataFile(Shared());
}

// Collects the verdict of the copy being placed once its thread is done
// (`wait`: waits for it); tells a damaged data file once. False when the
// copy is not in place.
bool CollectPlacingCopy(bool wait) {
  vx::db::Database::PendingCopy& placing = PlacingStartupCopy();
  if (!placing.Pending()) return true;
  if (!wait && !placing.Settled()) return true;
  try {
    placing.Finish();
  } catch (const vx::db::DbError& e) {
    if (e.Number() == vx::db::err::Damaged) TellDamageOnce();
    return false;
  }
  return true;
}

// Called in the copy's thread: the verdict is collected in the event loop.
void StartupCopySettled() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { CollectPlacingCopy(false); }, Qt::QueuedConnection);
}

// The copy the roll-back puts back: the data file as this start found it.
// Taken without waiting for its check: a copy still being checked hands its
// bytes over (its thread done with them before they are read here, so that
// no rename in DL/Reserv meets the roll-back's read) and DL/Reserv keeps the
// previous copy, as a copy takes its place only once checked; the start the
// roll-back runs next copies and checks the file anew. A copy in place is
// the kept one; a copy whose check found damage never took its place, and
// the kept copy, the one before, is put back.
class StartupCopyInHand {
 public:
  explicit StartupCopyInHand(const SharedState& state)
      : kept_((fs::path(StartupCopyFolder(state)) / "Integrity.qdx").string()) {
    DropStartupCopyAhead();
    vx::db::Database::PendingCopy& placing = PlacingStartupCopy();
    if (!placing.Pending()) return;
    try {
      if (placing.HandOver()) handed_ = vx::db::Database::PendingCopy::HandedOverPath(kept_);
    } catch (const vx::db::DbError& e) {
      if (e.Number() == vx::db::err::Damaged) TellDamageOnce();
    }
  }
  ~StartupCopyInHand() {
    std::error_code ignored;
    if (!handed_.empty()) fs::remove(handed_, ignored);
  }
  StartupCopyInHand(const StartupCopyInHand&) = delete;
  StartupCopyInHand& operator=(const StartupCopyInHand&) = delete;

  const std::string& Path() const { return handed_.empty() ? kept_ : handed_; }

 private:
  std::string kept_;
  std::string handed_;
};

}  // namespace

BackupResult Backup(SharedState& state, bool silent, const std::string& requested) {
  BackupResult result;
  // 1. No database files: nothing to copy.
  if (state.IntegrityPath.empty() || state.LocalBasePath.empty()) return result;
  // 2. The folder.
  std::string folder = requested;
  if (folder.empty()) {
    folder = ui::BrowseForFolder(Text(kBackupFolderTitle).left(254)).toStdString();
    if (folder.empty()) return result;
  }
  // 3. Not into the folder of the data file, however it is written.
  if (Canonical(folder) == Canonical(state.DataFolder)) {
    ui::MsgBox(Text(kBackupSameFolderText), ui::vbCritical | ui::vbOKOnly,
               QStringLiteral("Ошибка копирования базы данных"));
    result.outcome = BackupOutcome::Refused;
    return result;
  }
  // The start-up's copy is taken from the open data connection (which holds
  // the file): nothing is closed, and the connection then holds the data
  // file shared, as after every backup, without letting go of it between.
  if (silent && CopiesFromOpenConnection(state, folder)) {
    OpenFileCopy copy = BeginOpenDataFileCopy(state, folder);
    return FinishOpenDataFileCopy(state, copy);
  }
  // 4 and 5. The connections closed, the windows put aside.
  CloseConnections(state);
  ProgressWindow progress;
  if (!silent) ShowBusyWindows(progress, "Пожалуйста подождите. Копирование базы...", 4);
  // 6. The target.
  const fs::path target = fs::path(folder) / "Integrity.qdx";
  result.target = target.string();
  if (!silent) StepBusyWindows(progress);
  // 7. The folder (one level); a failure shows in the copy.
  std::error_code ec;
  fs::create_directory(folder, ec);
  // 8. The data file must be there and readable.
  const bool present = fs::is_regular_file(state.IntegrityPath, ec);
  if (!present || ::access(state.IntegrityPath.c_str(), R_OK) != 0) {
    if (!silent) CloseSplash(progress);
    if (present) {  // no access (70)
      ui::MsgBox(QStringLiteral("Нет прав для создания файлов по указанному пути. Настройте права доступа и "
                                "повторите попытку."),
                 ui::vbOKCancel, QStringLiteral("Ошибка копирования"));
      result.outcome = BackupOutcome::Refused;
    } else {
      result.outcome = BackupOutcome::CopyFailed;
    }
    ReopenConnections(state);
    if (!silent) RestoreBusyWindows(progress);
    return result;
  }
  // 9. The copy, after a question when a copy is there already.
  bool copy = true;
  if (!silent && fs::exists(target, ec)) {
    const QString question = QStringLiteral("Файл '") + QString::fromStdString(target.string()) +
                             QStringLiteral("' уже существует! Заменить существующий файл?");
    copy = ui::MsgBox(question, ui::vbOKCancel, QStringLiteral("Ошибка копирования")) == ui::vbOK;
  }
  // A copy into DL/Reserv is written through the start-up copy's temporary
  // file: that copy is put in place (or not) first.
  if (copy && Canonical(folder) == Canonical(StartupCopyFolder(state))) SettleStartupCopy();
  if (!copy) {
    result.outcome = BackupOutcome::Declined;
  } else {
    // A consistent copy, made while the data file is held exclusively.
    try {
      vx::db::CopyDatabaseFile(state.IntegrityPath, target.string(), ProgramConnect(state.DataFolder));
      result.outcome = BackupOutcome::Copied;
    } catch (const vx::db::DbError& e) {
      CopyFailed(result, e);
      if (e.Number() == vx::db::err::ExclusivelyLocked) {
        if (!silent) CloseSplash(progress);
        ShowHeldMessage(state);
        result.outcome = BackupOutcome::Refused;
      }
    }
  }
  // 10 and 11. The connections again; a failure reaches the caller.
  if (!silent) StepBusyWindows(progress);
  try {
    ReopenConnections(state);
  } catch (...) {
    if (!silent) RestoreBusyWindows(progress);
    throw;
  }
  // 12. The windows back.
  if (!silent) {
    StepBusyWindows(progress);
    if (g_pause > 0) QThread::msleep(static_cast<unsigned long>(g_pause));
    RestoreBusyWindows(progress);
  }
  return result;
}

bool BackupDatabase(bool silent, const std::string& folder) { return Backup(Shared(), silent, folder).Copied(); }

bool SilentStartupBackup() {
  SharedState& state = Shared();
  const std::string folder = StartupCopyFolder(state);
  if (!CopiesFromOpenConnection(state, folder)) return Backup(state, true, folder).Copied();
  DamageTold() = false;
  OpenFileCopy copy = BeginOpenDataFileCopy(state, folder, {.held = false, .checked = true, .settled = {}});
  const BackupResult result = FinishOpenDataFileCopy(state, copy);
  if (result.outcome == BackupOutcome::Damaged) TellDamageOnce();
  return result.Copied();
}

void BeginStartupCopyAhead() {
  SharedState& state = Shared();
  SettleStartupCopy();
  const std::string folder = StartupCopyFolder(state);
  if (!CopiesFromOpenConnection(state, folder)) return;
  std::error_code ec;
  fs::create_directory(folder, ec);
  try {
    AheadStartupCopy() =
        state.IntegrityBase.BeginCopyTo((fs::path(folder) / "Integrity.qdx").string(), StartupCopyOptions(true));
  } catch (const vx::db::DbError&) {  // none taken ahead: the copy step makes it
  }
}

void DropStartupCopyAhead() { AheadStartupCopy().Drop(); }

void BeginSilentStartupBackup() {
  SharedState& state = Shared();
  StartupCopy& pending = PendingStartupCopy();
  pending = StartupCopy();
  DamageTold() = false;
  const std::string folder = StartupCopyFolder(state);
  vx::db::Database::PendingCopy& ahead = AheadStartupCopy();
  if (CopiesFromOpenConnection(state, folder) && ahead.FileUnchanged(state.IntegrityBase)) {
    // Taken ahead, the copy holds the data file as it is now.
    ahead.Place();
    pending.fromOpenConnection = true;
    pending.open.result.outcome = BackupOutcome::Copied;
    pending.open.result.target = (fs::path(folder) / "Integrity.qdx").string();
    pending.open.copy = std::move(ahead);
  } else if (CopiesFromOpenConnection(state, folder)) {
    pending.fromOpenConnection = true;
    pending.open = BeginOpenDataFileCopy(state, folder, StartupCopyOptions(false));
  } else {
    pending.open.result = Backup(state, true, folder);
  }
}

bool FinishSilentStartupBackup() {
  StartupCopy& pending = PendingStartupCopy();
  BackupResult result = pending.open.result;
  if (pending.fromOpenConnection) {
    result = FinishOpenDataFileCopy(Shared(), pending.open, false);
    if (result.Copied()) PlacingStartupCopy() = std::move(pending.open.copy);
  }
  pending = StartupCopy();
  // A copy whose thread is done already had its call back consumed by the
  // events let through while the tree was built: it is collected from the
  // event loop now.
  if (PlacingStartupCopy().Pending() && PlacingStartupCopy().Settled()) StartupCopySettled();
  if (result.outcome == BackupOutcome::Damaged)
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, TellDamageOnce, Qt::QueuedConnection);
  return result.Copied();
}

bool SettleStartupCopy() {
  DropStartupCopyAhead();
  return CollectPlacingCopy(true);
}

void EndStartupCopy() {
  DropStartupCopyAhead();
  if (PlacingStartupCopy().Settled())
    CollectPlacingCopy(true);
  else
    PlacingStartupCopy().Abandon();
}

void BackupCommand() {
  CloseChildWindows();
  BackupResult r;
  try {
    r = Backup(Shared(), false, std::string());
  } catch (const vx::db::DbError& e) {
    ui::MsgBox(QStringLiteral("Ошибка открытия базы данных! \n") + QString::fromStdString(e.Description()),
               ui::vbCritical | ui::vbOKOnly, QStringLiteral("Ошибка открытия"));
    return;
  }
  // A copy that failed is told, with the disk's reason when there is one,
  // and a data file that failed the copy's check as damaged, with the way
  // back to the kept copy (an earlier copy in that folder stays as it was);
  // a replacement the user declined is not.
  if (r.outcome == BackupOutcome::CopyFailed || r.outcome == BackupOutcome::Damaged) {
    QString text = Text(kBackupNotMadeText);
    if (r.outcome == BackupOutcome::Damaged)
      text += QStringLiteral(" ") + Text(kDamagedDataFileText) + QStringLiteral(" ") + KeptCopyText(Shared());
    else if (!r.reason.empty())
      text += QStringLiteral(" ") + QString::fromStdString(r.reason);
    ui::MsgBox(text, ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Ошибка копирования базы данных"));
  }
}

RollbackOutcome RollbackCommand(SharedState& state, const std::function<void()>& runMain) {
  const QString title = QStringLiteral("Откат изменений");
  const QString warning = QStringLiteral(
      "Внимание!\nВсе изменения, сделанные во время этого сеанса работы (с момента "
      "последнего запуска программы), будут утеряны!\nПродолжить выполнение?");
  if (ui::MsgBox(warning, ui::vbYesNo | ui::vbQuestion, title) != ui::vbYes) return RollbackOutcome::Declined;
  CloseChildWindows();
  const fs::path data = fs::path(state.DataFolder) / "Integrity.qdx";
  try {
    CloseConnections(state);
    const StartupCopyInHand copy(state);
    std::error_code ec;
    if (!fs::is_regular_file(copy.Path(), ec)) {
      ui::MsgBox(Text(kRollbackNoCopyText), ui::vbInformation | ui::vbOKOnly, title);
      ReopenConnections(state);
      return RollbackOutcome::NoCopy;
    }
    try {
      vx::db::RestoreDatabaseFile(copy.Path(), data.string());
    } catch (const vx::db::DbError& e) {
      // The data file is as it was: the user learns that, and why.
      if (e.Number() == vx::db::err::ExclusivelyLocked)
        ShowHeldMessage(state);
      else
        ui::MsgBox(Text(kRollbackNotDoneText) + QStringLiteral(" ") + QString::fromStdString(e.Description()),
                   ui::vbCritical | ui::vbOKOnly, title);
      ReopenConnections(state);
      return RollbackOutcome::Failed;
    }
    if (runMain) runMain();
    ui::MsgBox(Text(kRollbackDoneText), ui::vbInformation | ui::vbOKOnly, title);
    return RollbackOutcome::Restored;
  } catch (const std::exception&) {
    try {
      if (!state.LocalBase.IsOpen() || !state.IntegrityBase.IsOpen()) ReopenConnections(state);
    } catch (const std::exception&) {
      // The roll-back says nothing of its other failures; what can be opened again is.
    }
    return RollbackOutcome::Failed;
  }
}

}  // namespace vx::core
