// The backup into a folder and the roll-back to the start-up's copy (see
// backup.h); the start-up's copy itself is core/startup_copies.cpp's.
#include "core/backup.h"

#include <unistd.h>

#include <cerrno>

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/busy_windows.h"
#include "core/connect_failures.h"
#include "core/progress_window.h"
#include "core/shared_state.h"
#include "core/startup_copies.h"
#include "platform/app/installation.h"
#include "platform/app/save_file.h"
#include "platform/db/engine_check.h"
#include "platform/db/engine_file.h"
#include "platform/db/error.h"
#include "platform/db/file_copy.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"

namespace vx::core {

namespace fs = std::filesystem;

const char* const kBackupFolderTitle = "Укажите каталог, в который будет скопирован файл базы данных Ventrix";
const char* const kBackupSameFolderText = "Нельзя скопировать файл в каталог текущей базы данных!";
const char* const kBackupNotMadeText = "Резервная копия базы данных не создана!";
const char* const kRollbackDoneText = "Откат изменений в базе даннных выполнен успешно!";
const char* const kRollbackNoCopyText = "Восстановление базы даннных невозможно, в виду отсутствия сохраненной копии!";
const char* const kRollbackNotDoneText = "Откат изменений не выполнен!";
const char* const kThisStartCopyDamagedText = "Копия базы данных, сделанная при этом запуске программы, повреждена";
const char* const kThisStartCopyNotKeptText =
    "Копию базы данных, сделанную при этом запуске программы, сохранить не удалось";
const char* const kRollingBackText = "Пожалуйста подождите. Откат изменений...";
const char* const kKeptCopyDamagedText = "Сохраненная копия базы данных от | повреждена.";
const char* const kKeptCopyUnreadableText = "Сохраненную копию базы данных от | прочитать не удалось.";
const char* const kDataFileKeptText = "Файл базы данных оставлен без изменений.";

namespace {

// The works, as the notice of a held close names them.
constexpr const char* kBackupWork = "копирования базы данных";
constexpr const char* kRollbackWork = "отката изменений";

int g_pause = 500;
std::function<void()> g_closer;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// The start-up's message for a data file that others hold open.
void ShowHeldMessage(const SharedState& state) {
  const FailureAction action = ConnectFailureAction(vx::db::err::ExclusivelyLocked, "", state.IntegrityPath);
  ui::MsgBox(action.text, ui::vbCritical | ui::vbOKOnly, action.title);
}

// A folder where the copy is to go: named, so that the user can act on it.
std::string FolderInPlaceText(const std::string& path) { return "На месте файла '" + path + "' находится папка."; }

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

void CloseConnections(SharedState& state) {
  // The start-up's copy, once its bytes are read, is the copy's thread's
  // alone (its temporary file in DL/Reserv): closing the files does not wait
  // for its check or its placing. A copy taken ahead goes.
  CollectSettledStartupCopy();
  if (state.IntegrityBase.IsOpen()) state.IntegrityBase.Close();
  if (state.LocalBase.IsOpen()) state.LocalBase.Close();
}

void ReopenConnections(SharedState& state) {
  const std::string connect = ProgramConnect(state.DataFolder);
  state.LocalBase = vx::db::Database::Open(state.LocalBasePath, false, false, connect);
  state.IntegrityBase = vx::db::Database::Open(state.IntegrityPath, false, false, connect);
}

namespace {

// The backup, its result kept in `result` as it goes: a failure to open the
// connections again is raised with what the copy came to in it.
void RunBackup(SharedState& state, bool silent, const std::string& requested, BackupResult& result) {
  result = {};
  // 1. No database files: nothing to copy.
  if (state.IntegrityPath.empty() || state.LocalBasePath.empty()) return;
  // 2. The folder.
  std::string folder = requested;
  if (folder.empty()) {
    folder = ui::BrowseForFolder(Text(kBackupFolderTitle).left(254)).toStdString();
    if (folder.empty()) return;
  }
  // 3. Not into the folder of the data file, however it is written.
  if (SameFolder(folder, state.DataFolder)) {
    ui::MsgBox(Text(kBackupSameFolderText), ui::vbCritical | ui::vbOKOnly,
               QStringLiteral("Ошибка копирования базы данных"));
    result.outcome = BackupOutcome::Refused;
    return;
  }
  // The data file's own name, before anything is closed: a file that got a
  // second name (or became a link) while the program ran is not copied,
  // and the connections stay as they are.
  try {
    vx::db::RequireOnlyName(state.IntegrityPath);
  } catch (const vx::db::DbError& e) {
    result.outcome = BackupOutcome::CopyFailed;
    result.reason = e.Description();
    return;
  }
  // The start-up's copy is taken from the open data connection (which holds
  // the file): nothing is closed, and the connection then holds the data
  // file shared, as after every backup, without letting go of it between.
  if (silent && CopiesFromOpenConnection(state, folder)) {
    result = CopyOpenDataFile(state, folder);
    return;
  }
  // 4 and 5. The connections closed, the windows put aside.
  CloseConnections(state);
  ProgressWindow progress;
  std::optional<BusyWindows> busy;
  if (!silent) busy.emplace(progress, "Пожалуйста подождите. Копирование базы...", 4, kBackupWork);
  // 6. The target.
  const fs::path target = fs::path(folder) / "Integrity.qdx";
  result.target = target.string();
  if (busy) busy->Step();
  // 7. The folder (one level); a failure shows in the copy.
  std::error_code ec;
  fs::create_directory(folder, ec);
  // 8. The data file must be there and readable.
  const bool present = fs::is_regular_file(state.IntegrityPath, ec);
  if (!present || ::access(state.IntegrityPath.c_str(), R_OK) != 0) {
    if (busy) busy->CloseSplash();
    if (present) {  // no access (70)
      ui::MsgBox(QStringLiteral("Нет прав для создания файлов по указанному пути. Настройте права доступа и "
                                "повторите попытку."),
                 ui::vbOKCancel, QStringLiteral("Ошибка копирования"));
      result.outcome = BackupOutcome::Refused;
    } else {
      result.outcome = BackupOutcome::CopyFailed;
    }
    ReopenConnections(state);
    return;
  }
  // 9. The copy, after a question when a copy is there already; a folder
  // in its place is named, and so is a link, a second name of a file or
  // anything but a plain file, which is neither asked about nor replaced.
  bool copy = true;
  const int refusal = vx::app::NameRefusal(target.string());
  if (refusal == EISDIR) {
    copy = false;
    result.outcome = BackupOutcome::CopyFailed;
    result.reason = FolderInPlaceText(target.string());
  } else if (refusal == ELOOP || refusal == EMLINK || refusal == EINVAL) {
    copy = false;
    result.outcome = BackupOutcome::CopyFailed;
    result.reason = vx::app::RefusalText(target.string(), refusal).toStdString();
  } else if (!silent && fs::exists(target, ec)) {
    const QString question = QStringLiteral("Файл '") + QString::fromStdString(target.string()) +
                             QStringLiteral("' уже существует! Заменить существующий файл?");
    // After Cancel no copy is made: a close asked meanwhile waits for the
    // connections opened again, not for a copy.
    copy = AskInWork(question, ui::vbOKCancel, QStringLiteral("Ошибка копирования"),
                     [](int answer) { return answer == ui::vbOK ? kBackupWork : BusyHold::kCurrentWork; }) == ui::vbOK;
    if (!copy) result.outcome = BackupOutcome::Declined;
  }
  // A copy into DL/Reserv is written through the start-up copy's temporary
  // file: that copy is put in place (or not) first.
  if (copy && SameFolder(folder, state.DataFolder + "/Reserv")) SettleStartupCopy();
  if (copy) {
    // A consistent copy, made while the data file is held exclusively, off
    // the window's thread (the copy and its check take seconds beside a
    // large file).
    try {
      const auto work = [&] {
        vx::db::CopyDatabaseFile(state.IntegrityPath, target.string(), ProgramConnect(state.DataFolder));
      };
      if (busy)
        busy->Run([&](const std::function<void()>&) { work(); });
      else
        work();
      result.outcome = BackupOutcome::Copied;
    } catch (const vx::db::DbError& e) {
      CopyFailed(result, e);
      if (e.Number() == vx::db::err::ExclusivelyLocked) {
        if (busy) busy->CloseSplash();
        ShowHeldMessage(state);
        result.outcome = BackupOutcome::Refused;
      }
    }
  }
  // 10 and 11. The connections again; a failure reaches the caller (the
  // windows come back as `busy` goes).
  if (busy) busy->Step();
  ReopenConnections(state);
  // 12. The windows back, after the progress window's pause.
  if (busy) {
    busy->Step();
    PauseBesideEventLoop(g_pause);
  }
}

}  // namespace

BackupResult Backup(SharedState& state, bool silent, const std::string& folder) {
  BackupResult result;
  RunBackup(state, silent, folder, result);
  return result;
}

bool BackupDatabase(bool silent, const std::string& folder) { return Backup(Shared(), silent, folder).Copied(); }

void BackupCommand() {
  // A close asked meanwhile waits for the copy and its report.
  const BusyHold hold(kBackupWork);
  CloseChildWindows();
  BackupResult r;
  try {
    RunBackup(Shared(), false, std::string(), r);
  } catch (const vx::db::DbError& e) {
    // The files could not be opened again; a copy that was not made is
    // said first, in the same box.
    const QString opening = QStringLiteral("Ошибка открытия базы данных! \n") + QString::fromStdString(e.Description());
    if (r.outcome == BackupOutcome::CopyFailed || r.outcome == BackupOutcome::Damaged)
      ui::MsgBox(Text(kBackupNotMadeText) + QStringLiteral("\n") + opening, ui::vbCritical | ui::vbOKOnly,
                 QStringLiteral("Ошибка копирования базы данных"));
    else
      ui::MsgBox(opening, ui::vbCritical | ui::vbOKOnly, QStringLiteral("Ошибка открытия"));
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

namespace {

// Which copy the roll-back put back, when it is not the one the user
// expects (this start's): why, and the kept copy's date.
QString EarlierCopyText(const KeptCopy& copy) {
  QString text = Text(copy.Damaged() ? kThisStartCopyDamagedText : kThisStartCopyNotKeptText);
  const QFileInfo kept(QString::fromStdString(copy.Path()));
  if (kept.exists())
    text += QStringLiteral(": восстановлена предыдущая сохраненная копия от ") +
            kept.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm")) + QStringLiteral(".");
  else
    text += QStringLiteral(".");
  return text;
}

// A kept copy that failed the check (or could not be read for it): the
// roll-back was not made, why, and that the data file stays as it was.
QString KeptCopyRefusedText(const KeptCopy& copy, vx::db::CheckVerdict verdict) {
  const QFileInfo kept(QString::fromStdString(copy.Path()));
  const QString when = kept.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
  QString text = Text(kRollbackNotDoneText) + QStringLiteral(" ") +
                 Text(verdict == vx::db::CheckVerdict::Damaged ? kKeptCopyDamagedText : kKeptCopyUnreadableText)
                     .replace(QStringLiteral("|"), when) +
                 QStringLiteral(" ") + Text(kDataFileKeptText);
  // This start's copy failed before, and the user does not know yet.
  if (copy.From() == KeptCopy::Origin::Earlier && !copy.Told())
    text += QStringLiteral("\n") + Text(copy.Damaged() ? kThisStartCopyDamagedText : kThisStartCopyNotKeptText) +
            QStringLiteral(".");
  return text;
}

}  // namespace

RollbackOutcome RollbackCommand(SharedState& state, const std::function<void()>& runMain) {
  const QString title = QStringLiteral("Откат изменений");
  const QString warning = QStringLiteral(
      "Внимание!\nВсе изменения, сделанные во время этого сеанса работы (с момента "
      "последнего запуска программы), будут утеряны!\nПродолжить выполнение?");
  // The roll-back, the start it runs again and its report hold the main
  // window: a close asked meanwhile is carried out once they are over. From
  // the question on: what the user did right after the Yes is read with it.
  const BusyHold hold(kRollbackWork);
  if (ui::MsgBox(warning, ui::vbYesNo | ui::vbQuestion, title) != ui::vbYes) return RollbackOutcome::Declined;
  const fs::path data = fs::path(state.DataFolder) / "Integrity.qdx";
  // The data file's own name, before anything is closed: a link (3055) or
  // a second name of a file (3050) in its place is not replaced, nor is the
  // file behind it written; the program goes on as it was.
  try {
    vx::db::RequireOnlyName(data.string());
  } catch (const vx::db::DbError& e) {
    ui::MsgBox(Text(kRollbackNotDoneText) + QStringLiteral(" ") + QString::fromStdString(e.Description()),
               ui::vbCritical | ui::vbOKOnly, title);
    return RollbackOutcome::Failed;
  }
  // Nor is a kept copy that is not the program's own file (a link, a
  // second name of a file) put in its place.
  const std::string kept = (fs::path(state.DataFolder) / "Reserv" / "Integrity.qdx").string();
  if (const int refusal = vx::app::NameRefusal(kept); refusal == ELOOP || refusal == EMLINK || refusal == EINVAL) {
    ui::MsgBox(Text(kRollbackNotDoneText) + QStringLiteral(" ") + vx::app::RefusalText(kept, refusal),
               ui::vbCritical | ui::vbOKOnly, title);
    return RollbackOutcome::Failed;
  }
  CloseChildWindows();
  try {
    // Taken before the files close: bytes still being read need the data
    // file's hold.
    KeptCopy copy = HandOverStartupCopy(state);
    CloseConnections(state);
    QString earlier;
    {
      // The windows put aside, as for a backup, until the start run again
      // is through: the tree is built anew, and nothing of the user's
      // reaches it meanwhile.
      ProgressWindow progress;
      BusyWindows busy(progress, kRollingBackText, 3, kRollbackWork);
      // Off the window's thread: the wait for the check of this start's copy
      // (the copy is then this start's or, when it failed, the one before),
      // the check of the copy that is to go back (bytes that do not pass
      // SQLite's check are never put back) and the copy put back.
      bool present = false;
      vx::db::CheckVerdict verdict = vx::db::CheckVerdict::Passes;
      std::optional<vx::db::DbError> notRestored;
      busy.Run([&](const std::function<void()>& step) {
        copy.Settle();
        step();
        std::error_code ec;
        present = fs::is_regular_file(copy.Path(), ec);
        if (!present) return;
        if (!copy.CheckedJustNow()) verdict = vx::db::CheckDatabaseFile(copy.Path());
        step();
        if (verdict != vx::db::CheckVerdict::Passes) return;
        try {
          vx::db::RestoreDatabaseFile(copy.Path(), data.string());
        } catch (const vx::db::DbError& e) {
          notRestored = e;
        }
        step();
      });
      // Which copy, when it is not this start's and the user does not know yet.
      earlier = copy.From() == KeptCopy::Origin::Earlier && !copy.Told() ? EarlierCopyText(copy) : QString();
      if (!present) {
        busy.CloseSplash();
        ui::MsgBox(Text(kRollbackNoCopyText) + (earlier.isEmpty() ? QString() : QStringLiteral("\n") + earlier),
                   ui::vbInformation | ui::vbOKOnly, title);
        ReopenConnections(state);
        return RollbackOutcome::NoCopy;
      }
      if (verdict != vx::db::CheckVerdict::Passes) {
        // The data file is as it was: the user learns that, and why.
        busy.CloseSplash();
        ui::MsgBox(KeptCopyRefusedText(copy, verdict), ui::vbCritical | ui::vbOKOnly, title);
        ReopenConnections(state);
        return RollbackOutcome::CopyDamaged;
      }
      if (notRestored) {
        // The data file is as it was: the user learns that, and why.
        busy.CloseSplash();
        if (notRestored->Number() == vx::db::err::ExclusivelyLocked)
          ShowHeldMessage(state);
        else
          ui::MsgBox(
              Text(kRollbackNotDoneText) + QStringLiteral(" ") + QString::fromStdString(notRestored->Description()),
              ui::vbCritical | ui::vbOKOnly, title);
        ReopenConnections(state);
        return RollbackOutcome::Failed;
      }
      if (runMain) runMain();
      // The menus as the start run again left them.
      busy.ReadMenus();
    }
    ui::MsgBox(Text(kRollbackDoneText) + (earlier.isEmpty() ? QString() : QStringLiteral("\n") + earlier),
               ui::vbInformation | ui::vbOKOnly, title);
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
