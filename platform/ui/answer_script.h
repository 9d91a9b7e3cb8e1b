#pragma once
// The test seam shared by the modal services (message box, input box, file
// and folder dialogs): while a script object lives, the service opens no
// window; each call takes the next queued answer and records what it would
// have shown. Scripts nest: the newest one answers.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vx::ui {

template <class Derived, class AnswerT, class ShownT>
class AnswerScript {
 public:
  AnswerScript() : previous_(current_) { current_ = static_cast<Derived*>(this); }
  ~AnswerScript() { current_ = previous_; }
  AnswerScript(const AnswerScript&) = delete;
  AnswerScript& operator=(const AnswerScript&) = delete;

  const std::vector<ShownT>& Shown() const { return shown_; }
  // Answers queued but not used yet.
  std::size_t Pending() const { return answers_.size() - next_; }

  // The script that answers now; nullptr when the service is live.
  static Derived* Current() { return current_; }
  // The next queued answer, or nullptr when none is left.
  const AnswerT* Next() { return next_ < answers_.size() ? &answers_[next_++] : nullptr; }
  void Record(ShownT shown) {
    if (whileShown_) whileShown_(shown);
    shown_.push_back(std::move(shown));
  }
  // Runs `act` with each thing the service shows, while it would be on the
  // screen (its answer taken, not yet returned): what a user does with the
  // box or dialog up. An empty `act` stops it.
  void WhileShown(std::function<void(const ShownT&)> act) { whileShown_ = std::move(act); }

 protected:
  void Queue(AnswerT answer) { answers_.push_back(std::move(answer)); }

 private:
  std::vector<AnswerT> answers_;
  std::size_t next_ = 0;
  std::vector<ShownT> shown_;
  std::function<void(const ShownT&)> whileShown_;
  Derived* previous_;
  static inline Derived* current_ = nullptr;
};

}  // namespace vx::ui
