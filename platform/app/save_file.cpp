// Files written whole and lines appended whole (see save_file.h). Every
// system call that puts bytes on the disk goes through the small wrappers
// below, which also carry the test seams (a failing step, a disk that fills).
#include "platform/app/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>  // renameat2
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/text/failure_text.h"

namespace vx::app {

namespace {

// ---- Test seams ------------------------------------------------------------

struct Seams {
  std::mutex mutex;
  std::optional<WriteFault> fault;
  std::optional<std::uint64_t> room;
  bool holdFlushes = false;
  std::condition_variable flushesLetGo;
  std::function<void()> beforeFlush;
};

Seams& TheSeams() {
  static Seams seams;
  return seams;
}

// The error the seam gives the run of `step` now (0: none).
int InjectedError(WriteStep step) {
  Seams& s = TheSeams();
  std::lock_guard lock(s.mutex);
  if (!s.fault || s.fault->step != step) return 0;
  if (--s.fault->nth > 0) return 0;
  const int error = s.fault->error;
  s.fault.reset();
  return error;
}

// How many of `size` bytes the disk still takes (all without a limit).
std::size_t Room(std::size_t size) {
  Seams& s = TheSeams();
  std::lock_guard lock(s.mutex);
  if (!s.room) return size;
  return *s.room < size ? static_cast<std::size_t>(*s.room) : size;
}

void UseRoom(std::size_t size) {
  Seams& s = TheSeams();
  std::lock_guard lock(s.mutex);
  if (s.room) *s.room -= *s.room < size ? *s.room : size;
}

// ---- The system calls --------------------------------------------------------

// Creates `path`, which must not exist yet.
int CreateFile(const std::string& path, mode_t mode) {
  if (const int e = InjectedError(WriteStep::Open)) {
    errno = e;
    return -1;
  }
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

// Writes all of `bytes` at the file's offset; false with errno when any of
// them did not reach it.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (const int e = InjectedError(WriteStep::Write)) {
      errno = e;
      return false;
    }
    const std::size_t room = Room(bytes.size());
    if (room == 0) {
      errno = ENOSPC;
      return false;
    }
    const ssize_t n = ::write(fd, bytes.data(), room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {  // nothing taken and no reason given: a full disk
      errno = ENOSPC;
      return false;
    }
    UseRoom(static_cast<std::size_t>(n));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void WaitWhileFlushesAreHeld() {
  Seams& s = TheSeams();
  std::unique_lock lock(s.mutex);
  s.flushesLetGo.wait(lock, [&s] { return !s.holdFlushes; });
}

bool SyncFile(int fd, bool dataOnly) {
  WaitWhileFlushesAreHeld();
  std::function<void()> before;
  {
    Seams& s = TheSeams();
    std::lock_guard lock(s.mutex);
    before = s.beforeFlush;
  }
  if (before) before();
  if (const int e = InjectedError(WriteStep::Sync)) {
    errno = e;
    return false;
  }
  return (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
}

// Closes `fd` in every case; false with errno when the close reported a
// failure (a network file system reports late write errors there).
bool CloseFile(int fd) {
  const int injected = InjectedError(WriteStep::Close);
  const int rc = ::close(fd);
  if (injected) {
    errno = injected;
    return false;
  }
  return rc == 0 || errno == EINTR;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (const int e = InjectedError(WriteStep::Rename)) {
    errno = e;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// The rename itself reaches the disk with its folder; a folder that cannot
// be flushed leaves the rename done, so this is not a failure of the write.
void SyncFolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Creates `path` and holds it; -1 with errno when it exists (EEXIST), cannot
// be created, or another writer opened and held it first (EAGAIN).
int CreateHeld(const std::string& path, mode_t mode) {
  const int fd = CreateFile(path, mode);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsNamed(fd, path)) return fd;
  ::close(fd);
  errno = EAGAIN;
  return -1;
}

}  // namespace

// ---- Temporary files left behind ---------------------------------------------

std::optional<FileId> IdOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool IsNamed(int fd, const std::string& path, int folder) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::fstatat(folder, path.c_str(), &named, 0) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool IsTempFileName(std::string_view name, std::string_view target) {
  const std::string fixed = SaveFile::TempPath(std::string(target));
  if (target.empty() || name.substr(0, fixed.size()) != fixed) return false;
  std::string_view rest = name.substr(fixed.size());
  if (rest.empty()) return true;
  // ".<pid>.<n>"
  const auto number = [&rest] {
    if (rest.empty() || rest.front() != '.') return false;
    rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    rest.remove_prefix(digits);
    return digits > 0;
  };
  return number() && number() && rest.empty();
}

LeftFile RemoveLeftTempFile(int folder, const std::string& name, std::initializer_list<const char*> besides,
                            std::optional<FileId> only) {
  // A temporary file is a plain file of one name; nothing else is opened.
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? LeftFile::Gone : LeftFile::NotOurs;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return LeftFile::NotOurs;
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? LeftFile::Gone : LeftFile::NotOurs;
  LeftFile left = LeftFile::NotOurs;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
    // Another file took the name meanwhile: not ours.
  } else if (only && !(FileId{opened.st_dev, opened.st_ino} == *only)) {
    // Not the file that was left there.
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    left = LeftFile::Held;
  } else if (!IsNamed(fd, name, folder)) {
    left = LeftFile::Gone;  // removed, or renamed into place, meanwhile
  } else {
    // Held now: no write can take the name until it is gone.
    for (const char* suffix : besides) {
      const std::string beside = name + suffix;
      struct stat b {};
      if (::fstatat(folder, beside.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(b.st_mode) && b.st_nlink == 1)
        ::unlinkat(folder, beside.c_str(), 0);
    }
    left = ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT ? LeftFile::Gone : LeftFile::NotOurs;
  }
  ::close(fd);
  return left;
}

void RemoveLeftTempFiles(const std::string& folder, std::string_view target,
                         std::initializer_list<const char*> besides) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Read through a descriptor of its own: closing the listing closes it.
  const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  std::vector<std::string> names;
  if (entries) {
    while (const dirent* entry = ::readdir(entries))
      if (IsTempFileName(entry->d_name, target)) names.emplace_back(entry->d_name);
    ::closedir(entries);
  } else if (listed >= 0) {
    ::close(listed);
  }
  for (const std::string& name : names) RemoveLeftTempFile(fd, name, besides);
  ::close(fd);
}

// ---- The names the door acts on ----------------------------------------------

int NameRefusal(const std::string& path, int folder) {
  struct stat st {};
  if (::fstatat(folder, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  return st.st_nlink > 1 ? EMLINK : 0;
}

QString RefusalText(const std::string& path, int error) {
  const QString name = QString::fromStdString(path);
  switch (error) {
    case ELOOP:
      return QStringLiteral(
                 "Файл '%1' является символической ссылкой: программа не пишет через ссылки, чтобы не изменить "
                 "чужой файл. Поместите на место ссылки сам файл или выберите другое имя и повторите попытку.")
          .arg(name);
    case EMLINK:
      return QStringLiteral(
                 "Файл '%1' имеет несколько имен (жесткие ссылки): программа не изменяет такой файл, так как он "
                 "принадлежит не только ей. Удалите лишние имена или выберите другое имя и повторите попытку.")
          .arg(name);
    case EINVAL:
      return QStringLiteral("На месте файла '%1' находится не файл (устройство, сокет или канал).").arg(name);
    default: return text::ErrnoFailureText(error);
  }
}

int OpenOwnFile(const std::string& path, int flags, mode_t mode, int folder) {
  if (const int e = InjectedError(WriteStep::Open); e && (flags & O_ACCMODE) != O_RDONLY) {
    errno = e;
    return -1;
  }
  // A link at the name (even one pointing nowhere) gives ELOOP; O_NONBLOCK
  // keeps a pipe at the name from holding the open.
  const int fd = ::openat(folder, path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st {};
  int refusal = 0;
  if (::fstat(fd, &st) != 0)
    refusal = errno;
  else if (S_ISDIR(st.st_mode))
    refusal = EISDIR;
  else if (!S_ISREG(st.st_mode))
    refusal = EINVAL;
  else if (st.st_nlink > 1)
    refusal = EMLINK;
  if (refusal == 0 && !(flags & O_NONBLOCK)) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  if (refusal == 0) return fd;
  ::close(fd);
  errno = refusal;
  return -1;
}

bool RemoveOwnFile(const std::string& path, int folder) {
  if (const int refusal = NameRefusal(path, folder)) {
    errno = refusal;
    return false;
  }
  if (::unlinkat(folder, path.c_str(), 0) == 0 || errno == ENOENT) return true;
  return false;
}

bool RemoveOwnSocket(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode) || st.st_nlink != 1) {
    errno = S_ISSOCK(st.st_mode) ? EMLINK : NameRefusal(path);
    if (errno == 0) errno = EINVAL;  // a plain file of one name is no socket either
    return false;
  }
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool MoveOwnFile(const std::string& from, const std::string& to) {
  if (::faccessat(AT_FDCWD, from.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (const int refusal = NameRefusal(from)) {
    errno = refusal;
    return false;
  }
  if (const int e = InjectedError(WriteStep::Rename)) {
    errno = e;
    return false;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    SyncFolderOf(to);
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a second name made
  // exclusively, then the first one dropped.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return false;
  }
  SyncFolderOf(to);
  return true;
}

// ---- TempFile --------------------------------------------------------------

TempFile::~TempFile() { Remove(); }

namespace {

// The folder of `path`, as a path.
std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// An unnamed file in the folder `folder`, held; -1 with errno when the
// folder's file system makes none (EOPNOTSUPP, EISDIR, EINVAL) or the
// folder takes no file.
int CreateUnnamed(const std::string& folder, mode_t mode) {
  if (const int e = InjectedError(WriteStep::Open)) {
    errno = e;
    return -1;
  }
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // Nobody else can reach it yet: the hold is had at once.
  ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Gives the unnamed file `fd` the name `path`, which must be free.
bool NameUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool MakesNoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

bool TempFile::Create(const std::string& target, mode_t mode, const BeforeNamed& beforeNamed) {
  Remove();
  const std::string fixed = SaveFile::TempPath(target);
  static std::atomic<unsigned> next{0};
  const auto own = [&fixed] { return fixed + "." + std::to_string(::getpid()) + "." + std::to_string(next++); };
  if (beforeNamed) {
    const int fd = CreateUnnamed(FolderOf(target), mode);
    if (fd < 0 && !MakesNoUnnamedFiles(errno)) return false;
    if (fd >= 0) {
      const std::optional<FileId> id = IdOf(fd);
      bool fixedFree = RemoveLeftTempFile(AT_FDCWD, fixed) == LeftFile::Gone;
      for (int attempt = 0; id && attempt < 100; ++attempt) {
        std::string name = fixedFree ? fixed : own();
        fixedFree = false;
        if (!beforeNamed(*id, name)) {
          const int error = errno;
          ::close(fd);
          errno = error;
          return false;
        }
        if (NameUnnamed(fd, name)) {
          path_ = std::move(name);
          fd_ = fd;
          return true;
        }
        if (errno != EEXIST) break;
      }
      const int error = id ? errno : EIO;
      ::close(fd);
      // No way to name an unnamed file here (/proc is not mounted): the
      // file is made named, as below.
      if (error != ENOENT) {
        errno = error;
        return false;
      }
    }
    // Named at once, then told: refused, the file goes.
    if (!Create(target, mode)) return false;
    const std::optional<FileId> id = IdOf(fd_);
    if (id && beforeNamed(*id, path_)) return true;
    const int error = id ? errno : EIO;
    Remove();
    errno = error;
    return false;
  }
  // The target's own temporary name, unless another write holds it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (RemoveLeftTempFile(AT_FDCWD, fixed) != LeftFile::Gone) break;  // another write's, or not ours
    const int fd = CreateHeld(fixed, mode);
    if (fd >= 0) {
      path_ = fixed;
      fd_ = fd;
      return true;
    }
    if (errno == EAGAIN) break;         // another write took it first
    if (errno != EEXIST) return false;  // the folder takes no file
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = own();
    const int fd = CreateHeld(name, mode);
    if (fd >= 0) {
      path_ = std::move(name);
      fd_ = fd;
      return true;
    }
    if (errno != EEXIST && errno != EAGAIN) return false;
  }
  errno = EEXIST;
  return false;
}

void TempFile::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TempFile::Remove() {
  // Only while it is held: no other write can take the name before the
  // unlink, nor this one remove a file another write made after a rename.
  if (fd_ >= 0 && IsNamed(fd_, path_)) ::unlink(path_.c_str());
  Release();
}

// ---- SaveFile --------------------------------------------------------------

SaveFile::SaveFile(std::string target) : target_(std::move(target)) {}

SaveFile::~SaveFile() { Cancel(); }

std::string SaveFile::TempPath(const std::string& target) { return target + ".part"; }

QString SaveFile::ErrorText() const { return RefusalText(target_, error_); }

bool SaveFile::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  Cancel();
  return false;
}

void SaveFile::Cancel() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  temp_.Remove();
}

bool SaveFile::Open() {
  Cancel();
  error_ = 0;
  written_ = 0;
  if (const int refusal = NameRefusal(target_)) return Fail(refusal);
  // The new file keeps the permissions of the one it replaces.
  struct stat st {};
  const bool replaces = ::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t mode = replaces ? (st.st_mode & 07777) : 0666;
  if (!temp_.Create(target_, mode)) return Fail(errno);
  fd_ = ::fcntl(temp_.Descriptor(), F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return Fail(errno);
  if (replaces) ::fchmod(fd_, mode);
  return true;
}

bool SaveFile::Write(std::string_view bytes) {
  if (fd_ < 0) return Fail(error_ ? error_ : EBADF);
  if (!WriteAll(fd_, bytes)) return Fail(errno);
  written_ += bytes.size();
  return true;
}

bool SaveFile::Commit() {
  if (fd_ < 0) return Fail(error_ ? error_ : EBADF);
  if (!SyncFile(fd_, false)) return Fail(errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Fail(errno);
  if (static_cast<std::uint64_t>(st.st_size) != written_) return Fail(EIO);
  const int fd = fd_;
  fd_ = -1;
  if (!CloseFile(fd)) return Fail(errno);
  // What took the target's name meanwhile is not replaced either.
  if (const int refusal = NameRefusal(target_)) return Fail(refusal);
  if (!RenameFile(temp_.Path(), target_)) return Fail(errno);
  temp_.Release();
  SyncFolderOf(target_);
  return true;
}

bool SaveWholeFile(const std::string& target, std::string_view bytes, QString* why) {
  SaveFile file(target);
  if (file.Open() && file.Write(bytes) && file.Commit()) return true;
  if (why) *why = file.ErrorText();
  return false;
}

bool ReplaceWithWrittenFile(const std::string& written, const std::string& target, int* error) {
  int failure = NameRefusal(target);
  const int fd = failure != 0 ? -1 : ::open(written.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (failure != 0) {
  } else if (fd < 0) {
    failure = errno;
  } else {
    if (!SyncFile(fd, false)) failure = errno;
    if (!CloseFile(fd) && failure == 0) failure = errno;
  }
  if (failure == 0) failure = NameRefusal(target);
  if (failure == 0 && !RenameFile(written, target)) failure = errno;
  if (failure == 0) {
    SyncFolderOf(target);
    return true;
  }
  ::unlink(written.c_str());
  if (error) *error = failure;
  return false;
}

bool AppendWhole(int fd, std::string_view bytes, int* error) {
  const off_t before = ::lseek(fd, 0, SEEK_END);
  int failure = before < 0 ? errno : 0;
  if (failure == 0 && !WriteAll(fd, bytes)) failure = errno;
  if (failure == 0 && !SyncFile(fd, true)) failure = errno;
  struct stat st {};
  if (failure == 0 && ::fstat(fd, &st) != 0) failure = errno;
  if (failure == 0 && st.st_size != before + static_cast<off_t>(bytes.size())) failure = EIO;
  if (failure == 0) return true;
  if (before >= 0 && ::ftruncate(fd, before) == 0) {
    ::lseek(fd, before, SEEK_SET);
    ::fdatasync(fd);
  }
  if (error) *error = failure;
  return false;
}

void SetWriteFault(std::optional<WriteFault> fault) {
  Seams& s = TheSeams();
  std::lock_guard lock(s.mutex);
  s.fault = fault;
}

void HoldFlushes(bool hold) {
  Seams& s = TheSeams();
  {
    std::lock_guard lock(s.mutex);
    s.holdFlushes = hold;
  }
  s.flushesLetGo.notify_all();
}

void BeforeFlushes(std::function<void()> act) {
  Seams& s = TheSeams();
  std::lock_guard lock(s.mutex);
  s.beforeFlush = std::move(act);
}

void SetDiskRoom(std::optional<std::uint64_t> bytes) {
  Seams& s = TheSeams();
  std::lock_guard lock(s.mutex);
  s.room = bytes;
}

}  // namespace vx::app
