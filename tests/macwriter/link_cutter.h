#pragma once
// The link between the program and the test server, able to break at the
// worst moment: after the server has committed a statement and before the
// program hears of it. A relay on a unix socket of its own passes every
// byte both ways; once the program has sent a message holding a chosen
// text, the relay reads the server's answers, and the first answer that
// reports a commit (a completed statement other than ROLLBACK, then ready
// outside a transaction) is held back and both ends are closed.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace vx::test {

class LinkCutter {
 public:
  // `server` is a connection string whose host is the server's socket
  // folder ("host=/tmp/… user=… dbname=…").
  explicit LinkCutter(const std::string& server);
  ~LinkCutter();
  LinkCutter(const LinkCutter&) = delete;
  LinkCutter& operator=(const LinkCutter&) = delete;

  // The same connection string, through the relay.
  const std::string& ConnectString() const { return connect_; }
  // Cuts the link once, at the commit that follows the next message
  // holding `text` (on any connection through the relay).
  void CutAtCommitAfter(const std::string& text);
  // Links cut so far.
  int Cuts() const { return cuts_; }

 private:
  void Run();

  std::string folder_, serverSocket_, connect_;
  int listener_ = -1;
  std::mutex mutex_;
  std::string text_;  // armed while not empty
  std::atomic<int> cuts_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::test
