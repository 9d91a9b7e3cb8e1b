#pragma once
// What the three schedule editors share: the window (an MDI child beside the
// tree window, without a control box), the interval list LV, the interval
// fields TB1/UD1 and TB2/UD2, ShowInterval, the buttons OK, Применить,
// Отменить/Закрыть and F1 help.
//
// Every key, deletion and pasted text in a time field goes through the
// field's keystroke model (time_field.h): a field shows a whole time or what
// the user typed of one, and an impossible time is refused where it is
// typed, with a beep and a tip that says why. A whole time is written into
// the selected row at once; a half-typed or cleared field changes nothing,
// and when the user leaves it (or chooses another row, template, record or
// date, or a button) it shows its last whole time again. The end follows a
// start typed past it and goes back as far as the end the user gave when
// the start comes back, so a time the start passes through on its way
// never moves the end for good; an end before the start is refused.
//
// An editor belongs to the panel that was current when it opened, and holds
// a section of that panel's schedule image of its own: what it applies goes
// into that panel's image, whatever is selected in the tree by then, and
// two editors open at once never write each other's section.
#include <QFont>
#include <QWidget>
#include <cstdint>

#include "platform/ui/window_registry.h"
#include "schedules/schedule_blob.h"
#include "schedules/schedule_text.h"
#include "schedules/time_field.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vx::ui {
class ListView;
}

namespace vx::schedules {

class ScheduleEditor : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  ScheduleEditor(ScheduleSectionKind kind, const QString& caption, double width, double height);

  // The panel whose schedule this editor edits (0 before it is loaded).
  std::int32_t Panel() const { return panel_; }
  // The working copy of the section.
  const ScheduleSection& Section() const { return section_; }

  ui::ListView* LV;
  QGroupBox* FrameExtention;
  QGroupBox* FrameType;  // the box of the interval fields (weekly, dated)
  QLineEdit* TB1;
  QSpinBox* UD1;
  QLabel* LDash;
  QLineEdit* TB2;
  QSpinBox* UD2;
  QPushButton* StandartButton(int index) const;

  // The record (1-based) that CurrentScheduleRecord names: the template,
  // the dated record, or the holiday date row.
  int CurrentScheduleRecord = 0;
  // The interval list row last clicked (1-based; 0 none).
  int SelectedIntervalRow = 0;

  void FormLoad() override;

  void LV_Click();
  // A step of UD1 (index 1) or UD2 (index 2).
  void UD_Change(int index);
  // A text put into TB1 (index 1) or TB2 (index 2) as a whole (pasted,
  // dropped, an undo): read as that text typed into the emptied field.
  void TB_Change(int index);
  void StandartButton_Click(int index);
  bool Form_KeyDown(int key);
  void ShowInterval(bool apply);

  // The state the buttons show: Clean/Saved ("Закрыть") or Changed.
  void SetChanged(bool changed);

 protected:
  // Places the interval fields inside `frame` at `top` (twips), the
  // fields' group centred on `centre`.
  void PlaceIntervalFields(QWidget* frame, double centre, double top);
  void PlaceButtons(double top);

  // The editor's own part of opening, after the section is loaded.
  virtual void Open() = 0;
  // The record the interval list shows and edits are written to.
  virtual int IntervalRecord() const { return CurrentScheduleRecord; }
  // After an applied interval edit was written into its row.
  virtual void AfterIntervalApplied() { SetChanged(true); }
  // Rebuilds the interval list's columns and rows.
  virtual void FillIntervalRows() = 0;

  // The texts of an interval list row of the record: first byte `firstByte`.
  void SetIntervalCells(int row, int firstByte);
  // Selects interval row 1 and handles it as a click.
  void SelectFirstInterval();

  ScheduleSection section_;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Apply();
  // A key pressed in a time field: a character or a deletion goes through
  // the keystroke model; true when the key is taken so.
  bool KeyIntoTimeField(QLineEdit* field, const QKeyEvent& key);
  // Shows what the keystroke model made of the field: a refusal is told, a
  // whole time is written into the interval.
  void TakeTimeFieldStep(QLineEdit* field, const TimeFieldStep& step);
  // Drops what is half typed in the fields: they show the interval again.
  void EndFieldTyping();
  // The caret moved by the user: the typing's own state is over.
  void ResetTyping();
  // The times the field takes: a start up to 23:40, an end from the start
  // to 23:50.
  TimeRange FieldRange(const QLineEdit* field) const;

  IntervalEditState interval_;
  // The start and the end as the user last gave them (with the row, typed
  // whole, or stepped); the interval shown is their clamp.
  int ownStart_ = 0;
  int ownEnd_ = 0;
  // The caret at the end of a time field was put there by the typing, not
  // by the user.
  bool typedToEnd_ = false;
  // A key typed forward was refused: the rest of that time is held with it.
  TimeRefusal held_ = TimeRefusal::None;
  // The texts the fields showed last, before a text put into one.
  QString shownStart_;
  QString shownEnd_;
  std::int32_t panel_ = 0;
  double width_;  // of the frame, twips
  double height_;
  QPushButton* buttons_[3];
};

// The font of the controls inside the editors' bold frames: the program's
// font, not bold whatever the frame around it.
QFont PlainFont(double pointSize = 0);

// The frames and labels of the editors, laid out in twips.
QGroupBox* ScheduleFrame(QWidget* parent, const char* name, const QString& title, double left, double top, double width,
                         double height, bool bold);

}  // namespace vx::schedules
