#include "library/faddscript.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <map>

#include "core/shared_state.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::library {

namespace {

using vx::db::Database;
using vx::db::Value;

constexpr int kWidthTwips = 5925;
constexpr int kFrameWidth = 5700;
constexpr int kFrameHeight = 855;
constexpr int kTimeFrameHeight = 1300;
constexpr int kButtonHeight = 375;
// The caption and borders of a tool window: what the window's Height counts
// beyond its client area.
constexpr int kNonClientTwips = 345;
constexpr int kRecordClass = 19;  // the block: CurrentSelection(0, 19)

// "a relay or no line action at all": the states that can be commanded or
// are set only as a reaction.
constexpr char kCommandableStates[] =
    " and (КОД_ТИПА_СОСТОЯНИЯ in(Select КОД_ТИПА_СОСТОЯНИЯ from ТИП_ДЕЙСТВИЯ where ТИП=4) or КОД_ТИПА_СОСТОЯНИЯ "
    "not in(Select КОД_ТИПА_СОСТОЯНИЯ from ТИП_ДЕЙСТВИЯ))";

Database& Db() { return core::Shared().LocalBase; }
QString Text(const Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }
std::int32_t Long(const Value& v) { return v.IsNull() ? 0 : v.ToLong(); }

std::map<int, ValueEntryMode>& Modes() {
  static std::map<int, ValueEntryMode> modes;
  return modes;
}

// The mode registered for FRegime, or nullptr.
const ValueEntryMode* RegisteredMode(int regime) {
  auto it = Modes().find(regime);
  return it == Modes().end() ? nullptr : &it->second;
}

QGroupBox* Frame(const char* name, const char* caption, QWidget* parent, int height = kFrameHeight) {
  auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
  g->setObjectName(QString::fromUtf8(name));
  g->resize(ui::TwipsToSize(kFrameWidth, height));
  g->setVisible(false);
  return g;
}

template <class T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromUtf8(name));
  return w;
}

QDateTimeEdit* Picker(const char* name, QWidget* parent) {
  auto* p = Named(new QDateTimeEdit(parent), name);
  p->setDisplayFormat(QStringLiteral("mm:ss"));
  p->setTime(QTime(0, 0));
  p->setMinimumTime(QTime(0, 0));
  p->setMaximumTime(QTime(0, 59, 59));
  return p;
}

}  // namespace

std::int32_t NextIdAbove(Database& db, const std::string& table, const std::string& key, std::int32_t diff) {
  const std::int64_t next = static_cast<std::int64_t>(diff) + 1;
  const std::string sql =
      "Select IIF(Isnull(Max(" + key + "))=true,?,Max(" + key + ")+1) from " + table + " where " + key + ">?";
  vx::db::Recordset rs = db.OpenRecordset(sql, {vx::db::Value(static_cast<long long>(next)), vx::db::Value(diff)});
  return rs.Eof() ? static_cast<std::int32_t>(next) : rs.Get(0).ToLong();
}

int TextColumnWidth(Database& db, const std::string& table, const std::string& column) {
  vx::db::Recordset rs = db.OpenRecordset("Select " + column + " from " + table + " where 1=0");
  const auto& fields = rs.Fields();
  if (fields.empty() || fields[0].type != vx::db::FieldType::Text) return 0;
  return fields[0].size;
}

QString CutToWidth(const QString& text, int width) {
  if (width <= 0) return text;
  const QList<uint> chars = text.toUcs4();
  if (chars.size() <= width) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), width);
}

int PickerSeconds(const QDateTimeEdit* picker) {
  const QTime t = picker->time();
  return t.minute() * 60 + t.second();
}

void SetPickerSeconds(QDateTimeEdit* picker, int seconds) {
  seconds = std::clamp(seconds, 0, 3599);
  picker->setTime(QTime(0, seconds / 60, seconds % 60));
}

void RegisterValueEntryMode(int regime, ValueEntryMode mode) {
  if (!mode.load && !mode.complete && !mode.store)
    Modes().erase(regime);
  else
    Modes()[regime] = std::move(mode);
}

// ---- ClickComboBox

ClickComboBox::ClickComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  connect(this, &QComboBox::activated, this, [this] { emit Click(); });
}

void ClickComboBox::Select(int index) {
  setCurrentIndex(index < count() ? index : -1);
  emit Click();
}

// ---- The dialog

void FAddScript::ResetMembers() {
  FRegime = IDSituation = IDReaction = IDPartType = IDCondition = IDAction = IDDependence = IDConditionType = Diff =
      IDDevice = 0;
  Ok = false;
}

FAddScript::FAddScript()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QString::fromUtf8(kCaption));
  client_ = this;

  bOK = Named(new QPushButton(QStringLiteral("OK"), this), "bOK");
  bOK->setDefault(true);
  bOK->setEnabled(false);
  bCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "bCancel");
  ui::SetCancelButton(this, bCancel);
  connect(bOK, &QPushButton::clicked, this, &FAddScript::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &FAddScript::bCancel_Click);

  auto row = [](QGroupBox* g) {
    auto* lay = new QHBoxLayout(g);
    lay->setContentsMargins(8, 4, 8, 6);
    return lay;
  };

  FrEvent = Frame("FrEvent", "Событие", this);
  CBE = Named(new ClickComboBox(FrEvent), "CBE");
  row(FrEvent)->addWidget(CBE);
  FrAllow = Frame("FrAllow", "Управление", this);
  CBAllow = Named(new ClickComboBox(FrAllow), "CBAllow");
  CBAllow->addItem(QStringLiteral("Запрещено, только как реакция на событие"), 0);
  CBAllow->addItem(QStringLiteral("Разрешено управление с БИУ"), 1);
  row(FrAllow)->addWidget(CBAllow);
  FrCommand = Frame("FrCommand", "Наименование команды", this);
  TBCommand = Named(new QLineEdit(FrCommand), "TBCommand");
  row(FrCommand)->addWidget(TBCommand);
  FrReaction = Frame("FrReaction", "Укажите функцию, команду и время задержки (мин:сек)", this);
  CBF = Named(new ClickComboBox(FrReaction), "CBF");
  CBC = Named(new ClickComboBox(FrReaction), "CBC");
  DTP = Picker("DTP", FrReaction);
  {
    QHBoxLayout* l = row(FrReaction);
    l->addWidget(CBF, 1);
    l->addWidget(CBC, 1);
    l->addWidget(DTP);
  }
  FrSysName = Frame("FrSysName", "Наименование задачи", this);
  TBSystemName = Named(new QLineEdit(FrSysName), "TBSystemName");
  row(FrSysName)->addWidget(TBSystemName);
  FrPartName = Frame("FrPartName", "Наименование типа раздела", this);
  TBPartname = Named(new QLineEdit(FrPartName), "TBPartname");
  row(FrPartName)->addWidget(TBPartname);

  FrAction = Frame("FrAction", "Тип линии, ее номер и состояние", this);
  CBLinetype = Named(new ClickComboBox(FrAction), "CBLinetype");
  CBLinetype->addItem(QStringLiteral("Реле"), 4);
  CBLinetype->addItem(QStringLiteral("Линия контроля"), 5);
  CBLinenumber = Named(new ClickComboBox(FrAction), "CBLinenumber");
  for (int i = 1; i <= 4; ++i) CBLinenumber->addItem(QString::number(i), i);
  CBLinestatus = Named(new ClickComboBox(FrAction), "CBLinestatus");
  {
    QHBoxLayout* l = row(FrAction);
    l->addWidget(CBLinetype, 3);
    l->addWidget(CBLinenumber, 1);
    l->addWidget(CBLinestatus, 3);
  }
  FrTime = Frame("FrTime", "Временные параметры команды", this, kTimeFrameHeight);
  DTPDelay = Picker("DTPDelay", FrTime);
  DTPDuration = Picker("DTPDuration", FrTime);
  {
    auto* v = new QVBoxLayout(FrTime);
    v->setContentsMargins(8, 4, 8, 6);
    auto timeRow = [&](QDateTimeEdit* p, const char* caption) {
      auto* h = new QHBoxLayout;
      h->addWidget(p);
      auto* label = new QLabel(QString::fromUtf8(caption), FrTime);
      label->setWordWrap(true);
      h->addWidget(label, 1);
      v->addLayout(h);
    };
    timeRow(DTPDelay, "Задержка выполнения команды по реле");
    timeRow(DTPDuration, "Время выполнения команды по реле (0-постоянно)");
  }
  FrDependence = Frame("FrDependence", "Функция, оператор сравнения и состояние", this);
  CBFunction = Named(new ClickComboBox(FrDependence), "CBFunction");
  CBOperator = Named(new ClickComboBox(FrDependence), "CBOperator");
  int op = 0;
  for (const char* t : {"=", "<", ">", "<=", ">=", "<>"}) CBOperator->addItem(QString::fromUtf8(t), op++);
  LOperator = Named(new QLabel(QStringLiteral("="), FrDependence), "LOperator");
  LOperator->setAlignment(Qt::AlignCenter);
  LOperator->setVisible(false);
  CBCondition = Named(new ClickComboBox(FrDependence), "CBCondition");
  {
    QHBoxLayout* l = row(FrDependence);
    l->addWidget(CBFunction, 3);
    l->addWidget(CBOperator, 1);
    l->addWidget(LOperator, 1);
    l->addWidget(CBCondition, 3);
  }
  FrScript = Frame("FrScript", "Сценарий", this);
  CBScript = Named(new ClickComboBox(FrScript), "CBScript");
  row(FrScript)->addWidget(CBScript);

  for (ClickComboBox* c :
       {CBLinetype, CBLinenumber, CBLinestatus, CBFunction, CBOperator, CBCondition, CBE, CBC, CBF, CBAllow, CBScript})
    c->setCurrentIndex(-1);

  for (ClickComboBox* c : {CBE, CBC, CBLinenumber, CBOperator, CBCondition})
    connect(c, &ClickComboBox::Click, this, &FAddScript::CheckValues);
  connect(TBPartname, &QLineEdit::textChanged, this, &FAddScript::CheckValues);
  for (QDateTimeEdit* p : {DTP, DTPDelay, DTPDuration})
    connect(p, &QDateTimeEdit::timeChanged, this, &FAddScript::CheckValues);
  connect(CBLinetype, &ClickComboBox::Click, this, [this] {
    LoadLineStateList(CBLinestatus->currentIndex());
    ApplyTimeFrameRule();
    CheckValues();
  });
  connect(CBLinestatus, &ClickComboBox::Click, this, [this] {
    ApplyTimeFrameRule();
    CheckValues();
  });
  connect(CBFunction, &ClickComboBox::Click, this, [this] {
    LoadDependenceStateList(0);
    CheckValues();
  });
  connect(CBScript, &ClickComboBox::Click, this, [this] {
    if (CBScript->currentIndex() >= 0) bOK->setEnabled(true);
  });

  SetButtonsTop(1100);
  SetHeightTwips(1575);
}

void FAddScript::SetHeightTwips(int twips) {
  heightTwips_ = twips;
  // The buttons are never cut off, whatever the caption takes on this system.
  const int client = std::max(twips - kNonClientTwips, buttonsTop_ + kButtonHeight + 75);
  setFixedSize(ui::TwipsToSize(kWidthTwips, client));
}

void FAddScript::SetButtonsTop(int twips) {
  buttonsTop_ = twips;
  bOK->setGeometry(ui::TwipsToRect(150, twips, 2800, kButtonHeight));
  bCancel->setGeometry(ui::TwipsToRect(3030, twips, 2800, kButtonHeight));
  SetHeightTwips(heightTwips_);
}

void FAddScript::PlaceFrame(QGroupBox* frame, int top) {
  frame->move(ui::TwipsToPoint(120, top));
  frame->setVisible(true);
}

void FAddScript::FormLoad() {
  Ok = false;
  switch (FRegime) {
    case 2:
      PlaceFrame(FrSysName, 120);
      PlaceFrame(FrPartName, 1110);
      SetButtonsTop(2000);
      SetHeightTwips(3000);
      LoadTask();
      break;
    case 3:
      PlaceFrame(FrAction, 120);
      SetButtonsTop(1100);
      SetHeightTwips(1575);
      LoadAction();
      break;
    case 4:
      PlaceFrame(FrDependence, 120);
      SetButtonsTop(1100);
      SetHeightTwips(1575);
      LoadDependence();
      break;
    default:
      // The scenario modes come from their own folder; a mode nobody
      // registered shows the empty frame with OK disabled.
      if (const ValueEntryMode* m = RegisteredMode(FRegime); m && m->load) m->load(*this);
      if (FRegime == 6) bOK->setEnabled(false);
      break;
  }
  ui::CenterInClientArea(this);
}

bool FAddScript::FormQueryUnload(ui::UnloadMode mode) {
  if (mode != ui::UnloadMode::FormControlMenu) return false;
  hide();  // the close box only hides: the caller unloads
  return true;
}

void FAddScript::FormUnload() {
  FRegime = IDSituation = IDReaction = IDPartType = IDCondition = IDAction = IDDependence = IDConditionType = Diff = 0;
}

void FAddScript::CheckValues() {
  bool ok = false;
  switch (FRegime) {
    case 2: ok = !TBPartname->text().isEmpty(); break;
    case 3:
      ok = CBLinetype->currentIndex() >= 0 && CBLinenumber->currentIndex() >= 0 && CBLinestatus->currentIndex() >= 0;
      break;
    case 4:
      ok = CBFunction->currentIndex() >= 0 && CBOperator->currentIndex() >= 0 && CBCondition->currentIndex() >= 0;
      break;
    case 6: return;  // OK follows the clicks on the scenario list
    default:
      if (const ValueEntryMode* m = RegisteredMode(FRegime); m && m->complete) ok = m->complete(*this);
      break;
  }
  bOK->setEnabled(ok);
}

void FAddScript::bOK_Click() {
  // A refused store is said and leaves the dialog open with Ok False, so
  // that nothing reads as stored that is not.
  try {
    Store();
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
    return;
  }
  Ok = true;
  hide();
}

void FAddScript::Store() {
  switch (FRegime) {
    case 2: StoreTask(); break;
    case 3: StoreAction(); break;
    case 4: StoreDependence(); break;
    default:
      if (const ValueEntryMode* m = RegisteredMode(FRegime); m && m->store) m->store(*this);
      break;
  }
}

void FAddScript::bCancel_Click() {
  model::SelectionArray& sel = core::Shared().CurrentSelection;
  if (sel.Contains(0, kRecordClass)) sel(0, kRecordClass) = 0;
  hide();
}

// ---- Mode 2: a task

void FAddScript::LoadTask() {
  // The boxes admit what their columns hold (НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ 20).
  const int sysWidth = TextColumnWidth(Db(), "ТИП_РАЗДЕЛА", "НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ");
  const int partWidth = TextColumnWidth(Db(), "ТИП_РАЗДЕЛА", "НАИМЕНОВАНИЕ");
  if (sysWidth > 0) TBSystemName->setMaxLength(sysWidth);
  if (partWidth > 0) TBPartname->setMaxLength(partWidth);
  vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=?", {IDPartType});
  if (rs.Eof()) {
    TBSystemName->clear();
    TBPartname->clear();
  } else {
    TBSystemName->setText(Text(rs["НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ"]));
    TBPartname->setText(Text(rs["НАИМЕНОВАНИЕ"]));
  }
  CheckValues();
}

void FAddScript::StoreTask() {
  Database& db = Db();
  const std::string part =
      CutToWidth(TBPartname->text(), TextColumnWidth(db, "ТИП_РАЗДЕЛА", "НАИМЕНОВАНИЕ")).toStdString();
  const std::string sys =
      CutToWidth(TBSystemName->text(), TextColumnWidth(db, "ТИП_РАЗДЕЛА", "НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ")).toStdString();
  if (IDPartType != 0) {
    db.Execute("Update ТИП_РАЗДЕЛА set НАИМЕНОВАНИЕ=?,НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ=? where КОД_ТИПА_РАЗДЕЛА=?",
               {part, sys, IDPartType});
    return;
  }
  db::InTransaction(db, [&] {
    const std::int32_t id = NextIdAbove(db, "ТИП_РАЗДЕЛА", "КОД_ТИПА_РАЗДЕЛА", Diff);
    db.Execute("Insert into ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ,НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) values(?,?,?)",
               {id, part, sys});
  });
}

// ---- Modes 3 and 4: the owning state

void FAddScript::LoadOwnerState() {
  vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_СОСТОЯНИЯ=?", {IDCondition});
  if (rs.Eof()) return;
  IDDevice = Long(rs["КОД_ТИПА_УСТРОЙСТВА"]);
  FunctionId = Long(rs["КОД_ТИПА_ФУНКЦИИ"]);
  IDCondition = Long(rs["КОД_ТИПА_СОСТОЯНИЯ"]);
}

// ---- Mode 3: a line action

void FAddScript::LoadAction() {
  LoadOwnerState();
  vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_ДЕЙСТВИЯ=?", {IDAction});
  if (rs.Eof()) return;  // a new action: nothing chosen, 1575 high
  // A stored line or state outside what the lists offer is left unchosen
  // (OK then waits for a choice).
  CBLinetype->Select(Long(rs["ТИП"]) == 4 ? 0 : 1);
  const std::int32_t line = Long(rs["ЛИНИЯ"]);
  CBLinenumber->Select(line >= 1 && line <= 4 ? line - 1 : -1);
  const std::int32_t state = Long(rs["СОСТОЯНИЕ"]);
  CBLinestatus->Select(state >= 0 && state < CBLinestatus->count() ? state : -1);
  SetPickerSeconds(DTPDelay, Long(rs["ЗАДЕРЖКА"]));
  SetPickerSeconds(DTPDuration, Long(rs["ДЛИТЕЛЬНОСТЬ"]));
}

void FAddScript::LoadLineStateList(int keep) {
  const bool relay = CBLinetype->currentData().toInt() == 4;
  const int wanted = relay ? 2 : 3;
  if (CBLinestatus->count() == wanted) return;
  CBLinestatus->clear();
  if (relay) {
    for (const char* t : {"выключено", "включено"}) CBLinestatus->addItem(QString::fromUtf8(t));
  } else {
    for (const char* t : {"в норме", "в сработке", "в неисправности"}) CBLinestatus->addItem(QString::fromUtf8(t));
  }
  CBLinestatus->setCurrentIndex(-1);
  if (keep >= 0 && keep < wanted) CBLinestatus->Select(keep);
}

void FAddScript::ApplyTimeFrameRule() {
  const bool relayOn = CBLinetype->currentData().toInt() == 4 && CBLinestatus->currentIndex() == 1;
  if (relayOn) {
    PlaceFrame(FrTime, 1110);
    SetButtonsTop(2520);
    SetHeightTwips(3345);
  } else {
    FrTime->setVisible(false);
    SetButtonsTop(1100);
    SetHeightTwips(2000);
  }
}

void FAddScript::StoreAction() {
  if (IDCondition <= 0) return;
  Database& db = Db();
  const std::int32_t line = CBLinenumber->currentIndex() + 1;
  const std::int32_t state = CBLinestatus->currentIndex();
  const std::int32_t kind = CBLinetype->currentData().toInt();
  const std::int32_t delay = PickerSeconds(DTPDelay);
  const std::int32_t duration = PickerSeconds(DTPDuration);
  if (IDAction != 0) {
    db.Execute("Update ТИП_ДЕЙСТВИЯ set ЛИНИЯ=?,СОСТОЯНИЕ=?,ТИП=?,ЗАДЕРЖКА=?,ДЛИТЕЛЬНОСТЬ=? where КОД_ТИПА_ДЕЙСТВИЯ=?",
               {line, state, kind, delay, duration, IDAction});
    return;
  }
  db::InTransaction(db, [&] {
    const std::int32_t id = NextIdAbove(db, "ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_ДЕЙСТВИЯ", Diff);
    db.Execute(
        "Insert into ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_СОСТОЯНИЯ, "
        "ЛИНИЯ,СОСТОЯНИЕ,ТИП,ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) values(?,?,?,?,?,?,?,?,?)",
        {id, IDDevice, FunctionId, IDCondition, line, state, kind, delay, duration});
  });
}

// ---- Mode 4: a condition or an automatic reaction

void FAddScript::LoadDependence() {
  LoadOwnerState();
  const bool reaction = IDConditionType == 1;
  CBOperator->setVisible(!reaction);
  LOperator->setVisible(reaction);
  if (reaction) {
    CBOperator->Select(0);
    CBOperator->setEnabled(false);
    FrDependence->setTitle(QStringLiteral("Укажите функцию и состояние, в которое она будет переведена"));
  }
  vx::db::Recordset rs =
      Db().OpenRecordset("Select * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_ЗАВИСИМОСТИ=?", {IDDependence});
  if (rs.Eof()) {
    LoadDependenceFunctionList(0);
    LoadDependenceStateList(0);
  } else {
    LoadDependenceFunctionList(Long(rs["ФУНКЦИЯ"]));
    LoadDependenceStateList(Long(rs["СОСТОЯНИЕ"]));
    const std::int32_t op = Long(rs["УСЛОВИЕ"]);
    CBOperator->Select(op >= 0 && op <= 5 ? op : -1);
  }
  CheckValues();
}

void FAddScript::LoadDependenceFunctionList(std::int32_t select) {
  CBFunction->clear();
  vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_ФУНКЦИИ where КОД_ТИПА_УСТРОЙСТВА=?", {IDDevice});
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::int32_t f = Long(rs["КОД_ТИПА_ФУНКЦИИ"]);
    bool offered = IDConditionType == 0;
    if (!offered) {
      vx::db::Recordset n = Db().OpenRecordset(
          std::string("Select Count(*) from ТИП_СОСТОЯНИЯ where КОД_ТИПА_ФУНКЦИИ=?") + kCommandableStates, {f});
      offered = !n.Eof() && Long(n.Get(0)) > 0;
    }
    if (offered) CBFunction->addItem(Text(rs["НАИМЕНОВАНИЕ"]), f);
  }
  CBFunction->setCurrentIndex(-1);
  if (CBFunction->count() == 0) return;
  const int at = CBFunction->IndexOfData(select);
  CBFunction->Select(at >= 0 ? at : 0);
}

void FAddScript::LoadDependenceStateList(std::int32_t select) {
  CBCondition->clear();
  CBCondition->setCurrentIndex(-1);
  if (CBFunction->currentIndex() < 0) return;  // no function to read: the list stays empty
  const bool reaction = IDConditionType == 1;
  if (reaction) CBCondition->addItem(QStringLiteral("Переопределить!"), 0);
  std::string sql = "Select * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_ФУНКЦИИ=?";
  if (reaction) sql += kCommandableStates;
  vx::db::Recordset rs = Db().OpenRecordset(sql, {CBFunction->currentData().toInt()});
  for (; !rs.Eof(); rs.MoveNext()) CBCondition->addItem(Text(rs["НАИМЕНОВАНИЕ"]), Long(rs["КОД_ТИПА_СОСТОЯНИЯ"]));
  CBCondition->setCurrentIndex(-1);
  if (CBCondition->count() == 0) return;
  const int at = CBCondition->IndexOfData(select);
  CBCondition->Select(at >= 0 ? at : 0);
}

void FAddScript::StoreDependence() {
  if (IDCondition <= 0) return;
  Database& db = Db();
  const std::int32_t function = CBFunction->currentData().toInt();
  const std::int32_t state = CBCondition->currentData().toInt();
  const std::int32_t op = std::max(CBOperator->currentIndex(), 0);
  if (IDDependence != 0) {
    db.Execute("Update ТИП_ЗАВИСИМОСТИ set ФУНКЦИЯ=?,СОСТОЯНИЕ=?,ТИП=?,УСЛОВИЕ=? where КОД_ТИПА_ЗАВИСИМОСТИ =?",
               {function, state, IDConditionType, op, IDDependence});
    return;
  }
  db::InTransaction(db, [&] {
    const std::int32_t id = NextIdAbove(db, "ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_ЗАВИСИМОСТИ", Diff);
    db.Execute(
        "Insert into ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_СОСТОЯНИЯ, "
        "ФУНКЦИЯ,СОСТОЯНИЕ,ТИП, УСЛОВИЕ) values(?,?,?,?,?,?,?,?)",
        {id, IDDevice, FunctionId, IDCondition, function, state, IDConditionType, op});
  });
}

}  // namespace vx::library
