#include "macwriter/write_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/app/save_file.h"
#include "platform/text/cp1251.h"
#include "platform/text/failure_text.h"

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

// More than any run writes: a larger file is read no further.
constexpr std::size_t kMostLogBytes = std::size_t{1} << 28;

}  // namespace

bool TextHoldsLine(std::string_view text, const QString& line) {
  const std::string bytes = LineBytes(line);
  for (std::size_t at = text.find(bytes); at != std::string_view::npos; at = text.find(bytes, at + 1))
    if (at == 0 || (at >= 2 && text.substr(at - 2, 2) == "\r\n")) return true;
  return false;
}

std::optional<bool> LogHoldsLine(const std::string& path, const QString& line) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? std::optional(false) : std::nullopt;
  struct stat st {};
  std::string text;
  bool read = ::fstat(fd, &st) == 0;
  if (read && S_ISREG(st.st_mode)) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || text.size() > kMostLogBytes) {
        read = n == 0;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (!read) return std::nullopt;
  return TextHoldsLine(text, line);
}

WriteLog::~WriteLog() { Close(); }

bool WriteLog::Open(const std::string& path) {
  Close();
  error_ = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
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
  path_ = path;
  return true;
}

bool WriteLog::Append(const QString& line) {
  if (fd_ < 0) return false;
  const std::string bytes = LineBytes(line);
  // The line is on the disk whole, or the file is as it was before it.
  return app::AppendWhole(fd_, bytes, &error_);
}

QString WriteLog::FailureText() const { return text::ErrnoFailureText(error_); }

void WriteLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace vx::macwriter
