#include "shell/fsubstrate.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>

#include "forms/current_form.h"
#include "platform/ui/twips.h"
#include "shell/program_picture.h"

namespace vx::shell {

namespace {

// The background picture, painted straight into the window (no picture of
// the window's size is made and copied), and as it is also while the window
// is disabled: a disabled label would draw a greyed copy. It covers the
// whole label, so nothing beneath it is painted first.
class Picture final : public QLabel {
 public:
  explicit Picture(QWidget* parent) : QLabel(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (emblemFor_ != size()) {
      emblem_ = BackgroundEmblem(size());
      emblemFor_ = size();
    }
    QPainter painter(this);
    PaintBackground(painter, size(), emblem_);
  }

 private:
  QPixmap emblem_;
  QSize emblemFor_;
};

}  // namespace

FSubstrate::FSubstrate() {
  setObjectName(QString::fromUtf8(kFormName));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Light));
  setPalette(pal);

  Image1 = new Picture(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setEnabled(false);
  Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Image1->setGeometry(rect());

  QWidget* frame = ui::MakeMdiChild(this, Qt::FramelessWindowHint);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
    if (QMdiArea* area = sub->mdiArea())
      connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
        // After the activation has finished, so that the card's wins.
        if (active == sub) QMetaObject::invokeMethod(this, &FSubstrate::Form_Activate, Qt::QueuedConnection);
      });
  }
}

void FSubstrate::Form_Activate() {
  QWidget* frame = ui::WindowFrame(this);
  auto* own = qobject_cast<QMdiSubWindow*>(frame);
  QMdiArea* area = own ? own->mdiArea() : nullptr;
  if (!area) {
    // Without the main window's area only the card can come back.
    QWidget* card = forms::CurrentForm();
    if (!card || ui::FormName(card).isEmpty()) return;
    ui::WindowFrame(card)->raise();
    ui::WindowFrame(card)->activateWindow();
    return;
  }
  // The window used last before the picture (the open card, the journal
  // that just printed …) is the active one again, unless another one took
  // the activation meanwhile, and the picture lies beneath every other
  // window of the area (put there last: the activation stacks the window it
  // leaves anew). The tree window, beside the picture, never hides a window
  // and does not count.
  if (area->activeSubWindow() == own) {
    QWidget* tree = ui::FindForm(QStringLiteral("FTree"));
    const QList<QMdiSubWindow*> used = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = used.rbegin(); it != used.rend(); ++it) {
      QMdiSubWindow* sub = *it;
      if (sub == own || sub->isHidden() || (tree && sub == ui::WindowFrame(tree))) continue;
      area->setActiveSubWindow(sub);
      break;
    }
  }
  own->lower();
}

void FSubstrate::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Not while the main window is minimised.
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  if (main &&
      (main->isMinimized() || ui::PixelsToTwips(main->width()) <= 200 || ui::PixelsToTwips(main->height()) <= 200))
    return;
  Image1->setGeometry(rect());
}

}  // namespace vx::shell
