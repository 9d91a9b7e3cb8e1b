#pragma once
// One error type for every failure of the database layer. It carries the
// error number the rest of the program dispatches on (the numbers of the
// Jet engine the program was designed against) and a description text,
// in Russian like every text a user sees.
#include <exception>
#include <stdexcept>
#include <string>

namespace vx::db {

namespace err {
// File and path failures (also raised by the file helpers).
inline constexpr int FileNotFoundIo = 53;  // file not found (file operations)
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;  // the folder is missing
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int TypeMismatch = 13;
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int ObjectVariableNotSet = 91;
// Engine failures.
inline constexpr int TableExists = 3010;
inline constexpr int ObjectNotFound = 3011;  // a linked table's source is missing
inline constexpr int ObjectExists = 3012;
inline constexpr int RelatedRecordsExist = 3200;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int DuplicateKey = 3022;
inline constexpr int FileNotFound = 3024;
inline constexpr int DiskOrNetwork = 3043;
inline constexpr int InvalidPath = 3044;
inline constexpr int FileInUse = 3045;
inline constexpr int SeveralNames = 3050;      // the file has other names (hard links): no one lock holds it
inline constexpr int SymbolicLink = 3055;      // the name is a symbolic link, not the file itself
inline constexpr int TooFewParameters = 3061;  // unknown name in a query
inline constexpr int SyntaxError = 3075;
inline constexpr int UnknownField = 3127;      // INSERT INTO names a field the table lacks
inline constexpr int InvalidStatement = 3129;  // not a statement the engine knows
inline constexpr int InputTableNotFound = 3078;
inline constexpr int UndefinedFunction = 3085;
inline constexpr int Unsupported = 3251;  // operation not supported for this object
inline constexpr int UpdateWithoutEdit = 3020;
inline constexpr int NotUpdatable = 3027;
inline constexpr int InvalidPassword = 3031;
inline constexpr int TooManyStatements = 3142;  // characters after the end of the statement
inline constexpr int ValueTooLong = 3163;
inline constexpr int RelatedRecordRequired = 3201;
inline constexpr int DatabaseExists = 3204;
inline constexpr int CurrentlyLocked = 3260;
inline constexpr int ItemNotFound = 3265;
inline constexpr int FieldRequired = 3314;
inline constexpr int UnrecognizedFormat = 3343;
inline constexpr int Damaged = 3049;  // a file that fails SQLite's integrity check
inline constexpr int ExclusivelyLocked = 3356;
inline constexpr int FieldExists = 3380;
inline constexpr int CompactFailed = 3799;
inline constexpr int ObjectClosed = 3420;
inline constexpr int Generic = 3000;  // reserved error: the engine's own text follows
}  // namespace err

class DbError : public std::runtime_error {
 public:
  DbError(int number, std::string description, int systemError = 0)
      : std::runtime_error(description),
        number_(number),
        description_(std::move(description)),
        systemError_(systemError) {}
  int Number() const noexcept { return number_; }
  const std::string& Description() const noexcept { return description_; }
  // The system's cause of a failure of the disk (an errno value: ENOSPC
  // for a disk without room), 0 when the failure has none.
  int SystemError() const noexcept { return systemError_; }
  // Whether the failure is a disk (or the user's quota) without room.
  bool DiskFull() const noexcept;

 private:
  int number_;
  std::string description_;
  int systemError_;
};

// Throws DbError with the number and the engine's usual text for it, with
// `detail` (a name, a path) put into the text where the engine puts it.
[[noreturn]] void Raise(int number, const std::string& detail = {});
// The usual description text of an error number, `detail` filled in. A
// name left empty drops its quotes ("Не удается найти файл."). A number
// without a text of its own takes `detail` as its whole text; without a
// detail it still gets a Russian text.
std::string ErrorText(int number, const std::string& detail = {});
// The Russian text of an SQLite failure that has no engine number of its
// own (raised as err::Generic): what kind of failure, by the primary result
// code, and the extended code SQLite gave.
std::string EngineFailureText(int sqliteResultCode);
// Whether a system cause (an errno value) is a disk without room: ENOSPC,
// EDQUOT, EFBIG.
bool IsDiskFull(int systemError);
// The disk's reason for a failure in the user's words ("Недостаточно места
// на диске." …) when `e` is this layer's error of a disk or a share that
// failed (3043); empty for any other failure, which may have other causes.
std::string DiskFailureReason(const std::exception& e);
// The refusal's text when `e` is this layer's refusal of a file for the
// name it was reached by (3050 several names, 3055 a symbolic link): what
// is wrong and what the user can do; empty for any other failure.
std::string NameRefusalReason(const std::exception& e);
// Raises 3043 for a failure of the disk with its system cause: a disk
// without room says "Недостаточно места на диске.", any other cause (an
// input/output error, a network share gone) keeps the engine's text.
[[noreturn]] void RaiseDiskOrNetwork(int systemError);

}  // namespace vx::db
