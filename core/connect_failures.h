#pragma once
// The failure handling of the connection of the data file (from the check
// that the file exists to the end of the relinking): every error is shown by
// its number, then the connection ends, the program ends, or the failing step
// is tried again, a bounded number of times.
#include <QString>
#include <functional>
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

// A data file that fails SQLite's check: the user is told that it is
// damaged and whether the start-up's copy in DataFolder/Reserv, which the
// roll-back restores, is there to go back to. With that copy the menu
// Сервис (where the roll-back is) is enabled, however the start ended.
extern const char* const kDamagedDataFileText;
extern const char* const kKeptCopyText;
extern const char* const kNoKeptCopyText;
void TellDamagedDataFile(const SharedState& state);
// kKeptCopyText when the start-up's copy is there to go back to,
// kNoKeptCopyText otherwise.
QString KeptCopyText(const SharedState& state);

// How a connection run by a FailureHandler ended.
enum class ConnectionEnd { None, ReturnFalse, EndProgram };

// Runs the steps of one connection under the failure table. A step that
// keeps failing with an error of the retry row is tried at most `maxTries`
// times in all; after the last message the connection ends as for 3024
// (IntegrityPath empty, False). A failure of the file itself (3343 another
// format, 3031 another password) is told once and ends the same way; a
// damaged data file is told by TellDamagedDataFile, once, and ends the
// connection with False.
class FailureHandler {
 public:
  static constexpr int kDefaultMaxTries = 3;
  explicit FailureHandler(SharedState& state, int maxTries = kDefaultMaxTries) : state_(state), maxTries_(maxTries) {}

  // Runs `step`; true when it ran, false when the connection ended. Each
  // failure shows its message (critical icon, OK) before what follows.
  bool Run(const std::function<void()>& step);
  ConnectionEnd End() const { return end_; }

 private:
  // Whether a failure is the data file's damage: one that says so (3049),
  // or a page that cannot be read (3343) of an open file that fails
  // SQLite's check.
  bool Damaged(const vx::db::DbError& e) const;

  SharedState& state_;
  int maxTries_;
  ConnectionEnd end_ = ConnectionEnd::None;
};

}  // namespace vx::core
