#include "scenarios/value_entry_modes.h"

#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "core/shared_state.h"
#include "library/faddscript.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "scenarios/scenario_card.h"
#include "scenarios/scenario_model.h"

namespace vx::scenarios {

namespace {

using library::FAddScript;

std::int32_t Long(const db::Value& v) { return v.IsNull() ? 0 : v.ToLong(); }
QString Text(const db::Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }
std::int32_t Panel() { return core::Shared().CurrentSelection(sel::Code, cls::Panel); }
std::int32_t ScenarioType() { return core::Shared().CurrentSelection(sel::Code, cls::ScenarioType); }

// Fills a list from a query of (item data, text) and chooses the entry
// holding `wanted`, else the first; the choice raises the list's click.
void FillAndChoose(library::ClickComboBox* box, const std::string& sql, std::int32_t wanted) {
  box->clear();
  for (db::Recordset rs = Db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext())
    box->addItem(Text(rs.Get(1)), Long(rs.Get(0)));
  box->setCurrentIndex(-1);
  if (box->count() == 0) return;
  // The open list shows whole entries, however narrow the box.
  box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
  const int at = box->IndexOfData(wanted);
  box->Select(at >= 0 ? at : 0);
}

// ---- Mode 0: an event scenario of the reaction zone CurrentSelection(0, 23)

std::int32_t Zone() { return core::Shared().CurrentSelection(sel::Code, cls::ReactionZone); }

// Whether the dialog edits a stored scenario (its row was found at load).
bool& EditsScenario() {
  static bool edits = false;
  return edits;
}

// The stored control permission: a value the list does not offer is kept
// when the user chooses no entry.
std::int32_t& StoredAllow() {
  static std::int32_t allow = 0;
  return allow;
}

void LoadEventScenario(FAddScript& d) {
  d.PlaceFrame(d.FrEvent, 120);
  d.PlaceFrame(d.FrAllow, 1000);
  d.SetButtonsTop(2000);
  d.SetHeightTwips(3000);
  db::Recordset rs = Db().OpenRecordset("Select * from СИТУАЦИЯ where КОД_СИТУАЦИИ=?", {FAddScript::IDSituation});
  EditsScenario() = !rs.Eof();
  d.TBCommand->clear();
  if (rs.Eof()) {
    d.EventCode = 0;
    StoredAllow() = 1;
  } else {
    d.EventCode = Long(rs["КОД_СОБЫТИЯ"]);
    if (!rs["НАИМЕНОВАНИЕ"].IsNull()) d.TBCommand->setText(Text(rs["НАИМЕНОВАНИЕ"]));
    StoredAllow() = Long(rs["УПРАВЛЕНИЕ"]);
  }
  d.CBAllow->setCurrentIndex(d.CBAllow->IndexOfData(StoredAllow()));
  d.CBE->clear();
  for (db::Recordset ev = Db().OpenRecordset(OfferedEventsSql(Zone(), EditsScenario() ? d.EventCode : 0)); !ev.Eof();
       ev.MoveNext())
    d.CBE->addItem(Text(ev["НАИМЕНОВАНИЕ"]), Long(ev["КОД_СОБЫТИЯ"]));
  d.CBE->setCurrentIndex(-1);
  if (d.CBE->count() > 0) {
    const int at = d.CBE->IndexOfData(d.EventCode);
    d.CBE->Select(at >= 0 ? at : 0);
  }
  // A display unit older than version 3 fires only the event it was given.
  const std::optional<std::int32_t> version = BiuVersion(Db(), Panel());
  d.CBE->setEnabled(!version || *version >= 3);
  d.CheckValues();
}

bool EventScenarioComplete(const FAddScript& d) { return d.CBE->currentIndex() >= 0; }

void StoreEventScenario(FAddScript& d) {
  const std::int32_t event = d.CBE->currentData().toInt();
  const std::int32_t allow = d.CBAllow->currentIndex() >= 0 ? d.CBAllow->currentData().toInt() : StoredAllow();
  db::Recordset zone = Db().OpenRecordset("Select * from РАЗДЕЛ where КОД_РАЗДЕЛА=?", {Zone()});
  d.ScenarioName = zone.Eof()
                       ? d.TBCommand->text()
                       : QString::fromStdString(EventScenarioName(event, Text(zone["НАИМЕНОВАНИЕ"]).toStdString()));
  // The name is made, not typed: it is cut to what the column holds.
  d.ScenarioName = library::CutToWidth(d.ScenarioName, library::TextColumnWidth(Db(), "СИТУАЦИЯ", "НАИМЕНОВАНИЕ"));
  // The scenario and the panel's mark together: the panel's configuration
  // has changed whatever the card does next.
  StoreMarkingPanel(Panel(), [&] {
    // A scenario deleted since the card listed it is not made again: the
    // update finds no row.
    if (FAddScript::IDSituation != 0) {
      Db().Execute("Update СИТУАЦИЯ set КОД_СОБЫТИЯ=?,НАИМЕНОВАНИЕ=?, УПРАВЛЕНИЕ=? where КОД_СИТУАЦИИ=?",
                   {event, d.ScenarioName.toStdString(), allow, FAddScript::IDSituation});
    } else {
      const std::int32_t number = FreeScenarioNumber(Db(), Panel()).value_or(0);
      Db().Execute(
          "Insert into СИТУАЦИЯ (КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ,КОД_ПРИБОРА, "
          "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) values(?,?,?,?,?,?,?)",
          {Zone(), event, number, d.ScenarioName.toStdString(), Panel(), ScenarioType(), allow});
    }
  });
}

// ---- Mode 1: a reaction

// Whether the dialog edits a stored reaction (its row was found at load).
bool& EditsReaction() {
  static bool edits = false;
  return edits;
}

void LoadCommandList(FAddScript& d) {
  d.CBC->clear();
  d.CBC->setCurrentIndex(-1);
  if (d.CBF->currentIndex() < 0) return;
  const std::optional<std::int32_t> version = BiuVersion(Db(), Panel());
  if (!version) return;  // no display unit: no command to offer
  FillAndChoose(d.CBC,
                OfferedStatesSql(d.CBF->currentData().toInt(), FAddScript::IDSituation,
                                 EditsReaction() ? FAddScript::IDCondition : 0, *version),
                FAddScript::IDCondition);
}

void LoadReaction(FAddScript& d) {
  d.PlaceFrame(d.FrReaction, 120);
  d.SetButtonsTop(1100);
  d.SetHeightTwips(1575);
  db::Recordset rs = Db().OpenRecordset("Select * from РЕАКЦИЯ where КОД_РЕАКЦИИ=?", {FAddScript::IDReaction});
  EditsReaction() = !rs.Eof();
  if (rs.Eof()) {
    d.FunctionId = FAddScript::IDCondition = d.DelaySeconds = 0;
  } else {
    d.FunctionId = Long(rs["КОД_ФУНКЦИИ"]);
    FAddScript::IDCondition = Long(rs["КОД_ТИПА_СОСТОЯНИЯ"]);
    d.DelaySeconds = Long(rs["ЗАДЕРЖКА"]);
  }
  QObject::connect(d.CBF, &library::ClickComboBox::Click, &d, [&d] {
    LoadCommandList(d);
    d.CheckValues();
  });
  FillAndChoose(d.CBF, OfferedFunctionsSql(Panel(), ScenarioType(), FAddScript::IDSituation, !EditsReaction(), false),
                d.FunctionId);
  // A stored delay beyond the picker's hour is shown as its last second.
  library::SetPickerSeconds(d.DTP, d.DelaySeconds);
  d.CheckValues();
}

bool ReactionComplete(const FAddScript& d) { return d.CBF->currentIndex() >= 0 && d.CBC->currentIndex() >= 0; }

void StoreReaction(FAddScript& d) {
  const std::int32_t function = d.CBF->currentData().toInt();
  const std::int32_t state = d.CBC->currentData().toInt();
  const std::int32_t delay = library::PickerSeconds(d.DTP);
  StoreMarkingPanel(Panel(), [&] {
    if (FAddScript::IDReaction != 0)  // a reaction deleted meanwhile is not made again
      Db().Execute("Update РЕАКЦИЯ set КОД_ФУНКЦИИ=?, ЗАДЕРЖКА=?, КОД_ТИПА_СОСТОЯНИЯ=? where КОД_РЕАКЦИИ=?",
                   {function, delay, state, FAddScript::IDReaction});
    else
      Db().Execute("Insert into РЕАКЦИЯ (КОД_ФУНКЦИИ, ЗАДЕРЖКА,КОД_СИТУАЦИИ,КОД_ТИПА_СОСТОЯНИЯ) values(?,?,?,?)",
                   {function, delay, FAddScript::IDSituation, state});
  });
}

// ---- Mode 6: a copy of another scenario's reactions

void LoadCopy(FAddScript& d) {
  d.PlaceFrame(d.FrScript, 120);
  d.SetButtonsTop(1100);
  d.SetHeightTwips(1575);
  d.CBScript->clear();
  for (db::Recordset rs = Db().OpenRecordset(CopySourcesSql(FAddScript::IDSituation, ScenarioType(), Panel(), false));
       !rs.Eof(); rs.MoveNext())
    d.CBScript->addItem(Text(rs["Script"]), Long(rs["КОД_СИТУАЦИИ"]));
  d.CBScript->setCurrentIndex(d.CBScript->count() > 0 ? 0 : -1);
}

bool CopyComplete(const FAddScript& d) { return d.CBScript->currentIndex() >= 0; }

void StoreCopy(FAddScript& d) {
  if (d.CBScript->currentIndex() < 0) return;
  const std::int32_t source = d.CBScript->currentData().toInt();
  const std::int32_t n = CountOf(Db(), "Select Count(*) from РЕАКЦИЯ where КОД_СИТУАЦИИ=?", {FAddScript::IDSituation});
  if (n > 0 &&
      ui::MsgBox(QString::fromUtf8(kReplaceQuestionHead) + QString::number(n) + QString::fromUtf8(kReplaceQuestionTail),
                 ui::vbOKCancel | ui::vbQuestion, QString()) != ui::vbOK)
    return;  // the dialog still closes with Ok: nothing was asked to change
  StoreMarkingPanel(Panel(), [&] { ReplaceReactions(Db(), source, FAddScript::IDSituation); });
}

}  // namespace

void RegisterScenarioValueEntryModes() {
  library::RegisterValueEntryMode(
      0, {.load = LoadEventScenario, .complete = EventScenarioComplete, .store = StoreEventScenario});
  library::RegisterValueEntryMode(1, {.load = LoadReaction, .complete = ReactionComplete, .store = StoreReaction});
  library::RegisterValueEntryMode(6, {.load = LoadCopy, .complete = CopyComplete, .store = StoreCopy});
}

}  // namespace vx::scenarios
