/*
 * Relays PostgreSQL connections from a loopback TCP port to a server's unix socket, on one
 * background thread that Run drives with poll. Each accepted connection becomes a Link holding
 * both sockets and the bytes not yet cut into whole messages. FromProgram groups the program's
 * messages into requests and decides, per request, whether to send it and whether its answer will
 * be withheld, pushing one flag per request onto answers. FromServer pops a flag at each
 * ReadyForQuery. Rules are shared with the test thread under mutex_, and each withholding marks
 * the link lost and wakes WaitForWithheld.
 */
#include "support/pg_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>

namespace vx::test {

namespace {

// Appended to the host folder to reach the server's socket: the name the server uses in that
// folder for port 5432.
constexpr char kSocketName[] = "/.s.PGSQL.5432";

bool WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    // A peer gone meanwhile is a failed write, not the end of the test
    // process (SIGPIPE).
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    // Zero or an error ends the write; a partial send moves past the bytes already gone and sends
    // the rest.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t BigEndian32(const std::string& b, std::size_t at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(b.data() + at);
  // Example: the bytes 00 00 01 0A at `at` give 266; callers check beforehand that four bytes are
  // there.
  return std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
}

// Takes the first whole message off `bytes`: after the start, a type byte
// and a length that counts itself; the start has no type byte. Empty when it
// has not all come yet.
std::string TakeMessage(std::string& bytes, bool typed) {
  const std::size_t head = typed ? 1 : 0;
  if (bytes.size() < head + 4) return {};
  // The length field does not count the type byte, so it is added back: for a typed message 'Q' 00
  // 00 00 0D the whole message is 13 + 1 = 14 bytes.
  const std::size_t length = BigEndian32(bytes, head) + head;
  // A length too small to count itself yields nothing, the same as a message that has not all come
  // yet.
  if (length < head + 4 || bytes.size() < length) return {};
  std::string message = bytes.substr(0, length);
  bytes.erase(0, length);
  return message;
}

}  // namespace

struct PgRelay::Link {
  int program = -1, server = -1;
  std::string fromProgram, fromServer;  // bytes not yet a whole message
  std::string request;                  // the messages of the request under way
  bool started = false;                 // the program's start message has passed
  std::deque<bool> answers;             // requests sent and not yet answered whole: whether withheld
  std::optional<Withhold> commit;       // what becomes of the next COMMIT
  bool lost = false;
};

PgRelay::PgRelay(const std::string& server) {
  const auto host = server.find("host=");
  if (host == std::string::npos) throw std::runtime_error("no host in " + server);
  const auto end = server.find(' ', host);
  // Example: in "host=/tmp/pg user=u", host is 0 and end is 12, so the folder is the 7 characters
  // "/tmp/pg".
  const std::string folder = server.substr(host + 5, end == std::string::npos ? std::string::npos : end - host - 5);
  serverSocket_ = folder + kSocketName;
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then reads back which one it picked.
  a.sin_port = 0;
  socklen_t size = sizeof a;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    throw std::runtime_error("the relay does not listen");
  connect_ = server;
  // Replaces only "host=" and the folder, so the rest of the string stays; SSL and GSS encryption
  // are turned off so the program's first message is a plain start message the relay can read.
  connect_.replace(host, 5 + folder.size(),
                   "host=127.0.0.1 port=" + std::to_string(ntohs(a.sin_port)) + " sslmode=disable gssencmode=disable");
  // Started last, once the socket path and the listener it uses are set.
  thread_ = std::thread([this] { Run(); });
}

PgRelay::~PgRelay() {
  // Run checks stop_ between polls of at most 20 ms, so the join waits about that long.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

void PgRelay::Add(Withhold what, const std::string& text) {
  // The lock is needed because Run's thread reads rules_ while the test adds to them.
  std::lock_guard lock(mutex_);
  rules_.push_back({what, text});
}

void PgRelay::PassAll() {
  std::lock_guard lock(mutex_);
  // Links keep what they already armed: a pending COMMIT rule and answers already marked withheld.
  rules_.clear();
}

void PgRelay::Lose(Link& l) {
  // From here on, the link's further messages in both directions are read and dropped.
  l.lost = true;
  {
    std::lock_guard lock(withheldMutex_);
    // The count changes under withheldMutex_, so a waiter cannot check it between its predicate
    // and its sleep and so miss the wake.
    ++withheld_;
  }
  withheldChanged_.notify_all();
}

bool PgRelay::WaitForWithheld(int count, std::chrono::milliseconds within) const {
  std::unique_lock lock(withheldMutex_);
  // The predicate is checked before sleeping and on each wake, so a count already reached returns
  // true at once and spurious wakes are ignored.
  return withheldChanged_.wait_for(lock, within, [&] { return withheld_ >= count; });
}

bool PgRelay::FromProgram(Link& l) {
  for (;;) {
    // Until the start message has passed, messages carry no type byte.
    std::string message = TakeMessage(l.fromProgram, l.started);
    if (message.empty()) return true;
    // A lost link still has its bytes taken off the buffer, so they are dropped rather than piling
    // up.
    if (l.lost) continue;
    if (!l.started) {
      l.started = true;
      std::lock_guard lock(mutex_);
      // The start counts as one request whose answer runs up to the first ReadyForQuery; any
      // Startup rule marks that answer withheld.
      l.answers.push_back(
          std::any_of(rules_.begin(), rules_.end(), [](const Rule& r) { return r.what == Withhold::Startup; }));
      if (!WriteAll(l.server, message)) return false;
      continue;
    }
    const char type = message[0];
    l.request += message;
    // Terminate gets no answer, so it is sent without an entry in answers.
    if (type == 'X') {  // the end of the session
      if (!WriteAll(l.server, l.request)) return false;
      l.request.clear();
      continue;
    }
    // Extended messages wait for their Sync: the request goes whole.
    if (type != 'Q' && type != 'S') continue;
    // The request is moved out and the source cleared, since a moved-from string's contents are
    // unspecified.
    const std::string request = std::move(l.request);
    l.request.clear();
    bool withhold = false;
    // A ROLLBACK drops a COMMIT rule armed earlier, so the rule applies only to a COMMIT of the
    // same transaction.
    if (type == 'Q' && request.find("ROLLBACK") != std::string::npos) l.commit.reset();
    // Any simple query holding "COMMIT" takes the armed rule, once; a Commit rule loses the link
    // before the request is sent.
    if (l.commit && type == 'Q' && request.find("COMMIT") != std::string::npos) {
      const Withhold rule = *l.commit;
      l.commit.reset();
      if (rule == Withhold::Commit) {
        Lose(l);  // never reaches the server
        continue;
      }
      withhold = true;
    }
    bool keep = false;
    {
      std::lock_guard lock(mutex_);
      for (const Rule& r : rules_) {
        // An empty rule text matches every request, since find of an empty string returns 0;
        // Commit and CommitAnswer rules only arm l.commit here, so they act on the next COMMIT,
        // not on the request that matched.
        if (r.what == Withhold::Startup || request.find(r.text) == std::string::npos) continue;
        if (r.what == Withhold::Answer) withhold = true;
        if (r.what == Withhold::Request) keep = true;
        if (r.what == Withhold::CommitAnswer || r.what == Withhold::Commit) l.commit = r.what;
      }
    }
    if (keep) {
      Lose(l);  // never reaches the server
      continue;
    }
    // The flag goes in before the send, so it is already there when the answer comes back.
    l.answers.push_back(withhold);
    if (!WriteAll(l.server, request)) return false;
  }
}

bool PgRelay::FromServer(Link& l) {
  for (;;) {
    std::string message = TakeMessage(l.fromServer, true);
    if (message.empty()) return true;
    if (l.lost) continue;
    // Messages that arrive with no request waiting pass through.
    const bool withhold = !l.answers.empty() && l.answers.front();
    if (message[0] == 'Z' && !l.answers.empty()) l.answers.pop_front();  // ReadyForQuery ends an answer
    if (withhold) {
      // One withheld message loses the link, so Lose runs once per link and the lost check drops
      // the rest of the answer.
      Lose(l);
      continue;
    }
    if (!WriteAll(l.program, message)) return false;
  }
}

void PgRelay::Run() {
  std::deque<Link> links;
  char buffer[65536];
  auto closeFd = [](int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  };
  while (!stop_) {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (const Link& l : links) {
      // Closed ends get events 0, which keeps the layout: entry 1 + 2i is link i's program end and
      // 2 + 2i its server end.
      fds.push_back({l.program, static_cast<short>(l.program >= 0 ? POLLIN : 0), 0});
      fds.push_back({l.server, static_cast<short>(l.server >= 0 ? POLLIN : 0), 0});
    }
    if (::poll(fds.data(), fds.size(), 20) > 0) {
      // A link accepted below has no entries in fds this round, so only the links that were polled
      // are walked.
      const std::size_t polled = links.size();
      if (fds[0].revents & POLLIN) {
        Link l;
        l.program = ::accept(listener_, nullptr, nullptr);
        l.server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copies at most one byte less than the field, so the zeroed address keeps its terminator.
        std::strncpy(a.sun_path, serverSocket_.c_str(), sizeof a.sun_path - 1);
        // If either socket or the connect fails, both ends are closed and the program sees its
        // connection drop.
        if (l.program >= 0 && l.server >= 0 &&
            ::connect(l.server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
          links.push_back(std::move(l));
        } else {
          closeFd(l.program);
          closeFd(l.server);
        }
      }
      for (std::size_t i = 0; i < polled; ++i) {
        Link& l = links[i];
        if (l.program >= 0 && (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
          const ssize_t n = ::read(l.program, buffer, sizeof buffer);
          bool open = n > 0;
          if (open) {
            l.fromProgram.append(buffer, static_cast<std::size_t>(n));
            open = FromProgram(l);
          }
          if (!open) {
            closeFd(l.program);
            // A lost link: the server hears nothing of the program's end.
            if (!l.lost) closeFd(l.server);
          }
        }
        if (l.server >= 0 && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
          const ssize_t n = ::read(l.server, buffer, sizeof buffer);
          bool open = n > 0;
          if (open) {
            l.fromServer.append(buffer, static_cast<std::size_t>(n));
            // A lost link stays open even when the relay could not deliver, so its server end is
            // held until the server itself closes it.
            open = FromServer(l) || l.lost;
          }
          if (!open) {
            closeFd(l.server);
            if (!l.lost) closeFd(l.program);
          }
        }
      }
    }
    // A link is dropped once both of its ends are closed.
    links.erase(std::remove_if(links.begin(), links.end(), [](const Link& l) { return l.program < 0 && l.server < 0; }),
                links.end());
    // Recounted on every pass, so HeldServerEnds is at most one poll period behind.
    heldServerEnds_ = static_cast<int>(
        std::count_if(links.begin(), links.end(), [](const Link& l) { return l.program < 0 && l.server >= 0; }));
  }
  // On stop, every remaining end is closed, held server ends included.
  for (Link& l : links) {
    closeFd(l.program);
    closeFd(l.server);
  }
}

}  // namespace vx::test
