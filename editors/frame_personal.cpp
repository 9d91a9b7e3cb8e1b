/*
 * The owner panel of the key card, built as a group box of controls placed in twips.
 * FillOwnerLists loads the site's employees, divisions and posts from the local base and sets the
 * shared employee selection through CBPersonal_Click. OwnerMode decides which widgets show: in
 * view the employee list with Add and Edit, in add or edit the three name boxes with Apply and
 * Cancel. bApply_Click writes the employee and a journal row in one transaction, then refreshes
 * the tree and returns to view. FormLoading is raised while the lists are filled, so the handlers
 * that run meanwhile do nothing but record the pick.
 */
#include "editors/frame_personal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "core/selection_state.h"
#include "core/shared_state.h"
#include "editors/personnel_rules.h"
#include "forms/buttons.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "library/journal.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

using namespace forms::widgets;
using vx::db::Recordset;
using vx::db::Value;
namespace cls = model::cls;

// A null field becomes an empty string instead of going through ToText.
QString Q(const Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }
// Returns a reference into the shared selection, so assigning to the result changes the current
// selection itself.
std::int32_t& Sel(int slot, int classId) { return core::Shared().CurrentSelection(slot, classId); }

// Line edits are made read-only while other widgets are disabled; both get the given background
// colour.
void Style(QWidget* w, const QColor& color, bool locked) {
  forms::SetBackColor(w, color);
  if (auto* box = qobject_cast<QLineEdit*>(w))
    box->setReadOnly(locked);
  else
    w->setEnabled(!locked);
}

}  // namespace

FramePersonal::FramePersonal(QWidget* card, QWidget* frameMain, std::function<void()> checkKeyFields, bool* keyChanged)
    : QGroupBox(QStringLiteral("Владелец ключа"), card),
      card_(card),
      frameMain_(frameMain),
      checkKeyFields_(std::move(checkKeyFields)),
      keyChanged_(keyChanged) {
  setObjectName(QStringLiteral("FramePersonal"));
  QFont bold = font();
  bold.setBold(true);
  bold.setPointSizeF(9.75);
  setFont(bold);
  // Positions are in twips. bAdd and bApply share one place, as do bEdit and bCancel;
  // ShowOwnerMode shows only one button of each pair at a time.
  setGeometry(ui::TwipsToRect(120, 4560, 7140, 2790));
  CBPersonal = Control(new QComboBox, this, "CBPersonal", 200, 360, 5310, 315);
  TBF = Control(new QLineEdit, this, "TBF", 200, 360, 1700, 315);
  TBF->setMaxLength(100);
  TBI = Control(new QLineEdit, this, "TBI", 1900, 360, 1700, 315);
  TBI->setMaxLength(50);
  TBO = Control(new QLineEdit, this, "TBO", 3600, 360, 1850, 315);
  TBO->setMaxLength(50);
  CBDivision = Control(new QComboBox, this, "CBDivision", 200, 720, 5310, 315);
  CBRang = Control(new QComboBox, this, "CBRang", 200, 1080, 5310, 315);
  CBRang->setEditable(true);
  CBRang->setInsertPolicy(QComboBox::NoInsert);
  TBTelephon = Control(new QLineEdit, this, "TBTelephon", 200, 1440, 5295, 315);
  TBTelephon->setMaxLength(50);
  TBAddress = Control(new QLineEdit, this, "TBAddress", 200, 1800, 5295, 315);
  TBAddress->setMaxLength(255);
  bAdd = Control(new QPushButton(QStringLiteral("Добавить")), this, "bAdd", 200, 2300, 2200, 375);
  bApply = Control(new QPushButton(QStringLiteral("Применить")), this, "bApply", 200, 2300, 2200, 375);
  bEdit = Control(new QPushButton(QStringLiteral("Редактировать")), this, "bEdit", 2385, 2300, 2200, 375);
  bCancel = Control(new QPushButton(QStringLiteral("Отменить")), this, "bCancel", 2385, 2295, 2200, 375);
  // All four buttons start hidden until ShowOwnerMode picks the pair for the mode.
  for (QPushButton* b : {bAdd, bApply, bEdit, bCancel}) b->hide();
  const struct {
    const char* name;
    const char* text;
    double left, top;
  } labels[] = {{"LIO", "Ф.И.О.", 5580, 450},
                {"LDivisio", "Подразделение", 5535, 840},
                {"Label2", "Должность", 5535, 1200},
                {"Label4", "Телефон", 5535, 1560},
                {"Label3", "Адрес", 5580, 1920}};
  // Each label is drawn 60 twips above the top given in its row.
  for (const auto& l : labels)
    Control(new QLabel(QString::fromUtf8(l.text)), this, l.name, l.left, l.top - 60, 1500, 315);

  // CBPersonal_Click runs on every index change that is not blocked; FillOwnerLists blocks it
  // while it refills the list.
  connect(CBPersonal, &QComboBox::currentIndexChanged, this, [this] { CBPersonal_Click(); });
  connect(bAdd, &QPushButton::clicked, this, [this] { bAdd_Click(); });
  connect(bEdit, &QPushButton::clicked, this, [this] { bEdit_Click(); });
  connect(bApply, &QPushButton::clicked, this, [this] { bApply_Click(); });
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });
  // Any edit in the five text boxes re-checks whether Apply may be pressed.
  for (QLineEdit* box : {TBF, TBI, TBO, TBTelephon, TBAddress})
    connect(box, &QLineEdit::textChanged, this, [this] { OwnerText_Change(); });
}

void FramePersonal::ShowOwnerMode() {
  core::SharedState& s = core::Shared();
  // The buttons appear only while the key card is not in the view state.
  const bool buttons = s.EditState != model::EditStateKind::StateView;
  switch (OwnerMode) {
    case OwnerModeKind::OwnerView:
      for (QLineEdit* b : {TBF, TBI, TBO}) b->hide();
      CBPersonal->show();
      Style(CBDivision, s.ReadOnlyColor, true);
      for (QWidget* w :
           {static_cast<QWidget*>(CBRang), static_cast<QWidget*>(TBTelephon), static_cast<QWidget*>(TBAddress)})
        Style(w, s.ReadOnlyColor, true);
      bAdd->setVisible(buttons);
      bEdit->setVisible(buttons);
      bAdd->setEnabled(true);
      // Edit is offered only while an employee is selected; a selection of 0 means none.
      bEdit->setEnabled(Sel(model::sel::Code, cls::Employee) != 0);
      bApply->hide();
      bCancel->hide();
      break;
    case OwnerModeKind::OwnerAdd:
    case OwnerModeKind::OwnerEdit:
      for (QLineEdit* b : {TBF, TBI, TBO}) {
        b->show();
        Style(b, s.RequiredColor, false);
      }
      CBPersonal->hide();
      // The division list gets the required style only when adding; in edit it keeps the style it
      // already had.
      if (OwnerMode == OwnerModeKind::OwnerAdd) Style(CBDivision, s.RequiredColor, false);
      for (QWidget* w :
           {static_cast<QWidget*>(CBRang), static_cast<QWidget*>(TBTelephon), static_cast<QWidget*>(TBAddress)})
        Style(w, s.RequiredColor, false);
      bAdd->hide();
      bEdit->hide();
      bApply->setVisible(buttons);
      bCancel->setVisible(buttons);
      break;
  }
}

void FramePersonal::FillOwnerLists(std::int32_t site, std::int32_t employee) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  // FormLoading stays raised until the end, so CBPersonal_Click and MarkKeyChanged do nothing
  // while the lists are being filled.
  s.FormLoading = true;
  for (QLineEdit* b : {TBF, TBI, TBO, TBTelephon, TBAddress}) b->clear();
  CBDivision->clear();
  CBRang->clear();
  {
    // Clearing and adding entries without the blocker would fire CBPersonal_Click once for each
    // change.
    const QSignalBlocker quiet(CBPersonal);
    CBPersonal->clear();
  }
  int chosen = -1;
  std::int32_t division = 0, post = 0;
  for (Recordset rs =
           db.OpenRecordset("SELECT * FROM ПЕРСОНАЛ WHERE КОД_ОБЪЕКТА=? ORDER BY ФАМИЛИЯ,ИМЯ,ОТЧЕСТВО", {site});
       !rs.Eof(); rs.MoveNext()) {
    const std::int32_t code = rs["КОД_ПЕРСОНАЛА"].ToLong();
    {
      const QSignalBlocker quiet(CBPersonal);
      CBPersonal->addItem(EmployeeEntryText(Q(rs["ФАМИЛИЯ"]), Q(rs["ИМЯ"]), Q(rs["ОТЧЕСТВО"])), code);
    }
    // Only a nonzero employee that is found in the list fills the boxes. Otherwise chosen stays -1
    // and division and post stay 0.
    if (code == employee && employee != 0) {
      chosen = CBPersonal->count() - 1;
      division = rs["КОД_ПОДРАЗДЕЛЕНИЯ"].IsNull() ? 0 : rs["КОД_ПОДРАЗДЕЛЕНИЯ"].ToLong();
      post = rs["КОД_ДОЛЖНОСТИ"].IsNull() ? 0 : rs["КОД_ДОЛЖНОСТИ"].ToLong();
      TBF->setText(Q(rs["ФАМИЛИЯ"]));
      TBI->setText(Q(rs["ИМЯ"]));
      TBO->setText(Q(rs["ОТЧЕСТВО"]));
      TBTelephon->setText(Q(rs["ТЕЛЕФОН"]));
      TBAddress->setText(Q(rs["АДРЕС"]));
    }
  }
  {
    const QSignalBlocker quiet(CBPersonal);
    CBPersonal->setCurrentIndex(chosen);
  }
  // Called directly once, with FormLoading still raised. This stores the chosen employee in the
  // selection, or 0 when chosen is -1, and returns before it refills anything.
  CBPersonal_Click();
  int divisionAt = -1;
  for (Recordset rs = db.OpenRecordset(
           "SELECT ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ, ПОДРАЗДЕЛЕНИЕ.КОД_РОДИТЕЛЯ, ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ, "
           "ОБЪЕКТ.НАИМЕНОВАНИЕ as Объект FROM ПОДРАЗДЕЛЕНИЕ LEFT JOIN ОБЪЕКТ ON "
           "ПОДРАЗДЕЛЕНИЕ.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА WHERE ПОДРАЗДЕЛЕНИЕ.КОД_ОБЪЕКТА=? ORDER BY "
           "ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ",
           {site});
       !rs.Eof(); rs.MoveNext()) {
    const std::int32_t code = rs[0].ToLong();
    // A division is a root when its parent code is null or 0.
    const bool root = rs[1].IsNull() || rs[1].ToLong() == 0;
    CBDivision->addItem(DivisionEntryText(Q(rs[3]), Q(rs[2]), root), code);
    if (code == division) divisionAt = CBDivision->count() - 1;
  }
  // When the employee's division is not in the list, or there is no employee, the first division
  // is chosen.
  if (CBDivision->count() > 0) CBDivision->setCurrentIndex(divisionAt >= 0 ? divisionAt : 0);
  // Entry 0 is the plain-employee post with code 0. postAt stays 0 when the employee has no post
  // or the post is not listed.
  CBRang->addItem(QString::fromUtf8(kPlainEmployeePost), 0);
  int postAt = 0;
  for (Recordset rs = db.OpenRecordset("SELECT * FROM ДОЛЖНОСТЬ ORDER BY НАИМЕНОВАНИЕ"); !rs.Eof(); rs.MoveNext()) {
    const std::int32_t code = rs["КОД_ДОЛЖНОСТИ"].ToLong();
    CBRang->addItem(Q(rs["НАИМЕНОВАНИЕ"]), code);
    if (code == post && post != 0) postAt = CBRang->count() - 1;
  }
  CBRang->setCurrentIndex(postAt);
  s.FormLoading = false;
}

void FramePersonal::MarkKeyChanged() {
  core::SharedState& s = core::Shared();
  // Changes made by filling the lists never mark the key as changed.
  if (s.FormLoading) return;
  forms::CheckRequiredFields();
  s.PanelChanged = true;
  *keyChanged_ = true;
}

void FramePersonal::CBPersonal_Click() {
  core::SharedState& s = core::Shared();
  const int at = CBPersonal->currentIndex();
  // With no entry chosen, the selection is set to 0 and nothing else runs.
  if (at < 0) {
    Sel(model::sel::Code, cls::Employee) = 0;
    return;
  }
  Sel(model::sel::Code, cls::Employee) = CBPersonal->itemData(at).toInt();
  // During a load only the selection is updated. After a user pick the lists are refilled for that
  // employee with card updates paused, and then Edit and the key card's field check are refreshed.
  if (s.FormLoading) return;
  card_->setUpdatesEnabled(false);
  FillOwnerLists(Sel(model::sel::Code, cls::Site), Sel(model::sel::Code, cls::Employee));
  card_->setUpdatesEnabled(true);
  if (OwnerMode == OwnerModeKind::OwnerView) bEdit->setEnabled(Sel(model::sel::Code, cls::Employee) != 0);
  if (checkKeyFields_) checkKeyFields_();
}

void FramePersonal::bAdd_Click() {
  frameMain_->setEnabled(false);
  // Refilling with employee 0 leaves no entry chosen, empties the boxes and selects the first
  // division.
  FillOwnerLists(Sel(model::sel::Code, cls::Site), 0);
  OwnerMode = OwnerModeKind::OwnerAdd;
  ShowOwnerMode();
  // Apply stays disabled until OwnerText_Change reports the fields complete. In edit mode this
  // means a box must be changed first.
  bApply->setEnabled(false);
  TBF->setFocus();
}

void FramePersonal::bEdit_Click() {
  frameMain_->setEnabled(false);
  OwnerMode = OwnerModeKind::OwnerEdit;
  ShowOwnerMode();
  bApply->setEnabled(false);
  TBF->setFocus();
}

void FramePersonal::OwnerText_Change() {
  bApply->setEnabled(OwnerFieldsComplete(TBF->text(), TBI->text(), TBO->text(), TBTelephon->text(), TBAddress->text()));
}

// The post of the list, or the one typed into it (found by name or added).
std::int32_t FramePersonal::ResolvePost() {
  const int at = CBRang->currentIndex();
  // The index and the text match only when the user picked an entry. Otherwise the text was typed:
  // FindOrAddPost gives its code, and the entry is reused if the list already holds that code or
  // appended if it does not.
  if (at >= 0 && CBRang->currentText() == CBRang->itemText(at)) return CBRang->itemData(at).toInt();
  const QString typed = CBRang->currentText();
  const std::int32_t code = FindOrAddPost(typed.toStdString());
  int found = CBRang->findData(code);
  if (found < 0) {
    CBRang->addItem(typed, code);
    found = CBRang->count() - 1;
  }
  CBRang->setCurrentIndex(found);
  return code;
}

bool FramePersonal::bApply_Click() {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  const bool adding = OwnerMode == OwnerModeKind::OwnerAdd;
  EmployeeFields f;
  f.surname = TBF->text().toStdString();
  f.name = TBI->text().toStdString();
  f.patronymic = TBO->text().toStdString();
  f.phone = TBTelephon->text().toStdString();
  f.address = TBAddress->text().toStdString();
  // With no division chosen, the division is stored as 0.
  f.division = CBDivision->currentIndex() >= 0 ? CBDivision->currentData().toInt() : 0;
  const std::int32_t site = Sel(model::sel::Code, cls::Site);
  std::int32_t employee = Sel(model::sel::Code, cls::Employee);
  try {
    core::SelectionSnapshot selection;
    vx::db::Transaction transaction(db);
    // The post is resolved after the transaction has opened, so it runs within the same try as the
    // employee write.
    f.post = ResolvePost();
    if (adding) {
      employee = AddEmployee(site, f);
    } else {
      UpdateEmployee(employee, f);
    }
    library::AddJournalRecord(adding ? library::JournalOperation::Created : library::JournalOperation::Changed,
                              employee, cls::Employee, std::string());
    transaction.Commit();
  } catch (const std::exception& e) {
    // On failure the error is shown and the mode stays, with frameMain still disabled, so the user
    // can correct the fields and press Apply again.
    ui::ShowSystemError(e);
    return false;
  }
  Sel(model::sel::Code, cls::Employee) = employee;
  const QString entry = EmployeeEntryText(TBF->text(), TBI->text(), TBO->text());
  if (adding) {
    CBPersonal->addItem(entry, employee);
    CBPersonal->setCurrentIndex(CBPersonal->count() - 1);  // the pick refills the lists
  } else if (CBPersonal->currentIndex() >= 0) {
    CBPersonal->setItemText(CBPersonal->currentIndex(), entry);
  }
  try {
    core::SelectionSnapshot selection;
    // A new employee refreshes its site node, where it must appear. An edited one refreshes its
    // own node.
    if (adding)
      tree::RefreshTree(tree::RefreshKind::Refresh, cls::Site, site, 1, 0, false);
    else
      tree::RefreshTree(tree::RefreshKind::Refresh, cls::Employee, employee, 1, 0, false);
  } catch (const std::exception&) {
    // The employee is saved; the tree shows it at its next refresh.
  }
  OwnerMode = OwnerModeKind::OwnerView;
  ShowOwnerMode();
  frameMain_->setEnabled(true);
  return true;
}

void FramePersonal::bCancel_Click() {
  // Rebuilds the boxes from the base for the selected employee, which drops whatever was typed.
  FillOwnerLists(Sel(model::sel::Code, cls::Site), Sel(model::sel::Code, cls::Employee));
  OwnerMode = OwnerModeKind::OwnerView;
  ShowOwnerMode();
  frameMain_->setEnabled(true);
}

}  // namespace vx::editors
