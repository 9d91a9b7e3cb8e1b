#pragma once
// FSplash: the progress window every long operation shows: a step text, a
// progress bar, the elapsed time and, for operations that can stop, a
// cancel button. Operations drive it through model::Progress (reached as
// core::ProgressWindow, by its registry name) and ask Cancelled() between
// their steps; the cancel button also sets UserAnswer to 1.
//
// While it is loaded it keeps a share of the main window's lock; its
// unload enables every other loaded window (also those the caller
// disabled) and gives the share back.
#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "library/window_lock.h"
#include "model/progress.h"
#include "platform/ui/window_registry.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vx::shell {

class FSplash : public QWidget, public ui::FormEvents, public model::Progress {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FSplash";
  // Milliseconds on a steady clock.
  using Clock = std::function<std::int64_t()>;

  FSplash();

  QFrame* Picture1;
  QLabel* LInfo;
  QProgressBar* ProgressBar1;
  QPushButton* bCancel;
  QLabel* LTime;
  QTimer* Timer1;  // 1 s, off until a caller starts it

  // The clock the elapsed time is read from (tests put their own).
  void SetClock(Clock clock);
  // Whole seconds since Timer1 first ticked, as LTime shows them.
  std::int32_t ElapsedSeconds() const { return elapsed_; }

  // Timer1's tick: the elapsed time is read from the clock (so that ticks
  // the busy caller's thread could not take are not lost) and shown as
  // "Время выполнения:   mm:ss".
  void Timer1_Timer();
  void bCancel_Click();

  void FormLoad() override;
  void FormUnload() override;

  // The progress: the text in LInfo, the bar ProgressBar1; Finish unloads
  // the window; Cancelled is true once bCancel was pressed after Start.
  void Start(int maximum, const std::string& text, int value = 0) override;
  void Step(const std::string& text = {}) override;
  void Finish() override;
  bool Cancelled() const override { return cancelled_; }
  // Shows bCancel.
  void OfferCancel() override;

 private:
  static constexpr double kSmallestInfoPoints = 7;
  // Shows a step text in LInfo, fitted into its two lines.
  void ShowInfo(const QString& text);
  bool InfoFits(const QFont& font, const QString& text) const;

  QFont infoFont_;    // the designed face of LInfo
  QString infoText_;  // the text LInfo was last fitted for
  Clock clock_;
  bool started_ = false;
  std::int64_t start_ = 0;
  std::int32_t elapsed_ = 0;
  bool cancelled_ = false;
  int steps_ = 0;                 // done since Start; the bar follows by whole hundredths
  library::MainWindowHold lock_;  // while the window is loaded
};

// "Время выполнения:   " + minutes (at least two digits) + ":" + seconds.
QString ElapsedTimeText(std::int32_t seconds);

}  // namespace vx::shell
