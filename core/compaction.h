#pragma once
// The compaction of both database files: each is compacted into a passing
// file of the data folder (CopyIntegrity.qdx, CopyLocal.qdx), and only when
// both compactions have succeeded does each file take the compacted pages
// of its passing file, written into it as one transaction. Each file is
// held alone (this program's lock file and SQLite's own lock,
// vx::db::HeldDatabaseFile) from the check before its copy until its
// compacted pages are in it: nothing replaces or renames a file another
// connection has open, and a write of another program waits for the
// compaction, or the compaction is refused while it has the file open.
#include <string>

namespace vx::core {

struct SharedState;

extern const char* const kCompactTitle;

// The message of a compaction whose file `source` took its compacted pages,
// after which the disk failed (`cause`, in the user's words) while they were
// moved from the file's log into the file: the file is compacted all the
// same, and SQLite moves the log into it later.
std::string CompactedButDiskFailedText(const std::string& source, const std::string& cause);
// What a failure's message adds when the data file `source` took its
// compacted pages before the front end failed to take its own.
std::string CompactedAlsoText(const std::string& source);

// The cause told for a folder standing where a passing file goes.
std::string PassingFileIsAFolderText(const std::string& passing);

// The message of a compaction of `source` that failed with the error
// `number`, naming its cause: the two messages of the engine's numbers
// (3356 held, and a lock another program keeps, 3260; 3799 a disk without
// room), a damaged file (3049), and any other failure with `cause`, its
// reason in the user's words.
std::string CompactFailureText(int number, const std::string& source, const std::string& cause = {});

// Compacts both files. `silent` touches no window, runs on the calling
// thread and opens neither connection again; interactive, the work runs off
// the window's thread while the progress window is up and the event loop
// runs. A passing file left by an earlier attempt is removed with whatever
// SQLite left beside it; a folder in its place refuses the compaction by
// name. A damaged file is not compacted. A file that another program has
// open (ours, or any SQLite connection) refuses it with the 3356 message.
// On a failure its message is shown (naming the cause), a file that did not
// take its compacted pages stays as it was, nothing is left of the passing
// files, and (interactive) both connections open again; false. The message
// says what happened to each file: the data file that took its pages before
// the front end failed is said to be compacted (CompactedAlsoText), and a
// failure of the disk after a file took its pages (while its log is moved
// into it) is told as such (CompactedButDiskFailedText) by a compaction
// that is done (true). A failure of opening the connections again is raised
// to the caller.
bool Compress(SharedState& state, bool silent);
bool CompressDatabase(bool silent);

// Removes what a write of the data file cut off (a kill, a full disk) left
// behind: the compaction's passing files with the files SQLite kept beside
// them, the temporary files of a roll-back (DL), of the start-up's copy
// (DL/Reserv) and of the backups into any folder (those the data file's
// list of copies names, vx::db::RemoveKilledCopies), and the lock file of
// DL/Local.qdx that an import left when nobody holds it. Only the names the
// program gives these files are removed, in the folders it writes them to;
// nothing is made to be removed. Only while `state`'s data connection holds
// the data file exclusively (the start-up, from the moment the file is
// taken), when no compaction, backup or roll-back of another program of
// ours can be under way; a temporary file a write still holds, and a folder
// in a passing file's place, stay.
void ClearInterruptedLeftovers(const SharedState& state);

// The main window's command "Сжать базу": closes the child windows,
// compacts interactively, and reports a failure that the compaction raised.
void CompressCommand();

}  // namespace vx::core
