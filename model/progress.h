#pragma once
// What a long operation reports while it works: the start-up's relinking,
// the import of an older database, the backup, the compaction and the
// building of the component tree. The operation knows only this interface;
// the program's progress window (FSplash) implements it, and an operation
// run without a window (a test, a tool, a one-record refresh) gets
// NoProgress().
#include <string>

namespace vx::model {

class Progress {
 public:
  virtual ~Progress() = default;
  // Shows the progress: `text` over a bar of `maximum` steps that stands
  // at `value`.
  virtual void Start(int maximum, const std::string& text, int value = 0) = 0;
  // One step done: the bar moves on by one, never past its maximum; a text
  // that is not empty replaces the one shown.
  virtual void Step(const std::string& text = {}) = 0;
  // The display goes. Also called after a failure.
  virtual void Finish() = 0;
  // Whether the user asked the operation to stop; operations that can stop
  // ask between their steps.
  virtual bool Cancelled() const = 0;
  // Shows the means to cancel (a display that has none ignores it): for an
  // operation that stops at the user's word.
  virtual void OfferCancel() {}
};

// Shows nothing and is never cancelled.
class NullProgress final : public Progress {
 public:
  void Start(int, const std::string&, int) override {}
  void Step(const std::string&) override {}
  void Finish() override {}
  bool Cancelled() const override { return false; }
};

// A NullProgress for callers that show none.
inline Progress& NoProgress() {
  static NullProgress none;
  return none;
}

}  // namespace vx::model
