/*
 * Lays out and fills a class's card window from the Form and FormControls metadata. LoadClassForm
 * picks the current card, sizes it with PlaceCard against the MDI area and the tree window, loads
 * the class's parameters, opens the card's record query, and then fills each control row by its
 * type. FillTextBox, FillComboBox and RecordValue read the record query and the metadata queries,
 * and write to the controls held by Bound(). FormLoading is raised at the start and lowered once
 * the fill completes.
 */
#include "forms/load.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_parameters.h"
#include "forms/card_registry.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "forms/query_list.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_registry.h"

namespace vx::forms {

namespace {

using vx::db::Recordset;
using vx::db::Value;

// A Form column as a number; Null counts as -1 (the default).
double Number(const Value& v) { return v.IsNull() ? -1.0 : v.ToDouble(); }

// The designed size, or the room when it lies within 10 % of it; never
// less than the designed size, so that the card is never cut off at the
// area's edge (the area scrolls over it instead).
double Fit(const Value& designed, double room) {
  const double d = Number(designed);
  if (d <= 0) return room;  // -1 (or empty) is the default; 0 would divide by zero
  // Example with a designed 10000: a room of 10500 is 5 % off and gives 10500, a room of 9500
  // gives 10000, and a room of 12000 is 20 % off and gives 10000.
  return std::abs(room - d) / d < 0.1 ? std::max(room, d) : d;
}

// A named column as text, empty for Null.
std::string Text(const Recordset& rs, const char* name) {
  const Value& v = rs[name];
  return v.IsNull() ? std::string() : v.ToText();
}

// One FormControls row: Index (-1 for Null), Name, ControlType (0 for Null), Source and Query.
struct ControlRow {
  int index = -1;
  QString name;
  int type = 0;
  std::string source, query;
};

// The record's value of a row: the column its Source names in the record
// query's first row; Null when there is no row or no such column.
Value RecordValue(const Recordset* record, const std::string& source) {
  // An empty Source or a missing record query also gives Null.
  if (!record || record->Eof() || source.empty()) return Value();
  const int i = record->FieldIndex(source);
  return i < 0 ? Value() : record->Get(i);
}

void FillTextBox(const ControlRow& row, const Recordset* record) {
  core::SharedState& s = core::Shared();
  QWidget* box = Bound().TextBox;
  if (!box) return;
  // On a new record, a Query other than empty or "0" supplies a default from its first column; the
  // record's value, read afterwards, replaces it when not Null.
  if (row.query != "0" && !row.query.empty() && s.EditState == model::EditStateKind::StateNew) {
    Recordset def = s.LocalBase.OpenRecordset(core::ExpandPlaceholders(row.query));
    if (!def.Eof() && !def[0].IsNull()) SetTextOf(box, QString::fromStdString(def[0].ToText()));
  }
  const Value v = RecordValue(record, row.source);
  if (!v.IsNull()) SetTextOf(box, QString::fromStdString(v.ToText()));
}

void FillComboBox(const ControlRow& row, const Recordset& cls) {
  core::SharedState& s = core::Shared();
  QComboBox* box = Bound().ComboBox;
  if (!box) return;
  box->clear();
  // The item query gives the text in column 0 and the code in column 1, kept as item data; a row
  // without a code is left out.
  for (Recordset items = s.LocalBase.OpenRecordset(core::ExpandPlaceholders(row.query)); !items.Eof();
       items.MoveNext()) {
    if (items.FieldCount() < 2 || items[1].IsNull()) continue;
    box->addItem(items[0].IsNull() ? QString() : QString::fromStdString(items[0].ToText()),
                 QVariant::fromValue<qlonglong>(items[1].ToLong()));
  }
  // With no Class row the fill raises NoCurrentRecord.
  if (cls.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  const int classId = cls["ClassID"].ToLong();
  std::string table = Text(cls, "Table");
  std::string column = row.source;
  // A Source of "#T.C" reads column C of table T instead of the class's Table; without a dot the
  // column is empty.
  if (!column.empty() && column[0] == '#') {
    const std::string t = column.substr(1);
    const size_t dot = t.find('.');
    table = t.substr(0, dot);
    column = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  }
  // The code is bound after the expansion: only the metadata's own "?" begins a placeholder.
  const std::string sql = "SELECT " + column + " FROM " + table + " WHERE " + Text(cls, "TableId");
  Recordset chosen = s.LocalBase.OpenRecordset(core::ExpandPlaceholders(sql) + "=?",
                                               {Value(s.CurrentSelection(model::sel::Code, classId))});
  // No row, or nothing stored in it: the first item.
  if (chosen.Eof() || chosen[0].IsNull() || box->count() == 0) {
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    return;
  }
  // A stored code that matches no item's data leaves nothing selected.
  box->setCurrentIndex(-1);
  const qlonglong stored = chosen[0].ToLong();
  for (int i = 0; i < box->count(); ++i)
    if (box->itemData(i).toLongLong() == stored) {
      box->setCurrentIndex(i);
      return;
    }
}

}  // namespace

// FLeft and FTop above -1 are used as given; otherwise the card starts beside the tree at the top.
// Example: client 15000 and tree 3000 leave room 12000, so a designed width of 11500, about 4 %
// off, becomes 12000.
CardPlacement PlaceCard(const Value& fLeft, const Value& fTop, const Value& fWidth, const Value& fHeight,
                        double clientWidth, double clientHeight, double treeWidth) {
  CardPlacement p;
  const double room = clientWidth - treeWidth;
  p.left = Number(fLeft) > -1 ? Number(fLeft) : treeWidth;
  p.top = Number(fTop) > -1 ? Number(fTop) : 0;
  p.width = Fit(fWidth, room);
  p.height = Fit(fHeight, clientHeight);
  return p;
}

bool LoadClassForm(std::int32_t classId) {
  core::SharedState& s = core::Shared();
  s.FormLoading = true;
  // Without a selected record, and outside a new record, there is nothing to show.
  if (s.CurrentSelection(model::sel::Code, s.CurrentClassId) == 0 && s.EditState != model::EditStateKind::StateNew)
    return false;
  SelectCardForm();
  QWidget* form = forms::CurrentForm();
  if (!form) return false;
  // Any loaded FFind window's frame is hidden.
  for (QWidget* w : ui::LoadedForms())
    if (ui::FormName(w) == QLatin1String("FFind")) ui::WindowFrame(w)->hide();

  Recordset cls = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {Value(classId)});
  Recordset card = s.LocalBase.OpenRecordset("SELECT * FROM Form WHERE FormID=?", {Value(forms::CurrentFormId())});
  std::vector<ControlRow> rows;
  // Control types 0 and 9 are left out, and rows follow ControlId order.
  for (Recordset rs = s.LocalBase.OpenRecordset(
           "SELECT * FROM FormControls  WHERE ControlType NOT IN(0,9) AND FormID=? ORDER BY ControlId",
           {Value(forms::CurrentFormId())});
       !rs.Eof(); rs.MoveNext())
    rows.push_back({rs["Index"].IsNull() ? -1 : rs["Index"].ToLong(), QString::fromStdString(Text(rs, "Name")),
                    rs["ControlType"].IsNull() ? 0 : rs["ControlType"].ToLong(), Text(rs, "Source"),
                    Text(rs, "Query")});
  if (card.Eof()) {
    ui::MsgBox(QStringLiteral("Карточка ") + ui::FormName(form) + QStringLiteral(" не описана в метаданных (Form ") +
                   QString::number(forms::CurrentFormId()) + QStringLiteral(")"),
               ui::vbCritical, QStringLiteral("Ошибка системы"));
    return false;
  }

  form->setWindowTitle(QString());
  double clientWidth = 0, clientHeight = 0, treeWidth = 0;
  if (QMdiArea* area = ui::MdiArea()) {
    // Sizes are taken in twips, as the metadata uses; with no MDI area the client size stays 0.
    clientWidth = ui::PixelsToTwips(area->viewport()->width());
    clientHeight = ui::PixelsToTwips(area->viewport()->height());
  }
  // The tree window is TreeForm, or FTree when that is empty.
  if (QWidget* tree = ui::FindForm(s.TreeForm.isEmpty() ? QStringLiteral("FTree") : s.TreeForm))
    treeWidth = ui::PixelsToTwips(ui::WindowGeometry(tree).width());
  if (QMdiArea* area = ui::MdiArea()) {
    ui::ScrollMdiAreaHome();
    CardPlacement p =
        PlaceCard(card["FLeft"], card["FTop"], card["FWidth"], card["FHeight"], clientWidth, clientHeight, treeWidth);
    // A card taller than the area brings the area's vertical scroll bar,
    // which narrows the area and the tree window's half of it: the card is
    // widened only to the room left beside the tree then.
    if (p.height > clientHeight && !area->verticalScrollBar()->isVisible()) {
      const double bar = ui::PixelsToTwips(area->verticalScrollBar()->sizeHint().width());
      // The width is worked out again with the client narrowed by the bar and the tree by half of
      // it.
      p.width = PlaceCard(card["FLeft"], card["FTop"], card["FWidth"], card["FHeight"], clientWidth - bar, clientHeight,
                          treeWidth - bar / 2)
                    .width;
    }
    QRect at = ui::TwipsToRect(p.left, p.top, p.width, p.height);
    // Never smaller than what the card's controls cover.
    const QRect controls = form->childrenRect();
    // The rectangle only grows, to cover the bottom-right corner of the card's children.
    at.setSize(at.size().expandedTo(QSize(controls.right() + 1, controls.bottom() + 1)));
    ui::MoveWindow(form, at);
  }

  // The class's parameters are loaded before the controls, so a ParametrList row fills from them.
  LoadClassParametrs(s.CurrentClassId, 0);

  const std::string source = Text(card, "source");
  std::optional<Recordset> record;
  // Without a source query rec is null and every RecordValue gives Null, leaving those controls
  // unchanged.
  if (!source.empty()) record.emplace(s.LocalBase.OpenRecordset(core::ExpandPlaceholders(source)));
  const Recordset* rec = record ? &*record : nullptr;

  for (ControlRow& row : rows) {
    if (!IsBindableControlType(row.type)) {
      ui::MsgBox(QStringLiteral("Не загружен: ") + row.name + QStringLiteral(" (тип элемента ") +
                     QString::number(row.type) + QStringLiteral(")"),
                 ui::vbOKOnly);
      continue;
    }
    // The fills read their control through Bound(), so a row is filled only after FindFormControl
    // returns nonzero for it.
    if (FindFormControl(row.index, row.name, row.type) == 0) {
      ui::MsgBox(QStringLiteral("Не загружен: ") + row.name, ui::vbOKOnly);
      continue;
    }
    switch (row.type) {
      case ctl::RequiredText:
      case ctl::OptionalText: FillTextBox(row, rec); break;
      case ctl::Combo: FillComboBox(row, cls); break;
      case ctl::List:
      case ctl::LinkList: {
        std::string filter;
        FillQueryList(row.query, QString(), row.type == ctl::LinkList ? -1 : 0, filter);
        break;
      }
      case ctl::ParametrList: FillParametrList(); break;
      case ctl::Check: {
        const Value v = RecordValue(rec, row.source);
        // Any nonzero value checks the box.
        if (!v.IsNull() && Bound().CheckBox)
          Bound().CheckBox->setCheckState(v.ToDouble() != 0 ? Qt::Checked : Qt::Unchecked);
        break;
      }
      case ctl::Label: {
        const Value v = RecordValue(rec, row.source);
        if (!v.IsNull() && Bound().Label) Bound().Label->setText(QString::fromStdString(v.ToText()));
        break;
      }
      case ctl::UpDown: {
        const Value v = RecordValue(rec, row.source);
        if (v.IsNull() || !Bound().UpDown) break;
        QSpinBox* u = Bound().UpDown;
        const double x = v.ToDouble();
        // Values outside the spin box's range are clamped: with range 0 to 10, 15 shows 10 and -3
        // shows 0.
        u->setValue(x < u->minimum() ? u->minimum() : x > u->maximum() ? u->maximum() : v.ToLong());
        break;
      }
      default: break;
    }
  }
  SetStandartButtons();
  s.FormLoading = false;
  return true;
}

}  // namespace vx::forms
