#pragma once
// The copy of the data file DL/Integrity.qdx into a folder, and the
// roll-back to the copy that the start-up makes in DL/Reserv. Both close the
// two connections of Shared() while they work on the file and open both
// again, shared and read-write.
#include <functional>
#include <string>

namespace vx::core {

struct SharedState;

// The connect text of the program's databases: the password of the
// installation whose program folder holds `dataFolder`.
std::string ProgramConnect(const std::string& dataFolder);

// How a backup ended.
enum class BackupOutcome {
  Copied,      // the copy was made
  NotAsked,    // no database files, or the folder dialog was cancelled: nothing shown
  Refused,     // the folder of the data file itself, or no access: its message was shown
  Declined,    // the user kept the existing copy in that folder
  CopyFailed,  // the copy could not be made (folder or file)
  Damaged,     // the data file failed SQLite's check: the copy was not put in place
};

struct BackupResult {
  BackupOutcome outcome = BackupOutcome::NotAsked;
  std::string target;  // the copy's path, once known
  // Why a copy failed, when the disk said it ("Недостаточно места на
  // диске." …) or a name was refused (the data file's, the copy's, the list
  // of copies': a link, a second name of a file, with the file's name);
  // empty otherwise.
  std::string reason;
  bool Copied() const { return outcome == BackupOutcome::Copied; }
};

// Copies the data file into `folder` as Integrity.qdx ("" asks for the
// folder). `silent` touches no window and replaces an existing copy without
// asking. A folder that is the data folder (compared as canonical paths) is
// refused before anything is closed. The copy is written beside the target,
// passes SQLite's own check and is then renamed over it, so a failed copy,
// or one of a damaged data file (Damaged), leaves an earlier one whole; a
// folder in the copy's place is named (CopyFailed, `reason`), and so is a
// symbolic link, a second name of a file or anything but a plain file
// there, which is neither asked about nor replaced. A data file whose name
// is a link or one of several names (it got one while the program ran) is
// not copied, and nothing is closed (CopyFailed, `reason`: the 3055 or
// 3050 text). Interactive,
// the copy and its check run off the window's thread, the progress window
// up and the event loop running. A failure to open the connections again is
// raised to the caller.
BackupResult Backup(SharedState& state, bool silent, const std::string& folder);
// True only when the copy was made.
bool BackupDatabase(bool silent, const std::string& folder);

// The start-up's silent copy into DataFolder/Reserv (what a compaction, an
// import or a copy cut off left in DL is cleared before it, as soon as the
// start holds the data file alone: ClearInterruptedLeftovers). Every way it
// is taken
// (below too) checks the copy with SQLite's own check (PRAGMA
// integrity_check) before it takes the previous copy's place: a copy of a
// damaged data file is dropped, the previous copy stays for the roll-back,
// and the user is told (TellDamagedDataFile of core/connect_failures). The
// copies taken in the background are checked in their own thread; the user is
// told from the event loop once the check is done, or by SettleStartupCopy.
bool SilentStartupBackup();
// The same copy in two halves, so that the start-up can build the tree while
// the copy is being written: Begin starts it, and until Finish the data
// connection keeps its exclusive hold and nothing may write to the data
// file. Finish waits until the copy holds the data file's bytes, lets the
// data file be shared and says whether the bytes were copied; the copy is
// then flushed to the disk and renamed into place in the background (the
// earlier copy stays until then). A copy that cannot be taken from the open
// connection is made whole by Begin.
void BeginSilentStartupBackup();
bool FinishSilentStartupBackup();
// The start-up's copy taken ahead, once the data file is checked and while
// the links are made (the data file is held exclusively all along):
// BeginSilentStartupBackup takes it when nothing has been written to the
// data file since, and drops it and copies anew otherwise. A start that
// ends before its copy step drops it (DropStartupCopyAhead): DL/Reserv
// keeps the copy it had.
void BeginStartupCopyAhead();
void DropStartupCopyAhead();
// Waits until a start-up copy still in the background is in place (and
// drops one taken ahead that was not taken); false when it could not be
// flushed or renamed or failed its check (the earlier copy stays; a failed
// check is told as above, once). A new copy into DL/Reserv (the same
// temporary file) waits for it first. Closing the connections (backup,
// compaction) does not: the copy's thread has the copy's bytes in
// DL/Reserv and needs nothing of the files. The roll-back takes the copy
// over and waits for its check (RollbackCommand).
bool SettleStartupCopy();
// At the program's end: the same, except that a copy whose check is still
// running is let go (the check stops; DL/Reserv keeps the copy it had, and
// the next start copies and checks anew), so the program does not wait for
// it.
void EndStartupCopy();

// The main window's command "Резервное копирование" (under a BusyHold,
// its report included): closes the child windows and backs up
// interactively; when the copy failed it says so
// (kBackupNotMadeText), with the disk's reason or the refused name when
// there is one (a failure to open the files again after a copy that was
// not made says both, in one box), or that
// the data file is damaged (the copy failed SQLite's check and replaced
// nothing) and whether the kept copy is there to roll back to.
void BackupCommand();

// Time the progress window stays at its end (ms); tests set 0.
void SetBackupPause(int milliseconds);
int BackupPause();

// The main window's command "Откат изменений": after a Yes to its warning,
// closes the child windows and both connections, copies the start-up's copy
// over the data file and runs `runMain`. The copy is the data file as this
// start found it, DataFolder/Reserv/Integrity.qdx, and only ever bytes that
// pass SQLite's check (PRAGMA integrity_check, as the start-up checks its
// copy): while the check of this start's copy still runs, the roll-back
// waits for its verdict, and a copy that was not just checked is checked
// now. When this start's copy failed its check (or could not be written),
// DL/Reserv holds the copy before, which is put back, and the report says
// so, with that copy's date (kThisStartCopyDamagedText …), unless the user
// was told so already (TellDamagedDataFile). A kept copy that fails the
// check (or cannot be read for it) is not put back: the data file stays as
// it was, and the user is told why (kRollbackNotDoneText,
// kKeptCopyDamagedText with the copy's date, kDataFileKeptText);
// CopyDamaged. `runMain` is the start-up, which opens the connections
// again. Without a copy it says so and opens both connections again itself,
// so the program stays usable. A data file that another program has open
// (a program of ours or any SQLite connection) is not replaced: the
// start-up's 3356 message. A copy that cannot be put in place (a full disk)
// leaves the data file as it was and says that the roll-back was not made,
// and why (kRollbackNotDoneText and the reason). A data file whose name is
// a symbolic link or one of several names is not replaced, and the file
// behind it not written: kRollbackNotDoneText with the 3055 or 3050 text,
// before anything is closed; nor is a kept copy that is a link or a second
// name of a file put back (kRollbackNotDoneText, the name and why).
//
// It runs as the backup runs: the wait, the check and the copy put back off
// the window's thread, its event loop running, and until the start run
// again is through, the windows are put aside (BusyWindows); the whole
// command, its report included, holds the main window (BusyHold: a close
// asked meanwhile is carried out once it is over).
enum class RollbackOutcome { Declined, Restored, NoCopy, CopyDamaged, Failed };
RollbackOutcome RollbackCommand(SharedState& state, const std::function<void()>& runMain);

// The user-visible texts.
extern const char* const kBackupFolderTitle;
extern const char* const kBackupSameFolderText;
extern const char* const kBackupNotMadeText;
extern const char* const kRollbackDoneText;
extern const char* const kRollbackNoCopyText;
extern const char* const kRollbackNotDoneText;
extern const char* const kThisStartCopyDamagedText;
extern const char* const kThisStartCopyNotKeptText;
extern const char* const kRollingBackText;
// "|" stands for the kept copy's date.
extern const char* const kKeptCopyDamagedText;
extern const char* const kKeptCopyUnreadableText;
extern const char* const kDataFileKeptText;

// The child windows are closed by the closer the main window installs
// (CloseChildForms of the library); none is installed by default. The
// windows of a long operation: core/busy_windows.h.
void SetChildFormsCloser(std::function<void()> closer);
void CloseChildWindows();
// Opens LocalBase, then IntegrityBase, shared and read-write.
void ReopenConnections(SharedState& state);
void CloseConnections(SharedState& state);

}  // namespace vx::core
