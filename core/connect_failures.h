#pragma once
// The failure handling of the connection of the data file (from the check
// that the file exists to the end of the relinking): every error is shown by
// its number, then the connection ends, the program ends, or the failing step
// is tried again, a bounded number of times.
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/lock_file.h"

namespace vx::core {

struct SharedState;

// What follows the message of a failure.
enum class FailureEnd {
  Retry,         // the failing step is tried again
  EndKeepPath,   // the connection ends with False; IntegrityPath keeps its value
  EndClearPath,  // IntegrityPath becomes the empty text; the connection ends with False
  EndProgram,    // the program ends at once
};

struct FailureAction {
  QString text;
  QString title;
  FailureEnd end = FailureEnd::Retry;
};

// The row of the failure table for an error. `integrityPath` is the data
// file's path: a refused exclusive opening (3356) reads its lock file. A
// disk error (3043) whose system cause `systemError` is a disk without room
// says so instead of blaming the network.
FailureAction ConnectFailureAction(int number, const std::string& description, const std::string& integrityPath,
                                   int systemError = 0);

// The 3356 message: the machines of the first 10 holders of the lock file,
// each named once, in order; user names are never shown.
QString LockFileMessage(const std::string& databasePath, const std::vector<vx::db::LockHolder>& holders);

// A data file that fails SQLite's check, or that SQLite cannot read at all
// (its first page lost, its schema's pages unreadable): the user is told
// that it is damaged and whether the start-up's copy in DataFolder/Reserv,
// which the roll-back restores, is there to go back to. With that copy the
// menu Сервис (where the roll-back is) is enabled, however the start ended.
// Told once for the file a connection of the start-up opens, whoever meets
// the damage (the connection, the tree, the check of the start-up's copy):
// ForgetToldDamage, at the beginning of each connection, lets it be told
// again.
extern const char* const kDamagedDataFileText;
extern const char* const kKeptCopyText;
extern const char* const kNoKeptCopyText;
extern const char* const kDamagedKeptCopyText;
void TellDamagedDataFile(const SharedState& state);
void ForgetToldDamage();
// Whether the damage was told since (the one flag of it, whoever told it).
bool DamageTold();
// kKeptCopyText when the start-up's copy is there to go back to (a file of
// this program's that passes SQLite's quick check), kDamagedKeptCopyText
// when it is there but damaged too, kNoKeptCopyText when there is none.
QString KeptCopyText(const SharedState& state);

// Whether a failure met on the open data file is its damage: one that says
// so (3049), or a page that cannot be read (3343) of an open file that
// fails SQLite's check.
bool DamagedDataFile(const SharedState& state, const vx::db::DbError& e);

// A file in the data file's place that is no data file of this program:
// another program's database, a file of this program's of another kind (a
// front end, a 1.0.2 file), a data file whose tables and columns are not
// those of its version. `Cause` says what tells it, for the user ("в нем
// нет таблицы 'ОБЪЕКТ'"). Nothing has been written to it.
class NotADataFile : public std::runtime_error {
 public:
  explicit NotADataFile(const std::string& cause) : std::runtime_error(cause) {}
  std::string Cause() const { return what(); }
};
extern const char* const kNotADataFileText;
// Tells that the file is not a data file of this program, and why; with
// the start-up's copy there to go back to, that too, and Сервис enabled.
void TellNotADataFile(const SharedState& state, const std::string& cause);

// How a connection run by a FailureHandler ended.
enum class ConnectionEnd { None, ReturnFalse, EndProgram };

// Runs the steps of one connection under the failure table. A step that
// keeps failing with an error of the retry row is tried at most `maxTries`
// times in all; after the last message the connection ends as for 3024
// (IntegrityPath empty, False). A failure of the file itself (3343 another
// format, 3031 another password) is told once and ends the same way; a
// file that is no data file of this program (NotADataFile, or another
// program's database) is told by TellNotADataFile and ends the same way; a
// damaged data file (one that fails the check, or that SQLite cannot read
// as a database though it is one of this layer's or has lost its header) is
// told by TellDamagedDataFile, once, and ends the connection with False.
class FailureHandler {
 public:
  static constexpr int kDefaultMaxTries = 3;
  explicit FailureHandler(SharedState& state, int maxTries = kDefaultMaxTries) : state_(state), maxTries_(maxTries) {}

  // Runs `step`; true when it ran, false when the connection ended. Each
  // failure shows its message (critical icon, OK) before what follows.
  bool Run(const std::function<void()>& step);
  ConnectionEnd End() const { return end_; }

 private:
  // What a failure says of the data file itself.
  enum class FileVerdict { None, Damaged, NotADataFile };
  FileVerdict Verdict(const vx::db::DbError& e) const;

  SharedState& state_;
  int maxTries_;
  ConnectionEnd end_ = ConnectionEnd::None;
};

}  // namespace vx::core
