/*
 * Keeps the state of one press: its deadline, what it awaits, the addresses it sent or found, and
 * its rewrite and ending flags. Grant trims each wait to the deadline through Allowed. Sent
 * accepts a second address only after BeginRewrite, and MayRewrite allows that only while time is
 * left and this press's latest address is Unmarked. Current, Held and AtStake scan addresses_ and
 * skip those found from earlier presses.
 */
#include "macwriter/press.h"

#include <algorithm>
#include <stdexcept>

namespace vx::macwriter {

// The deadline is fixed here, so the budget starts counting at construction and not at the first
// wait.
Press::Press(PressKind kind, WaitClock& clock, std::chrono::milliseconds budget)
    : kind_(kind), clock_(clock), budget_(budget), deadline_(clock.Now() + budget) {}

std::chrono::milliseconds Press::Grant(std::chrono::milliseconds wanted) const {
  return Allowed(clock_, &deadline_, wanted);
}

void Press::Resume() {
  lapsed_ = false;
  deadline_ = clock_.Now() + budget_;
}

PressAddress& Press::Sent(PressAddress a) {
  // The window asks MaySend first: a third address is a fault of the window.
  if (!MaySend()) throw std::logic_error("a press sends at most two addresses");
  ++sent_;
  a.fate = Fate::Sent;
  a.earlier = false;
  addresses_.push_back(std::move(a));
  // The reference points into addresses_, and a later push_back can invalidate it.
  return addresses_.back();
}

PressAddress& Press::FoundEarlier(PressAddress a) {
  a.earlier = true;
  addresses_.push_back(std::move(a));
  return addresses_.back();
}

PressAddress* Press::Current() {
  const auto it =
      std::find_if(addresses_.rbegin(), addresses_.rend(), [](const PressAddress& a) { return !a.earlier; });
  // Searching from the back means that after a rewrite the address sent second is the one
  // returned.
  return it == addresses_.rend() ? nullptr : &*it;
}

PressAddress* Press::Held() {
  const auto it = std::find_if(addresses_.rbegin(), addresses_.rend(), [](const PressAddress& a) {
    return !a.earlier && (a.fate == Fate::Unmarked || a.fate == Fate::Unknown);
  });
  return it == addresses_.rend() ? nullptr : &*it;
}

bool Press::AtStake() const {
  return std::any_of(addresses_.begin(), addresses_.end(), [](const PressAddress& a) {
    return !a.earlier && a.fate != Fate::Marked && a.fate != Fate::Refused && a.fate != Fate::Duplicate;
  });
}

bool Press::MayRewrite() const {
  // Granting one millisecond gives zero only once the deadline has passed, so this asks whether
  // any time at all is left.
  if (rewriting_ || ended_ || Grant(std::chrono::milliseconds(1)).count() == 0) return false;
  const auto it =
      std::find_if(addresses_.rbegin(), addresses_.rend(), [](const PressAddress& a) { return !a.earlier; });
  return it != addresses_.rend() && it->fate == Fate::Unmarked;
}

void Press::End() {
  ended_ = true;
  awaited_ = Awaited::Nothing;
}

}  // namespace vx::macwriter
