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
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One connection through the relay.
struct Link {
  int program = -1, server = -1;
  std::string sent;       // what the program sent since the last look for the text
  bool watching = false;  // the text was sent: the server's answers are read
  std::string answer;     // the server's bytes of the answer under way, held back
  void Close() {
    ::close(program);
    ::close(server);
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
}

void LinkCutter::Run() {
  std::vector<Link> links;
  char buffer[65536];
  while (!stop_) {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (const Link& l : links) {
      fds.push_back({l.program, POLLIN, 0});
      fds.push_back({l.server, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    const std::size_t polled = links.size();
    if (fds[0].revents & POLLIN) {
      Link l;
      l.program = ::accept(listener_, nullptr, nullptr);
      l.server = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const sockaddr_un a = Address(serverSocket_);
      if (l.program >= 0 && l.server >= 0 && ::connect(l.server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        links.push_back(l);
      else
        l.Close();
    }
    for (std::size_t i = 0; i < polled; ++i) {
      Link& l = links[i];
      const short fromProgram = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
      bool open = true;
      if (fromProgram & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(l.program, buffer, sizeof buffer);
        open = n > 0 && WriteAll(l.server, buffer, static_cast<std::size_t>(n));
        if (open && !l.watching) {
          l.sent.append(buffer, static_cast<std::size_t>(n));
          std::lock_guard lock(mutex_);
          if (!text_.empty() && l.sent.find(text_) != std::string::npos) {
            text_.clear();
            l.watching = true;
          }
          if (l.sent.size() > 65536) l.sent.erase(0, l.sent.size() - 1024);
        }
      }
      if (open && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::read(l.server, buffer, sizeof buffer);
        open = n > 0;
        if (open && !l.watching) {
          open = WriteAll(l.program, buffer, static_cast<std::size_t>(n));
        } else if (open) {
          // Answers are held back until their ReadyForQuery says whether
          // the session is left outside a transaction.
          l.answer.append(buffer, static_cast<std::size_t>(n));
          std::size_t at = 0, length = 0;
          bool completed = false;
          std::string whole;
          while ((length = WholeMessage(l.answer.substr(at))) > 0) {
            const std::string message = l.answer.substr(at, length);
            at += length;
            if (message[0] == 'C') completed = message.compare(5, 8, "ROLLBACK") != 0;
            if (message[0] != 'Z') continue;
            if (completed && message[5] == 'I') {
              ++cuts_;
              open = false;
              break;
            }
            open = WriteAll(l.program, l.answer.data(), at);
            l.answer.erase(0, at);
            at = 0;
            completed = false;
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
