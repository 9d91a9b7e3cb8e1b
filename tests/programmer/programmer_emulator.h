#pragma once
// An emulated USB programmer on a pseudo-terminal, written from the
// programmer's packet description: a request is [n, command, payload...,
// check] with the check byte 255 minus the low byte of the sum of the
// others; a request with a wrong check byte is ignored. It keeps eight
// files, answers the identify request with its identity, opens one file at a
// time for writing (the file starts empty) or reading (from its start),
// takes and gives 16-byte blocks and closes the file. Replies are 3 bytes
// [3, status, check], a read reply 19 bytes [19, 0, 16 bytes, check], or
// [3, 0, ..., check] padded to 19 when the file has ended. A request whose
// length is not its command's (open 4, write 19, the others 3) is refused
// with status 1 and counted among the bad requests.
//
// It misbehaves on request: for requests of one command (or any), after
// skipping some, a number of times or for ever.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/serial/pseudo_terminal.h"

namespace vx::test {

using ProgBytes = std::vector<std::uint8_t>;

enum class Fault {
  None,
  Silent,      // the request is ignored: not carried out, not answered
  LostReply,   // carried out, but its answer never arrives
  BadCheck,    // carried out, answered with a wrong check byte
  ShortReply,  // carried out, only the first two bytes of the reply sent
  Refuse,      // not carried out, answered with status 1
  NoIdentity,  // the identify request is answered with bytes that are not the identity
  ZeroData,    // a block read is answered with 16 zero bytes (a file the programmer lost)
};

class ProgrammerEmulator {
 public:
  ProgrammerEmulator();
  ~ProgrammerEmulator();
  ProgrammerEmulator(const ProgrammerEmulator&) = delete;
  ProgrammerEmulator& operator=(const ProgrammerEmulator&) = delete;

  const std::string& DevicePath() const { return pty_.DevicePath(); }

  // Misbehaves on requests of `command` (0: every command): the first
  // `skip` of them are served, then `times` misbehave (-1: all that follow).
  void Misbehave(Fault fault, std::uint8_t command = 0, int skip = 0, int times = -1);

  // Files 1 to 8.
  void SetFile(int number, ProgBytes bytes);
  ProgBytes File(int number) const;
  // The identity reply (whole, check byte included).
  void SetIdentity(ProgBytes reply);

  // Well-formed requests received, in order; requests with a wrong check.
  std::vector<ProgBytes> Requests() const;
  int BadRequests() const { return badRequests_; }
  int CountOf(std::uint8_t command) const;

 private:
  void Run();
  void Serve(const ProgBytes& request);
  void Reply(ProgBytes reply, bool badCheck, bool shortReply);
  Fault FaultFor(std::uint8_t command);

  serial::PseudoTerminal pty_;
  mutable std::mutex mutex_;
  std::array<ProgBytes, 9> files_;
  ProgBytes identity_;
  int openFile_ = 0;
  bool openForWrite_ = false;
  std::size_t readPos_ = 0;
  Fault fault_ = Fault::None;
  std::uint8_t faultCommand_ = 0;
  int faultSkip_ = 0;
  int faultTimes_ = -1;
  std::vector<ProgBytes> requests_;
  std::atomic<int> badRequests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::test
