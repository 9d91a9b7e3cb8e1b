#include "core/compaction.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/backup.h"
#include "core/busy_windows.h"
#include "core/connect_failures.h"
#include "core/progress_window.h"
#include "core/shared_state.h"
#include "platform/app/save_file.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/file_copy.h"
#include "platform/db/held_file.h"
#include "platform/db/lock_file.h"
#include "platform/text/failure_text.h"
#include "platform/ui/message_box.h"

namespace vx::core {

namespace fs = std::filesystem;

const char* const kCompactTitle = "Ошибка сжатия базы данных";

std::string CompactFailureText(int number, const std::string& source, const std::string& cause) {
  switch (number) {
    case vx::db::err::ExclusivelyLocked:
    case vx::db::err::CurrentlyLocked:  // another program's lock met while reading it
      return "Не удается монопольно открыть базу данных '" + source +
             "'!\r\nЗакройте все приложения, используюшие базу, и повторите попытку.";
    case vx::db::err::CompactFailed: return "Недостаточно места на диске!";
    case vx::db::err::Damaged: return "Файл базы данных '" + source + "' поврежден! Сжатие невозможно.";
    default: return "Не удалось сжать базу данных '" + source + "'! " + cause;
  }
}

std::string CompactedButDiskFailedText(const std::string& source, const std::string& cause) {
  return "База данных '" + source + "' сжата, но при ее записи на диск произошла ошибка: " + cause;
}

std::string CompactedAlsoText(const std::string& source) { return "База данных '" + source + "' сжата."; }

std::string PassingFileIsAFolderText(const std::string& passing) {
  return "На месте временного файла '" + passing + "' находится папка. Удалите или переименуйте ее и повторите сжатие.";
}

namespace {

// What lies where a passing file is to be written and is not ours to
// remove: a folder, a symbolic link, a second name of a file (at its name
// or at one of the engine's names beside it). Its text names it.
class PassingFileRefused : public std::runtime_error {
 public:
  explicit PassingFileRefused(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The cause of a failure in the user's words: a disk's by its system cause
// ("Ошибка диска или сети." …), the engine's by its text.
std::string CauseOf(const std::exception& e) {
  if (const auto* db = dynamic_cast<const vx::db::DbError*>(&e)) {
    if (db->Number() == vx::db::err::DiskOrNetwork && db->SystemError() != 0)
      return vx::text::ErrnoFailureText(db->SystemError()).toStdString();
    return db->Description();
  }
  if (dynamic_cast<const PassingFileRefused*>(&e)) return e.what();
  if (const auto* file = dynamic_cast<const fs::filesystem_error*>(&e))
    return vx::text::ErrnoFailureText(file->code().value()).toStdString();
  return vx::text::FailureText(vx::text::FailureCause::Other).toStdString();
}

// The work, as the notice of a held close names it.
constexpr const char* kCompactWork = "сжатия базы данных";

// A database file and its passing file.
struct Compacted {
  std::string file;
  std::string passing;
};

// A passing file left by an earlier attempt goes, with the files SQLite
// kept beside it (a journal left beside a new passing file would be rolled
// back into it); a folder, a link or a second name of a file in the place
// of any of them is refused by name, and stays.
void ClearPassingFile(const std::string& passing) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(passing, ec)))
    throw PassingFileRefused(QString::fromStdString(PassingFileIsAFolderText(passing)));
  std::pair<std::string, int> refused;
  if (!vx::db::RemoveDatabaseFiles(passing, &refused))
    throw PassingFileRefused(vx::app::RefusalText(refused.first, refused.second));
}

}  // namespace

void ClearInterruptedLeftovers(const SharedState& state) {
  // Only while this program holds the data file exclusively: no compaction
  // of another program of ours is under way then.
  if (state.DataFolder.empty() || !state.IntegrityBase.IsOpen() || !state.IntegrityBase.Exclusive()) return;
  const fs::path folder(state.DataFolder);
  for (const char* passing : {"CopyIntegrity.qdx", "CopyLocal.qdx"})
    vx::db::RemoveDatabaseFiles((folder / passing).string());
  // The temporary files of the copies of the data file: its own while a
  // roll-back puts a copy in its place, the start-up's copy, and those the
  // list of its backups names.
  for (const fs::path& copies : {folder, folder / "Reserv"})
    vx::db::RemoveKilledEngineCopies(copies.string(), "Integrity.qdx");
  vx::db::RemoveKilledCopies((folder / "Integrity.qdx").string());
  // The lock file of an older database whose import was cut off.
  vx::db::RemoveStaleLockFile((folder / "Local.qdx").string());
}

bool Compress(SharedState& state, bool silent) {
  if (state.IntegrityPath.empty() || state.LocalBasePath.empty()) return false;
  CloseConnections(state);
  ProgressWindow progress;
  std::optional<BusyWindows> busy;
  if (!silent) busy.emplace(progress, "Пожалуйста подождите. Cжатие базы...", 7, kCompactWork);
  const Compacted data{state.IntegrityPath, (fs::path(state.DataFolder) / "CopyIntegrity.qdx").string()};
  const Compacted front{state.LocalBasePath, (fs::path(state.DataFolder) / "CopyLocal.qdx").string()};
  const std::string connect = ProgramConnect(state.DataFolder);
  std::string source = data.file;  // the file whose step failed, for the message
  bool dataTook = false;           // the data file holds its compacted pages
  // The first failure of the disk met after a file took its pages, and that
  // file.
  std::optional<vx::db::DbError> logKept;
  std::string logKeptSource;
  const auto took = [&](std::optional<vx::db::DbError> kept, const std::string& file) {
    if (kept && !logKept) {
      logKept = std::move(kept);
      logKeptSource = file;
    }
  };
  // Both files are held alone (the lock file and SQLite's own lock) from the
  // check before their copies until the compacted pages are in them; the
  // front end first, which lets go of the data file its links attach.
  const auto work = [&](const std::function<void()>& step) {
    step();
    ClearPassingFile(data.passing);
    source = front.file;
    ClearPassingFile(front.passing);
    vx::db::HeldDatabaseFile heldFront = vx::db::HeldDatabaseFile::Hold(front.file, connect);
    source = data.file;
    vx::db::HeldDatabaseFile heldData = vx::db::HeldDatabaseFile::Hold(data.file, connect);
    heldData.CompactInto(data.passing);
    step();
    source = front.file;
    heldFront.CompactInto(front.passing);
    // Each file takes its compacted pages only once both are compacted.
    step();
    source = data.file;
    took(heldData.TakeContentsOf(data.passing), data.file);
    dataTook = true;
    step();
    source = front.file;
    took(heldFront.TakeContentsOf(front.passing), front.file);
  };
  try {
    if (busy)
      busy->Run(work);
    else
      work([] {});
  } catch (const std::exception& e) {
    // Every failure of the compaction is handled here, also one that is not
    // the engine's, so that the windows always come back. A file that did
    // not take its compacted pages is as it was, and no passing file, nor
    // anything beside one, stays behind.
    for (const Compacted* c : {&data, &front}) vx::db::RemoveDatabaseFiles(c->passing);
    if (busy) busy->CloseSplash();
    const auto* db = dynamic_cast<const vx::db::DbError*>(&e);
    QString text = QString::fromStdString(CompactFailureText(db ? db->Number() : 0, source, CauseOf(e)));
    // The data file's damage: the copy the roll-back goes back to.
    if (db && db->Number() == vx::db::err::Damaged && source == state.IntegrityPath)
      text += QStringLiteral(" ") + KeptCopyText(state);
    // The front end failed after the data file took its compacted pages.
    if (dataTook) text += QStringLiteral(" ") + QString::fromStdString(CompactedAlsoText(data.file));
    ui::MsgBox(text, ui::vbCritical | ui::vbOKOnly, QString::fromUtf8(kCompactTitle));
    if (!silent) ReopenConnections(state);  // a failure reaches the caller, the windows back
    return false;
  }
  for (const Compacted* c : {&data, &front}) vx::db::RemoveDatabaseFiles(c->passing);
  // Both files are compacted; the disk that failed while one of them moved
  // its log into it is told.
  if (logKept) {
    if (busy) busy->CloseSplash();
    ui::MsgBox(QString::fromStdString(CompactedButDiskFailedText(logKeptSource, CauseOf(*logKept))),
               ui::vbExclamation | ui::vbOKOnly, QString::fromUtf8(kCompactTitle));
  }
  if (!silent) ReopenConnections(state);
  return true;
}

bool CompressDatabase(bool silent) { return Compress(Shared(), silent); }

void CompressCommand() {
  // A close asked meanwhile waits for the compaction and its report.
  const BusyHold hold(kCompactWork);
  CloseChildWindows();
  SharedState& state = Shared();
  try {
    Compress(state, false);
  } catch (const std::exception& e) {
    // Whatever failed, the windows the compaction put aside are back.
    const auto* db = dynamic_cast<const vx::db::DbError*>(&e);
    ui::MsgBox(QStringLiteral("Ошибка открытия базы данных! \n") +
                   QString::fromStdString(db ? db->Description() : std::string(e.what())),
               ui::vbCritical | ui::vbOKOnly, QStringLiteral("Ошибка открытия"));
    try {
      if (!state.LocalBase.IsOpen() || !state.IntegrityBase.IsOpen()) ReopenConnections(state);
    } catch (const std::exception&) {
      // The failure is shown above; nothing more can be done for the connections here.
    }
  }
}

}  // namespace vx::core
