#include "link_cutter.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace vx::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSocketName[] = "/.s.PGSQL.5432";

sockaddr_un Address(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof(a.sun_path)) throw std::runtime_error("socket path too long: " + path);
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return a;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // A peer gone meanwhile is a failed write, not the end of the test
    // process (SIGPIPE).
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One connection through the relay. A link opened while the relay is
// silent has no server end.
struct Link {
  int program = -1, server = -1;
  std::string sent;       // what the program sent since the last look for the text
  bool watching = false;  // the text was sent: what follows it is watched
  std::string answer;     // the server's bytes of the answer under way, held back
  void Close() {
    ::close(program);
    if (server >= 0) ::close(server);
    program = server = -1;
  }
};

// The server's messages are a type byte and a 32-bit length (itself
// included). The length of the first whole message of `bytes`; 0 when it is
// not whole yet.
std::size_t WholeMessage(const std::string& bytes) {
  if (bytes.size() < 5) return 0;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t length = (std::size_t{b[1]} << 24 | std::size_t{b[2]} << 16 | std::size_t{b[3]} << 8 | b[4]) + 1;
  return bytes.size() >= length ? length : 0;
}

// Reads the server's answers held back in `l.answer`: passes on whole
// answers until one reports a commit (true, the bytes of that answer kept
// back); false when it needs more bytes. `passed` is false when the program
// could not be written to.
bool CommitAnswerFound(Link& l, bool& passed) {
  std::size_t at = 0, length = 0;
  bool completed = false;
  passed = true;
  while ((length = WholeMessage(l.answer.substr(at))) > 0) {
    const std::string message = l.answer.substr(at, length);
    at += length;
    if (message[0] == 'C') completed = message.compare(5, 8, "ROLLBACK") != 0;
    if (message[0] != 'Z') continue;
    if (completed && message[5] == 'I') return true;
    passed = WriteAll(l.program, l.answer.data(), at);
    l.answer.erase(0, at);
    at = 0;
    completed = false;
    if (!passed) return false;
  }
  return false;
}

}  // namespace

LinkCutter::LinkCutter(const std::string& server) {
  const auto host = server.find("host=");
  if (host == std::string::npos) throw std::runtime_error("no host in " + server);
  const auto end = server.find(' ', host);
  const std::string folder = server.substr(host + 5, end == std::string::npos ? std::string::npos : end - host - 5);
  serverSocket_ = folder + kSocketName;
  char name[] = "/tmp/vx-link.XXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error("no folder for the relay");
  folder_ = name;
  connect_ = server;
  connect_.replace(host + 5, folder.size(), folder_);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un a = Address(folder_ + kSocketName);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 16) != 0)
    throw std::runtime_error("the relay does not listen");
  thread_ = std::thread([this] { Run(); });
}

LinkCutter::~LinkCutter() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void LinkCutter::CutAtCommitAfter(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  silence_ = false;
}

void LinkCutter::SilenceAfter(const std::string& text, Silence where, std::chrono::milliseconds giveUp) {
  std::lock_guard lock(mutex_);
  text_ = text;
  silence_ = true;
  where_ = where;
  giveUp_ = giveUp;
}

void LinkCutter::Speak() {
  speak_ = true;
  while (speak_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void LinkCutter::Run() {
  std::vector<Link> links;
  char buffer[65536];
  Clock::time_point silentSince;
  bool silence = false;
  Silence where = Silence::AnswerOf;
  std::chrono::milliseconds giveUp{0};
  auto beSilent = [&] {
    silent_ = true;
    silentSince = Clock::now();
    ++silences_;
  };
  auto endSilence = [&] {
    for (Link& l : links) l.Close();
    links.clear();
    silent_ = false;
  };
  while (!stop_) {
    // Speak returns once its wish is taken: links opened after it are
    // accepted after the silence has ended.
    const bool speak = speak_.exchange(false);
    if (silent_ && (speak || Clock::now() - silentSince > giveUp)) {
      if (!speak) ++gaveUp_;
      endSilence();
    }
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (const Link& l : links) {
      fds.push_back({l.program, POLLIN, 0});
      fds.push_back({l.server, static_cast<short>(l.server >= 0 ? POLLIN : 0), 0});
    }
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    const std::size_t polled = links.size();
    if (fds[0].revents & POLLIN) {
      Link l;
      l.program = ::accept(listener_, nullptr, nullptr);
      if (silent_) {
        if (l.program >= 0) links.push_back(l);  // a start nobody answers
      } else {
        l.server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = Address(serverSocket_);
        if (l.program >= 0 && l.server >= 0 &&
            ::connect(l.server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
          links.push_back(l);
        else
          l.Close();
      }
    }
    for (std::size_t i = 0; i < polled; ++i) {
      Link& l = links[i];
      const short fromProgram = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
      bool open = true;
      if (fromProgram & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(l.program, buffer, sizeof buffer);
        open = n > 0;
        const std::string chunk = open ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
        bool withhold = silent_;
        if (open && !silent_ && l.watching && silence && where == Silence::CommitRequest &&
            chunk.find("COMMIT") != std::string::npos) {
          withhold = true;  // the COMMIT never reaches the server
          beSilent();
        }
        if (open && !withhold) open = WriteAll(l.server, chunk.data(), chunk.size());
        if (open && !withhold && !l.watching) {
          l.sent += chunk;
          std::lock_guard lock(mutex_);
          if (!text_.empty() && l.sent.find(text_) != std::string::npos) {
            text_.clear();
            l.watching = true;
            silence = silence_;
            where = where_;
            giveUp = giveUp_;
            if (silence && where == Silence::AnswerOf) beSilent();
          }
          if (l.sent.size() > 65536) l.sent.erase(0, l.sent.size() - 1024);
        }
      }
      if (open && l.server >= 0 && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::read(l.server, buffer, sizeof buffer);
        open = n > 0;
        if (silent_) {
          // A silent relay forgets what the server says, and keeps the
          // program's end open when the server ends its own.
          if (!open) ::close(l.server), l.server = -1, open = true;
        } else if (open && (!l.watching || (silence && where != Silence::CommitAnswer))) {
          open = WriteAll(l.program, buffer, static_cast<std::size_t>(n));
        } else if (open) {
          // Answers are held back until their ReadyForQuery says whether
          // the session is left outside a transaction.
          l.answer.append(buffer, static_cast<std::size_t>(n));
          bool passed = true;
          if (CommitAnswerFound(l, passed)) {
            l.watching = false;
            if (silence) {
              l.answer.clear();
              beSilent();
            } else {
              ++cuts_;
              open = false;
            }
          } else {
            open = passed;
          }
        }
      }
      if (!open) {
        l.Close();
        links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
        break;  // the poll results of the links after it moved
      }
    }
  }
  for (Link& l : links) l.Close();
}

}  // namespace vx::test
