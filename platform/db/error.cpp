#include "platform/db/error.h"

namespace vx::db {

namespace {

// Texts as the engine words them; '|' stands where the detail goes.
const char* Template(int number) {
  switch (number) {
    case err::Overflow: return "Overflow";
    case err::TypeMismatch: return "Type mismatch";
    case err::FileNotFoundIo: return "File not found";
    case err::FileAlreadyOpen: return "File already open";
    case err::PermissionDenied: return "Permission denied";
    case err::PathNotFound: return "Path not found";
    case err::InvalidUseOfNull: return "Invalid use of Null";
    case err::TableExists: return "Table '|' already exists.";
    case err::ObjectNotFound: return "The Microsoft Jet database engine could not find the object '|'.";
    case err::ObjectExists: return "Object '|' already exists.";
    case err::RelatedRecordsExist:
      return "The record cannot be deleted or changed because table '|' includes related records.";
    case err::UpdateWithoutEdit: return "Update or CancelUpdate without AddNew or Edit.";
    case err::NoCurrentRecord: return "No current record.";
    case err::DuplicateKey:
      return "The changes you requested to the table were not successful because they would create "
             "duplicate values in the index, primary key, or relationship. |";
    case err::FileNotFound: return "Could not find file '|'.";
    case err::NotUpdatable: return "Cannot update. Database or object is read-only.";
    case err::InvalidPassword: return "Not a valid password.";
    case err::DiskOrNetwork: return "Disk or network error.";
    case err::InvalidPath: return "'|' is not a valid path.";
    case err::FileInUse: return "Could not use '|'; file already in use.";
    case err::TooFewParameters: return "Too few parameters. |";
    case err::SyntaxError: return "Syntax error in query expression '|'.";
    case err::UnknownField: return "The INSERT INTO statement contains the following unknown field name: '|'.";
    case err::InvalidStatement:
      return "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.";
    case err::InputTableNotFound:
      return "The Microsoft Jet database engine cannot find the input table or query '|'.";
    case err::UndefinedFunction: return "Undefined function '|' in expression.";
    case err::TooManyStatements: return "Characters found after end of SQL statement.";
    case err::ValueTooLong: return "The field is too small to accept the amount of data you attempted to add. |";
    case err::RelatedRecordRequired:
      return "You cannot add or change a record because a related record is required in table '|'.";
    case err::DatabaseExists: return "Database already exists.";
    case err::Unsupported: return "Operation is not supported for this type of object.";
    case err::CurrentlyLocked: return "Couldn't update; currently locked by another session. |";
    case err::ItemNotFound: return "Item not found in this collection. |";
    case err::FieldRequired: return "The field '|' cannot contain a Null value.";
    case err::UnrecognizedFormat: return "Unrecognized database format '|'.";
    case err::ExclusivelyLocked:
      return "You attempted to open a database that is already opened exclusively by another user, "
             "or that others hold open so that it cannot be opened exclusively. |";
    case err::FieldExists: return "Field '|' already exists.";
    case err::CompactFailed: return "Could not compact the database. |";
    case err::ObjectClosed: return "Object invalid or no longer set.";
    default: return "|";
  }
}

}  // namespace

std::string ErrorText(int number, const std::string& detail) {
  std::string t = Template(number);
  auto bar = t.find('|');
  if (bar == std::string::npos) return t;
  t.replace(bar, 1, detail);
  // A detail-less template must not end in a dangling blank.
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

void Raise(int number, const std::string& detail) { throw DbError(number, ErrorText(number, detail)); }

}  // namespace vx::db
