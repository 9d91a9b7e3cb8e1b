#pragma once
// What the three schedule editors share: the window (an MDI child beside the
// tree window, without a control box), the interval list LV, the interval
// fields TB1/UD1 and TB2/UD2 with their typing mask and clamp (a colon
// typed where the field has one already is taken as that colon; a field
// that shows a whole time is typed over digit by digit), ShowInterval, the
// buttons OK, Применить, Отменить/Закрыть and F1 help.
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
  void UD_Change();
  // The user's edit of TB1 (index 1) or TB2 (index 2).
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
  // A key pressed in the time field `field` while it shows a whole time
  // and nothing is selected: a digit or a colon typed over the time
  // (TypeOverWholeTime) and applied as any edit; at the end of the text,
  // past a time just typed whole, nothing more is taken, while a caret the
  // user put there (a click, End) begins a new time in place of the old. A
  // Backspace or Delete that would take the colon away takes the caret
  // over it. True when the key is taken so.
  bool TypeIntoTimeField(QLineEdit* field, const QKeyEvent& key);

  IntervalEditState interval_;
  // The caret at the end of a time field was put there by the typing (its
  // edit's handling), not by the user.
  bool caretAfterTyping_ = false;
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
