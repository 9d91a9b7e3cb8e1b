#pragma once
// Lets a test running as the superuser meet a file it may not read: while
// the object lives, the process does without its right to read and search
// past a file's mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH in its
// effective set), and gets it back when the object goes. A process without
// that right (an ordinary user) is left as it is.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vx::macwriter {

class WithoutReadOverride {
 public:
  WithoutReadOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, kept_) != 0) return;
    __user_cap_data_struct lowered[2] = {kept_[0], kept_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutReadOverride() {
    if (lowered_) ::syscall(SYS_capset, &header_, kept_);
  }
  WithoutReadOverride(const WithoutReadOverride&) = delete;
  WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct kept_[2]{};
  bool lowered_ = false;
};

}  // namespace vx::macwriter
