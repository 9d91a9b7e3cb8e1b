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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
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

// SQLite's header: its magic, and the file's log mode in bytes 18 and 19
// (its write and read versions: 1 a rollback journal, 2 the write-ahead log).
constexpr std::string_view kEngineMagic("SQLite format 3\0", 16);
constexpr std::size_t kLogModeAt = 18;
constexpr char kRollbackMode = 1;
constexpr char kLogMode = 2;

// The head of a database file in rollback-journal mode (a copy's) put in
// write-ahead-log mode, as every connection of the layer sets it; any other
// head is left as it is.
void SetLogMode(char* head, std::size_t size) {
  if (size < 100 || std::string_view(head, kEngineMagic.size()) != kEngineMagic) return;
  if (head[kLogModeAt] != kRollbackMode || head[kLogModeAt + 1] != kRollbackMode) return;
  head[kLogModeAt] = head[kLogModeAt + 1] = kLogMode;
}

// Copies the file `from` over `to` whole (app::SaveFile): checked on the
// disk before it replaces `to`, which otherwise stays as it was; the copy
// of a database in rollback-journal mode is in write-ahead-log mode
// (SetLogMode). False with errno set when it could not.
bool CopyWhole(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  app::SaveFile out(to);
  if (!out.Open()) return (errno = out.Error()), false;
  std::vector<char> buffer(128 * 1024);
  for (bool head = true; in; head = false) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (head) SetLogMode(buffer.data(), n);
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

// The most of a list that is read: the program lists a few files at a time.
constexpr off_t kListLimit = 64 * 1024;

// An absolute path written as the program lists it: from the root, with no
// empty, "." or ".." component and no NUL; its folders' names and its own.
struct ListedPath {
  std::vector<std::string> folders;
  std::string name;
};

std::optional<ListedPath> ParseListedPath(const std::string& line) {
  if (line.size() < 2 || line.front() != '/' || line.find('\0') != std::string::npos) return std::nullopt;
  ListedPath path;
  std::string::size_type at = 1;
  for (;;) {
    const std::string::size_type slash = line.find('/', at);
    std::string part = line.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (slash == std::string::npos) {
      path.name = std::move(part);
      return path;
    }
    path.folders.push_back(std::move(part));
    at = slash + 1;
  }
}

// A line of the list of the copies of `source` that the program could have
// written: the path of a temporary file of a copy named as the source (every
// copy of its data file the program keeps is), as ParseListedPath reads it.
std::optional<ListedPath> ListedCopyFile(const std::string& source, const std::string& line) {
  std::optional<ListedPath> path = ParseListedPath(line);
  if (!path || !app::IsTempFileName(path->name, fs::path(source).filename().string())) return std::nullopt;
  return path;
}

// Opens the folder of `path` from the root, one folder at a time, following
// no link; -1 when one of them is a link, not a folder, or not there.
int OpenFolderWithoutLinks(const ListedPath& path) {
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& folder : path.folders) {
    if (fd < 0) break;
    const int next = ::openat(fd, folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// The whole lines of the list open as `fd` that name a temporary file of a
// copy of `source`; any other line, and a last one cut short, is passed over.
std::vector<std::string> ReadCopiesList(int fd, const std::string& source) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while (static_cast<off_t>(text.size()) < kListLimit &&
         (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  std::vector<std::string> lines;
  for (std::string::size_type at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = text.substr(at, end - at);
    if (ListedCopyFile(source, line)) lines.push_back(std::move(line));
  }
  return lines;
}

// Changes the list of the copies of `source` under way: read, changed by
// `edit` and written back under the list's own flock, so that the copies and
// clearings of several programs take turns; the list is made when `create`,
// written whole (a new file renamed over it) and removed once empty. A link
// in the list's place is not ours: it is neither read nor written. False
// when the list could not be written (it stays as it was).
bool EditCopiesList(const std::string& source, bool create,
                    const std::function<void(std::vector<std::string>&)>& edit) {
  const std::string path = CopiesListPath(source);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0) return !create && errno == ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // The list may have been replaced or removed while this waited.
    if (!app::IsNamed(fd, path)) {
      ::close(fd);
      continue;
    }
    std::vector<std::string> lines = ReadCopiesList(fd, source);
    const bool listed = !lines.empty();
    edit(lines);
    bool written = false;
    if (lines.empty()) {
      written = ::unlink(path.c_str()) == 0;
    } else {
      std::string text;
      for (const std::string& line : lines) text += line + '\n';
      app::SaveFile out(path);
      written = out.Open() && out.Write(text) && out.Commit();
      // A list that listed nothing (one just made) is not left behind.
      if (!written && !listed) ::unlink(path.c_str());
    }
    ::close(fd);
    return written;
  }
  return false;
}

// The line that lists the temporary file `part` of a copy of `source`: its
// path from the root through no link, as its folder stands now; nothing when
// it cannot be listed so (a copy named otherwise than the source, a folder
// that is not there).
std::optional<std::string> CopiesListLine(const std::string& source, const std::string& part) {
  const fs::path file(part);
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string line(real);
  std::free(real);
  if (line != "/") line += '/';
  line += file.filename().string();
  if (!ListedCopyFile(source, line)) return std::nullopt;
  return line;
}

// The temporary files of one copy, listed while it is written.
class ListedCopy {
 public:
  explicit ListedCopy(std::string source) : source_(std::move(source)) {}
  ListedCopy(const ListedCopy&) = delete;
  ListedCopy& operator=(const ListedCopy&) = delete;
  ~ListedCopy() {
    if (lines_.empty()) return;
    EditCopiesList(source_, false, [this](std::vector<std::string>& lines) {
      for (const std::string& listed : lines_) {
        const auto at = std::find(lines.begin(), lines.end(), listed);
        if (at != lines.end()) lines.erase(at);
      }
    });
  }
  // A list that cannot be written leaves the file unlisted: only a write of
  // the same target then removes it, should the copy be killed.
  void Note(const std::string& part) {
    const std::optional<std::string> line = CopiesListLine(source_, part);
    if (!line || std::find(lines_.begin(), lines_.end(), *line) != lines_.end()) return;
    if (EditCopiesList(source_, true, [&line](std::vector<std::string>& lines) { lines.push_back(*line); }))
      lines_.push_back(*line);
  }

 private:
  std::string source_;
  std::vector<std::string> lines_;
};

}  // namespace

std::string CopiesListPath(const std::string& source) { return source + ".copies"; }

void RemoveKilledEngineCopies(const std::string& folder, const std::string& name) {
  app::RemoveLeftTempFiles(folder, name, kEngineSideFiles);
}

void RemoveKilledCopies(const std::string& source) {
  // What a killed change of the list itself left beside it.
  const fs::path list(CopiesListPath(source));
  app::RemoveLeftTempFiles(list.has_parent_path() ? list.parent_path().string() : ".", list.filename().string());
  EditCopiesList(source, false, [&source](std::vector<std::string>& lines) {
    std::vector<std::string> held;
    for (const std::string& line : lines) {
      const std::optional<ListedPath> path = ListedCopyFile(source, line);
      const int folder = path ? OpenFolderWithoutLinks(*path) : -1;
      if (folder < 0) continue;
      if (app::RemoveLeftTempFile(folder, path->name, kEngineSideFiles) == app::LeftFile::Held) held.push_back(line);
      ::close(folder);
    }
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
