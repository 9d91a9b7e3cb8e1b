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

  // Takes the lock; false when another process holds it. Taking it again
  // while held is true (the roll-back runs the start-up again).
  bool Acquire(const std::string& lockPath);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vx::core
