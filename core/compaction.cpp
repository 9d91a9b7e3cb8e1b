#include "core/compaction.h"

#include <QString>
#include <filesystem>
#include <system_error>

#include "core/backup.h"
#include "core/connect_failures.h"
#include "core/progress_window.h"
#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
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

namespace {

// The cause of a failure in the user's words: a disk's by its system cause
// ("Ошибка диска или сети." …), the engine's by its text.
std::string CauseOf(const std::exception& e) {
  if (const auto* db = dynamic_cast<const vx::db::DbError*>(&e)) {
    if (db->Number() == vx::db::err::DiskOrNetwork && db->SystemError() != 0)
      return vx::text::ErrnoFailureText(db->SystemError()).toStdString();
    return db->Description();
  }
  if (const auto* file = dynamic_cast<const fs::filesystem_error*>(&e))
    return vx::text::ErrnoFailureText(file->code().value()).toStdString();
  return vx::text::FailureText(vx::text::FailureCause::Other).toStdString();
}

// Compacts `source` into `copy`; a passing file already there is removed
// and the compaction run again.
void CompactInto(const std::string& source, const std::string& copy, const std::string& connect) {
  try {
    vx::db::Database::CompactDatabase(source, copy, connect);
  } catch (const vx::db::DbError& e) {
    if (e.Number() != vx::db::err::DatabaseExists) throw;
    fs::remove(copy);
    vx::db::Database::CompactDatabase(source, copy, connect);
  }
}

}  // namespace

bool Compress(SharedState& state, bool silent) {
  if (state.IntegrityPath.empty() || state.LocalBasePath.empty()) return false;
  CloseConnections(state);
  ProgressWindow progress;
  if (!silent) ShowBusyWindows(progress, "Пожалуйста подождите. Cжатие базы...", 7);
  const std::string integrityCopy = (fs::path(state.DataFolder) / "CopyIntegrity.qdx").string();
  const std::string localCopy = (fs::path(state.DataFolder) / "CopyLocal.qdx").string();
  const std::string connect = ProgramConnect(state.DataFolder);
  std::string source = state.IntegrityPath;
  try {
    if (!silent) StepBusyWindows(progress);
    CompactInto(state.IntegrityPath, integrityCopy, connect);
    if (!silent) StepBusyWindows(progress);
    source = state.LocalBasePath;
    CompactInto(state.LocalBasePath, localCopy, connect);
  } catch (const std::exception& e) {
    // Every failure of the two compactions is handled here, also one that
    // is not the engine's (a passing file that cannot be removed), so that
    // the windows always come back. Neither file is replaced, and no
    // compacted copy stays behind either.
    std::error_code ignored;
    fs::remove(integrityCopy, ignored);
    fs::remove(localCopy, ignored);
    if (!silent) CloseSplash(progress);
    const auto* db = dynamic_cast<const vx::db::DbError*>(&e);
    QString text = QString::fromStdString(CompactFailureText(db ? db->Number() : 0, source, CauseOf(e)));
    // The data file's damage: the copy the roll-back goes back to.
    if (db && db->Number() == vx::db::err::Damaged && source == state.IntegrityPath)
      text += QStringLiteral(" ") + KeptCopyText(state);
    ui::MsgBox(text, ui::vbCritical | ui::vbOKOnly, QString::fromUtf8(kCompactTitle));
    if (!silent) {
      try {
        ReopenConnections(state);
      } catch (...) {
        RestoreBusyWindows(progress);
        throw;
      }
      RestoreBusyWindows(progress);
    }
    return false;
  }
  // Each compacted copy replaces its file in one step.
  try {
    if (!silent) StepBusyWindows(progress);
    fs::rename(integrityCopy, state.IntegrityPath);
    if (!silent) StepBusyWindows(progress);
    fs::rename(localCopy, state.LocalBasePath);
    if (!silent) ReopenConnections(state);
  } catch (...) {
    if (!silent) RestoreBusyWindows(progress);
    throw;
  }
  if (!silent) RestoreBusyWindows(progress);
  return true;
}

bool CompressDatabase(bool silent) { return Compress(Shared(), silent); }

void CompressCommand() {
  CloseChildWindows();
  SharedState& state = Shared();
  try {
    Compress(state, false);
  } catch (const std::exception& e) {
    // Whatever failed, the windows the compaction put aside come back.
    ProgressWindow progress;
    RestoreBusyWindows(progress);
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
