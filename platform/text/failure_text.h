#pragma once
// Why a write, a copy or an exchange failed, in the words a user reads. The
// operating system, Qt and the server give their reasons in English ("No
// space left on device", "Permission denied", "Write timed out", "Unknown
// error"); every message of the programs that states a reason takes it from
// here instead, one Russian sentence per cause.
#include <QString>

namespace vx::text {

enum class FailureCause {
  DiskFull,        // no room left on the disk (or the user's quota)
  NoAccess,        // no permission for the file, the folder or the port
  ReadOnly,        // a file system mounted read-only, a write-protected medium
  TimedOut,        // a write that did not finish in time
  ConnectionLost,  // the connection to the server broke off
  DiskError,       // an input/output error of the disk or the network share
  NotFound,        // no such folder, file or device
  FolderInPlace,   // a folder where a file is to be written or replaced
  Busy,            // held by another program
  BusyOrNoAccess,  // either: a serial port another program holds looks like one without permission
  DeviceGone,      // the device went away while in use
  DeviceError,     // a read or a write of a device that failed
  Other,           // none of the above
};

// The cause of an errno value (ENOSPC, EACCES, EROFS, ETIMEDOUT, EIO …).
FailureCause CauseOfErrno(int error);

// The sentence for a cause, such as "Недостаточно места на диске.".
QString FailureText(FailureCause cause);

// The sentence for an errno value; for a cause of none of the named kinds,
// the sentence carries the number ("… (код ошибки 27).").
QString ErrnoFailureText(int error);

// A lost connection to the server: what to do, in Russian, then on a line of
// its own the server library's words for the administrator (when any).
QString ServerConnectionLostText(const QString& serverText);

}  // namespace vx::text
