#pragma once
// A program folder on a small file system of its own: a tmpfs of a few
// megabytes and a few hundred files, which a test fills at the moment it
// chooses, of bytes (a full disk: no byte more is written, a new file can
// still be made) or of files (no free inode: no file can be made, the files
// there still take bytes), and frees again. Unmounted when the object goes.
// Mounting needs the superuser; where it cannot be had, Mounted() is false.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/small_disk.h"

namespace vx::macwriter {

class ProgramDisk {
 public:
  ProgramDisk() {
    // The program's folder, and beside it what fills the disk, made while
    // files can still be made.
    mounted_ = disk_.Mounted() && ::mkdir(Folder().c_str(), 0755) == 0 && ::mkdir(Filler().c_str(), 0755) == 0;
  }

  bool Mounted() const { return mounted_; }
  std::string Folder() const { return disk_.Path("program"); }

  // No byte more is taken.
  void FillBytes() {
    const int fd = ::open((Filler() + "/bytes").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    static const char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    // What a page holds less than a block.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
  }
  // No file more can be made.
  void FillFiles() {
    for (int n = 0;; ++n) {
      const int fd =
          ::open((Filler() + "/" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) break;
      ::close(fd);
    }
  }
  // Takes bytes and files again.
  void Free() {
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(Filler(), ignored))
      std::filesystem::remove(e.path(), ignored);
  }

 private:
  std::string Filler() const { return disk_.Path("filler"); }

  vx::testing::SmallDisk disk_{4096, 512};
  bool mounted_ = false;
};

}  // namespace vx::macwriter
