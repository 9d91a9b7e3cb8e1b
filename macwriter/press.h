#pragma once
// One press of a command of Torvel's window ("Записать", "Прочитать", and
// online "Новый"): what it awaits from the device, the address the pool
// gave it, the addresses it sent and what became of each, its time budget
// and its one ending. The window carries the press out; the press holds the
// bounds every press keeps:
//  - time: every wait of the press is granted from its budget (an answer of
//    the server and a link opened anew cut short by what is left; a request
//    to the device sent only while its whole reply time-out fits), so a
//    press ends within its budget whatever stays silent;
//  - addresses: a press sends at most two addresses to the device, the
//    first and, when the device was read back holding it and the server did
//    not mark it, one more;
//  - one ending: a press ends once; after it nothing of the press goes on
//    but kind 1's closing command, and a reply no press awaits causes
//    nothing.
#include <chrono>
#include <cstdint>
#include <vector>

#include "macwriter/press_rules.h"
#include "macwriter/wait_clock.h"

namespace vx::macwriter {

enum class PressKind { Read, Write, New };

class Press {
 public:
  Press(PressKind kind, WaitClock& clock, std::chrono::milliseconds budget);

  PressKind Kind() const { return kind_; }

  // ---- Time
  WaitClock::TimePoint Deadline() const { return deadline_; }
  // `wanted`, cut to what is left of the budget: zero once it is spent.
  std::chrono::milliseconds Grant(std::chrono::milliseconds wanted) const;
  // The time the user spent reading a message in the middle of the press is
  // not the press's.
  void Extend(std::chrono::nanoseconds paused) { deadline_ += paused; }
  // An offline write whose read went unanswered goes on at the next
  // "Прочитать" with a budget of its own.
  void Resume();

  // ---- The device
  Awaited Awaits() const { return awaited_; }
  void Await(Awaited what) { awaited_ = what; }
  // A write of kind 1 or 2 is under way: kind 1's answer to command 1 and
  // kind 2's read reply go on to the write request.
  bool WritePending() const { return writePending_; }
  void SetWritePending(bool pending) { writePending_ = pending; }
  // Offline, the reply time-out ran: nothing is said, and a reply that
  // still comes is taken.
  bool Lapsed() const { return lapsed_; }
  void Lapse() { lapsed_ = true; }

  // ---- Addresses
  std::int64_t AllocatedId() const { return allocatedId_; }
  void Allocated(std::int64_t id) { allocatedId_ = id; }
  // Whether the press may send an address: its first, and one more in its
  // rewrite.
  bool MaySend() const { return sent_ < (rewriting_ ? 2 : 1); }
  // An address sent to the device; its fate starts as Sent.
  PressAddress& Sent(PressAddress a);
  // An address sent by an earlier press, found in the device.
  PressAddress& FoundEarlier(PressAddress a);
  // The last address this press sent, if any.
  PressAddress* Current();
  // The address this press read back and could not mark, which its rewrite
  // looks for in the device.
  PressAddress* Held();
  const std::vector<PressAddress>& Addresses() const { return addresses_; }
  // Whether something of the pool is at stake: an address this press sent
  // that is neither marked nor refused.
  bool AtStake() const;
  // Addresses of earlier presses settled as this press began: its result
  // tells them.
  void Settle(SettledAddress s) { settled_.push_back(std::move(s)); }
  const std::vector<SettledAddress>& SettledEarlier() const { return settled_; }
  bool Rewriting() const { return rewriting_; }
  // The write is made again once, with a fresh address, when the address
  // the device was read back holding was not marked (its outcome known).
  bool MayRewrite() const;
  void BeginRewrite() { rewriting_ = true; }

  // ---- The ending
  bool Ended() const { return ended_; }
  void End();

 private:
  PressKind kind_;
  WaitClock& clock_;
  std::chrono::milliseconds budget_;
  WaitClock::TimePoint deadline_;
  Awaited awaited_ = Awaited::Nothing;
  bool writePending_ = false;
  bool lapsed_ = false;
  std::int64_t allocatedId_ = 0;
  int sent_ = 0;  // addresses sent, whatever became of them
  std::vector<PressAddress> addresses_;
  std::vector<SettledAddress> settled_;
  bool rewriting_ = false;
  bool ended_ = false;
};

}  // namespace vx::macwriter
