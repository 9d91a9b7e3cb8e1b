/*
 * Implements the part the three schedule editors share: the interval list LV, two time fields each
 * with an up-down, and the Отменить, OK and Применить buttons around a working ScheduleSection.
 * FormLoad reads the current panel's section, docks the window and calls the subclass's Open. A
 * click in LV loads that row's interval into interval_, the fields and the up-downs. Up-down steps
 * and typed times are clamped by ClampInterval, shown, and written into the section and the row.
 * While ShowInterval fills the controls it holds FormLoading, so their change handlers do not fire
 * back into it.
 */
#include "schedules/schedule_editor.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <exception>

#include "core/shared_state.h"
#include "library/panel_marks.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/focus_return.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window_fit.h"

namespace vx::schedules {

namespace {

// Sets the shared FormLoading flag for a scope and clears it again, also
// when the scope ends in an error.
class LoadingScope {
 public:
  LoadingScope() { core::Shared().FormLoading = true; }
  ~LoadingScope() { core::Shared().FormLoading = false; }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;
};

// These are LV's column indexes for the start and end times; SetIntervalCells and ShowInterval
// write the same two columns.
constexpr int kStartColumn = 3;
constexpr int kEndColumn = 4;
constexpr double kButtonWidth = 2400;
constexpr double kButtonHeight = 375;
// The frame around a child window's client area, in twips.
constexpr double kBorder = 60;
// This is the title bar's height in twips, taken off the client height together with the bottom
// border.
constexpr double kTitle = 390;

QLineEdit* TimeEdit(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromUtf8(name));
  field->setAlignment(Qt::AlignCenter);
  field->setMaxLength(11);
  field->setFont(PlainFont(12));
  return field;
}

}  // namespace

QFont PlainFont(double pointSize) {
  QFont f = QApplication::font();
  f.setBold(false);
  // A size of zero or less keeps the application font's size.
  if (pointSize > 0) f.setPointSizeF(pointSize);
  return f;
}

QGroupBox* ScheduleFrame(QWidget* parent, const char* name, const QString& title, double left, double top, double width,
                         double height, bool bold) {
  auto* frame = new QGroupBox(title, parent);
  frame->setObjectName(QString::fromUtf8(name));
  QFont f = QApplication::font();
  f.setBold(bold);
  frame->setFont(f);
  frame->setGeometry(ui::TwipsToRect(left, top, width, height));
  return frame;
}

ScheduleEditor::ScheduleEditor(ScheduleSectionKind kind, const QString& caption, double width, double height)
    : section_(kind), width_(width), height_(height) {
  setWindowTitle(caption);
  // Without the main window the editor stands alone at its client size.
  resize(ui::TwipsToSize(width - 2 * kBorder, height - kTitle - kBorder));
  LV = new ui::ListView(this);
  LV->setObjectName(QStringLiteral("LV"));
  LV->setRootIsDecorated(false);
  LV->setFont(PlainFont());
  FrameExtention = nullptr;
  FrameType = nullptr;
  TB1 = TimeEdit(this, "TB1");
  TB2 = TimeEdit(this, "TB2");
  // Up-down values are minutes; ShowInterval sets the real bounds for each interval.
  UD1 = new ui::UpDown(this, 0, kUpDownMaximum, 10);
  UD1->setObjectName(QStringLiteral("UD1"));
  UD2 = new ui::UpDown(this, 0, kUpDownMaximum, 10);
  UD2->setObjectName(QStringLiteral("UD2"));
  LDash = new QLabel(QStringLiteral(" -"), this);
  LDash->setObjectName(QStringLiteral("LDash"));
  LDash->setFont(PlainFont(12));

  const QString captions[3] = {QStringLiteral("Отменить"), QStringLiteral("OK"), QStringLiteral("Применить")};
  for (int i = 0; i < 3; ++i) {
    // Index 0 is Отменить, 1 is OK and 2 is Применить; SetChanged, PlaceButtons and
    // StandartButton_Click use these indexes.
    buttons_[i] = new QPushButton(captions[i], this);
    buttons_[i]->setObjectName(QStringLiteral("StandartButton"));
    ui::SetControlIndex(buttons_[i], i);
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] { StandartButton_Click(i); });
  }
  ui::SetCancelButton(this, buttons_[0]);

  connect(LV, &ui::ListView::ItemClick, this, [this](ui::ListItem*) { LV_Click(); });
  // valueChanged also fires on setValue, so UD_Change checks FormLoading. textEdited fires only on
  // user edits, not on setText.
  connect(UD1, &QSpinBox::valueChanged, this, [this] { UD_Change(1); });
  connect(UD2, &QSpinBox::valueChanged, this, [this] { UD_Change(2); });
  connect(TB1, &QLineEdit::textEdited, this, [this] { TB_Change(1); });
  connect(TB2, &QLineEdit::textEdited, this, [this] { TB_Change(2); });
  // The filter sees each key before the field, so KeyIntoTimeField can take it and the field never
  // edits the text itself.
  TB1->installEventFilter(this);
  TB2->installEventFilter(this);
}

QPushButton* ScheduleEditor::StandartButton(int index) const {
  // An index outside 0..2 gives null.
  return index >= 0 && index < 3 ? buttons_[index] : nullptr;
}

void ScheduleEditor::PlaceIntervalFields(QWidget* frame, double centre, double top) {
  const double field = 1300, updown = 255, dash = 330, height = 405;
  // The five controls span 2 × (1300 + 255) + 330 = 3440 twips, so left is centre − 1720. The
  // dated editor's centre of 3600 puts TB1 at 1880.
  const double left = centre - (2 * (field + updown) + dash) / 2;
  for (QWidget* w : {static_cast<QWidget*>(TB1), static_cast<QWidget*>(UD1), static_cast<QWidget*>(LDash),
                     static_cast<QWidget*>(TB2), static_cast<QWidget*>(UD2)})
    w->setParent(frame);
  TB1->setGeometry(ui::TwipsToRect(left, top, field, height));
  UD1->setGeometry(ui::TwipsToRect(left + field, top, updown, height));
  LDash->setGeometry(ui::TwipsToRect(left + field + updown, top, dash, height));
  TB2->setGeometry(ui::TwipsToRect(left + field + updown + dash, top, field, height));
  UD2->setGeometry(ui::TwipsToRect(left + 2 * field + updown + dash, top, updown, height));
}

void ScheduleEditor::PlaceButtons(double top) {
  // OK, Применить, Отменить from left to right.
  const double left = 120;
  buttons_[1]->setGeometry(ui::TwipsToRect(left, top, kButtonWidth, kButtonHeight));
  buttons_[2]->setGeometry(ui::TwipsToRect(left + kButtonWidth, top, kButtonWidth, kButtonHeight));
  buttons_[0]->setGeometry(ui::TwipsToRect(left + 2 * kButtonWidth, top, kButtonWidth, kButtonHeight));
}

void ScheduleEditor::FormLoad() {
  core::SharedState& s = core::Shared();
  SelectedIntervalRow = 0;
  CurrentScheduleRecord = 0;
  // The panel is taken from the selection at load time and kept for Apply, whatever is selected
  // later.
  panel_ = s.CurrentSelection(model::sel::Code, model::cls::Panel);
  if (!LoadScheduleSection(section_, panel_)) {
    ui::UnloadForm(this, ui::UnloadMode::FormCode);
    return;
  }
  // Every child existing now gets the filter, so F1 is caught whichever of them has the keyboard.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::MakeFixedFrame(this);
  // Beside the tree window, at the top of the main window's client area.
  if (ui::MdiArea()) {
    ui::ScrollMdiAreaHome();
    double treeWidth = 0;
    // An empty TreeForm falls back to the name FTree.
    const QString tree = s.TreeForm.isEmpty() ? QStringLiteral("FTree") : s.TreeForm;
    if (QWidget* ftree = ui::FindForm(tree)) treeWidth = ui::PixelsToTwips(ui::WindowGeometry(ftree).width());
    // width_ and height_ give the whole window in twips, frame included.
    ui::MoveWindow(this, ui::TwipsToRect(treeWidth, 0, width_, height_));
  }
  Open();
  // This comes after Open, so the write-backs made by Open's handlers do not leave OK and Apply
  // enabled.
  SetChanged(false);
  ui::WindowFrame(this)->show();
  ui::WindowFrame(this)->raise();
}

void ScheduleEditor::SetChanged(bool changed) {
  // With nothing changed, the cancel button reads Закрыть.
  buttons_[0]->setText(changed ? QStringLiteral("Отменить") : QStringLiteral("Закрыть"));
  buttons_[1]->setEnabled(changed);
  buttons_[2]->setEnabled(changed);
}

void ScheduleEditor::SetIntervalCells(int row, int firstByte) {
  ui::ListItem* item = LV->Item(row - 1);
  if (!item) return;
  // IntervalRecord chooses the record. The action name and code are both taken from the interval's
  // first byte.
  const ScheduleInterval interval = section_.Interval(IntervalRecord(), firstByte);
  item->SetSubItem(2, ScheduleActionName(interval.startHour));
  item->SetSubItem(kStartColumn, MinutesToTimeText(interval.StartMinutes()));
  item->SetSubItem(kEndColumn, MinutesToTimeText(interval.EndMinutes()));
  item->SetSubItem(5, QString::number(ScheduleActionCode(interval.startHour)));
}

void ScheduleEditor::SelectFirstInterval() {
  if (ui::ListItem* first = LV->Item(0)) {
    LV->SetSelectedItem(first);
    LV_Click();
  }
}

void ScheduleEditor::LV_Click() {
  ui::ListItem* item = LV->SelectedItem();
  if (!item) return;
  // In the editors that have FrameType, it stays disabled until a row is chosen.
  if (FrameType) FrameType->setEnabled(true);
  SelectedIntervalRow = item->Index() + 1;
  const ScheduleInterval interval = section_.Interval(IntervalRecord(), RowFirstByte(SelectedIntervalRow));
  // The stored interval is clamped before it is shown, and ownStart_ and ownEnd_ start from the
  // clamped values.
  interval_ = ClampInterval(interval.StartMinutes(), interval.EndMinutes());
  ownStart_ = interval_.startMinutes;
  ownEnd_ = interval_.endMinutes;
  ResetTyping();
  ShowInterval(false);
}

void ScheduleEditor::UD_Change(int index) {
  if (core::Shared().FormLoading) return;
  (index == 1 ? ownStart_ : ownEnd_) = (index == 1 ? UD1 : UD2)->value();
  interval_ = ClampInterval(ownStart_, ownEnd_);
  // Only the start takes its clamped value. ownEnd_ keeps the end that was asked for, and the next
  // ClampInterval sees it again.
  ownStart_ = interval_.startMinutes;
  ResetTyping();  // the fields show the stepped interval, whatever was typed
  ShowInterval(true);
}

TimeRange ScheduleEditor::FieldRange(const QLineEdit* field) const {
  // The start field takes 0..kLatestStart minutes; the end field takes the current start up to
  // kLatestEnd.
  if (field == TB1) return {0, kLatestStart};
  return {interval_.startMinutes, kLatestEnd};
}

void ScheduleEditor::TB_Change(int index) {
  if (core::Shared().FormLoading) return;
  QLineEdit* field = index == 1 ? TB1 : TB2;
  // What the field showed before the text was put into it.
  const QString before = index == 1 ? shownStart_ : shownEnd_;
  const TimeFieldStep step = PutIntoTimeField({before, 0, 0, 0, false}, field->text(), FieldRange(field));
  // A refused change puts the old text back, with the caret kept no further than that text's end.
  if (step.refused != TimeRefusal::None) {
    const int caret = field->cursorPosition();
    field->setText(before);
    field->setCursorPosition(std::min(caret, static_cast<int>(before.size())));
  }
  TakeTimeFieldStep(field, step);
}

bool ScheduleEditor::KeyIntoTimeField(QLineEdit* field, const QKeyEvent& key) {
  // Keys with Ctrl, Alt or Meta reach the field unfiltered. Shortcuts such as paste still work,
  // and their text then comes through TB_Change.
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const TimeField now{field->text(),
                      field->cursorPosition(),
                      field->hasSelectedText() ? field->selectionStart() : 0,
                      static_cast<int>(field->selectedText().size()),
                      typedToEnd_,
                      held_};
  // Both erase keys are handled here and never reach the field.
  if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) {
    TakeTimeFieldStep(field, EraseInTimeField(now, key.key() == Qt::Key_Backspace, FieldRange(field)));
    return true;
  }
  const QString typed = key.text();
  // A key without one printable character, such as an arrow, Home or Enter, is left to the field.
  if (typed.size() != 1 || !typed[0].isPrint()) return false;
  TakeTimeFieldStep(field, TypeIntoTimeField(now, typed[0], FieldRange(field)));
  return true;
}

void ScheduleEditor::TakeTimeFieldStep(QLineEdit* field, const TimeFieldStep& step) {
  // held_ is kept even on a refusal, so the next keystroke sees it.
  held_ = step.field.held;
  if (step.refused != TimeRefusal::None) {
    QApplication::beep();
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), TimeRefusalText(step.refused, FieldRange(field)),
                       field);
    return;
  }
  QToolTip::hideText();
  typedToEnd_ = step.field.typedToEnd;
  // A complete time replaces the start or the end, is clamped, and is written back. Partial input
  // only changes the field's text.
  if (step.whole) {
    (field == TB1 ? ownStart_ : ownEnd_) = *step.whole;
    interval_ = ClampInterval(ownStart_, ownEnd_);
    ShowInterval(true);
  } else if (field->text() != step.field.text) {
    field->setText(step.field.text);
  }
  (field == TB1 ? shownStart_ : shownEnd_) = step.field.text;
  field->setCursorPosition(step.field.caret);
}

void ScheduleEditor::ResetTyping() {
  typedToEnd_ = false;
  held_ = TimeRefusal::None;
}

void ScheduleEditor::EndFieldTyping() {
  ResetTyping();
  // Half-typed text is dropped by showing the interval again, without writing anything to the
  // section.
  if (TB1->text() != interval_.startText || TB2->text() != interval_.endText) ShowInterval(false);
}

void ScheduleEditor::ShowInterval(bool apply) {
  // FormLoading stays set until this method returns, the early return included, so the setValue
  // calls do not re-enter UD_Change.
  LoadingScope loading;
  // Each up-down's range is set before its value, so setValue is bounded by the new interval's
  // limits.
  UD1->setMaximum(interval_.startMaximum);
  UD2->setMaximum(interval_.endMaximum);
  UD1->setMinimum(interval_.startMinimum);
  UD1->setValue(interval_.startMinutes);
  UD2->setMinimum(interval_.endMinimum);
  UD2->setValue(interval_.endMinutes);
  TB1->setText(interval_.startText);
  TB2->setText(interval_.endText);
  shownStart_ = interval_.startText;
  shownEnd_ = interval_.endText;
  // Only an applied edit with a selected row writes back.
  if (!apply || SelectedIntervalRow < 1) return;
  // The whole first byte takes the hour: an edited interval's action is
  // "Любое".
  const ScheduleInterval edited{
      static_cast<std::uint8_t>(interval_.startMinutes / 60), static_cast<std::uint8_t>(interval_.startMinutes % 60),
      static_cast<std::uint8_t>(interval_.endMinutes / 60), static_cast<std::uint8_t>(interval_.endMinutes % 60)};
  section_.SetInterval(IntervalRecord(), RowFirstByte(SelectedIntervalRow), edited);
  if (ui::ListItem* item = LV->Item(SelectedIntervalRow - 1)) {
    item->SetSubItem(kStartColumn, interval_.startText);
    item->SetSubItem(kEndColumn, interval_.endText);
  }
  // The dated editor overrides this so that an edit offers a save only when its date is not "any"
  // in all three lists.
  AfterIntervalApplied();
}

void ScheduleEditor::Apply() {
  // The window disabled for the save takes the keyboard from the control
  // that had it (Применить, clicked or pressed with Space): it gets it back,
  // and passes it on when it is disabled below.
  ui::FocusReturn focus;
  // The window stays disabled while SaveScheduleSection runs, including any message box it shows.
  ui::SetWindowEnabled(this, false);
  const bool saved = SaveScheduleSection(section_, panel_);
  ui::SetWindowEnabled(this, true);
  focus.Restore();
  // A failed save has said so; the window goes on as after a save.
  buttons_[0]->setText(QStringLiteral("Закрыть"));
  // With Применить disabled, a later OK closes without saving again.
  buttons_[2]->setEnabled(false);
  // The save marked the panel changed with its schedule; a failed one
  // marked nothing and reminds of nothing.
  if (saved) library::PanelChangedMarkCommitted(panel_);
}

void ScheduleEditor::StandartButton_Click(int index) {
  // Half-typed text is dropped first, so a button acts only on what was applied.
  EndFieldTyping();
  switch (index) {
    case 2: Apply(); break;
    case 1:
      // OK saves only when Применить is enabled, that is, when there are unsaved changes.
      if (buttons_[2]->isEnabled()) Apply();
      ui::UnloadForm(this);
      break;
    case 0: ui::UnloadForm(this); break;
    default: break;
  }
}

bool ScheduleEditor::Form_KeyDown(int key) {
  if (key != Qt::Key_F1) return false;
  // The help topic is also kept in the shared state.
  core::Shared().HelpTopic = "outline_57.htm";
  ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_57.htm"));
  return true;
}

bool ScheduleEditor::eventFilter(QObject* watched, QEvent* event) {
  // F1 is taken on any watched control before the time fields get their keys.
  if (event->type() == QEvent::KeyPress && Form_KeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  if (watched != TB1 && watched != TB2) return QWidget::eventFilter(watched, event);
  auto* field = static_cast<QLineEdit*>(watched);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (KeyIntoTimeField(field, *static_cast<QKeyEvent*>(event))) return true;
      // Any other key (an arrow, Home, End, a shortcut) moves the caret itself.
      ResetTyping();
      break;
    case QEvent::MouseButtonPress: ResetTyping(); break;
    case QEvent::FocusIn:
      ResetTyping();
      // The select-all is deferred to the event loop so it runs after the field has taken the
      // focus.
      QTimer::singleShot(0, field, [field] { field->selectAll(); });
      break;
    case QEvent::FocusOut: {
      // Left for another control of the program: what is half typed goes.
      // Another window in front, or a popup, leaves the typing as it is.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) EndFieldTyping();
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vx::schedules
