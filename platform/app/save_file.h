#pragma once
// Files written whole. Every file the programs write (the settings file,
// list and journal exports, the image dumps, the database copies) is written
// under a temporary name beside its place, each write checked, flushed to
// the disk and its size checked, and only then renamed over the target, so
// that the target is either the new content whole or stays as it was. A
// failure removes the temporary file and says why (errno, and the Russian
// sentence of platform/text/failure_text). The temporary name is fixed (the
// target's name + ".part"), so a file left by a program killed in the middle
// of a write is removed by the next write of the same target.
//
// Qt's QSaveFile is not used: it can report a commit as done although its
// last flush failed (a file cut short on a full disk).
#include <QString>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::app {

class SaveFile {
 public:
  explicit SaveFile(std::string target);
  // A file neither committed nor cancelled is cancelled.
  ~SaveFile();
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // The temporary file of a target: its name + ".part", in its folder.
  static std::string TempPath(const std::string& target);

  // Removes a temporary file left by an earlier write and creates it anew
  // (with the permissions of the target when there is one). A target that is
  // a symbolic link is written where the link points.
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
  // Its sentence for the user ("Недостаточно места на диске." …).
  QString ErrorText() const;

 private:
  bool Fail(int error);

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  int error_ = 0;
  bool open_ = false;
};

// Writes `bytes` as the whole file `target` through a SaveFile. False with
// the reason in `why` (when given) if the target could not be written.
bool SaveWholeFile(const std::string& target, std::string_view bytes, QString* why = nullptr);

// Puts `written`, a whole file that another writer (the database engine) made
// beside `target`, in place of `target`: flushes it to the disk, then renames
// it over the target. On failure `written` is removed and the target stays as
// it was; false with errno in `error` (when given).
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
// A disk that takes `bytes` more bytes of file content and is then full: the
// write that reaches the limit is short and every later one fails with
// ENOSPC. Nothing: no limit.
void SetDiskRoom(std::optional<std::uint64_t> bytes);

}  // namespace vx::app
