#include "macwriter/write_log.h"

#include <fcntl.h>
#include <sys/file.h>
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
  const std::string bytes = text::Utf8ToCp1251((line + QStringLiteral("\r\n")).toStdString());
  // The line is on the disk whole, or the file is as it was before it.
  return app::AppendWhole(fd_, bytes, &error_);
}

QString WriteLog::FailureText() const { return text::ErrnoFailureText(error_); }

void WriteLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace vx::macwriter
