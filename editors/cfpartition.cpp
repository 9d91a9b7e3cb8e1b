/*
 * Edits one partition of a panel through a name field and two checkable lists on tabs: zones on
 * page 0 and keys on page 1. FormLoad sets block_, and for a new partition the proposed number,
 * before SetAppearanceForm fills both lists through FillTabList. The check handlers put back any
 * untick the rules forbid. ToApply gathers the name, the ticked zones and every key row into a
 * PartitionChange. That change is checked by PartitionChangeRefusal and saved by
 * SavePartitionChange inside forms::ApplyCard. The checking_ counter makes the check handlers
 * ignore the ticks that FillTabList sets itself.
 */
#include "editors/cfpartition.h"

#include <QLineEdit>
#include <QTabWidget>
#include <exception>

#include "core/shared_state.h"
#include "editors/partition_rules.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "forms/query_list.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

using namespace forms::widgets;
namespace cls = model::cls;

// Hidden columns of the two lists.
constexpr int kZoneCode = 5;
// These key-list columns must match the sub-items FillTabList writes, because lvItemKey_ItemCheck
// and ToApply read them back by these indexes.
constexpr int kKeyCode = 5;
constexpr int kKeyIdentifier = 6;
constexpr int kKeyLinked = 8;

}  // namespace

CFPartition::CFPartition() : CardFrame(kFormName, kWidth, kHeight) {
  setAutoFillBackground(true);
  AddCaptionBand();
  // Geometry is in the same units as kWidth: an x of 60 with a width of kWidth - 120 leaves a
  // margin of 60 on each side.
  FrameMain = Frame(this, "FrameMain", QString(), 60, 660, kWidth - 120, 760, true);
  FrameName = Frame(FrameMain, "FrameName", QStringLiteral("Наименование"), 0, 0, kWidth - 120, 720);
  TBName = Control(new QLineEdit, FrameName, "TBName", 120, 300, kWidth - 360, 315);
  TBName->setMaxLength(50);

  SSTab1 = Control(new QTabWidget, this, "SSTab1", 60, 1480, kWidth - 120, 5000);
  lvItemZone = new ui::ListView;
  lvItemZone->setObjectName(QStringLiteral("lvItemZone"));
  lvItemKey = new ui::ListView;
  lvItemKey->setObjectName(QStringLiteral("lvItemKey"));
  // The tab order fixes the index FillTabList takes: 0 fills the zones and 1 fills the keys.
  SSTab1->addTab(lvItemZone, QStringLiteral("Зоны"));
  SSTab1->addTab(lvItemKey, QStringLiteral("Ключи"));

  AddStandartButtons(6560);

  // During load the check is skipped so FormLoad's setText does not trigger it halfway through;
  // FormLoad runs the check itself once loading ends.
  connect(TBName, &QLineEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) { SSTab1_Click(); });
  connect(lvItemZone, &ui::ListView::ItemCheck, this, [this](ui::ListItem* i) { lvItemZone_ItemCheck(i); });
  connect(lvItemKey, &ui::ListView::ItemCheck, this, [this](ui::ListItem* i) { lvItemKey_ItemCheck(i); });
  FinishFrame();
}

void CFPartition::FormLoad() {
  core::SharedState& s = core::Shared();
  // Taken before LoadRecord so the new and existing branches below follow the state the card was
  // opened in.
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  try {
    // On a failed load nothing else runs, and FormLoading has not been set yet.
    if (!LoadRecord()) return;
    s.FormLoading = true;
    const std::int32_t panel = Sel(model::sel::Code, cls::Panel);
    if (isNew) {
      block_ = NewPartitionBlock(panel, Sel(model::sel::Type, cls::Panel));
      // The probe uses 0 as its number when no free number is found.
      const std::optional<int> number = FreePartitionNumber(panel);
      PartitionChange probe;
      probe.isNew = true;
      probe.block = block_;
      probe.number = number.value_or(0);
      probe.zones = {0};
      // The probe goes through the same refusal check ToApply uses, so a partition that could
      // never be saved is refused before the user types anything.
      if (const std::string refusal = PartitionChangeRefusal(probe); !refusal.empty()) {
        // Nothing can be saved: the card does not open.
        s.FormLoading = false;
        ui::MsgBox(QString::fromStdString(refusal), ui::vbExclamation, QStringLiteral("Раздел"));
        ui::UnloadForm(this, ui::UnloadMode::FormCode);
        return;
      }
      // The block and number go into the shared selection before SetAppearanceForm, which builds
      // its caption from the selected number.
      s.CurrentSelection(model::sel::Code, cls::Block) = block_;
      s.CurrentSelection(model::sel::Number, s.CurrentClassId) = *number;
      // A free number of 3, for example, proposes the name "Раздел №3".
      TBName->setText(QStringLiteral("Раздел №") + QString::number(*number));
      TBName->selectAll();
      TBName->setFocus();  // typing replaces the proposed name
    } else {
      block_ = library::QueryLongValue("SELECT КОД_БЛОКА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?",
                                       {Sel(model::sel::Code, s.CurrentClassId)});
      // When the query yields 0, the block held in the current selection is used instead.
      if (block_ == 0) block_ = Sel(model::sel::Code, cls::Block);
      s.CurrentSelection(model::sel::Number, s.CurrentClassId) = library::QueryLongValue(
          "SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?", {Sel(model::sel::Code, s.CurrentClassId)});
    }
    SetAppearanceForm();
  } catch (const std::exception&) {
    s.PanelChanged = false;  // the card stays as far as it was filled
  }
  // This is reached both after a normal load and after a caught exception; the refusal branch
  // clears the flag itself before it unloads.
  s.FormLoading = false;
  if (s.EditState != model::EditStateKind::StateView) forms::CheckRequiredFields();
}

void CFPartition::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  const bool view = s.EditState == model::EditStateKind::StateView;
  LC1->setText(QStringLiteral("РАЗДЕЛ №") + QString::number(Sel(model::sel::Number, cls::Partition)));
  FrCaption->resize(width(), FrCaption->height());
  // Both lists are refilled on every call, so calling this again while editing throws away ticks
  // that have not been saved.
  FillTabList(0);
  FillTabList(1);
  // In view the key list gets the read-only colour, otherwise the optional one.
  forms::SetBackColor(lvItemKey, view ? s.ReadOnlyColor : s.OptionalColor);
  FrameMain->setEnabled(!view);
}

void CFPartition::FillTabList(int index) {
  core::SharedState& s = core::Shared();
  // This is a counter rather than a flag; while it is above zero both ItemCheck handlers return at
  // once, so ticks made while filling are not checked against the rules.
  ++checking_;
  if (index == 0) {
    std::string filter;
    forms::FillQueryList(PartitionZoneListQuery(block_, Sel(model::sel::Type, cls::Panel)),
                         QStringLiteral("lvItemZone"), -1, filter);
  } else if (index == 1) {
    const bool view = s.EditState == model::EditStateKind::StateView;
    // There are four visible columns and five zero-width ones (indexes 4 to 8) that hold the
    // values ToApply reads back.
    forms::ResetList(
        lvItemKey,
        {{"№", 10}, {"Тип", 20}, {"Рзд", 15}, {"Владелец", 50}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}});
    lvItemKey->SetCheckBoxes(!view);
    const std::int32_t p = Sel(model::sel::Code, cls::Partition);
    for (const PartitionKeyRow& k : PartitionKeyRows(Sel(model::sel::Code, cls::Panel), p)) {
      // In view only the keys already linked to this partition are listed.
      if (view && !k.linked) continue;
      ui::ListItem* item = lvItemKey->AddItem(QString::number(k.number));
      item->SetSubItem(1, QString::fromStdString(k.type));
      item->SetSubItem(2, QString::fromStdString(k.partitions));
      item->SetSubItem(3, QString::fromStdString(k.owner));
      item->SetSubItem(4, QStringLiteral("0"));
      item->SetSubItem(kKeyCode, QString::number(k.code));
      item->SetSubItem(kKeyIdentifier, QString::fromStdString(k.identifier));
      // The linked mark is "1" only for a linked key while editing. ToApply sends it beside the
      // current tick, so the save gets both the state at fill time and the user's state.
      item->SetSubItem(kKeyLinked, k.linked && !view ? QStringLiteral("1") : QStringLiteral("0"));
      if (k.linked && !view) item->SetChecked(true);
    }
  }
  --checking_;
}

void CFPartition::SSTab1_Click() {
  // While the card edits, each page keeps the ticks the user made on it:
  // both lists were filled when the card took its state, and a list read
  // again would drop them unsaved.
  if (core::Shared().EditState != model::EditStateKind::StateView) return;
  try {
    // Only in view is the page re-read on each switch; any exception leaves the rows read so far.
    FillTabList(SSTab1->currentIndex());
  } catch (const std::exception&) {
    // The list shows the rows read so far; a save writes only the rows shown.
  }
}

void CFPartition::lvItemZone_ItemCheck(ui::ListItem* item) {
  if (checking_ > 0 || !item) return;
  lvItemZone->SetSelectedItem(item);
  // A newly ticked zone shows this partition's number in column 2, for example "4" for partition
  // 4.
  if (item->Checked())
    item->SetSubItem(2, QString::number(Sel(model::sel::Number, cls::Partition)));
  else
    item->SetChecked(true);  // a zone is moved into a partition, never taken out
  forms::CheckRequiredFields();
}

void CFPartition::lvItemKey_ItemCheck(ui::ListItem* item) {
  if (checking_ > 0 || !item) return;
  // An untick is allowed only when KeyMayLeavePartition accepts this partition code and the key
  // code from the hidden column; otherwise the tick is put back.
  if (!item->Checked() && !KeyMayLeavePartition(Sel(model::sel::Code, cls::Partition), item->SubItem(kKeyCode).toInt()))
    item->SetChecked(true);  // a key keeps at least one partition
  forms::CheckRequiredFields();
}

bool CFPartition::ToApply() {
  core::SharedState& s = core::Shared();
  PartitionChange c;
  c.isNew = s.EditState == model::EditStateKind::StateNew;
  c.site = Sel(model::sel::Code, cls::Site);
  c.panel = Sel(model::sel::Code, cls::Panel);
  c.block = block_;
  // Code 0 marks a partition that is not saved yet.
  c.code = c.isNew ? 0 : Sel(model::sel::Code, cls::Partition);
  c.number = Sel(model::sel::Number, cls::Partition);
  c.name = forms::CleanTypedText(TBName->text()).toStdString();
  // Only ticked zones are sent, by their hidden code. Every key row is sent, ticked or not.
  for (ui::ListItem* item : lvItemZone->Items())
    if (item->Checked()) c.zones.push_back(item->SubItem(kZoneCode).toInt());
  for (ui::ListItem* item : lvItemKey->Items())
    c.keys.push_back({item->SubItem(kKeyCode).toInt(), item->SubItem(kKeyIdentifier).toStdString(), item->Checked(),
                      item->SubItem(kKeyLinked) == QLatin1String("1")});
  bool marked = false;
  // ApplyCard returns the saved code, or 0 when the check refused the change or the save did not
  // complete.
  const std::int32_t p = forms::ApplyCard(
      *this, {
                 .requiredFields = false,  // the card names what is missing in its own words
                 .check =
                     [&] {
                       const std::string refusal = PartitionChangeRefusal(c);
                       // The check shows the refusal text itself and returns false, which stops
                       // the save.
                       if (!refusal.empty())
                         ui::MsgBox(QString::fromStdString(refusal), ui::vbExclamation, QStringLiteral("Раздел"));
                       return refusal.empty();
                     },
                 .save = [&] { return SavePartitionChange(c); },
                 .journal = false,  // the partition, its zones and its keys are journalled with their changes
                 .mark = [&](std::int32_t) { marked = library::WritePanelChangedMarkOfSave(c.panel); },
                 .afterCommit =
                     [&](std::int32_t) {
                       // An edited partition passes the list "'A','B','C','D','E'" to the panel
                       // refresh, a new one an empty string.
                       tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, c.panel, 1, 0, false,
                                         c.isNew ? std::string() : "'A','B','C','D','E'");
                     },
             });
  if (p == 0) return false;
  // The saved code and class become the current selection, so a new partition is followed as an
  // existing one from here on.
  s.CurrentSelection(model::sel::Code, cls::Partition) = p;
  s.CurrentClassId = cls::Partition;
  if (marked) library::PanelChangedMarkCommitted(c.panel);
  s.PanelChanged = false;
  return true;
}

void CFPartition::StandartButton_Click(int index) {
  CardFrame::StandartButton_Click(index);
  // After the base handling of Apply, the Apply button is disabled.
  if (index == forms::ButtonApply) buttons_[forms::ButtonApply]->setEnabled(false);
}

}  // namespace vx::editors
