#include "macwriter/write_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/app/save_file.h"
#include "platform/text/cp1251.h"

namespace vx::macwriter {

QString DateTimeText(const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy H:mm:ss")); }

QString WriteLogFileName(const QDateTime& t) {
  QString s = DateTimeText(t);
  s.remove(QLatin1Char('.')).remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
  return s + QStringLiteral(".csv");
}

QString WriteLogLine(const QString& address, const QString& kind, const QDateTime& t, const QString& user,
                     const QString& computer) {
  return address + ';' + kind + ';' + DateTimeText(t) + ';' + user + ';' + computer;
}

namespace {

// The CP1251 bytes of `line`, as Append writes it.
std::string LineBytes(const QString& line) { return text::Utf8ToCp1251((line + QStringLiteral("\r\n")).toStdString()); }

}  // namespace

bool LineAt(std::string_view bytes, const QString& line) {
  const std::string expected = LineBytes(line);
  return bytes.substr(0, expected.size()) == expected;
}

std::optional<bool> LogHoldsLine(const std::string& path, const QString& line, std::uint64_t at, int* error) {
  const auto fail = [error](int e) -> std::optional<bool> {
    if (error) *error = e;
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Nothing there, a link, or no file (a socket): no log holds the line.
  if (fd < 0) return errno == ENOENT || errno == ELOOP || errno == ENXIO ? std::optional(false) : fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(e);
  }
  const std::size_t size = LineBytes(line).size();
  std::string bytes;
  int failure = 0;
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) >= at + size) {
    bytes.resize(size);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (failure != 0) return fail(failure);
  return LineAt(bytes, line);
}

WriteLog::~WriteLog() { Close(); }

bool WriteLog::Open(const std::string& path) {
  Close();
  error_ = 0;
  path_ = path;
  // A link or a second name at the name is refused, and nothing is made
  // through it.
  const int fd = app::OpenOwnFile(path, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  // Held by another program: leave its file alone. A file of this name
  // holds the lines of a run started within the same second: they stay, and
  // this run's follow them.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool WriteLog::Ready() {
  if (fd_ < 0) return !path_.empty() && Open(path_);
  // What is at the log's name now: a link or a second name is not written
  // to; another file, or none, means the log was moved away or removed, and
  // it is made again at its name.
  if (const int refusal = app::NameRefusal(path_)) {
    error_ = refusal;
    return false;
  }
  return app::IsNamed(fd_, path_) || Open(path_);
}

std::string WriteLog::FileName() const {
  const auto slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::optional<std::uint64_t> WriteLog::End() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool WriteLog::Append(const QString& line) {
  if (!Ready()) return false;
  const std::string bytes = LineBytes(line);
  // The line is on the disk whole, or the file is as it was before it.
  return app::AppendWhole(fd_, bytes, &error_);
}

QString WriteLog::FailureText() const { return app::RefusalText(path_, error_); }

void WriteLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace vx::macwriter
