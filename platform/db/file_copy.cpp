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
#include "platform/db/engine_file.h"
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

// The log mode in the head of a database file: kRollbackMode or kLogMode
// when both bytes say it; nothing for any other head.
std::optional<char> LogModeOf(const char* head, std::size_t size) {
  if (size < 100 || std::string_view(head, kEngineMagic.size()) != kEngineMagic) return std::nullopt;
  const char mode = head[kLogModeAt];
  if (head[kLogModeAt + 1] != mode || (mode != kRollbackMode && mode != kLogMode)) return std::nullopt;
  return mode;
}

// The head of a database file in either log mode put in `mode`; any other
// head is left as it is.
void SetLogMode(char* head, std::size_t size, char mode) {
  if (!LogModeOf(head, size)) return;
  head[kLogModeAt] = head[kLogModeAt + 1] = mode;
}

// The log mode of the database `path` as its header says it, read through
// the engine's file layer (it may be open here); nothing when the header
// cannot be read or says neither mode.
std::optional<char> LogModeOfFile(const std::string& path) {
  char head[100] = {};
  const long read = ReadDatabaseFileBytes(path, 0, head, sizeof head);
  return read == static_cast<long>(sizeof head) ? LogModeOf(head, sizeof head) : std::nullopt;
}

// Copies the file `from` over `to` whole (app::SaveFile): checked on the
// disk before it replaces `to`, which otherwise stays as it was, and
// refused when `to` is a link, a file of several names or no plain file;
// the copy of a database is in the log mode `mode` (SetLogMode). False with
// errno set when it could not.
bool CopyWhole(const std::string& from, const std::string& to, char mode) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  app::SaveFile out(to);
  if (!out.Open()) return (errno = out.Error()), false;
  std::vector<char> buffer(128 * 1024);
  for (bool head = true; in; head = false) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (head) SetLogMode(buffer.data(), n, mode);
    if (n > 0 && !out.Write(std::string_view(buffer.data(), n))) return (errno = out.Error()), false;
  }
  if (!in.eof()) return (errno = EIO), false;
  if (!out.Commit()) return (errno = out.Error()), false;
  return true;
}

// What the engine keeps beside a database file: `path` + each of these.
constexpr std::initializer_list<const char*> kEngineSideFiles = {"-journal", "-wal", "-shm"};

// The first of the engine's names beside `path` that the door refuses (a
// link, a second name of a file, a folder …): its path and why; nothing
// when each is free or a plain file of one name.
std::optional<std::pair<std::string, int>> RefusedSideFile(const std::string& path) {
  for (const char* suffix : kEngineSideFiles)
    if (const int refusal = app::NameRefusal(path + suffix); refusal != 0) return std::pair(path + suffix, refusal);
  return std::nullopt;
}

// Removes the engine's files beside `path` that are plain files of one
// name; 3043 naming the first that is anything else (it stays).
void RemoveEngineSideFiles(const std::string& path) {
  for (const char* suffix : kEngineSideFiles)
    if (!app::RemoveOwnFile(path + suffix)) RaiseWriteFailure(errno, path + suffix);
}

// The most of a list that is read: the program lists a few files at a time.
constexpr off_t kListLimit = 64 * 1024;

// A path in a line of the list: a backslash written "\\" and a line break
// "\n", so that every name of a folder reads back as it was.
std::string EscapeListedPath(std::string_view path) {
  std::string text;
  for (const char c : path) {
    if (c == '\\')
      text += "\\\\";
    else if (c == '\n')
      text += "\\n";
    else
      text += c;
  }
  return text;
}

std::optional<std::string> UnescapeListedPath(std::string_view text) {
  std::string path;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      path += text[at];
      continue;
    }
    if (++at == text.size()) return std::nullopt;
    if (text[at] == '\\')
      path += '\\';
    else if (text[at] == 'n')
      path += '\n';
    else
      return std::nullopt;
  }
  return path;
}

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

// Whether `path` is one the program lists for a copy of `source`: a path
// ParseListedPath reads, of a temporary file of a copy named as the source
// (every copy of its data file the program keeps is).
std::optional<ListedPath> ListedCopyPath(const std::string& source, const std::string& path) {
  std::optional<ListedPath> listed = ParseListedPath(path);
  if (!listed || !app::IsTempFileName(listed->name, fs::path(source).filename().string())) return std::nullopt;
  return listed;
}

// A number of a line: decimal digits, no sign, no leading zero, within its
// type.
template <typename Number>
std::optional<Number> ParseListedNumber(std::string_view text) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  unsigned long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned long long next = value * 10 + static_cast<unsigned long long>(c - '0');
    if (next / 10 != value) return std::nullopt;
    value = next;
  }
  if (static_cast<unsigned long long>(static_cast<Number>(value)) != value) return std::nullopt;
  return static_cast<Number>(value);
}

// A line of the list of the copies of `source` that the program could have
// written (CopiesListLine): the identity of the file a copy made and its
// path. Any other line (one of an older list, which named the path alone,
// too) reads as nothing.
struct ListedCopyFile {
  app::FileId id;
  ListedPath path;
};

std::optional<ListedCopyFile> ParseCopiesListLine(const std::string& source, std::string_view line) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<dev_t> device = ParseListedNumber<dev_t>(line.substr(0, first));
  const std::optional<ino_t> inode = ParseListedNumber<ino_t>(line.substr(first + 1, second - first - 1));
  const std::optional<std::string> path = UnescapeListedPath(line.substr(second + 1));
  if (!device || !inode || !path) return std::nullopt;
  std::optional<ListedPath> listed = ListedCopyPath(source, *path);
  if (!listed) return std::nullopt;
  return ListedCopyFile{app::FileId{*device, *inode}, std::move(*listed)};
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
    if (ParseCopiesListLine(source, line)) lines.push_back(std::move(line));
  }
  return lines;
}

// Changes the list of the copies of `source` under way: read, changed by
// `edit` and written back under the list's own flock, so that the copies and
// clearings of several programs take turns; the list is made when `create`,
// written whole (a new file renamed over it) and removed once empty. What
// the door refuses in the list's place (a link, a second name of a file, a
// folder) is not ours: it is neither read, written nor removed. 0 when
// done; the errno of the failure when the list could not be written (it
// stays as it was).
int EditCopiesList(const std::string& source, bool create, const std::function<void(std::vector<std::string>&)>& edit) {
  const std::string path = CopiesListPath(source);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = app::OpenOwnFile(path, O_RDONLY | (create ? O_CREAT : 0));
    if (fd < 0) return !create && errno == ENOENT ? 0 : errno;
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
    int error = 0;
    if (lines.empty()) {
      if (!app::RemoveOwnFile(path)) error = errno;
    } else {
      std::string text;
      for (const std::string& line : lines) text += line + '\n';
      app::SaveFile out(path);
      if (!(out.Open() && out.Write(text) && out.Commit())) error = out.Error();
      // A list that listed nothing (one just made) is not left behind.
      if (error != 0 && !listed) app::RemoveOwnFile(path);
    }
    ::close(fd);
    return error;
  }
  return EAGAIN;
}

// The path that lists the temporary file `part` of a copy of `source`: from
// the root through no link, as its folder stands now; nothing when it
// cannot be listed so (a copy named otherwise than the source, a folder
// that is not there).
std::optional<std::string> ListedPathOf(const std::string& source, const std::string& part) {
  const fs::path file(part);
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string path(real);
  std::free(real);
  if (path != "/") path += '/';
  path += file.filename().string();
  if (!ListedCopyPath(source, path)) return std::nullopt;
  return path;
}

// The temporary files of one copy, listed before they take their names and
// until they are renamed or removed.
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
  // Lists the file `id` that is to take the name `part`. A copy named
  // otherwise than the source is not listed (nor needs to be: a write of
  // the same target clears it). False with errno when the list cannot be
  // written: the file then takes no name.
  bool Note(const app::FileId& id, const std::string& part) {
    const std::optional<std::string> path = ListedPathOf(source_, part);
    if (!path) return true;
    const std::string line = CopiesListLine(id, *path);
    if (std::find(lines_.begin(), lines_.end(), line) != lines_.end()) return true;
    if (const int error =
            EditCopiesList(source_, true, [&line](std::vector<std::string>& lines) { lines.push_back(line); })) {
      errno = error;
      return false;
    }
    lines_.push_back(line);
    return true;
  }

 private:
  std::string source_;
  std::vector<std::string> lines_;
};

}  // namespace

std::string CopiesListPath(const std::string& source) { return source + ".copies"; }

std::optional<CopiesListEntry> ReadCopiesListLine(const std::string& source, std::string_view line) {
  const std::optional<ListedCopyFile> file = ParseCopiesListLine(source, line);
  if (!file) return std::nullopt;
  std::string path;
  for (const std::string& folder : file->path.folders) path += "/" + folder;
  return CopiesListEntry{file->id, path + "/" + file->path.name};
}

std::string CopiesListLine(const app::FileId& id, const std::string& path) {
  return std::to_string(id.device) + ' ' + std::to_string(id.inode) + ' ' + EscapeListedPath(path);
}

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
      const std::optional<ListedCopyFile> file = ParseCopiesListLine(source, line);
      const int folder = file ? OpenFolderWithoutLinks(file->path) : -1;
      if (folder < 0) continue;
      if (app::RemoveLeftTempFile(folder, file->path.name, kEngineSideFiles, file->id) == app::LeftFile::Held)
        held.push_back(line);
      ::close(folder);
    }
    lines = std::move(held);
  });
}

void RaiseWriteFailure(int error, const std::string& path) {
  if (error == 0) throw DbError(err::DiskOrNetwork, ErrorText(err::DiskOrNetwork), error);
  const QString text = path.empty() ? text::ErrnoFailureText(error) : app::RefusalText(path, error);
  throw DbError(err::DiskOrNetwork, text.toStdString(), error);
}

void RaiseDiskFailure(int rc, int systemError) {
  const int primary = rc & 0xff;
  if (primary != SQLITE_IOERR && primary != SQLITE_FULL && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY)
    return;
  // A write without room is that, whatever the system's last error was.
  RaiseWriteFailure(primary == SQLITE_FULL ? ENOSPC : systemError);
}

void CreateEngineCopyFile(app::TempFile& held, const std::string& destination,
                          const app::TempFile::BeforeNamed& beforeNamed) {
  if (!held.Create(destination, 0666, beforeNamed)) RaiseWriteFailure(errno);
  try {
    RemoveEngineSideFiles(held.Path());
  } catch (...) {
    held.Remove();
    throw;
  }
}

void RemoveEngineCopyFile(app::TempFile& held) {
  if (held.Descriptor() >= 0)
    for (const char* suffix : kEngineSideFiles) app::RemoveOwnFile(held.Path() + suffix);
  held.Remove();
}

void CopyDatabaseFile(const std::string& source, const std::string& destination, const std::string& connect) {
  // What lies at the copy's name is replaced only when it is a plain file
  // of one name: anything else is refused before anything is written.
  if (const int refusal = app::NameRefusal(destination)) RaiseWriteFailure(refusal, destination);
  Database src = Database::Open(source, true, false, connect);
  // No other copy of the source is begun while it is held: what one killed
  // before its end left goes now, wherever it was written.
  RemoveKilledCopies(source);
  // Listed, with what tells it from any other file, before it takes its
  // name, and until it is renamed or removed (this goes after the file it
  // lists). A list that cannot be written makes no copy.
  ListedCopy listed(source);
  int listFailure = 0;
  app::TempFile held;
  try {
    CreateEngineCopyFile(held, destination, [&](const app::FileId& id, const std::string& name) {
      if (listed.Note(id, name)) return true;
      listFailure = errno;
      return false;
    });
  } catch (const DbError&) {
    if (listFailure != 0) RaiseWriteFailure(listFailure, CopiesListPath(source));
    throw;
  }
  const std::string& part = held.Path();
  sqlite3* dst = nullptr;
  int rc = sqlite3_open_v2(part.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr);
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
  RaiseWriteFailure(error, destination);
}

void RestoreDatabaseFile(const std::string& copy, const std::string& target) {
  std::error_code ec;
  if (!fs::is_regular_file(copy, ec)) Raise(err::FileNotFound, copy);
  // The data file's own name, before anything is opened or written: a link
  // (3055) or a second name of a file (3050) is not replaced, nor the file
  // behind it written. Nor is what lies at the names of its side files,
  // which go once the copy is in place.
  RequireOnlyName(target);
  if (const auto side = RefusedSideFile(target)) RaiseWriteFailure(side->second, side->first);
  DatabaseLock hold;
  hold.Acquire(target, true);
  // SQLite's own lock too, until the copy is in place: a connection of any
  // program that has the target open keeps it from being replaced (3356),
  // and none reads or writes it meanwhile. Changes committed to the target
  // but still in its log are written into it and the log goes first: a log
  // left beside the copy would be read into it. A target too damaged for
  // SQLite to read its header takes no lock and is replaced all the same.
  // The copy goes back in the log mode the target's header says, read
  // before the log goes; a target whose header says none takes the
  // write-ahead log, as every connection of the layer sets it.
  char mode = kLogMode;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int rc = sqlite3_exec(db, "PRAGMA main.locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (const std::optional<char> was = LogModeOfFile(target)) mode = *was;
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
  const bool copied = CopyWhole(copy, target, mode);
  const int error = errno;
  // The lock goes with the file it was taken on, now replaced.
  sqlite3_close(db);
  if (!copied) RaiseWriteFailure(error, target);
  for (const char* suffix : kEngineSideFiles) app::RemoveOwnFile(target + suffix);
}

}  // namespace vx::db
