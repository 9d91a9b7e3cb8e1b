// The probe's socket: VX_PROBE names where it listens. A socket an earlier
// run left there is replaced; a file, a link or a folder there is not the
// probe's and stays as it was, and the probe is then not installed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/probe.h"
#include "support/child_process.h"

namespace vx::ui {
namespace {

namespace fs = std::filesystem;

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProbeTest, OnlyASocketAtItsPathIsReplaced) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  const std::string path = folder + "/probe.socket", mine = folder + "/mine.txt";
  struct Case {
    const char* what;
    std::function<void()> make;
    bool installed;
  };
  const std::vector<Case> cases = {
      {"nothing there", [] {}, true},
      {"a socket an ended run left",
       [&] {
         const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         const sockaddr_un address = AddressOf(path);
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);
       },
       true},
      {"a user's file", [&] { std::ofstream(path) << "the user's"; }, false},
      {"a link to a user's file", [&] { fs::create_symlink(mine, path); }, false},
      {"a second name of another run's socket",
       [&] {
         const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         const sockaddr_un address = AddressOf(folder + "/other.socket");
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);
         fs::create_hard_link(folder + "/other.socket", path);
       },
       false},
      {"a folder", [&] { fs::create_directory(path); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(mine) << "the user's own";
    c.make();
    const fs::file_type before = fs::symlink_status(path).type();
    const std::string bytes = before == fs::file_type::regular ? Bytes(path) : "";
    // Installed once a process: each case in a process of its own, which
    // says whether it could reach the probe.
    const pid_t child = vx::testing::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("VX_PROBE", path.c_str(), 1);
      InstallProbe();
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_un address = AddressOf(path);
      _exit(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    const int status = vx::testing::WaitForChild(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) == 0, c.installed);
    if (c.installed) {
      EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::socket);
    } else {
      EXPECT_EQ(fs::symlink_status(path).type(), before);
      if (before == fs::file_type::regular) EXPECT_EQ(Bytes(path), bytes);
    }
    EXPECT_EQ(Bytes(mine), "the user's own");
    fs::remove_all(path);
    fs::remove(folder + "/other.socket");
  }
}

}  // namespace
}  // namespace vx::ui
