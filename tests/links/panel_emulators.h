#pragma once
// Emulated panels on the far side of a pseudo-terminal, written from the
// protocol description alone (their own CRC, scrambler and check byte, not
// the program's): a type-11 panel and a type-17 panel. Each runs on a
// thread of its own, stores what it is programmed with, and misbehaves on
// request.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/pseudo_terminal.h"

namespace vx::links::testing {

using Bytes = std::vector<std::uint8_t>;

// What a panel does wrong, and when: on the next request of `command`
// (-1: of any command), `times` times.
enum class Fault {
  Silence,        // no answer at all
  BadCheck,       // the check byte is wrong
  CutFrame,       // only the first part of the answer
  Refusal,        // type 11: answer 56; type 17: 255
  BadStatus,      // type 11: status byte 3 not 0
  UnknownCode,    // type 11: an answer code no request expects
  WrongEcho,      // type 17: the echo differs
  ShortIdentity,  // type 11: an identity answer too short for the identifier
  Acknowledge,    // type 11: answer 184, whatever was asked
  ShortRecord,    // type 11: a log answer (20) that ends after its code
  LogRecord,      // type 11: a whole log answer (20), whatever was asked
};
struct Misbehaviour {
  Fault fault;
  int command = -1;
  int times = 1;
  int after = 0;  // requests of the command answered well first
};

// One event of a panel's log as the test puts it there.
struct LogEvent {
  int code = 1;
  int param = 0;  // type 11: the zone mask or reader (bytes 24-25); type 17: the zone index
  int word = 0;   // type 11: the key number or temperature (bytes 26-27)
  int year = 26, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// One event a day at noon, on January 1 to `count` of 2026, by number.
inline std::map<int, LogEvent> DailyAtNoon(int count) {
  std::map<int, LogEvent> events;
  for (int i = 1; i <= count; ++i) {
    LogEvent e;
    e.year = 26;
    e.month = 1;
    e.day = i;
    e.hour = 12;
    events[i] = e;
  }
  return events;
}

class PanelEmulator {
 public:
  virtual ~PanelEmulator();
  const std::string& DevicePath() const { return pty_.DevicePath(); }
  // Queues a misbehaviour.
  void Misbehave(Misbehaviour m);
  // The requests received, in order: (command, body).
  std::vector<std::pair<int, Bytes>> Requests() const;
  // The bodies received for one command.
  std::vector<Bytes> Bodies(int command) const;
  int Count(int command) const;

 protected:
  PanelEmulator() = default;
  void Start();
  void Stop();
  // Where the frame's length byte is.
  virtual int LengthIndex() const = 0;
  // The answer to one complete frame (nullopt: none), given the fault to
  // apply (if any) for that frame's command.
  virtual std::optional<Bytes> Answer(const Bytes& frame) = 0;
  // The command of a frame, for matching misbehaviours.
  std::optional<Fault> TakeFault(int command);
  void Record(int command, Bytes body);
  // Puts bytes on the line at once (an answer in parts).
  void WriteNow(const Bytes& bytes);

 private:
  void Run();
  serial::PseudoTerminal pty_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::deque<Misbehaviour> faults_;
  std::vector<std::pair<int, Bytes>> requests_;
};

// A type-11 panel: a clear 38-byte answer to the probe (command 200, its
// firmware version at byte 32), identity (121, the identifier at bytes
// 87-90), acknowledgement (184) of every other command, scrambled answers,
// a scramble table it takes from the two halves of command 129, and the
// identifier it reports from its settings record (command 44, bytes 18-21
// of the body, 32 bits from the low byte; a shorter record leaves it).
class OlminEmulator final : public PanelEmulator {
 public:
  OlminEmulator(int version, std::uint32_t identity);
  ~OlminEmulator() override { Stop(); }
  std::vector<std::uint8_t> Table() const;
  // The identifier the panel holds now.
  std::uint32_t Identity() const { return identity_; }
  // The event log: events by their number (1 to 9999) and the number of the
  // newest. A number with no event answers as an empty record (day 0).
  void SetLog(std::map<int, LogEvent> events, int newest);
  // The event numbers asked for by command 21, in order.
  std::vector<int> AskedEvents() const;

  static std::uint8_t Crc(const std::uint8_t* bytes, std::size_t count);

 protected:
  int LengthIndex() const override { return 1; }
  std::optional<Bytes> Answer(const Bytes& frame) override;

 private:
  Bytes Frame(Bytes body, bool scramble, int status = 0) const;
  int version_;
  std::atomic<std::uint32_t> identity_;
  std::vector<std::uint8_t> table_;
  std::vector<std::uint8_t> pendingHalf_;
  unsigned draws_ = 7;
  mutable std::mutex logMutex_;
  std::map<int, LogEvent> log_;
  int newest_ = 0;
};

// A type-17 panel: a 25-byte answer to the probe (command 1), an echoed
// acknowledgement (command | 0x80, request bytes 2-5 repeated) of 2, 6 and
// 8, refusal 255; it keeps the clock command 6 set.
class PeltanEmulator final : public PanelEmulator {
 public:
  PeltanEmulator();
  ~PeltanEmulator() override { Stop(); }
  // The clock as set by command 6: second, minute, hour, day, month, year.
  std::vector<int> Clock() const;
  // The event log: events by position and the counter the panel reports
  // (30000 and above: the ring has gone round that many times).
  void SetLog(std::map<int, LogEvent> events, std::uint32_t counter);
  // The positions asked for by command 4, in order.
  std::vector<int> AskedEvents() const;

 protected:
  int LengthIndex() const override { return 0; }
  std::optional<Bytes> Answer(const Bytes& frame) override;

 private:
  mutable std::mutex clockMutex_;
  std::vector<int> clock_;
  std::map<int, LogEvent> log_;
  std::uint32_t counter_ = 0;
};

// A device that answers every write with `length` bytes (a device that is
// not the panel), or nothing when length is 0; with `late` bytes more
// `lateBy` after the first ones.
class FixedAnswerDevice final : public PanelEmulator {
 public:
  explicit FixedAnswerDevice(int length, int late = 0, std::chrono::milliseconds lateBy = std::chrono::milliseconds(0));
  ~FixedAnswerDevice() override { Stop(); }

 protected:
  int LengthIndex() const override { return -1; }
  std::optional<Bytes> Answer(const Bytes& frame) override;

 private:
  int length_;
  int late_;
  std::chrono::milliseconds lateBy_;
};

}  // namespace vx::links::testing
