#pragma once
// A program folder on a small file system of its own: a tmpfs of a few
// megabytes and a few hundred files, which a test fills at the moment it
// chooses, of bytes (a full disk: no byte more is written, a new file can
// still be made) or of files (no free inode: no file can be made, the files
// there still take bytes), and frees again. Unmounted when the object goes.
// Mounting needs the superuser; where it cannot be had, Mounted() is false.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace vx::macwriter {

class ProgramDisk {
 public:
  ProgramDisk() {
    char pattern[] = "/tmp/vx_program_disk_XXXXXX";
    if (!::mkdtemp(pattern)) return;
    root_ = pattern;
    mounted_ = ::mount("tmpfs", root_.c_str(), "tmpfs", 0, "size=4096k,nr_inodes=512") == 0;
    // The program's folder, and beside it what fills the disk, made while
    // files can still be made.
    if (mounted_) mounted_ = ::mkdir(Folder().c_str(), 0755) == 0 && ::mkdir(Filler().c_str(), 0755) == 0;
  }
  ~ProgramDisk() {
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ProgramDisk(const ProgramDisk&) = delete;
  ProgramDisk& operator=(const ProgramDisk&) = delete;

  bool Mounted() const { return mounted_; }
  std::string Folder() const { return root_ + "/program"; }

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
  std::string Filler() const { return root_ + "/filler"; }

  std::string root_;
  bool mounted_ = false;
};

}  // namespace vx::macwriter
