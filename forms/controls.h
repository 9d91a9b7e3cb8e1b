#pragma once
// How the forms engine reaches the bound controls of the open card: the
// card's control collection in one defined order, the lookup of a control
// by the name and kind its FormControls row gives (with the cached
// position FormControls.Index kept in step), the bound references of each
// kind, and the background colours of the edit states.
//
// Controls as Qt widgets: a text box is a QLineEdit or, multi-line, a
// QPlainTextEdit (Locked is read-only); a combo box a QComboBox (an item's
// data under Qt::UserRole); a list view a ui::ListView; a check box a
// QCheckBox (grey is the partial state); a label a QLabel; an up-down a
// QSpinBox (Min, Max, Value).
#include <QColor>
#include <QPointer>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace vx::ui {
class ListView;
}

namespace vx::forms {

// FormControls.ControlType.
namespace ctl {
inline constexpr int None = 0;
inline constexpr int RequiredText = 1;
inline constexpr int Combo = 2;
inline constexpr int List = 3;
inline constexpr int LinkList = 4;
inline constexpr int ParametrList = 5;
inline constexpr int Check = 6;
inline constexpr int Label = 7;
inline constexpr int UpDown = 8;
inline constexpr int Unbound = 9;
inline constexpr int OptionalText = 10;
}  // namespace ctl

// The kinds the lookup binds: 1 to 8 and 10.
bool IsBindableControlType(int controlType);

// The control collection of a window. Position 0 is the window itself (so
// that 0 can mean "not found"); then every widget below it that carries a
// name, in depth-first order of the widget tree, each widget's children in
// the order they were made. Qt's own inner widgets (unnamed, or named
// "qt_…") are left out, and so is everything inside a control that is not a
// container (a combo box's line edit, a list view's viewport). The order
// depends only on how the card builds itself, so a position cached in
// FormControls.Index names the same control at every load.
std::vector<QWidget*> ControlCollection(const QWidget* window);

// The references the lookup binds, one per kind; a lookup that finds
// nothing leaves them as they were.
struct BoundControls {
  QPointer<QWidget> TextBox;  // QLineEdit or QPlainTextEdit
  QPointer<QComboBox> ComboBox;
  QPointer<ui::ListView> ListView;
  QPointer<ui::ListView> ParametrList;
  QPointer<QCheckBox> CheckBox;
  QPointer<QLabel> Label;
  QPointer<QSpinBox> UpDown;
};
BoundControls& Bound();

// Finds the control `name` on CurrentForm, binds the reference of its kind
// and gives it the background of EditState; returns its position in the
// control collection, 0 when the card has no such control (nothing bound,
// nothing coloured, the metadata unchanged). `index` is the cached
// position (-1 when none is known) and receives the repaired one; a
// missing or stale position is found by name and written to the row of
// (CurrentFormId, name). `controlType` 0 takes the kind from that row. A
// kind outside 1 to 8 and 10, after the row was consulted once, binds
// nothing and returns 0: the lookup always ends. A control found by name
// whose widget class does not fit the kind is not bound either (0).
int FindFormControl(int& index, const QString& name, int controlType);

// Every bound control of CurrentForm (the FormControls rows of
// CurrentFormId, types other than 0 and 9) takes the colour of EditState;
// CurrentFormId 0 first becomes CurrentClassId; nothing when CurrentForm
// is empty. A row whose control the card lacks is passed over.
void ColorFormControls();

// The background colour of a control as the engine sets it (the base colour
// of an input, the window colour of a label).
QColor BackColor(const QWidget* control);
void SetBackColor(QWidget* control, const QColor& color);

// Text boxes: QLineEdit or QPlainTextEdit.
bool IsTextBox(const QWidget* control);
QString TextOf(const QWidget* textBox);
void SetTextOf(QWidget* textBox, const QString& text);
bool IsLocked(const QWidget* textBox);
int SelStart(const QWidget* textBox);
void SetSelStart(QWidget* textBox, int position);

// The control's own Enabled and Visible flags (not those of its containers).
bool OwnEnabled(const QWidget* control);
bool OwnVisible(const QWidget* control);

}  // namespace vx::forms
