#pragma once
// The link between the program and the test server, able to break at the
// worst moment. A relay on a unix socket of its own passes every byte both
// ways until it is armed with a text the program sends:
//  - cut: once the program has sent a message holding the text, the relay
//    reads the server's answers, and the first answer that reports a commit
//    (a completed statement other than ROLLBACK, then ready outside a
//    transaction) is held back and both ends are closed;
//  - silence: from a point after the text on, the server says nothing more
//    to the program while every link stays open, and a link opened meanwhile
//    hears nothing either (its start is not answered): a network that went
//    quiet. The point is the answer to the message holding the text, the
//    commit's answer that follows it, or the program's COMMIT after it,
//    which never reaches the server. The silence lasts until Speak, or until
//    the relay gives up waiting for the program to end it (then it closes
//    the silent links and passes bytes again).
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace vx::test {

// Where the silence begins.
enum class Silence {
  AnswerOf,       // the answer to the message holding the text
  CommitAnswer,   // the answer that reports the commit after it
  CommitRequest,  // the program's COMMIT after it: not sent to the server
};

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
  // Goes silent once, at `where` after the next message holding `text`;
  // gives up after `giveUp` of silence.
  void SilenceAfter(const std::string& text, Silence where, std::chrono::milliseconds giveUp);
  // Ends the silence: the silent links are closed, new ones pass. Returns
  // once the relay has done so.
  void Speak();
  // Links cut so far.
  int Cuts() const { return cuts_; }
  // Whether the relay is silent now, and whether it has been silent.
  bool Silent() const { return silent_; }
  int Silences() const { return silences_; }
  // Silences that the relay ended itself, the program still waiting.
  int GaveUp() const { return gaveUp_; }

 private:
  void Run();

  std::string folder_, serverSocket_, connect_;
  int listener_ = -1;
  std::mutex mutex_;
  std::string text_;  // armed while not empty
  bool silence_ = false;
  Silence where_ = Silence::AnswerOf;
  std::chrono::milliseconds giveUp_{0};
  std::atomic<bool> speak_{false};
  std::atomic<int> cuts_{0}, silences_{0}, gaveUp_{0};
  std::atomic<bool> silent_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::test
