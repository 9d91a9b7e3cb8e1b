#include "platform/db/lock_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/app/save_file.h"
#include "platform/db/error.h"

namespace vx::db {

namespace {

long g_nextToken = 1;

// Holds the POSIX write lock on the whole file while its text is rewritten,
// so that two programs never rewrite it at once.
class TextGuard {
 public:
  explicit TextGuard(int fd) : fd_(fd) { Set(F_WRLCK); }
  ~TextGuard() { Set(F_UNLCK); }

 private:
  void Set(short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    while (fcntl(fd_, F_SETLKW, &fl) == -1 && errno == EINTR) {
    }
  }
  int fd_;
};

std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  off_t at = 0;
  ssize_t n;
  while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

struct Entry {
  LockHolder holder;
  long token = 0;
};

std::vector<Entry> Parse(const std::string& text) {
  std::istringstream in(text);
  std::string first;
  std::getline(in, first);
  std::vector<Entry> entries;
  std::istringstream words(first);
  std::string machine, user;
  while (words >> machine) {
    Entry e;
    e.holder.machine = machine;
    if (words >> user) e.holder.user = user;
    entries.push_back(std::move(e));
  }
  std::string line;
  for (std::size_t i = 0; i < entries.size() && std::getline(in, line); ++i) {
    std::istringstream l(line);
    long pid = 0, token = 0;
    std::string mode;
    if (l >> pid >> mode >> token) {
      entries[i].holder.pid = pid;
      entries[i].holder.exclusive = mode == "X";
      entries[i].token = token;
    }
  }
  return entries;
}

std::string Format(const std::vector<Entry>& entries) {
  // The names are read back as words in pairs: a name that another holder
  // left empty (a first line of an odd number of words) is written as "?",
  // or every name after it would shift into the wrong holder.
  auto word = [](const std::string& name) { return name.empty() ? std::string("?") : name; };
  std::string first, rest;
  for (const Entry& e : entries) {
    if (!first.empty()) first += ' ';
    first += word(e.holder.machine) + ' ' + word(e.holder.user);
    rest += std::to_string(e.holder.pid) + (e.holder.exclusive ? " X " : " S ") + std::to_string(e.token) + '\n';
  }
  return first + '\n' + rest;
}

void WriteAll(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0) return;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool Alive(const LockHolder& h, const std::string& machine) {
  if (h.pid <= 0) return false;  // nothing to check it by: not one of ours
  if (h.machine != machine) return true;
  return kill(static_cast<pid_t>(h.pid), 0) == 0 || errno == EPERM;
}

// Keeps the entries of holders that can still be running; with `onlyUs`
// (an exclusive hold was granted) nobody else can be.
void Prune(std::vector<Entry>& entries, bool onlyUs) {
  const std::string machine = MachineName();
  std::vector<Entry> kept;
  for (Entry& e : entries) {
    bool ours = e.holder.machine == machine && e.holder.pid == getpid();
    if (onlyUs ? ours : (ours || Alive(e.holder, machine))) kept.push_back(std::move(e));
  }
  entries = std::move(kept);
}

}  // namespace

std::string LockFilePath(const std::string& databasePath) {
  if (databasePath.size() < 3) return databasePath + "ldb";
  return databasePath.substr(0, databasePath.size() - 3) + "ldb";
}

std::string MachineName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == 0) return "localhost";
  std::string s = buf;
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

std::string UserName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  return "Admin";
}

std::vector<LockHolder> ReadLockFile(const std::string& lockPath) {
  std::ifstream in(lockPath, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<LockHolder> out;
  for (Entry& e : Parse(ss.str())) out.push_back(std::move(e.holder));
  return out;
}

void DatabaseLock::Acquire(const std::string& databasePath, bool exclusive) {
  Release();
  const std::string path = LockFilePath(databasePath);
  for (int attempt = 0; attempt < 20; ++attempt) {
    // The text is rewritten in place: never through a link, nor in a file
    // that has another name, which would be someone else's file (the door
    // refuses both, and anything but a plain file).
    const int fd = app::OpenOwnFile(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) {
      switch (errno) {
        case ELOOP:
          throw DbError(err::SymbolicLink, "Файл блокировки базы данных '" + path +
                                               "' является символической ссылкой и не может быть изменен. Удалите "
                                               "ссылку и повторите попытку.");
        case EMLINK:
          throw DbError(err::SeveralNames,
                        "Файл блокировки базы данных '" + path +
                            "' имеет несколько имен (жесткие ссылки) и не может быть изменен: он "
                            "принадлежит не только этой базе данных. Удалите его и повторите попытку.");
        case EISDIR:
        case EINVAL: Raise(err::DiskOrNetwork, path);
        // A read-only folder: the database can still be used, but not held.
        case EACCES:
        case EROFS: Raise(err::PermissionDenied, path);
        default: RaiseDiskOrNetwork(errno);
      }
    }
    // The hold is taken under the text's record lock, which a leaving holder
    // keeps while it tests whether it is the last one (with a brief
    // exclusive flock): a shared hold is never refused because of that test.
    bool refused = false, removed = false;
    {
      TextGuard guard(fd);
      refused = flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0;
      // The last holder may have removed the file between our open and flock.
      removed = !refused && !app::IsNamed(fd, path);
      if (removed) flock(fd, LOCK_UN);
    }
    if (refused || removed) {
      close(fd);
      if (refused) Raise(err::ExclusivelyLocked, databasePath);
      continue;
    }
    {
      TextGuard guard(fd);
      auto entries = Parse(ReadAll(fd));
      Prune(entries, exclusive);
      Entry self;
      self.holder = {MachineName(), UserName(), static_cast<long>(getpid()), exclusive};
      self.token = g_nextToken++;
      entries.push_back(self);
      WriteAll(fd, Format(entries));
      token_ = self.token;
    }
    fd_ = fd;
    path_ = path;
    return;
  }
  Raise(err::DiskOrNetwork, path);
}

void DatabaseLock::Share() {
  if (fd_ < 0) return;
  TextGuard guard(fd_);
  // Openers take their flock under the text's record lock, held here, so
  // none comes in while the exclusive flock becomes a shared one. Nobody
  // else holds the file, so the shared flock cannot be refused.
  if (flock(fd_, LOCK_SH | LOCK_NB) != 0) Raise(err::DiskOrNetwork, path_);
  auto entries = Parse(ReadAll(fd_));
  const std::string machine = MachineName();
  for (Entry& e : entries)
    if (e.holder.machine == machine && e.holder.pid == getpid() && e.token == token_) e.holder.exclusive = false;
  WriteAll(fd_, Format(entries));
}

void DatabaseLock::Release() {
  if (fd_ < 0) return;
  {
    TextGuard guard(fd_);
    auto entries = Parse(ReadAll(fd_));
    const std::string machine = MachineName();
    std::vector<Entry> kept;
    for (Entry& e : entries)
      if (!(e.holder.machine == machine && e.holder.pid == getpid() && e.token == token_)) kept.push_back(std::move(e));
    // Nobody else holds it when an exclusive flock can be had: remove the
    // file. Openers wait for the record lock held here, so none of them
    // meets this brief exclusive flock; it is given up before they go on.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (app::IsNamed(fd_, path_)) app::RemoveOwnFile(path_);
      flock(fd_, LOCK_UN);
    } else {
      Prune(kept, false);
      WriteAll(fd_, Format(kept));
    }
  }
  close(fd_);
  fd_ = -1;
  token_ = 0;
}

bool RemoveStaleLockFile(const std::string& databasePath) {
  const std::string path = LockFilePath(databasePath);
  const int fd = app::OpenOwnFile(path, O_RDWR);
  if (fd < 0) return false;
  bool removed = false;
  {
    // As a leaving holder removes it: openers wait for the record lock held
    // here, and an exclusive flock is had only while nobody holds the file.
    TextGuard guard(fd);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      removed = app::IsNamed(fd, path) && app::RemoveOwnFile(path);
      flock(fd, LOCK_UN);
    }
  }
  close(fd);
  return removed;
}

}  // namespace vx::db
