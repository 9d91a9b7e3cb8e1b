/*
 * Walks a card's widget tree into a position-indexed control collection and looks controls up by
 * name against their FormControls rows in the local database. A found widget is bound into the
 * static BoundControls reference of its kind, and its background is painted for the current
 * EditState. FindFormControl is the centre: it trusts a cached Index when the widget at that
 * position still carries the name, otherwise it searches by name and writes the new position back
 * to FormControls. ColorFormControls runs that lookup for every row of the current form. The
 * remaining helpers hide the differences between QLineEdit and QPlainTextEdit, and between labels
 * and inputs when colouring.
 */
#include "forms/controls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextCursor>
#include <string>

#include "core/shared_state.h"
#include "forms/current_form.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/list_view.h"

namespace vx::forms {

namespace {

// Unnamed widgets and Qt's "qt_"-prefixed inner widgets never take a position, though their
// children are still walked.
bool IsNamed(const QWidget* w) {
  const QString name = w->objectName();
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// A control whose inside is its own business.
bool IsLeafControl(const QWidget* w) {
  // The children of these are never walked, so a combo box's line edit or a scroll area's viewport
  // takes no position.
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w);
}

void Collect(const QWidget* parent, std::vector<QWidget*>& out) {
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Top-level windows parented to the card, such as dialogs, are skipped together with
    // everything under them.
    if (!w || w->isWindow()) continue;
    if (IsNamed(w)) out.push_back(w);
    // Recursion does not depend on the widget's name, so named controls inside unnamed containers
    // still get positions.
    if (!IsLeafControl(w)) Collect(w, out);
  }
}

// The ControlType of the row (CurrentFormId, name); -1 when there is none.
int RowControlType(const QString& name) {
  core::SharedState& s = core::Shared();
  vx::db::Recordset rs =
      s.LocalBase.OpenRecordset("SELECT ControlType FROM FormControls WHERE FormID=? AND Name=?",
                                {vx::db::Value(forms::CurrentFormId()), vx::db::Value(name.toStdString())});
  // Returns -1 both when there is no row and when the type is NULL, so the caller keeps the type
  // it already had.
  if (rs.Eof() || rs[0].IsNull()) return -1;
  return rs[0].ToLong();
}

// Binds `w` as a control of `type` and colours it; false when the widget is
// not of that kind.
bool Bind(QWidget* w, int type) {
  core::SharedState& s = core::Shared();
  // In view mode every coloured kind gets ReadOnlyColor; otherwise required text and combos get
  // RequiredColor, and optional text and lists get OptionalColor. Check boxes and up-downs are
  // bound but not coloured.
  const bool view = s.EditState == model::EditStateKind::StateView;
  BoundControls& b = Bound();
  switch (type) {
    case ctl::RequiredText:
    case ctl::OptionalText:
      // On a false return the reference of this kind keeps its earlier value.
      if (!IsTextBox(w)) return false;
      b.TextBox = w;
      SetBackColor(w, view ? s.ReadOnlyColor : (type == ctl::RequiredText ? s.RequiredColor : s.OptionalColor));
      return true;
    case ctl::Combo: {
      auto* c = qobject_cast<QComboBox*>(w);
      if (!c) return false;
      b.ComboBox = c;
      SetBackColor(w, view ? s.ReadOnlyColor : s.RequiredColor);
      return true;
    }
    case ctl::List:
    case ctl::LinkList:
    case ctl::ParametrList: {
      auto* l = qobject_cast<ui::ListView*>(w);
      if (!l) return false;
      (type == ctl::ParametrList ? b.ParametrList : b.ListView) = l;
      SetBackColor(w, view ? s.ReadOnlyColor : s.OptionalColor);
      return true;
    }
    case ctl::Check: {
      auto* c = qobject_cast<QCheckBox*>(w);
      if (!c) return false;
      b.CheckBox = c;
      return true;
    }
    case ctl::Label: {
      auto* l = qobject_cast<QLabel*>(w);
      if (!l) return false;
      b.Label = l;
      SetBackColor(w, QApplication::palette().color(QPalette::Button));
      return true;
    }
    case ctl::UpDown: {
      auto* u = qobject_cast<QSpinBox*>(w);
      if (!u) return false;
      b.UpDown = u;
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool IsBindableControlType(int controlType) {
  // 1 to 8 runs from RequiredText to UpDown; 0 None and 9 Unbound fall outside, and 10 is added on
  // its own.
  return (controlType >= ctl::RequiredText && controlType <= ctl::UpDown) || controlType == ctl::OptionalText;
}

std::vector<QWidget*> ControlCollection(const QWidget* window) {
  std::vector<QWidget*> out;
  if (!window) return out;
  out.push_back(const_cast<QWidget*>(window));
  Collect(window, out);
  return out;
}

BoundControls& Bound() {
  static BoundControls bound;
  return bound;
}

int FindFormControl(int& index, const QString& name, int controlType) {
  core::SharedState& s = core::Shared();
  QWidget* form = forms::CurrentForm();
  // With no open card or an empty name, returns 0 without touching index or the database.
  if (!form || name.isEmpty()) return 0;
  const std::vector<QWidget*> controls = ControlCollection(form);
  bool typeFromRow = false;
  // Reads the row's ControlType at most once per call; a missing row or a NULL type leaves
  // controlType as passed.
  auto takeRowType = [&] {
    if (typeFromRow) return;
    typeFromRow = true;
    const int t = RowControlType(name);
    if (t >= 0) controlType = t;
  };
  // Without a cached position, the row's type is read first and overrides even a nonzero type
  // passed in.
  if (index == -1) takeRowType();
  bool searched = false;
  for (;;) {
    // Position 0 is the window itself, so it is never a valid cache; the position must also be in
    // range, and the widget there must still carry the name.
    const bool valid = index > 0 && index < static_cast<int>(controls.size()) &&
                       controls[static_cast<size_t>(index)]->objectName() == name;
    if (valid) {
      // A type that cannot be bound gets one chance to be replaced by the row's type. For example,
      // type 0 with a valid index 7 and a row type of 2 binds the widget at 7 as a combo.
      if (!IsBindableControlType(controlType)) takeRowType();
      if (!IsBindableControlType(controlType)) return 0;
      return Bind(controls[static_cast<size_t>(index)], controlType) ? index : 0;
    }
    // Only one search is made; the found position then passes the validity test on the next pass,
    // so the loop always ends.
    if (searched) return 0;
    searched = true;
    int found = 0;
    // Starts at 1 and stops at the first match, so a duplicated name resolves to the earlier
    // widget in tree order.
    for (size_t i = 1; i < controls.size(); ++i)
      if (controls[i]->objectName() == name) {
        found = static_cast<int>(i);
        break;
      }
    if (found == 0) return 0;
    index = found;
    // The position is written before binding, so it is stored even if the widget class then fails
    // to fit the kind.
    s.LocalBase.Execute(
        "UPDATE FormControls SET [Index]=? WHERE FormID=? AND Name=?",
        {vx::db::Value(index), vx::db::Value(forms::CurrentFormId()), vx::db::Value(name.toStdString())});
  }
}

void ColorFormControls() {
  core::SharedState& s = core::Shared();
  // A form id of 0 counts as unset and is replaced by the class id before the rows are read.
  if (forms::CurrentFormId() == 0) forms::SetCurrentFormId(s.CurrentClassId);
  if (!forms::CurrentForm()) return;
  struct Row {
    int index;
    QString name;
    int type;
  };
  std::vector<Row> rows;
  // The rows are copied into memory and the recordset is closed before any lookup runs, since a
  // lookup can update FormControls; a NULL Index becomes -1, which forces a search by name.
  for (vx::db::Recordset rs = s.LocalBase.OpenRecordset(
           "SELECT * FROM FormControls WHERE ControlType NOT IN(0,9) AND FormID=? ORDER BY ControlId",
           {vx::db::Value(forms::CurrentFormId())});
       !rs.Eof(); rs.MoveNext())
    rows.push_back({rs["Index"].IsNull() ? -1 : rs["Index"].ToLong(), QString::fromStdString(rs["Name"].ToText()),
                    rs["ControlType"].IsNull() ? 0 : rs["ControlType"].ToLong()});
  // The result is ignored, so a row whose control the card lacks is simply passed over.
  for (Row& r : rows) FindFormControl(r.index, r.name, r.type);
}

QColor BackColor(const QWidget* control) {
  if (!control) return {};
  // Labels are read through the Window role and inputs through Base, the same roles SetBackColor
  // writes.
  return control->palette().color(qobject_cast<const QLabel*>(control) ? QPalette::Window : QPalette::Base);
}

void SetBackColor(QWidget* control, const QColor& color) {
  if (!control) return;
  QPalette p = control->palette();
  if (qobject_cast<QLabel*>(control)) {
    p.setColor(QPalette::Window, color);
    // A QLabel does not fill its background by default, so without this the Window colour would
    // not show.
    control->setAutoFillBackground(true);
  } else {
    p.setColor(QPalette::Base, color);
  }
  control->setPalette(p);
}

bool IsTextBox(const QWidget* control) {
  return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control);
}

QString TextOf(const QWidget* textBox) {
  if (auto* e = qobject_cast<const QLineEdit*>(textBox)) return e->text();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(textBox)) return e->toPlainText();
  return {};
}

void SetTextOf(QWidget* textBox, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(textBox)) e->setText(text);
  // The two checks are separate ifs rather than if-else; a widget is at most one of the two
  // classes, and any other widget is left unchanged.
  if (auto* e = qobject_cast<QPlainTextEdit*>(textBox)) e->setPlainText(text);
}

bool IsLocked(const QWidget* textBox) {
  if (auto* e = qobject_cast<const QLineEdit*>(textBox)) return e->isReadOnly();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(textBox)) return e->isReadOnly();
  return false;
}

int SelStart(const QWidget* textBox) {
  if (auto* e = qobject_cast<const QLineEdit*>(textBox)) return e->cursorPosition();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(textBox)) return e->textCursor().position();
  return 0;
}

void SetSelStart(QWidget* textBox, int position) {
  if (auto* e = qobject_cast<QLineEdit*>(textBox)) e->setCursorPosition(position);
  if (auto* e = qobject_cast<QPlainTextEdit*>(textBox)) {
    QTextCursor c = e->textCursor();
    c.setPosition(position);
    e->setTextCursor(c);
  }
}

// WA_ForceDisabled is set only by the widget's own setEnabled(false), whereas isEnabled is also
// false under a disabled container.
bool OwnEnabled(const QWidget* control) { return !control->testAttribute(Qt::WA_ForceDisabled); }

// isHidden reflects only the widget's own hide(), whereas isVisible is also false under a hidden
// container or before the window is shown.
bool OwnVisible(const QWidget* control) { return !control->isHidden(); }

}  // namespace vx::forms
