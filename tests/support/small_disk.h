#pragma once
// A small disk for the tests of files written to a full disk: a tmpfs of a
// few kilobytes mounted on a folder of its own, unmounted when the object
// goes. Mounting needs the superuser (or a user namespace); where it is not
// allowed, Mounted() is false and the test skips (the injected faults of
// platform/app/save_file test the same paths everywhere).
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vx::testing {

class SmallDisk {
 public:
  // `inodes`, when not 0, caps the files the disk holds.
  explicit SmallDisk(std::size_t kilobytes, std::size_t inodes = 0) {
    char pattern[] = "/tmp/vx_small_disk_XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (inodes) options += ",nr_inodes=" + std::to_string(inodes);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Folder() const { return folder_; }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Fills the disk with a file of its own until `leftBytes` or fewer are
  // free (whole blocks).
  void FillLeaving(std::size_t leftBytes) {
    std::ofstream filler(Path("filler"), std::ios::binary);
    const std::string block(1024, 'f');
    for (;;) {
      const auto space = std::filesystem::space(folder_);
      if (space.available <= leftBytes) break;
      const std::size_t n = space.available - leftBytes < block.size() ? space.available - leftBytes : block.size();
      if (!filler.write(block.data(), static_cast<std::streamsize>(n)).flush()) break;
    }
  }
  // Frees the disk again.
  void Free() {
    std::error_code ignored;
    std::filesystem::remove(Path("filler"), ignored);
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace vx::testing
