#include "core/connect_failures.h"

#include <QAction>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/shared_state.h"
#include "model/commands.h"
#include "platform/db/database.h"
#include "platform/db/engine_check.h"
#include "platform/db/error.h"
#include "platform/text/failure_text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::core {

namespace {

namespace err = vx::db::err;

const QString kSystemError = QStringLiteral("Ошибка системы");

}  // namespace

const char* const kDamagedDataFileText = "Файл базы данных поврежден!";
const char* const kKeptCopyText =
    "Сохраненная копия базы данных оставлена без изменений, вернуться к ней можно командой 'Откат изменений' меню "
    "'Сервис'.";
const char* const kNoKeptCopyText = "Сохраненной копии базы данных нет.";
const char* const kDamagedKeptCopyText = "Сохраненная копия базы данных тоже повреждена.";
const char* const kNotADataFileText = "Файл '|' не является файлом базы данных АРМ Администратора:";

namespace {

enum class KeptCopy { None, Intact, Damaged };

// The start-up's copy in DataFolder/Reserv: intact when it is a database of
// this program's that passes SQLite's quick check (read as it stands).
KeptCopy KeptCopyState(const SharedState& state) {
  const std::string copy = state.DataFolder + "/Reserv/Integrity.qdx";
  std::error_code ec;
  if (state.DataFolder.empty() || !std::filesystem::is_regular_file(copy, ec)) return KeptCopy::None;
  try {
    if (vx::db::DatabaseFileHead(copy) == vx::db::FileHead::LayersDatabase &&
        vx::db::QuickCheckFileAsItStands(copy) == vx::db::CheckVerdict::Passes)
      return KeptCopy::Intact;
  } catch (const vx::db::DbError&) {  // it cannot be read: no copy to go back to
  }
  return KeptCopy::Damaged;
}

QString KeptCopyText(KeptCopy kept) {
  switch (kept) {
    case KeptCopy::Intact: return QString::fromUtf8(kKeptCopyText);
    case KeptCopy::Damaged: return QString::fromUtf8(kDamagedKeptCopyText);
    case KeptCopy::None: break;
  }
  return QString::fromUtf8(kNoKeptCopyText);
}

// Сервис, where the roll-back is.
void EnableRollBack() {
  if (QWidget* main = ui::FindForm(QStringLiteral("FMain")))
    if (auto* service = ui::FindControl<QAction>(main, QString::fromUtf8(model::menu::Service)))
      service->setEnabled(true);
}

bool g_damageTold = false;

}  // namespace

QString KeptCopyText(const SharedState& state) { return KeptCopyText(KeptCopyState(state)); }

void ForgetToldDamage() { g_damageTold = false; }

bool DamageTold() { return g_damageTold; }

void TellDamagedDataFile(const SharedState& state) {
  if (std::exchange(g_damageTold, true)) return;
  const KeptCopy kept = KeptCopyState(state);
  ui::MsgBox(QString::fromUtf8(kDamagedDataFileText) + QStringLiteral(" ") + KeptCopyText(kept),
             ui::vbCritical | ui::vbOKOnly, QStringLiteral("Ошибка открытия базы данных"));
  if (kept == KeptCopy::Intact) EnableRollBack();
}

void TellNotADataFile(const SharedState& state, const std::string& cause) {
  QString text =
      QString::fromUtf8(kNotADataFileText).replace(QStringLiteral("|"), QString::fromStdString(state.IntegrityPath)) +
      QStringLiteral(" ") + QString::fromStdString(cause) + QStringLiteral(".");
  const KeptCopy kept = KeptCopyState(state);
  if (kept == KeptCopy::Intact) text += QStringLiteral(" ") + KeptCopyText(kept);
  ui::MsgBox(text, ui::vbCritical | ui::vbOKOnly, QStringLiteral("Ошибка открытия базы данных"));
  if (kept == KeptCopy::Intact) EnableRollBack();
}

bool DamagedDataFile(const SharedState& state, const vx::db::DbError& e) {
  if (e.Number() == err::Damaged) return true;
  if (e.Number() != err::UnrecognizedFormat || !state.IntegrityBase.IsOpen()) return false;
  // A page that cannot be read: the open file's check tells damage from a
  // file that is no database of ours.
  try {
    return !state.IntegrityBase.PassesCheck(true);
  } catch (const vx::db::DbError&) {
    return false;  // the check could not run: the failure is told as it is
  }
}

FailureHandler::FileVerdict FailureHandler::Verdict(const vx::db::DbError& e) const {
  if (DamagedDataFile(state_, e)) return FileVerdict::Damaged;
  if (e.Number() != err::UnrecognizedFormat || state_.IntegrityBase.IsOpen() || state_.IntegrityPath.empty())
    return FileVerdict::None;
  // The data file could not be opened as a database. A file of this
  // layer's that SQLite cannot read (its schema's pages), or one whose head
  // is no database's (its first page lost), is the data file damaged;
  // SQLite's header without this program's mark is another program's file.
  try {
    return vx::db::DatabaseFileHead(state_.IntegrityPath) == vx::db::FileHead::OtherProgramsDatabase
               ? FileVerdict::NotADataFile
               : FileVerdict::Damaged;
  } catch (const vx::db::DbError&) {
    return FileVerdict::None;  // it cannot be read now: the failure is told as it is
  }
}

QString LockFileMessage(const std::string& databasePath, const std::vector<vx::db::LockHolder>& holders) {
  constexpr size_t kMaxPairs = 10;
  std::vector<std::string> machines;
  for (size_t i = 0; i < holders.size() && i < kMaxPairs; ++i) {
    const std::string& m = holders[i].machine;
    if (!m.empty() && std::find(machines.begin(), machines.end(), m) == machines.end()) machines.push_back(m);
  }
  QString text = QStringLiteral("К базе данных '") + QString::fromStdString(databasePath) +
                 QStringLiteral("' подключены программы со следующих машин: ");
  for (const auto& m : machines) text += QString::fromStdString(m) + QStringLiteral(", ");
  text.chop(2);
  text += QStringLiteral(
      ". Указанная база не может быть открыта в монопольном режиме! Закройте все программы, использующие базу и "
      "повторите попытку.");
  return text;
}

FailureAction ConnectFailureAction(int number, const std::string& description, const std::string& integrityPath,
                                   int systemError) {
  switch (number) {
    case err::FileAlreadyOpen:
    case err::PermissionDenied:
      return {QStringLiteral("Ошибка при запуске модуля администратора! Возможные причины:\n"
                             "- нет прав доступа к файлу базы данных;\n"
                             "- модуль администратора уже запущен."),
              kSystemError, FailureEnd::EndProgram};
    case err::PathNotFound:
      return {QStringLiteral("Неправильно указан путь к базе!"), kSystemError, FailureEnd::EndKeepPath};
    case err::FileNotFound:
    case err::InvalidPath:
      return {QStringLiteral("База по указанному пути не может быть открыта! Проверьте путь к базе."), kSystemError,
              FailureEnd::EndClearPath};
    case err::DiskOrNetwork:
      // A full disk is no network failure: the user frees room, not the line.
      if (vx::db::IsDiskFull(systemError))
        return {vx::text::FailureText(vx::text::FailureCause::DiskFull), kSystemError, FailureEnd::EndClearPath};
      return {QStringLiteral("Сеть недоступна! Проверьте подключение к сети и повторите попытку."), kSystemError,
              FailureEnd::EndClearPath};
    case err::ExclusivelyLocked:
      return {LockFileMessage(integrityPath, vx::db::ReadLockFile(vx::db::LockFilePath(integrityPath))), kSystemError,
              FailureEnd::EndClearPath};
    // The file itself (another program's, our own with another password,
    // one reached by a link or by one of its several names): trying again
    // reads the same file, so the message comes once.
    case err::UnrecognizedFormat:
    case err::InvalidPassword:
    case err::SeveralNames:
    case err::SymbolicLink:
      return {QStringLiteral("Ошибка открытия базы данных! \n") + QString::fromStdString(description),
              QStringLiteral("Ошибка открытия"), FailureEnd::EndClearPath};
    default:
      return {QStringLiteral("Ошибка открытия базы данных! \n") + QString::fromStdString(description),
              QStringLiteral("Ошибка открытия"), FailureEnd::Retry};
  }
}

bool FailureHandler::Run(const std::function<void()>& step) {
  if (end_ != ConnectionEnd::None) return false;
  for (int tries = 1;; ++tries) {
    FailureAction action;
    try {
      step();
      return true;
    } catch (const NotADataFile& e) {
      TellNotADataFile(state_, e.Cause());
      state_.IntegrityPath.clear();
      end_ = ConnectionEnd::ReturnFalse;
      return false;
    } catch (const vx::db::DbError& e) {
      // A damaged data file is named as such, once, with the way back to
      // the kept copy; trying again would meet the same damage. So is a
      // file that is no data file of this program.
      switch (Verdict(e)) {
        case FileVerdict::Damaged:
          TellDamagedDataFile(state_);
          end_ = ConnectionEnd::ReturnFalse;
          return false;
        case FileVerdict::NotADataFile:
          TellNotADataFile(state_, "это база данных другой программы");
          state_.IntegrityPath.clear();
          end_ = ConnectionEnd::ReturnFalse;
          return false;
        case FileVerdict::None: break;
      }
      action = ConnectFailureAction(e.Number(), e.Description(), state_.IntegrityPath, e.SystemError());
    } catch (const std::exception& e) {
      action = ConnectFailureAction(0, e.what(), state_.IntegrityPath);
    }
    ui::MsgBox(action.text, ui::vbCritical | ui::vbOKOnly, action.title);
    // A step that keeps failing ends the connection as a missing file does.
    if (action.end == FailureEnd::Retry && tries >= maxTries_) action.end = FailureEnd::EndClearPath;
    switch (action.end) {
      case FailureEnd::Retry: continue;
      case FailureEnd::EndKeepPath: end_ = ConnectionEnd::ReturnFalse; return false;
      case FailureEnd::EndClearPath:
        state_.IntegrityPath.clear();
        end_ = ConnectionEnd::ReturnFalse;
        return false;
      case FailureEnd::EndProgram: end_ = ConnectionEnd::EndProgram; return false;
    }
  }
}

}  // namespace vx::core
