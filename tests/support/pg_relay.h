#pragma once
// A TCP relay between a program and a PostgreSQL test server that listens
// on a unix socket: the program connects to 127.0.0.1 on the relay's port,
// the relay to the server's socket. It passes the protocol message by
// message and withholds what its rules name, on every link and every time it
// comes, until the rules are cleared:
//  - Answer: the server's answer to a request (a simple query, or the
//    extended messages up to their Sync) holding a text;
//  - CommitAnswer: the server's answer to the COMMIT that follows such a
//    request;
//  - Commit: that COMMIT itself, which never reaches the server;
//  - Request: the request itself (any request, for an empty text), which
//    never reaches the server: the program's end of the network gone, as a
//    program killed at that moment sends nothing more;
//  - Startup: the server's answer to the start of a link.
// A link on which something was withheld is lost, as a broken network loses
// it: nothing more passes on it either way; when the program closes its end
// the server's end stays open, the server hearing nothing, until the server
// ends the session by itself. The relay says when it withholds: a test waits
// for that (WaitForWithheld) to know the program is at the point it means.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx::test {

class PgRelay {
 public:
  enum class Withhold { Answer, CommitAnswer, Commit, Request, Startup };

  // `server` is a connection string whose host is the server's socket
  // folder ("host=/tmp/… user=… dbname=…").
  explicit PgRelay(const std::string& server);
  ~PgRelay();
  PgRelay(const PgRelay&) = delete;
  PgRelay& operator=(const PgRelay&) = delete;

  // The same connection string, through the relay.
  const std::string& ConnectString() const { return connect_; }

  // From now on withholds `what` after every request holding `text` (any
  // text for Startup).
  void Add(Withhold what, const std::string& text = {});
  // Passes everything again on links opened from now on (links lost stay
  // lost).
  void PassAll();
  // What was withheld so far (answers, COMMITs, starts).
  int Withheld() const { return withheld_; }
  // Waits until `count` things in all have been withheld; false when
  // `within` passes first.
  bool WaitForWithheld(int count, std::chrono::milliseconds within) const;
  // Links whose program end closed while the server's end is still open.
  int HeldServerEnds() const { return heldServerEnds_; }

 private:
  struct Rule {
    Withhold what;
    std::string text;
  };
  struct Link;

  void Run();
  // Acts on the program's whole messages of `l`; false when the link ended.
  bool FromProgram(Link& l);
  bool FromServer(Link& l);
  void Lose(Link& l);

  std::string serverSocket_, connect_;
  int listener_ = -1;
  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  mutable std::mutex withheldMutex_;
  mutable std::condition_variable withheldChanged_;
  std::atomic<int> withheld_{0}, heldServerEnds_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::test
