// The one table of failure causes and their sentences (see failure_text.h).
#include "platform/text/failure_text.h"

#include <cerrno>

namespace vx::text {

FailureCause CauseOfErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FailureCause::DiskFull;
    case EACCES:
    case EPERM: return FailureCause::NoAccess;
    case EROFS: return FailureCause::ReadOnly;
    case ETIMEDOUT: return FailureCause::TimedOut;
    case ECONNRESET:
    case ECONNABORTED:
    case ECONNREFUSED:
    case ENOTCONN:
    case EPIPE:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case EHOSTUNREACH: return FailureCause::ConnectionLost;
    case EIO:
    case ESTALE: return FailureCause::DiskError;
    case ENOENT:
    case ENOTDIR: return FailureCause::NotFound;
    case EISDIR:
    case ENOTEMPTY: return FailureCause::FolderInPlace;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return FailureCause::Busy;
    case ENXIO:
    case ENODEV: return FailureCause::DeviceGone;
    default: return FailureCause::Other;
  }
}

QString FailureText(FailureCause cause) {
  switch (cause) {
    case FailureCause::DiskFull: return QStringLiteral("Недостаточно места на диске.");
    case FailureCause::NoAccess: return QStringLiteral("Нет прав доступа.");
    case FailureCause::ReadOnly: return QStringLiteral("Диск доступен только для чтения.");
    case FailureCause::TimedOut: return QStringLiteral("Истекло время ожидания записи.");
    case FailureCause::ConnectionLost:
      return QStringLiteral("Связь с сервером потеряна. Проверьте сеть и работу сервера и повторите операцию.");
    case FailureCause::DiskError: return QStringLiteral("Ошибка диска или сети.");
    case FailureCause::NotFound: return QStringLiteral("Папка, файл или устройство не найдены.");
    case FailureCause::FolderInPlace: return QStringLiteral("На месте файла находится папка с тем же именем.");
    case FailureCause::Busy: return QStringLiteral("Файл или устройство заняты другой программой.");
    case FailureCause::BusyOrNoAccess:
      return QStringLiteral("Устройство занято другой программой, или нет прав доступа к нему.");
    case FailureCause::DeviceGone: return QStringLiteral("Устройство отключено.");
    case FailureCause::DeviceError: return QStringLiteral("Ошибка обмена с устройством.");
    case FailureCause::Other: break;
  }
  return QStringLiteral("Неизвестная ошибка.");
}

QString ErrnoFailureText(int error) {
  const FailureCause cause = CauseOfErrno(error);
  if (cause != FailureCause::Other) return FailureText(cause);
  return QStringLiteral("Ошибка ввода-вывода (код ошибки %1).").arg(error);
}

QString ServerConnectionLostText(const QString& serverText) {
  QString text = FailureText(FailureCause::ConnectionLost);
  const QString details = serverText.trimmed();
  if (!details.isEmpty()) text += QStringLiteral("\n") + details;
  return text;
}

}  // namespace vx::text
