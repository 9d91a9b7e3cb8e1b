#pragma once
// Emulated devices of the three kinds Torvel programs, each on its own
// pseudo-terminal, written from the frame descriptions of the devices (not
// from the program's encoder): they check the requests they receive (the
// length of a frame, its header or preamble and its check byte: a request
// that fails them is ignored, as a device would), keep an address, and
// answer. On request they refuse a write, stay silent, answer with a wrong
// check byte, answer a write as taken and keep their address, answer a write late (taking the address at once or only
// when they answer, and answering other requests meanwhile or only after it), answer any request with another answer
// code (a garble the check byte does not catch), or vanish from the computer (the port's file gone, no answer more).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
  Forgets,   // answers a write as taken (kinds 1 and 2 echo the new address) and keeps its own
};

// What a request asks of the device: read its address, write one, and (kind
// 1) the commands that open and close a write.
enum class Asked { Read, Write, Start, End };

// A device slow to write: it answers a write only after `delay`.
struct SlowWrite {
  std::chrono::milliseconds delay{0};
  // It answers other requests while the write runs (a write that comes
  // meanwhile is refused, its answer sent after the pending one); else
  // every request waits its turn.
  bool answersMeanwhile = false;
  // It holds the new address from the request on; else only once it
  // answers.
  bool takesAddressAtOnce = true;
};

class DeviceEmulator {
 public:
  DeviceEmulator(EmulatedKind kind, DeviceAddress address);
  ~DeviceEmulator();
  DeviceEmulator(const DeviceEmulator&) = delete;
  DeviceEmulator& operator=(const DeviceEmulator&) = delete;

  EmulatedKind Kind() const { return kind_; }
  const std::string& DevicePath() const { return pty_.DevicePath(); }
  void SetMisbehaviour(Misbehaviour m) { misbehaviour_ = m; }
  void SetReplyDelay(std::chrono::milliseconds d) { delay_ = d; }
  // A device slow to write: it takes the address at once and answers the
  // write only after `d`; requests that come meanwhile wait their turn.
  void SetWriteReplyDelay(std::chrono::milliseconds d) { SetSlowWrite({d, false, true}); }
  void SetSlowWrite(SlowWrite w);
  // Every answer still due goes out now, in order (a slow write that the
  // test lets finish at the moment it chooses).
  void AnswerNow();
  // The answer code of the replies to `asked` (kind 0 byte 22, kind 1 byte
  // 8, kind 2 byte 2) becomes `code`, the check byte made to fit: a garbled
  // reply that reads as another answer. 0 for kind 1 or 2, or the normal
  // code, ends the garble.
  void SetReplyCode(Asked asked, std::uint8_t code);
  // The next reply to `asked` comes after `bytes` (the end of an answer
  // sent too late, noise on the line), in one go with it.
  void SetBytesBefore(Asked asked, DeviceBytes bytes);
  // Kind 0: the answer code of the read reply, 125 unless set.
  void SetReadReplyCode(std::uint8_t code) { SetReplyCode(Asked::Read, code); }
  // The device is unplugged: its port's file is gone (the program's port,
  // open or not, hears nothing more; opening it again fails) and it answers
  // nothing, also what it had still to answer. May be called from
  // SetBeforeAnswer's hook.
  void Vanish();
  bool Vanished() const { return vanished_; }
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
  // What a well-formed request of this device's kind asks.
  Asked AskedBy(const DeviceBytes& request) const;
  // The address a write request of this device's kind carries.
  DeviceAddress AddressWrittenBy(const DeviceBytes& request) const;
  // Requests whose check byte was wrong (ignored).
  int BadRequests() const { return badRequests_; }
  // Addresses stored by writes.
  int Writes() const { return writes_; }
  // Answers sent.
  int Answers() const { return answers_; }

 private:
  // A reply due at a time; `store`, when set, is the address the device
  // takes as the reply goes out.
  struct Due {
    std::chrono::steady_clock::time_point at;
    DeviceBytes bytes;
    std::optional<DeviceAddress> store;
    bool write = false;
  };

  void Run();
  // Takes one request from the front of the buffer when a whole one is
  // there; false when more bytes are needed.
  bool TakeRequest(DeviceBytes& buffer);
  void Answer(const DeviceBytes& request);
  // Queues a reply: its check byte set, due after the reply delay (and the
  // slow write's, for a write answer), never before a reply queued earlier.
  void Reply(DeviceBytes reply, std::size_t checkAt, Asked asked, std::optional<DeviceAddress> store = {});
  // Sends the replies whose time has come, in order.
  void SendDue();
  bool WriteUnderWay() const;  // mutex_ held

  EmulatedKind kind_;
  serial::PseudoTerminal pty_;
  mutable std::mutex mutex_;
  DeviceAddress address_;
  std::vector<DeviceBytes> requests_;
  std::deque<Due> due_;
  SlowWrite slowWrite_;
  std::array<std::uint8_t, 4> replyCode_{};                                // by Asked; 0 = the normal code
  std::array<DeviceBytes, 4> bytesBefore_;                                 // by Asked, once
  std::shared_ptr<std::function<void(const DeviceBytes&)>> beforeAnswer_;  // one state for every call
  std::atomic<Misbehaviour> misbehaviour_{Misbehaviour::None};
  std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
  std::atomic<int> badRequests_{0}, writes_{0}, answers_{0};
  std::atomic<bool> vanished_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::test
