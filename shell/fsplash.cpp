#include "shell/fsplash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "core/shared_state.h"
#include "library/window_lock.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"
#include "shell/painting_bands.h"

namespace vx::shell {

namespace {

std::int64_t SteadyMilliseconds() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

QString TwoDigits(std::int32_t n) { return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n); }

}  // namespace

QString ElapsedTimeText(std::int32_t seconds) {
  return QStringLiteral("Время выполнения:   ") + TwoDigits(seconds / 60) + QStringLiteral(":") +
         TwoDigits(seconds % 60);
}

FSplash::FSplash() : clock_(SteadyMilliseconds) {
  setObjectName(QString::fromUtf8(kFormName));
  setFixedSize(ui::TwipsToSize(5415, 1710));

  Picture1 = new QFrame(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(rect());
  Picture1->setFrameShape(QFrame::Box);
  Picture1->setAutoFillBackground(true);
  QPalette white = Picture1->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  Picture1->setPalette(white);

  LInfo = new QLabel(Picture1);
  LInfo->setObjectName(QStringLiteral("LInfo"));
  infoFont_ = QFont(QStringLiteral("MS Sans Serif"));
  infoFont_.setPointSizeF(9.75);
  LInfo->setFont(infoFont_);
  LInfo->setWordWrap(true);
  LInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LInfo->setGeometry(ui::TwipsToRect(120, 90, 5175, 480));

  ProgressBar1 = new QProgressBar(Picture1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  // Repainted a few times a second while the caller works (painting_bands.h).
  ProgressBar1->setStyle(new BandedProgressStyle(ProgressBar1));
  ProgressBar1->setGeometry(ui::TwipsToRect(120, 630, 5175, 255));

  bCancel = new QPushButton(QStringLiteral("Отменить"), Picture1);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCancel->setGeometry(ui::TwipsToRect(120, 1005, 1215, 345));
  bCancel->hide();
  connect(bCancel, &QPushButton::clicked, this, &FSplash::bCancel_Click);

  LTime = new QLabel(Picture1);
  LTime->setObjectName(QStringLiteral("LTime"));
  QFont time(QStringLiteral("Arial"));
  time.setPointSizeF(6.75);
  LTime->setFont(time);
  LTime->setGeometry(ui::TwipsToRect(120, 1410, 3600, 225));

  // The window works while the main window and so the window itself are
  // disabled: the bar and the texts keep the look of a working window.
  for (QWidget* w : std::initializer_list<QWidget*>{LInfo, ProgressBar1, LTime}) {
    QPalette p = w->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto r = static_cast<QPalette::ColorRole>(role);
      p.setColor(QPalette::Disabled, r, p.color(QPalette::Active, r));
    }
    w->setPalette(p);
  }

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &FSplash::Timer1_Timer);

  ui::MakeMdiChild(this, Qt::FramelessWindowHint);
}

void FSplash::SetClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(SteadyMilliseconds); }

void FSplash::Timer1_Timer() {
  const std::int64_t now = clock_();
  if (!started_) {
    // The first tick comes one interval after the caller started the timer.
    started_ = true;
    start_ = now - Timer1->interval();
  }
  const auto seconds = static_cast<std::int32_t>(std::max<std::int64_t>(0, (now - start_) / 1000));
  elapsed_ = std::max(elapsed_, seconds);
  LTime->setText(ElapsedTimeText(elapsed_));
  LTime->repaint();
  QCoreApplication::processEvents();
}

void FSplash::bCancel_Click() {
  cancelled_ = true;
  core::Shared().UserAnswer = 1;
}

void FSplash::OfferCancel() { bCancel->show(); }

void FSplash::Start(int maximum, const std::string& text, int value) {
  cancelled_ = false;
  ProgressBar1->setMaximum(maximum);
  ProgressBar1->setValue(value);
  steps_ = ProgressBar1->value();
  LInfo->setFont(infoFont_);
  infoText_.clear();
  ShowInfo(QString::fromStdString(text));
}

void FSplash::Step(const std::string& text) {
  const int maximum = ProgressBar1->maximum();
  if (steps_ < maximum) {
    ++steps_;
    // The bar takes a new value when a whole hundredth more is done, and at
    // the end (a long run of steps does not pay the bar's bookkeeping at
    // each), and shows it with the window's next events, a few times a
    // second, instead of painting itself again at every step.
    const auto hundredths = [maximum](int value) { return static_cast<std::int64_t>(value) * 100 / maximum; };
    if (steps_ == maximum || hundredths(steps_) != hundredths(ProgressBar1->value())) {
      ProgressBar1->setUpdatesEnabled(false);
      ProgressBar1->setValue(steps_);
      ProgressBar1->setUpdatesEnabled(true);
    }
  }
  if (!text.empty()) ShowInfo(QString::fromStdString(text));
}

bool FSplash::InfoFits(const QFont& font, const QString& text) const {
  const QRect room = LInfo->contentsRect();
  const QRect needed =
      QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap | LInfo->alignment(), text);
  return needed.height() <= room.height() && needed.width() <= room.width();
}

void FSplash::ShowInfo(const QString& text) {
  // The text is fitted into the two lines of LInfo: the face gets smaller
  // (down to 7 points) until it fits; what even then does not fit is cut
  // at a word, with an ellipsis. One measurement when it fits already, none
  // when the text is the one shown (a step repeats its text).
  if (text == infoText_ && !text.isEmpty()) return;
  infoText_ = text;
  QFont font = LInfo->font();
  while (!InfoFits(font, text) && font.pointSizeF() > kSmallestInfoPoints)
    font.setPointSizeF(std::max(kSmallestInfoPoints, font.pointSizeF() - 0.25));
  QString shown = text;
  while (!InfoFits(font, shown) && shown.size() > 1) {
    const qsizetype cut = shown.lastIndexOf(QLatin1Char(' '), shown.size() - 3);
    shown = (cut > 0 ? shown.left(cut) : shown.left(shown.size() - 2)) + QStringLiteral("…");
  }
  if (font != LInfo->font()) LInfo->setFont(font);
  LInfo->setText(shown);
}

void FSplash::Finish() { ui::UnloadForm(this); }

void FSplash::FormLoad() {
  lock_ = library::HoldMainWindow();
  ui::CenterInClientArea(this);
  ui::SetTopmost(this);
}

void FSplash::FormUnload() {
  Timer1->stop();
  for (QWidget* w : ui::LoadedForms())
    if (w != this) ui::SetWindowEnabled(w, true);
  lock_.Release();
}

}  // namespace vx::shell
