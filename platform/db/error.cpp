/*
 * Turns the layer's error numbers into the Russian texts of DbError, throws it, and reads caught
 * errors back. Template maps a number to a text in which '|' marks where a detail goes; ErrorText
 * fills in that detail, or drops it along with its quotes, and sends numbers without a template to
 * TextWithoutTemplate. EngineFailureText words a raw SQLite result code by its primary code. Raise
 * and RaiseDiskOrNetwork throw DbError with these texts, and DiskFailureReason and
 * NameRefusalReason return a caught error's description only for 3043 or for the two name
 * refusals.
 */
#include "platform/db/error.h"

#include <sqlite3.h>

#include "platform/text/failure_text.h"

namespace vx::db {

namespace {

// The engine's texts, in Russian as every text the user sees; '|' stands
// where the detail goes.
const char* Template(int number) {
  // A number with no case here gets the bare "|", which ErrorText reads as "no template of its
  // own": a detail then becomes the whole text.
  switch (number) {
    case err::Overflow: return "Переполнение";
    case err::TypeMismatch: return "Несоответствие типа";
    case err::SubscriptOutOfRange: return "Индекс выходит за пределы допустимого диапазона";
    case err::ObjectVariableNotSet: return "Переменная объекта не задана";
    case err::FileNotFoundIo: return "Файл не найден";
    case err::FileAlreadyOpen: return "Файл уже открыт";
    case err::PermissionDenied: return "Отказано в доступе";
    case err::PathNotFound: return "Путь не найден";
    case err::InvalidUseOfNull: return "Недопустимое использование Null";
    case err::TableExists: return "Таблица '|' уже существует.";
    case err::ObjectNotFound: return "Ядру базы данных не удается найти объект '|'.";
    case err::ObjectExists: return "Объект '|' уже существует.";
    case err::RelatedRecordsExist:
      return "Невозможно удалить или изменить запись, так как таблица '|' содержит связанные записи.";
    case err::UpdateWithoutEdit: return "Update или CancelUpdate без AddNew или Edit.";
    case err::NoCurrentRecord: return "Текущая запись отсутствует.";
    case err::DuplicateKey:
      return "Изменения не были внесены: их внесение приведет к появлению повторяющихся значений в "
             "индексе, ключевых полях или связях. |";
    case err::FileNotFound: return "Не удается найти файл '|'.";
    case err::NotUpdatable: return "Невозможно обновление. База данных или объект доступны только для чтения.";
    case err::InvalidPassword: return "Недопустимый пароль.";
    case err::DiskOrNetwork: return "Ошибка диска или сети.";
    case err::InvalidPath: return "'|' не является допустимым путем.";
    case err::FileInUse: return "Не удается использовать '|'; файл уже используется.";
    case err::SeveralNames:
      return "Файл базы данных '|' имеет несколько имен (жесткие ссылки) и не может быть открыт: изменения, "
             "сделанные в нем под одним именем, теряются при открытии его под другим. Оставьте у файла одно имя "
             "(удалите лишние ссылки или замените их копиями файла) и повторите попытку.";
    case err::SymbolicLink:
      return "Файл базы данных '|' является символической ссылкой и не может быть открыт. Поместите на место "
             "ссылки сам файл базы данных и повторите попытку.";
    case err::TooFewParameters: return "Слишком мало параметров. |";
    case err::SyntaxError: return "Синтаксическая ошибка в выражении запроса '|'.";
    case err::UnknownField: return "Инструкция INSERT INTO содержит неизвестное имя поля '|'.";
    case err::InvalidStatement:
      return "Недопустимая инструкция SQL; предполагалось 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT' или "
             "'UPDATE'.";
    case err::InputTableNotFound: return "Ядру базы данных не удается найти входную таблицу или запрос '|'.";
    case err::UndefinedFunction: return "Неопределенная функция '|' в выражении.";
    case err::TooManyStatements: return "Обнаружены символы после окончания инструкции SQL.";
    case err::ValueTooLong: return "Размер поля слишком мал для вставляемого объема данных. |";
    case err::RelatedRecordRequired:
      return "Невозможно добавить или изменить запись, поскольку требуется связанная запись в таблице '|'.";
    case err::DatabaseExists: return "База данных уже существует.";
    case err::Unsupported: return "Операция не поддерживается для объектов этого типа.";
    case err::CurrentlyLocked: return "Не удалось обновить; объект заблокирован другим сеансом. |";
    case err::ItemNotFound: return "Элемент не найден в этой коллекции. |";
    case err::FieldRequired: return "Поле '|' не может содержать значение Null.";
    case err::UnrecognizedFormat: return "Нераспознаваемый формат базы данных '|'.";
    case err::Damaged:
      return "Не удается открыть базу данных '|'. Возможно, она не является базой данных, распознаваемой "
             "приложением, или файл поврежден.";
    case err::ExclusivelyLocked:
      return "База данных уже открыта другим пользователем в монопольном режиме или открыта другими так, "
             "что ее нельзя открыть монопольно. |";
    case err::FieldExists: return "Поле '|' уже существует.";
    case err::CompactFailed: return "Не удалось сжать базу данных. |";
    case err::ObjectClosed: return "Объект недопустим или больше не задан.";
    case err::InvalidProcedureCall: return "Недопустимый вызов процедуры или аргумент";
    default: return "|";
  }
}

// The texts of a number that has no template of its own: the detail is the
// whole text, and without one the engine's words for such a number.
std::string TextWithoutTemplate(int number) {
  // Only err::Generic shows its number, giving "Зарезервированная ошибка (3000); …"; every other
  // template-less number gets the one general sentence.
  if (number == err::Generic)
    return "Зарезервированная ошибка (" + std::to_string(number) + "); для этой ошибки отсутствует сообщение.";
  return "Ошибка, определяемая приложением или объектом";
}

}  // namespace

std::string ErrorText(int number, const std::string& detail) {
  std::string t = Template(number);
  // Without this check a bare "|" and an empty detail would yield an empty text.
  if (t == "|" && detail.empty()) return TextWithoutTemplate(number);
  auto bar = t.find('|');
  if (bar == std::string::npos) return t;
  // Example: FileNotFound with no detail is "Не удается найти файл '|'.", and bar points at the
  // '|' inside " '|'". Erasing four characters from bar - 2 removes " '|'" and leaves "Не удается
  // найти файл.". Only the first '|' is examined.
  if (detail.empty() && bar >= 2 && t.compare(bar - 2, 3, " '|") == 0 && bar + 1 < t.size() && t[bar + 1] == '\'') {
    // A name that is not known: no empty quotes in the middle of a sentence.
    t.erase(bar - 2, 4);
    return t;
  }
  // The detail goes in verbatim, in place of the first '|' only.
  t.replace(bar, 1, detail);
  // A detail-less template must not end in a dangling blank.
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string EngineFailureText(int sqliteResultCode) {
  const char* text = nullptr;
  // The low byte is the primary code. SQLITE_CONSTRAINT_UNIQUE (2067) & 0xff is 19, so it takes
  // the constraint text. An I/O error (primary 10) has no case and falls to the general text.
  switch (sqliteResultCode & 0xff) {
    case SQLITE_ERROR: text = "Ошибка в инструкции SQL"; break;
    case SQLITE_INTERNAL: text = "Внутренняя ошибка ядра базы данных"; break;
    case SQLITE_PERM:
    case SQLITE_AUTH: text = "Отказано в доступе"; break;
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT: text = "Операция прервана"; break;
    case SQLITE_NOMEM: text = "Недостаточно памяти"; break;
    case SQLITE_PROTOCOL: text = "Ошибка блокировки файла базы данных"; break;
    case SQLITE_SCHEMA: text = "Структура базы данных изменилась"; break;
    case SQLITE_CONSTRAINT: text = "Значение нарушает условие, заданное для таблицы"; break;
    case SQLITE_MISMATCH: text = "Несоответствие типа данных"; break;
    case SQLITE_MISUSE: text = "Недопустимое обращение к ядру базы данных"; break;
    case SQLITE_NOLFS: text = "Файл базы данных слишком велик"; break;
    default: text = "Ошибка ядра базы данных"; break;
  }
  // The full extended code is printed, not the masked one, so 2067 still appears as 2067.
  return std::string(text) + " (код SQLite " + std::to_string(sqliteResultCode) + ").";
}

void Raise(int number, const std::string& detail) { throw DbError(number, ErrorText(number, detail)); }

bool IsDiskFull(int systemError) {
  // Zero means the failure had no system cause, so it is never a full disk and CauseOfErrno is not
  // consulted.
  return systemError != 0 && text::CauseOfErrno(systemError) == text::FailureCause::DiskFull;
}

// A DbError built without a system error (the default 0) never reports a full disk.
bool DbError::DiskFull() const noexcept { return IsDiskFull(systemError_); }

void RaiseDiskOrNetwork(int systemError) {
  // Only a full disk swaps in the shared full-disk wording; any other cause keeps the 3043 text.
  // The errno is stored either way, so SystemError and DiskFull can answer later.
  throw DbError(err::DiskOrNetwork,
                IsDiskFull(systemError) ? text::FailureText(text::FailureCause::DiskFull).toStdString()
                                        : ErrorText(err::DiskOrNetwork),
                systemError);
}

std::string DiskFailureReason(const std::exception& e) {
  const auto* failure = dynamic_cast<const DbError*>(&e);
  // Any exception that is not a DbError, or a DbError with another number, yields the empty
  // string, so callers test the result with empty().
  return failure && failure->Number() == err::DiskOrNetwork ? failure->Description() : std::string();
}

std::string NameRefusalReason(const std::exception& e) {
  const auto* failure = dynamic_cast<const DbError*>(&e);
  // These are the two refusals RequireOnlyName raises for a symbolic link or a file with several
  // names. Their descriptions already tell the user what to do.
  const bool refused = failure && (failure->Number() == err::SeveralNames || failure->Number() == err::SymbolicLink);
  return refused ? failure->Description() : std::string();
}

}  // namespace vx::db
