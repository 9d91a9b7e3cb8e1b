#pragma once
// The one door of the programs' files. Every file the programs create,
// write, rename over, append to or remove at a name a user can reach goes
// through the calls below, and each of them refuses to act on a name that
// is a symbolic link (ELOOP) or a file of several names, hard links
// (EMLINK): through a link the program would write into whatever file the
// link points to, and under a second name into a file that is not only
// its own. A refusal changes nothing at the name nor at the file behind it
// and is told with a sentence naming the file (RefusalText). Folders on
// the way to a name may be links.
//
// Files written whole (SaveFile: the settings file, list and journal
// exports, the image dumps, the printouts to a file, the database copies)
// are written under a temporary name beside their place, each write
// checked, flushed to the disk and their size checked, and only then
// renamed over the target, so that the target is either the new content
// whole or stays as it was. A failure removes the temporary file and says
// why (errno, and the Russian sentence of platform/text/failure_text). The
// temporary name is the target's name + ".part", so a file left by a
// program killed in the middle of a write is removed by the next write of
// the same target; a write held by another writer of the same target at
// that moment (a second program window, another thread) is left alone, and
// this write takes a name of its own (TempFile).
//
// Qt's QSaveFile is not used: it can report a commit as done although its
// last flush failed (a file cut short on a full disk).
#include <fcntl.h>
#include <sys/types.h>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vx::app {

// What tells one file from every other on this machine while it exists:
// its device and its inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
// The identity of the open file `fd`; nothing when it cannot be read.
std::optional<FileId> IdOf(int fd);

// The temporary file of one write of `target`, held (an exclusive flock on
// it) from its creation until it is renamed over the target or removed. It
// is `target` + ".part" when no other write holds that name; such a file
// nobody holds was left by a killed writer and is replaced. While another
// write holds it, this one is `target` + ".part.<pid>.<n>", so two writes
// of one target never write into, rename or remove each other's file, and
// the target is always one of them whole.
class TempFile {
 public:
  TempFile() = default;
  // A file still held is removed.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Told the identity of the new file and the name it is to take, before it
  // takes it; false (with errno) keeps it from taking any.
  using BeforeNamed = std::function<bool(const FileId& id, const std::string& name)>;
  // Creates the file anew with `mode` (less the umask) and holds it; false
  // with errno when it could not be created. With `beforeNamed` (a list of
  // the files a write may leave behind) the file is made unnamed in the
  // target's folder and takes its name only once `beforeNamed` agreed, so
  // that a kill at any moment leaves no file that was not told first. A
  // file system that makes no unnamed files (O_TMPFILE) gets the file named
  // at once and `beforeNamed` right after; when it refuses, the file goes.
  bool Create(const std::string& target, mode_t mode = 0666, const BeforeNamed& beforeNamed = {});
  const std::string& Path() const { return path_; }
  // A descriptor of the file, open for writing; -1 when none is held.
  int Descriptor() const { return fd_; }
  // The file is no longer this write's (renamed over its target): lets it go.
  void Release();
  // Removes the file if it is still this write's, then lets it go.
  void Remove();

 private:
  std::string path_;
  int fd_ = -1;
};

// Whether `name` (a file name, no folder) is one TempFile gives a
// temporary file of a target named `target`: `target` + ".part", or that +
// ".<pid>.<n>".
bool IsTempFileName(std::string_view name, std::string_view target);

// What is at the name of a temporary file once a killed writer's is cleared.
enum class LeftFile {
  Gone,     // nothing: it was removed, or nothing was there
  Held,     // a write holds it (TempFile's hold): it stays
  NotOurs,  // a link, a folder, a file of more than one name, or one that
            // could not be removed: it stays as it is
};
// Removes the file `name` in the open folder `folder` (AT_FDCWD: `name` is
// a path) when it is a temporary file that no write holds, as one a killed
// writer left. The files named `name` + each of `besides` (what another
// writer, the database engine, kept beside it) go first, while this holds
// the file, so that no write takes the name in between; they go only beside
// such a file. Nothing is created, and a link at any of these names is
// neither followed nor removed, nor is a file of several names. With
// `only`, the file (and what is beside it) is removed only when it is that
// file: another file at the name is NotOurs.
LeftFile RemoveLeftTempFile(int folder, const std::string& name, std::initializer_list<const char*> besides = {},
                            std::optional<FileId> only = std::nullopt);
// Removes, as RemoveLeftTempFile does, every temporary file of the target
// named `target` (TempFile's names) in the folder `folder`.
void RemoveLeftTempFiles(const std::string& folder, std::string_view target,
                         std::initializer_list<const char*> besides = {});

// Whether the open file `fd` is the one named `path` (in `folder`, or
// from the current folder) now.
bool IsNamed(int fd, const std::string& path, int folder = AT_FDCWD);

// ---- The names the door acts on ----------------------------------------------

// Whether the program may act on the name `path` (in `folder`, or from the
// current folder): 0 when nothing is there or a plain file of one name is;
// ELOOP for a symbolic link, EMLINK for a file of several names, EISDIR for
// a folder, EINVAL for anything else that is not a plain file (a socket, a
// device); the errno of a name that cannot be looked at.
int NameRefusal(const std::string& path, int folder = AT_FDCWD);
// The sentence of a failure to act on `path` for the user. A link or a
// second name at it names the file and says why the program leaves it
// alone ("Файл '…' является символической ссылкой…"); any other cause is
// the sentence of platform/text/failure_text, which the caller's message
// puts after its own naming of the file.
QString RefusalText(const std::string& path, int error);

// Opens the file `path` (in `folder`) with `flags` (O_RDWR, O_WRONLY,
// O_RDONLY, with O_CREAT to make it when it is not there, O_APPEND …; the
// door adds O_NOFOLLOW and O_CLOEXEC) and `mode` for a new file: a plain
// file of one name, the descriptor; -1 with errno (NameRefusal's for a
// link, a second name, a folder or anything else) otherwise, and then
// nothing stays open and nothing was made.
int OpenOwnFile(const std::string& path, int flags, mode_t mode = 0644, int folder = AT_FDCWD);
// Removes the file `path` (in `folder`) when it is a plain file of one
// name; nothing there is no failure. Anything else there stays: false with
// errno (NameRefusal's, or unlink's).
bool RemoveOwnFile(const std::string& path, int folder = AT_FDCWD);
// Removes the socket `path` an earlier run of the program left, when it is
// a socket of one name; nothing there is no failure. Anything else there
// stays: false with errno (ELOOP, EMLINK, EINVAL for a plain file …).
bool RemoveOwnSocket(const std::string& path);
// Gives the plain file of one name `from` the name `to`, which must be
// free (no file is replaced); false with errno otherwise (EEXIST when `to`
// is taken), and then both names are as they were.
bool MoveOwnFile(const std::string& from, const std::string& to);

class SaveFile {
 public:
  // A target that is a link, a file of several names or anything but a
  // plain file is refused (NameRefusal), when the file is opened and again
  // right before it is renamed into place.
  explicit SaveFile(std::string target);
  // A file neither committed nor cancelled is cancelled.
  ~SaveFile();
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // The temporary file of a target: its name + ".part", in its folder.
  static std::string TempPath(const std::string& target);
  // The temporary file of this write (TempPath, or a name of its own while
  // another write holds that one); empty before Open.
  const std::string& TempName() const { return temp_.Path(); }

  // Creates the temporary file (TempFile: one a killed write left is
  // replaced, one another write holds is left alone) with the permissions of
  // the target when there is one. A target the door refuses is not touched
  // and no file is made.
  bool Open();
  // Appends `bytes`; false when not all of them reached the file.
  bool Write(std::string_view bytes);
  // Flushes the file to the disk, checks its size against the bytes written,
  // closes it and renames it over the target. False (the target as it was,
  // no temporary file) when any of these fails or an earlier step failed.
  bool Commit();
  // Drops the temporary file; the target stays as it was.
  void Cancel();

  // The errno of the step that failed (0 while nothing failed).
  int Error() const { return error_; }
  // Its sentence for the user (RefusalText: "Недостаточно места на диске." …,
  // a link or a second name at the target with the target's name).
  QString ErrorText() const;

 private:
  bool Fail(int error);

  std::string target_;
  TempFile temp_;
  // The descriptor written through, closed before the rename; the TempFile
  // keeps holding the file until the rename is done.
  int fd_ = -1;
  std::uint64_t written_ = 0;
  int error_ = 0;
};

// Writes `bytes` as the whole file `target` through a SaveFile. False with
// the reason in `why` (when given) if the target could not be written.
bool SaveWholeFile(const std::string& target, std::string_view bytes, QString* why = nullptr);

// Puts `written`, a whole file that another writer (the database engine) made
// beside `target`, in place of `target`: flushes it to the disk, then renames
// it over the target. A target the door refuses (NameRefusal) is not
// replaced. On failure `written` is removed and the target stays as it was;
// false with errno in `error` (when given).
bool ReplaceWithWrittenFile(const std::string& written, const std::string& target, int* error = nullptr);

// Appends `bytes` at the end of the open file `fd` and flushes them to the
// disk. On failure the file is cut back to its length before, so no part of
// the bytes stays; false with errno in `error` (when given).
bool AppendWhole(int fd, std::string_view bytes, int* error = nullptr);

// Test seams, for the whole process (every thread).
enum class WriteStep { Open, Write, Sync, Close, Rename };
// Makes the `nth` run of `step` from now (1: the next) fail with `error`,
// once; nothing: no fault.
struct WriteFault {
  WriteStep step = WriteStep::Write;
  int nth = 1;
  int error = ENOSPC;
};
void SetWriteFault(std::optional<WriteFault> fault);
// Holds every flush of a file (in any thread) from now until it is let go:
// a test sees what happens while a file is on its way to the disk.
void HoldFlushes(bool hold);
// Runs `act` before every flush of a file (in the thread that flushes) from
// now until it is cleared (nothing): a test sees the files as a kill at that
// moment leaves them, the bytes written so far in place.
void BeforeFlushes(std::function<void()> act);
// A disk that takes `bytes` more bytes of file content and is then full: the
// write that reaches the limit is short and every later one fails with
// ENOSPC. Nothing: no limit.
void SetDiskRoom(std::optional<std::uint64_t> bytes);

}  // namespace vx::app
