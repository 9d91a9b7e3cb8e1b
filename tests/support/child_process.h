#pragma once
// Child processes of a test: another program holding a file, or a run
// killed at a chosen moment.
//
// A child forked while another thread of the test runs may find a lock that
// thread held (the allocator's, SQLite's, the sanitizers') held for ever, as
// the thread is not copied into it: ForkAlone waits for this process to run
// alone first. The threads of Qt's global pool are ended first: Qt's image
// code (conversions, scaling, a widget's painting) spreads its work over
// them, and they stay idle for half a minute before they end by
// themselves. A child that hangs all the same is killed after a while, and
// the test fails saying so, instead of holding the whole run.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThreadPool>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace vx::testing {

// The names of this process's threads other than the calling one.
inline std::string OtherThreads() {
  namespace fs = std::filesystem;
  const std::string self = std::to_string(gettid());
  std::string names;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    if (task.path().filename() == self) continue;
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += (names.empty() ? "" : ", ") + name + " (" + task.path().filename().string() + ")";
  }
  return names;
}

// fork(), once no other thread of this process runs: the idle threads of
// Qt's global pool ended (its work done; the pool starts threads again when
// it gets more), then waiting up to ten seconds for the others that are
// ending. A thread that stays fails the test, named, and the fork goes
// ahead.
inline pid_t ForkAlone() {
  QThreadPool::globalInstance()->waitForDone();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string others = OtherThreads();
  while (!others.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    others = OtherThreads();
  }
  EXPECT_EQ(others, "") << "threads still running when the test forks";
  return fork();
}

// Reads the byte `child` writes to `fd` once it is ready, waiting at most
// `seconds`: a child that has not written by then is killed, and -1 is
// returned (as for a child that ended without writing). Else the byte.
inline int ReadFromChild(int fd, pid_t child, int seconds = 60) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, seconds * 1000) != 1) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  unsigned char c = 0;
  return read(fd, &c, 1) == 1 ? c : -1;
}

// Waits for `child` to end, at most `seconds`; one still running then is
// killed, the test fails, and -1 is returned. Else its waitpid status.
inline int WaitForChild(pid_t child, int seconds = 120) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0) {
      ADD_FAILURE() << "child " << child << " cannot be waited for";
      return -1;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ADD_FAILURE() << "child " << child << " still running after " << seconds << " s: killed";
  return -1;
}

}  // namespace vx::testing
