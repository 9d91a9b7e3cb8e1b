// Copying a database file out and putting a copy back, each under an
// exclusive hold of the file (see file_copy.h).
#include "platform/db/file_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/app/save_file.h"
#include "platform/db/database.h"
#include "platform/db/engine_check.h"
#include "platform/db/error.h"
#include "platform/db/held_file.h"
#include "platform/db/lock_file.h"
#include "platform/text/failure_text.h"

namespace fs = std::filesystem;

namespace vx::db {

namespace {

// As long as the layer waits for a busy file.
constexpr int kBusyTimeoutMs = 2000;

// Copies the file `from` over `to` whole (app::SaveFile): checked on the
// disk before it replaces `to`, which otherwise stays as it was. False with
// errno set when it could not.
bool CopyWhole(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  app::SaveFile out(to);
  if (!out.Open()) return (errno = out.Error()), false;
  std::vector<char> buffer(128 * 1024);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n > 0 && !out.Write(std::string_view(buffer.data(), n))) return (errno = out.Error()), false;
  }
  if (!in.eof()) return (errno = EIO), false;
  if (!out.Commit()) return (errno = out.Error()), false;
  return true;
}

// What the engine keeps beside a database file: `path` + each of these.
constexpr std::initializer_list<const char*> kEngineSideFiles = {"-journal", "-wal", "-shm"};

void RemoveEngineSideFiles(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : kEngineSideFiles) fs::remove(path + suffix, ignored);
}

// Changes the list of the copies of `source` under way: read, changed by
// `edit` and written back under the list's own flock, so that the copies and
// clearings of several programs take turns; an empty list is removed. A
// list that cannot be written is left as it is (a folder we may not write).
void EditCopiesList(const std::string& source, const std::function<void(std::vector<std::string>&)>& edit) {
  const std::string path = CopiesListPath(source);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // The list may have been emptied and removed while this waited.
    if (!app::IsNamed(fd, path)) {
      ::close(fd);
      continue;
    }
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    edit(lines);
    if (lines.empty()) {
      ::unlink(path.c_str());
    } else {
      std::string out;
      for (const std::string& line : lines) out += line + '\n';
      // Flushed: a temporary file that outlives a power cut is still listed.
      if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()))
        ::fdatasync(fd);
    }
    ::close(fd);
    return;
  }
}

// The temporary files of one copy, listed while it is written.
class ListedCopy {
 public:
  explicit ListedCopy(std::string source) : source_(std::move(source)) {}
  ListedCopy(const ListedCopy&) = delete;
  ListedCopy& operator=(const ListedCopy&) = delete;
  ~ListedCopy() {
    if (parts_.empty()) return;
    EditCopiesList(source_, [this](std::vector<std::string>& lines) {
      for (const std::string& part : parts_) {
        const auto at = std::find(lines.begin(), lines.end(), part);
        if (at != lines.end()) lines.erase(at);
      }
    });
  }
  void Note(const std::string& part) {
    if (std::find(parts_.begin(), parts_.end(), part) != parts_.end()) return;
    parts_.push_back(part);
    EditCopiesList(source_, [&part](std::vector<std::string>& lines) { lines.push_back(part); });
  }

 private:
  std::string source_;
  std::vector<std::string> parts_;
};

}  // namespace

std::string CopiesListPath(const std::string& source) { return source + ".copies"; }

void RemoveKilledEngineCopies(const std::string& folder, const std::string& name) {
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  app::RemoveLeftTempFiles(fd, name, kEngineSideFiles);
  ::close(fd);
}

void RemoveKilledCopies(const std::string& source) {
  std::error_code ec;
  if (!fs::exists(CopiesListPath(source), ec)) return;
  EditCopiesList(source, [](std::vector<std::string>& lines) {
    std::vector<std::string> held;
    for (const std::string& part : lines)
      if (app::RemoveLeftTempFile(AT_FDCWD, part, kEngineSideFiles) == app::LeftFile::Held) held.push_back(part);
    lines = std::move(held);
  });
}

void RaiseWriteFailure(int error) {
  throw DbError(err::DiskOrNetwork,
                error != 0 ? text::ErrnoFailureText(error).toStdString() : ErrorText(err::DiskOrNetwork), error);
}

void RaiseDiskFailure(int rc, int systemError) {
  const int primary = rc & 0xff;
  if (primary != SQLITE_IOERR && primary != SQLITE_FULL && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY)
    return;
  // A write without room is that, whatever the system's last error was.
  RaiseWriteFailure(primary == SQLITE_FULL ? ENOSPC : systemError);
}

void CreateEngineCopyFile(app::TempFile& held, const std::string& destination) {
  if (!held.Create(destination)) RaiseWriteFailure(errno);
  RemoveEngineSideFiles(held.Path());
}

void RemoveEngineCopyFile(app::TempFile& held) {
  if (held.Descriptor() >= 0) RemoveEngineSideFiles(held.Path());
  held.Remove();
}

void CopyDatabaseFile(const std::string& source, const std::string& destination, const std::string& connect) {
  Database src = Database::Open(source, true, false, connect);
  // No other copy of the source is begun while it is held: what one killed
  // before its end left goes now, wherever it was written.
  RemoveKilledCopies(source);
  // Listed before it is made, and until it is renamed or removed (this goes
  // after the file it lists).
  ListedCopy listed(source);
  listed.Note(app::SaveFile::TempPath(destination));
  app::TempFile held;
  CreateEngineCopyFile(held, destination);
  const std::string& part = held.Path();
  listed.Note(part);
  sqlite3* dst = nullptr;
  int rc = sqlite3_open_v2(part.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src.Handle(), "main");
    rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(dst);
    if (backup && sqlite3_backup_finish(backup) != SQLITE_OK && rc == SQLITE_DONE) rc = sqlite3_errcode(dst);
    // The copy keeps no log of its own: it is the one file.
    if (rc == SQLITE_DONE) rc = sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
  }
  // The system's cause of a failure of the disk, for the user's message.
  const int cause = rc != SQLITE_OK && dst ? sqlite3_system_errno(dst) : 0;
  if (sqlite3_close(dst) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
  src.Close();
  // A copy of a damaged file replaces nothing: it passes SQLite's own check
  // first, as every copy the program keeps does.
  const CheckVerdict verdict = rc == SQLITE_OK ? CheckDatabaseFile(part) : CheckVerdict::Failed;
  if (verdict == CheckVerdict::Damaged) {
    RemoveEngineCopyFile(held);
    Raise(err::Damaged, source);
  }
  // Flushed to the disk before it takes the copy's name.
  int error = rc == SQLITE_OK && verdict != CheckVerdict::Passes ? EIO : 0;  // a copy that cannot be read back
  if (verdict == CheckVerdict::Passes && app::ReplaceWithWrittenFile(part, destination, &error)) {
    held.Release();
    return;
  }
  RemoveEngineCopyFile(held);
  if (rc != SQLITE_OK) RaiseDiskFailure(rc, cause);
  RaiseWriteFailure(error);
}

void RestoreDatabaseFile(const std::string& copy, const std::string& target) {
  std::error_code ec;
  if (!fs::is_regular_file(copy, ec)) Raise(err::FileNotFound, copy);
  DatabaseLock hold;
  hold.Acquire(target, true);
  // SQLite's own lock too, until the copy is in place: a connection of any
  // program that has the target open keeps it from being replaced (3356),
  // and none reads or writes it meanwhile. Changes committed to the target
  // but still in its log are written into it and the log goes first: a log
  // left beside the copy would be read into it. A target too damaged for
  // SQLite to read its header takes no lock and is replaced all the same.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int rc = sqlite3_exec(db, "PRAGMA main.locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA main.journal_mode = DELETE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
      sqlite3_close(db);
      Raise(err::ExclusivelyLocked, target);
    }
    try {
      if (rc == SQLITE_OK) TakeEngineLockAlone(db, target);
    } catch (const DbError& e) {
      if (e.Number() == err::ExclusivelyLocked) {
        sqlite3_close(db);
        throw;
      }
    }
  }
  const bool copied = CopyWhole(copy, target);
  const int error = errno;
  // The lock goes with the file it was taken on, now replaced.
  sqlite3_close(db);
  if (!copied) RaiseWriteFailure(error);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(target + suffix, ec);
}

}  // namespace vx::db
