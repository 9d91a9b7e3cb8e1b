#pragma once
// The single-instance check: a running Ventrix holds an exclusive lock on a
// file in the user's runtime folder, named after its program folder, for as
// long as it runs. The operating system drops the lock when the process
// ends, however it ends, so a crash never blocks the next start.
#include <string>

namespace vx::core {

// The lock file of the program in `programFolder`, in the user's runtime
// folder (XDG_RUNTIME_DIR, or the temporary folder).
std::string InstanceLockPath(const std::string& programFolder);

class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { Release(); }

  // Takes the lock; false when another process holds it, or when what lies
  // at its name is not the program's own file (a symbolic link, a second
  // name of a file, no plain file: app::OpenOwnFile), which is neither
  // written nor taken (Refusal says why). Taking it again while held is
  // true (the roll-back runs the start-up again).
  bool Acquire(const std::string& lockPath);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // Why the last Acquire refused the name (ELOOP, EMLINK, EINVAL, EISDIR:
  // app::RefusalText); 0 when it did not.
  int Refusal() const { return refusal_; }

 private:
  int fd_ = -1;
  int refusal_ = 0;
};

}  // namespace vx::core
