/*
 * Builds and runs the period dialog for a panel's log reading. The constructor lays out two
 * minute-precision date pickers, a progress bar and two buttons, all measured in twips. SetDates
 * and First/Last convert between OLE dates and the pickers. FormLoad takes a share of the main
 * window's lock and places the window as an MDI child. bApply_Click checks the order of the dates
 * and hands them to the link's range search, and FormUnload gives the share back and abandons the
 * reading, so the lock is held from load to unload.
 */
#include "links/fdiapason.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "library/window_lock.h"
#include "links/panel_link.h"
#include "platform/db/ole_date.h"
#include "platform/ui/cursor.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::links {

namespace {

// Only the hour and minute reach the QTime, so the seconds of the OLE date are lost here.
QDateTime FromOle(double ole) {
  const db::DateParts p = db::FromOleDate(ole);
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute));
}

// Seconds are always written as 0, so a value set through SetDates reads back at its minute:
// 12:30:45 comes back as 12:30:00.
double ToOle(const QDateTime& t) {
  return db::ToOleDate({t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), 0});
}

}  // namespace

FDiapason::FDiapason() {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Диапазон выборки"));
  setFixedSize(ui::TwipsToSize(5700, 2100));
  Frame1 = new QGroupBox(QStringLiteral("Укажите диапазон выборки"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  QFont bold = Frame1->font();
  bold.setBold(true);
  Frame1->setFont(bold);
  Frame1->setGeometry(ui::TwipsToRect(120, 60, 5460, 900));
  // Both pickers are children of Frame1 with the same top and size; only the left edge differs
  // (150 and 2850), and Label1 sits between them at 2655.
  auto picker = [this](const char* name, double left) {
    auto* p = new QDateTimeEdit(Frame1);
    p->setObjectName(QString::fromUtf8(name));
    p->setDisplayFormat(QStringLiteral("dd.MM.yyyy   HH:mm"));
    // Qt passes the frame's bold font down to its children, so the pickers need their bold flag
    // turned off again.
    QFont plain = p->font();
    plain.setBold(false);
    p->setFont(plain);
    p->setGeometry(ui::TwipsToRect(left, 360, 2460, 345));
    return p;
  };
  DTPFirst = picker("DTPFirst", 150);
  DTPLast = picker("DTPLast", 2850);
  Label1 = new QLabel(QStringLiteral("_"), Frame1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(ui::TwipsToRect(2655, 360, 150, 300));
  PB = new QProgressBar(this);
  PB->setObjectName(QStringLiteral("PB"));
  PB->setRange(0, 40);
  PB->setValue(0);
  PB->setTextVisible(false);
  PB->setGeometry(ui::TwipsToRect(120, 1050, 5460, 255));
  bApply = new QPushButton(QStringLiteral("Прочитать"), this);
  bApply->setObjectName(QStringLiteral("bApply"));
  bApply->setGeometry(ui::TwipsToRect(120, 1455, 1500, 420));
  bCancel = new QPushButton(QStringLiteral("Отменить"), this);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCancel->setGeometry(ui::TwipsToRect(4080, 1455, 1500, 420));
  connect(bApply, &QPushButton::clicked, this, &FDiapason::bApply_Click);
  connect(bCancel, &QPushButton::clicked, this, &FDiapason::bCancel_Click);
}

void FDiapason::SetDates(double first, double last) {
  DTPFirst->setDateTime(FromOle(first));
  DTPLast->setDateTime(FromOle(last));
}

double FDiapason::First() const { return ToOle(DTPFirst->dateTime()); }
double FDiapason::Last() const { return ToOle(DTPLast->dateTime()); }

void FDiapason::FormLoad() {
  // The hold is kept in a member so the share lasts past this call, until FormUnload releases it.
  lock_ = library::HoldMainWindow();
  if (QWidget* main = ui::FindForm(QStringLiteral("FMain"))) ui::SetMousePointer(main, ui::vbDefault);
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::MakeFixedFrame(this);
  if (QMdiArea* area = ui::MdiArea()) {
    // Centred on the client area, but never nearer its top or left edge
    // than 3000 twips.
    const double cw = ui::PixelsToTwips(area->viewport()->width());
    const double ch = ui::PixelsToTwips(area->viewport()->height());
    const double w = ui::PixelsToTwips(ui::WindowFrame(this)->width());
    const double h = ui::PixelsToTwips(ui::WindowFrame(this)->height());
    // With a client area 12000 twips high and a window 2100 high, the top is (12000-2100)/2 =
    // 4950. With a client area 7000 high, 2450 is raised to 3000.
    const double top = std::max(3000.0, std::round((ch - h) / 2));
    const double left = std::max(3000.0, std::round((cw - w) / 2));
    ui::MoveWindow(this, QRect(ui::TwipsToPoint(left, top), ui::WindowFrame(this)->size()));
  }
}

void FDiapason::bApply_Click() {
  const double first = First(), last = Last();
  // Equal dates pass; only a start strictly after the end is refused, and the dialog stays open.
  if (first > last) {
    ui::MsgBox(QStringLiteral("Начальная дата не может быть больше конечной!"), ui::vbCritical);
    // The keys typed next go to the start's day, not to the button the
    // box was answered from.
    ui::WindowFrame(this)->activateWindow();
    DTPFirst->setFocus(Qt::OtherFocusReason);
    DTPFirst->setSelectedSection(QDateTimeEdit::DaySection);
    return;
  }
  // With no link set, "Прочитать" does nothing.
  if (link_) link_->StartRangeSearch(first, last);
}

void FDiapason::FormUnload() {
  // std::exchange clears link_ before AbandonLogReading runs. If ending the reading unloads this
  // window again, that second unload finds no link and abandons nothing.
  lock_.Release();
  // However the window goes (its "Отменить", Escape, the close of its
  // window, the child windows closed), the reading it belongs to ends with
  // it: nothing more is sent.
  if (PanelLink* link = std::exchange(link_, nullptr)) link->AbandonLogReading();
}

// Cancelling goes through the unload, so FormUnload still returns the share and ends the reading.
void FDiapason::bCancel_Click() { ui::UnloadForm(this); }

}  // namespace vx::links
