#pragma once
// What the cards built in code are made of: frames and controls placed in
// twips, the caption band, the five standard buttons, the size of the card.
#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRectF>
#include <functional>

#include "core/shared_state.h"
#include "forms/buttons.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_registry.h"

namespace vx::forms::widgets {

inline QGroupBox* Frame(QWidget* parent, const char* name, const QString& title, double l, double t, double w, double h,
                        bool borderless = false) {
  auto* f = new QGroupBox(title, parent);
  f->setObjectName(QString::fromUtf8(name));
  QFont bold = f->font();
  bold.setBold(true);
  f->setFont(bold);
  f->setGeometry(ui::TwipsToRect(l, t, w, h));
  if (borderless) {
    f->setFlat(true);
    f->setStyleSheet(QStringLiteral("QGroupBox#") + f->objectName() + QStringLiteral(" { border: 0; }"));
  }
  return f;
}

template <class T>
T* Control(T* w, QWidget* parent, const char* name, double l, double t, double width, double h) {
  w->setParent(parent);
  w->setObjectName(QString::fromUtf8(name));
  QFont plain = QApplication::font();
  plain.setBold(false);
  w->setFont(plain);
  w->setGeometry(ui::TwipsToRect(l, t, width, h));
  return w;
}

// The caption band with its two labels, bold 13.5 pt in `color`, placed at
// `lc1At` and `lc2At` (twips inside the band).
inline QGroupBox* CaptionBand(QWidget* card, double width, QLabel*& lc1, QLabel*& lc2, const QRectF& lc1At,
                              const QRectF& lc2At, const QColor& color) {
  QGroupBox* band = Frame(card, "FrCaption", QString(), 0, 0, width, 600);
  band->setAutoFillBackground(true);
  QPalette p = band->palette();
  p.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
  band->setPalette(p);
  lc1 = Control(new QLabel, band, "LC1", lc1At.x(), lc1At.y(), lc1At.width(), lc1At.height());
  lc2 = Control(new QLabel, band, "LC2", lc2At.x(), lc2At.y(), lc2At.width(), lc2At.height());
  for (QLabel* label : {lc1, lc2}) {
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(13.5);
    label->setFont(f);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, color);
    label->setPalette(lp);
  }
  return band;
}

// The cards' usual band: dark blue, LC1 takes `split` of the width, LC2 the
// rest, right-aligned.
inline QGroupBox* CaptionBand(QWidget* card, double width, QLabel*& lc1, QLabel*& lc2, double split = 0.6) {
  QGroupBox* band = CaptionBand(card, width, lc1, lc2, QRectF(120, 120, width * split, 375),
                                QRectF(width * split, 120, width * (1 - split) - 240, 375), QColor(0, 0, 192));
  lc2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return band;
}

// The standard buttons: 0 right, 1 left, 2 and 3 share the middle, 4 hidden.
inline QGroupBox* StandartButtons(QWidget* card, double top, double width, QPushButton* (&buttons)[5],
                                  const std::function<void(int)>& click) {
  QGroupBox* frame = Frame(card, "FrameStandartButton", QString(), 60, top, width - 120, 555, true);
  const QString captions[5] = {QStringLiteral("Отменить"), QStringLiteral("OK"), QStringLiteral("Применить"),
                               QStringLiteral("Редактировать"), QString()};
  const double step = (width - 120) / 3;
  const double places[5] = {2 * step + 60, 0, step + 30, step + 30, 0};
  for (int i = 0; i < 5; ++i) {
    buttons[i] = Control(new QPushButton(captions[i]), frame, "StandartButton", places[i], 90, step - 80, 375);
    ui::SetControlIndex(buttons[i], i);
    QObject::connect(buttons[i], &QPushButton::clicked, card, [click, i] { click(i); });
  }
  buttons[4]->hide();
  return frame;
}

// Resizes a card and the MDI frame around it to `w` x `h` twips.
inline void ResizeCard(QWidget* card, double w, double h) {
  const QSize size = ui::TwipsToSize(w, h);
  card->resize(size);
  if (QWidget* frame = ui::WindowFrame(card); frame != card)
    frame->resize(frame->size() - frame->contentsRect().size() + size);
}

}  // namespace vx::forms::widgets
