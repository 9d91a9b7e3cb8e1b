/*
 * Edits one employee: surname, name and patronymic, address, phone, a post that can be picked or
 * typed, a division, and a list of the employee's keys. FormLoad loads the record, sets a default
 * post and the division, adds each key's partition numbers and remembers the division in
 * DivisionAtLoad. ToApply turns a typed post into a post code and saves through SaveClassForm.
 * When an existing employee's stored name changed, it marks the panels that name the employee.
 * After a save it refreshes the site in the tree and, if the division changed since load, removes
 * the employee's node under the old division.
 */
#include "editors/cfpersonal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <exception>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "editors/card_apply.h"
#include "editors/personnel_rules.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_widgets.h"
#include "forms/load.h"
#include "forms/save.h"
#include "library/panel_marks.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

using namespace forms::widgets;
namespace cls = model::cls;

// The employee's name as the settings file names a key by its owner
// (surname, name and patronymic as stored); empty for no row.
std::string OwnerName(std::int32_t employee) {
  // The three parts are joined with '|' in the query, so surname S, name N and patronymic P read
  // as "S|N|P". ToApply compares this text before and after the save.
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(
      "SELECT ФАМИЛИЯ & '|' & ИМЯ & '|' & ОТЧЕСТВО FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=?", {vx::db::Value(employee)});
  return rs.Eof() ? std::string() : rs[0].ToText();
}

// These are the columns of the key list that FormLoad reads and writes: 4 holds the key code, 1
// the partition numbers shown.
constexpr int kKeyCodeColumn = 4;
constexpr int kPartitionsColumn = 1;

}  // namespace

CFPersonal::CFPersonal() : CardFrame(kFormName, kWidth, kHeight) {
  setAutoFillBackground(true);
  AddCaptionBand();
  LC1->setText(QStringLiteral("СОТРУДНИК"));
  SSTab1 = Control(new QTabWidget, this, "SSTab1", 0, 630, 7335, 8940);
  auto* page = new QWidget;
  SSTab1->addTab(page, QStringLiteral("Сотрудник"));
  SSTab1->addTab(new QWidget, QString());
  SSTab1->setTabEnabled(1, false);
  SSTab1->setTabVisible(1, false);
  FrameMain = Frame(page, "FrameMain", QString(), 100, 105, 7100, 4920, true);
  QGroupBox* name = Frame(FrameMain, "FrameName", QStringLiteral("Фамилия, Имя, Отчество"), 0, 0, 7050, 840);
  TBSurName = Control(new QLineEdit, name, "TBSurName", 200, 360, 2200, 330);
  TBName = Control(new QLineEdit, name, "TBName", 2520, 360, 2000, 330);
  TBLastName = Control(new QLineEdit, name, "TBLastName", 4635, 360, 2000, 330);
  for (QLineEdit* box : {TBSurName, TBName, TBLastName}) box->setMaxLength(50);
  Control(new QLabel(QStringLiteral("-")), name, "Label1", 2420, 380, 100, 330);
  Control(new QLabel(QStringLiteral("-")), name, "Label5", 4535, 380, 100, 330);
  QGroupBox* address = Frame(FrameMain, "FrameAddress", QStringLiteral("Адрес"), 0, 920, 7050, 1035);
  TBAddress = Control(new TextArea, address, "TBAddress", 200, 360, 6650, 560);
  TBAddress->setMaxLength(255);
  QGroupBox* phone = Frame(FrameMain, "FrameTelephon", QStringLiteral("Телефон"), 0, 2000, 7050, 1035);
  TBTelephone = Control(new TextArea, phone, "TBTelephone", 200, 360, 6650, 560);
  TBTelephone->setMaxLength(50);
  QGroupBox* rang = Frame(FrameMain, "FrameRang", QStringLiteral("Должность"), 0, 3100, 7050, 840);
  CBPost = Control(new QComboBox, rang, "CBPost", 200, 360, 6650, 315);
  // The post box takes typed text without adding it to the list; ToApply turns such text into a
  // post code before saving.
  CBPost->setEditable(true);
  CBPost->setInsertPolicy(QComboBox::NoInsert);
  CBPost->lineEdit()->setMaxLength(100);
  QGroupBox* division = Frame(FrameMain, "FrameDivision", QStringLiteral("Подразделение"), 0, 4045, 7050, 840);
  CBDivision = Control(new QComboBox, division, "CBDivision", 200, 360, 6650, 315);
  QGroupBox* keys = Frame(page, "FrameKeys", QStringLiteral("Ключи сотрудника"), 100, 5150, 7050, 3250);
  LVItem = Control(new ui::ListView, keys, "LVItem", 195, 360, 6655, 2750);
  AddStandartButtons(9620);

  connect(TBSurName, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(TBName, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(TBLastName, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(TBAddress, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
  connect(TBTelephone, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
  connect(CBPost, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(CBPost, &QComboBox::editTextChanged, this, [this] { Changed(); });
  // A division change also writes the selected division code to the shared selection, not just the
  // required-field check.
  connect(CBDivision, &QComboBox::currentIndexChanged, this, [this] { CBDivision_Click(); });
  FinishFrame();
}

void CFPersonal::Changed() {
  if (!core::Shared().FormLoading) forms::CheckRequiredFields();
}

void CFPersonal::FormLoad() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  try {
    if (!LoadRecord()) return;
    s.FormLoading = true;
    // An employee without a post is a plain " Сотрудник" (code 0).
    if (CBPost->currentIndex() < 0 && CBPost->currentText().isEmpty()) CBPost->setCurrentIndex(CBPost->findData(0));
    SetAppearanceForm();
    // A new employee starts in the division held in the selection, if the combo has it. For an
    // existing one the selection takes the loaded division.
    if (isNew) {
      const int at = CBDivision->findData(Sel(model::sel::Code, cls::Division));
      if (at >= 0) CBDivision->setCurrentIndex(at);
    } else if (CBDivision->currentIndex() >= 0) {
      Sel(model::sel::Code, cls::Division) = CBDivision->currentData().toInt();
    }
    for (ui::ListItem* item : LVItem->Items()) {
      // Column 1 holding "2" with numbers "5" becomes "2, 5". A key with no numbers is left as it
      // is.
      const QString numbers = KeyPartitionNumbers(item->SubItem(kKeyCodeColumn).toInt());
      if (numbers.isEmpty()) continue;
      const QString before = item->SubItem(kPartitionsColumn);
      item->SetSubItem(kPartitionsColumn, before.isEmpty() ? numbers : before + QStringLiteral(", ") + numbers);
    }
    // This is recorded after the preselection, so for a new employee it is the preselected
    // division. ToApply compares it with the division at save time.
    DivisionAtLoad = Sel(model::sel::Code, cls::Division);
  } catch (const std::exception& e) {
    // A card that cannot show its record says why and does not stay open.
    ui::ShowSystemError(e);
    // On any load error the message is shown and the card is withdrawn, so the rest of the load
    // never runs.
    Withdraw();
    return;
  }
  s.FormLoading = false;
  if (s.EditState != model::EditStateKind::StateView) forms::CheckRequiredFields();
}

void CFPersonal::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  SSTab1->resize(width(), SSTab1->height());
  FrameMain->setEnabled(s.EditState != model::EditStateKind::StateView);
  FrCaption->resize(width(), FrCaption->height());
}

void CFPersonal::CBDivision_Click() {
  core::SharedState& s = core::Shared();
  if (s.FormLoading) return;
  // With no division picked (index -1) the selection is set to 0.
  Sel(model::sel::Code, cls::Division) = CBDivision->currentIndex() >= 0 ? CBDivision->currentData().toInt() : 0;
  forms::CheckRequiredFields();
}

bool CFPersonal::ToApply() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  // The name is captured before the save so the mark step can tell whether it changed. A new
  // employee has nothing to compare.
  const std::string named = isNew ? std::string() : OwnerName(Sel(model::sel::Code, cls::Employee));
  std::vector<std::int32_t> marked;
  const std::int32_t code = forms::ApplyCard(
      *this, {
                 .save = [&]() -> std::int32_t {
                   // A post typed rather than picked: found by name or added.
                   const int picked = CBPost->currentIndex();
                   // The post counts as typed when nothing is picked or the text differs from the
                   // picked item's text.
                   if (picked < 0 || CBPost->currentText() != CBPost->itemText(picked)) {
                     const bool loading = s.FormLoading;
                     // FormLoading is set while the combo is changed so the change does not run
                     // the required-field check in the middle of the save.
                     s.FormLoading = true;
                     const QString typed = CBPost->currentText();
                     // The post is looked up or added by its trimmed text. A code not yet in the
                     // combo is added with the text as typed and selected, so SaveClassForm saves
                     // that code.
                     const std::int32_t post = FindOrAddPost(typed.trimmed().toStdString());
                     int at = CBPost->findData(post);
                     if (at < 0) {
                       CBPost->addItem(typed, post);
                       at = CBPost->count() - 1;
                     }
                     CBPost->setCurrentIndex(at);
                     s.FormLoading = loading;
                   }
                   return forms::SaveClassForm(cls::Employee);
                 },
                 // A new name of a key owner changes the settings files
                 // that name the owner's keys.
                 .mark =
                     [&](std::int32_t saved) {
                       // Only an existing employee whose stored name changed marks panels. The
                       // marks are written within the save and committed after ApplyCard succeeds.
                       if (isNew || OwnerName(saved) == named) return;
                       marked = library::PanelsNamingOwner(saved);
                       for (std::int32_t panel : marked) library::WritePanelChangedMark(panel);
                     },
                 .afterCommit = [&](std::int32_t saved) { FollowSavedRecord(cls::Employee, saved, isNew); },
             });
  if (code == 0) return false;
  for (std::int32_t panel : marked) library::PanelChangedMarkCommitted(panel);
  try {
    // A failed refresh does not undo the save.
    tree::RefreshTree(tree::RefreshKind::Refresh, cls::Site, Sel(model::sel::Code, cls::Site), 1, 0, false,
                      "'A','P','Q'");
  } catch (const std::exception&) {
    // The save is done; the tree shows it at its next refresh.
  }
  const std::int32_t division = Sel(model::sel::Code, cls::Division);
  if (DivisionAtLoad != division) {
    try {
      // The old node's key is built from the site, the division at load and the employee code.
      tree::RemoveTreeNode(EmployeeNodeKey(Sel(model::sel::Code, cls::Site), DivisionAtLoad, code));
    } catch (const std::exception&) {
      // The save is done; the old node goes at the tree's next refresh.
    }
    // Updated so a later apply from the same card removes no node a second time.
    DivisionAtLoad = division;
  }
  return true;
}

}  // namespace vx::editors
