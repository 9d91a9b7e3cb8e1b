#pragma once
// Emulated devices of the three kinds Torvel programs, each on its own
// pseudo-terminal, written from the frame descriptions of the devices (not
// from the program's encoder): they check the requests they receive (a
// request with a wrong check byte is ignored, as a device would), keep an
// address, and answer. On request they refuse a write, stay silent, answer
// with a wrong check byte, answer a write late, or (kind 0) answer a read
// with another answer code.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/serial/pseudo_terminal.h"

namespace vx::test {

using DeviceBytes = std::vector<std::uint8_t>;
using DeviceAddress = std::array<std::uint8_t, 6>;

enum class EmulatedKind { Olmin = 0, Limvar = 1, IpModem = 2 };

enum class Misbehaviour {
  None,
  Refuse,    // kind 0 answers 56; kinds 1 and 2 keep their address and echo it
  Silent,    // no answer at all
  BadCheck,  // answers as usual, with a wrong check byte
};

class DeviceEmulator {
 public:
  DeviceEmulator(EmulatedKind kind, DeviceAddress address);
  ~DeviceEmulator();
  DeviceEmulator(const DeviceEmulator&) = delete;
  DeviceEmulator& operator=(const DeviceEmulator&) = delete;

  const std::string& DevicePath() const { return pty_.DevicePath(); }
  void SetMisbehaviour(Misbehaviour m) { misbehaviour_ = m; }
  void SetReplyDelay(std::chrono::milliseconds d) { delay_ = d; }
  // A device slow to write: it takes the address at once and answers the
  // write only after `d`; requests that come meanwhile wait their turn.
  void SetWriteReplyDelay(std::chrono::milliseconds d) { writeDelay_ = d; }
  // Kind 0: the answer code (byte 22) of the read reply, 125 unless set: a
  // garbled reply that reads as another answer.
  void SetReadReplyCode(std::uint8_t code) { readReplyCode_ = code; }
  // Runs on the emulator's thread for every well-formed request, before it
  // is answered: what it does (a misbehaviour set, a server stopped) comes
  // before the answer. Set it before the exchange starts.
  void SetBeforeAnswer(std::function<void(const DeviceBytes& request)> hook) {
    std::lock_guard lock(mutex_);
    beforeAnswer_ = std::make_shared<std::function<void(const DeviceBytes&)>>(std::move(hook));
  }

  DeviceAddress Address() const;
  void SetAddress(const DeviceAddress& address);
  // Every well-formed request received, in order.
  std::vector<DeviceBytes> Requests() const;
  // Requests whose check byte was wrong (ignored).
  int BadRequests() const { return badRequests_; }
  // Addresses stored by writes.
  int Writes() const { return writes_; }

 private:
  void Run();
  // Takes one request from the front of the buffer when a whole one is
  // there; false when more bytes are needed.
  bool TakeRequest(DeviceBytes& buffer);
  void Answer(const DeviceBytes& request);
  void Reply(DeviceBytes reply, std::size_t checkAt, bool toWrite = false);

  EmulatedKind kind_;
  serial::PseudoTerminal pty_;
  mutable std::mutex mutex_;
  DeviceAddress address_;
  std::vector<DeviceBytes> requests_;
  std::shared_ptr<std::function<void(const DeviceBytes&)>> beforeAnswer_;  // one state for every call
  std::atomic<Misbehaviour> misbehaviour_{Misbehaviour::None};
  std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
  std::atomic<std::chrono::milliseconds> writeDelay_{std::chrono::milliseconds(0)};
  std::atomic<std::uint8_t> readReplyCode_{125};
  std::atomic<int> badRequests_{0}, writes_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::test
