#include "core/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <filesystem>

#include "platform/app/save_file.h"

namespace vx::core {

std::string InstanceLockPath(const std::string& programFolder) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(programFolder, ec);
  if (ec) folder = std::filesystem::path(programFolder).lexically_normal();
  if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();  // "a/b/" is "a/b"
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(folder.string()), QCryptographicHash::Sha1).toHex().left(16);
  QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::tempPath();
  return (dir + QStringLiteral("/ventrix-") + QString::fromLatin1(hash) + QStringLiteral(".lock")).toStdString();
}

bool InstanceLock::Acquire(const std::string& lockPath) {
  if (fd_ >= 0) return true;
  refusal_ = 0;
  const int fd = vx::app::OpenOwnFile(lockPath, O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    // Not the program's own file at the name: it is neither written nor
    // taken, and the start is refused with why.
    if (errno == ELOOP || errno == EMLINK || errno == EINVAL || errno == EISDIR) {
      refusal_ = errno;
      return false;
    }
    return true;  // no place for the lock: the check cannot refuse a start
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vx::core
