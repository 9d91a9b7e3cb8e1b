#pragma once
// The program's progress window as a model::Progress: the window registered
// in the window registry as "FSplash" (the shell's FSplash, which implements
// model::Progress itself). Start loads and shows it, Finish unloads it; Step
// and Cancelled act on it while it is loaded. Without a registered window
// (a test or tool that registers none) nothing is shown and nothing fails.
//
// While the window is up, pending window events run after Start and at most
// every 50 ms of steps, so that it stays painted and its cancel button can
// be pressed while the caller works.
#include <QElapsedTimer>

#include "model/progress.h"

namespace vx::core {

class ProgressWindow final : public model::Progress {
 public:
  static constexpr char kFormName[] = "FSplash";

  void Start(int maximum, const std::string& text, int value = 0) override;
  void Step(const std::string& text = {}) override;
  void Finish() override;
  bool Cancelled() const override;
  void OfferCancel() override;

 private:
  void Pump(bool now);
  QElapsedTimer sincePump_;
};

}  // namespace vx::core
