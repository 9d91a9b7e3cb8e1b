/*
 * Emulates the programmer on the far side of a pseudo-terminal. The constructor starts a thread
 * that reads bytes, splits them into requests by their leading length byte, drops those whose
 * check byte is wrong and hands the rest to Serve. Serve records each request and answers it from
 * the numbered files, under the same mutex the test-side accessors take. Misbehave arms one fault
 * for one command or for all, and FaultFor spends that fault request by request. Every reply is
 * written after the lock is released.
 */
#include "programmer_emulator.h"

#include <algorithm>
#include <chrono>

namespace vx::test {

namespace {

// Sums the first n bytes and takes 0xFF minus the low byte of the sum: for {0x03, 0x08} the sum 11
// gives 0xF4, the byte the identify request ends with.
std::uint8_t Check(const ProgBytes& b, std::size_t n) {
  unsigned s = 0;
  for (std::size_t i = 0; i < n; ++i) s += b[i];
  return static_cast<std::uint8_t>(0xFF - (s & 0xFF));
}

// Overwrites the last byte with the check of every byte before it, so the vector needs at least
// one byte; replies are built with a placeholder 0 there.
ProgBytes Sealed(ProgBytes b) {
  b.back() = Check(b, b.size() - 1);
  return b;
}

}  // namespace

ProgrammerEmulator::ProgrammerEmulator() {
  // Identity: byte 2 is 8, byte 4 'U', byte 6 'S'.
  identity_ = Sealed({9, 0, 8, 1, 'U', 2, 'S', 3, 0});
  // The thread reads identity_ and the other members, so it is started only after they are set.
  thread_ = std::thread([this] { Run(); });
}

ProgrammerEmulator::~ProgrammerEmulator() {
  // Run tests stop_ once per pass, after a read given 20 ms, so join waits about that long.
  stop_ = true;
  thread_.join();
}

// skip counts the matching requests let through first, times counts those harmed after them, and a
// negative times harms for ever; command 0 matches every command.
void ProgrammerEmulator::Misbehave(Fault fault, std::uint8_t command, int skip, int times) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  faultCommand_ = command;
  faultSkip_ = skip;
  faultTimes_ = times;
}

void ProgrammerEmulator::SetFile(int number, ProgBytes bytes) {
  std::lock_guard lock(mutex_);
  files_.at(static_cast<std::size_t>(number)) = std::move(bytes);
}

ProgBytes ProgrammerEmulator::File(int number) const {
  std::lock_guard lock(mutex_);
  return files_.at(static_cast<std::size_t>(number));
}

void ProgrammerEmulator::SetIdentity(ProgBytes reply) {
  std::lock_guard lock(mutex_);
  identity_ = std::move(reply);
}

std::vector<ProgBytes> ProgrammerEmulator::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ProgrammerEmulator::CountOf(std::uint8_t command) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(requests_.begin(), requests_.end(), [command](const ProgBytes& r) { return r[1] == command; }));
}

// Called from Serve with mutex_ held. With Refuse, WriteBlock, skip 1 and times 1, the first block
// is served, the second is refused and every later one is served.
Fault ProgrammerEmulator::FaultFor(std::uint8_t command) {
  if (fault_ == Fault::None || (faultCommand_ != 0 && faultCommand_ != command)) return Fault::None;
  if (faultSkip_ > 0) {
    --faultSkip_;
    return Fault::None;
  }
  if (faultTimes_ == 0) return Fault::None;
  if (faultTimes_ > 0) --faultTimes_;
  return fault_;
}

void ProgrammerEmulator::Run() {
  ProgBytes buffer;
  while (!stop_) {
    ProgBytes got = pty_.Read(std::chrono::milliseconds(20));
    buffer.insert(buffer.end(), got.begin(), got.end());
    while (!buffer.empty()) {
      // The first byte is the request's length; a value outside 3 to 19 cannot start one, so bytes
      // are dropped one at a time until a plausible length comes up.
      const std::size_t n = buffer[0];
      if (n < 3 || n > 19) {
        buffer.erase(buffer.begin());
        continue;
      }
      // A request split across reads waits in buffer for its remaining bytes.
      if (buffer.size() < n) break;
      ProgBytes request(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      // A request with a wrong check byte is counted and dropped with no answer.
      if (request.back() != Check(request, n - 1)) {
        ++badRequests_;
        continue;
      }
      Serve(request);
    }
  }
}

void ProgrammerEmulator::Reply(ProgBytes reply, bool badCheck, bool shortReply) {
  reply = Sealed(std::move(reply));
  // A bad check flips bits of the sealed byte, so the reply keeps its length but fails the check;
  // a short reply keeps only 2 bytes.
  if (badCheck) reply.back() = static_cast<std::uint8_t>(reply.back() ^ 0x5A);
  if (shortReply) reply.resize(2);
  pty_.Write(reply);
}

namespace {

// The length of a request of the command; 0 for a command the programmer
// does not know.
std::size_t RequestLength(std::uint8_t command) {
  switch (command) {
    case 4:
    case 5: return 4;
    case 2: return 19;
    case 1:
    case 6:
    case 8: return 3;
    default: return 0;
  }
}

}  // namespace

void ProgrammerEmulator::Serve(const ProgBytes& request) {
  std::unique_lock lock(mutex_);
  // Every request that passed the check is recorded, including those later refused or met with
  // silence, so CountOf sees them.
  requests_.push_back(request);
  const std::uint8_t command = request[1];
  const Fault fault = FaultFor(command);
  // Silence returns before the switch, so nothing is opened, stored or read; the lock is released
  // as it leaves scope.
  if (fault == Fault::Silent) return;
  const bool bad = fault == Fault::BadCheck, cut = fault == Fault::ShortReply;
  const bool refuse = fault == Fault::Refuse, lost = fault == Fault::LostReply;
  // Drops the lock before writing; done gives {3, 0, 0xFC} and refusal {3, 1, 0xFB} once sealed.
  // With LostReply the state still changes but nothing is sent.
  auto status = [&](bool done) {
    ProgBytes r{3, static_cast<std::uint8_t>(done ? 0 : 1), 0};
    lock.unlock();
    if (!lost) Reply(r, bad, cut);
  };
  // A known command of the wrong length is refused; unknown commands skip this test.
  if (RequestLength(command) != 0 && request.size() != RequestLength(command)) {
    ++badRequests_;
    return status(false);
  }
  switch (command) {
    case 8: {
      // NoIdentity sends nine zero bytes, and neither that nor the stored identity is resealed, so
      // a bad-check fault leaves it untouched.
      ProgBytes id = fault == Fault::NoIdentity ? ProgBytes{9, 0, 0, 0, 0, 0, 0, 0, 0} : identity_;
      lock.unlock();
      // The identity is sent as it is: its own check byte is not ours to mend.
      if (cut) id.resize(2);
      if (!lost) pty_.Write(id);
      return;
    }
    case 4:
    case 5: {
      const int f = request[2];
      // Only files 1 to 8 open.
      if (refuse || f < 1 || f > 8) return status(false);
      openFile_ = f;
      openForWrite_ = command == 4;
      readPos_ = 0;
      // Opening for write empties the file, so each write replaces the file instead of adding to
      // it.
      if (openForWrite_) files_[static_cast<std::size_t>(f)].clear();
      return status(true);
    }
    case 2: {
      if (refuse || openFile_ == 0 || !openForWrite_) return status(false);
      ProgBytes& file = files_[static_cast<std::size_t>(openFile_)];
      // Bytes 2 to 17 of the request are the block. A bad-check or short reply still stores it,
      // giving a block kept whose reply was garbled.
      file.insert(file.end(), request.begin() + 2, request.begin() + 18);
      return status(true);
    }
    case 6: {
      if (refuse) return status(false);
      openFile_ = 0;
      return status(true);
    }
    case 1: {
      ProgBytes r(19, 0);
      const ProgBytes& file = files_[static_cast<std::size_t>(openFile_)];
      // While data remains, the reply starts with 19 and carries 16 bytes, zero-padded past the
      // end; after that it starts with 3 but stays 19 bytes long. ZeroData blanks the data yet
      // still advances readPos_.
      if (openFile_ != 0 && !openForWrite_ && readPos_ < file.size()) {
        r[0] = 19;
        if (fault != Fault::ZeroData)
          for (std::size_t i = 0; i < 16; ++i) r[2 + i] = readPos_ + i < file.size() ? file[readPos_ + i] : 0;
        readPos_ += 16;
      } else {
        r[0] = 3;
      }
      lock.unlock();
      if (!lost) Reply(r, bad, cut);
      return;
    }
    default: return;
  }
}

}  // namespace vx::test
