/*
 * A card for editing one access point record. The constructor lays out a name field, a
 * pass-direction combo, a card-collector checkbox and a list of access keys. FormLoad loads the
 * record, then raises the shared FormLoading flag while SetAppearanceForm, ShowReaderDirection and
 * ShowCardCollector fill the widgets from the panel's mode and stored values. ToApply packs the
 * widgets into a GangwayChange and hands save, mark and tree-refresh callbacks to
 * forms::ApplyCard. The checking_ counter stops LVItem_ItemCheck from applying its rule while the
 * code sets ticks itself.
 */
#include "editors/cfgangway.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <exception>

#include "core/shared_state.h"
#include "editors/gangway_rules.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

using namespace forms::widgets;
namespace cls = model::cls;

// Hidden subitem column of LVItem holding the key's code, read back by LVItem_ItemCheck and
// ToApply.
constexpr int kKeyCode = 4;
// Hidden column holding "1" when the key was linked when the list was filled outside view mode;
// ToApply passes it as the key's earlier link state.
constexpr int kLinkFlag = 5;

}  // namespace

CFGangway::CFGangway() : CardFrame(kFormName, kWidth, kHeight) {
  setAutoFillBackground(true);
  AddCaptionBand();
  LC1->setText(QStringLiteral("КОНТРОЛЬ ДОСТУПА"));
  // A left of 60 and a width of kWidth - 120 leave the same 60 margin on both sides; inner
  // controls repeat this with 120 and kWidth - 360.
  FrameMain = Frame(this, "FrameMain", QString(), 60, 660, kWidth - 120, 2300, true);
  QGroupBox* name = Frame(FrameMain, "FrameName", QStringLiteral("Наименование"), 0, 0, kWidth - 120, 720);
  TBName = Control(new QLineEdit, name, "TBName", 120, 300, kWidth - 360, 315);
  TBName->setMaxLength(50);
  FrameReading = Frame(FrameMain, "FrameReading", QStringLiteral("Направление прохода"), 0, 780, kWidth - 120, 1200);
  CBR = Control(new QComboBox, FrameReading, "CBR", 120, 320, kWidth - 360, 315);
  CardCollector = Control(new QCheckBox(QStringLiteral("Картоприемник на выходе")), FrameReading, "CardCollector", 120,
                          760, kWidth - 360, 315);
  QGroupBox* keys = Frame(this, "FrameKeys", QStringLiteral("Ключи доступа"), 60, 3020, kWidth - 120, 6400);
  LVItem = Control(new ui::ListView, keys, "LVItem", 120, 300, kWidth - 360, 5980);
  AddStandartButtons(9540);

  // FormLoad fills the name and fires textChanged, so the FormLoading guard keeps the
  // required-field check from running on loaded text.
  connect(TBName, &QLineEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  // activated fires only on a user's choice, not on the setCurrentIndex in ShowReaderDirection, so
  // loading does not reach CBR_Click.
  connect(CBR, &QComboBox::activated, this, [this] { CBR_Click(); });
  // clicked is not emitted by setChecked, so ShowCardCollector's own changes need no guard here.
  connect(CardCollector, &QCheckBox::clicked, this, [] { forms::CheckRequiredFields(); });
  connect(LVItem, &ui::ListView::ItemCheck, this, [this](ui::ListItem* i) { LVItem_ItemCheck(i); });
  FinishFrame();
}

// Queried again on every call; one load calls it from SetAppearanceForm, FillAccessKeyList and
// ShowReaderDirection.
int CFGangway::PanelMode() const {
  return library::QueryLongValue("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {Sel(model::sel::Code, cls::Panel)});
}

void CFGangway::FormLoad() {
  core::SharedState& s = core::Shared();
  try {
    // A failed load returns before FormLoading is touched.
    if (!LoadRecord()) return;
    s.FormLoading = true;
    SetAppearanceForm();
    ShowReaderDirection();
    ShowCardCollector();
  } catch (const std::exception& e) {
    // A card that cannot show its record says why and does not stay open.
    ui::ShowSystemError(e);
    Withdraw();
    return;
  }
  // Cleared only on the normal path; the catch branch has already withdrawn the card.
  s.FormLoading = false;
}

void CFGangway::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  const bool view = s.EditState == model::EditStateKind::StateView;
  // The title is built from the panel's mode and the access point's number.
  LC1->setText(GangwayTitle(PanelMode(), Sel(model::sel::Number, cls::AccessPoint)));
  LC2->clear();
  FrCaption->resize(width(), FrCaption->height());
  FrameMain->setEnabled(!view);
  FillAccessKeyList(!view);
  forms::SetBackColor(LVItem, view ? s.ReadOnlyColor : s.OptionalColor);
}

void CFGangway::FillAccessKeyList(bool editable) {
  core::SharedState& s = core::Shared();
  // Raised for the whole fill so the SetChecked calls below do not go through the handler's rule.
  ++checking_;
  try {
    // Only a panel in mode 2 gets checkboxes, and only when the card is editable.
    if (PanelMode() == 2)
      LVItem->SetCheckBoxes(editable);
    else
      LVItem->SetCheckBoxes(false);
    // Six columns: four shown, and two zero-width ones at kKeyCode (4) and kLinkFlag (5) for the
    // hidden values.
    forms::ResetList(LVItem, {{"№", 15}, {"Тип", 25}, {"Рзд", 25}, {"Владелец", 35}, {"", 0}, {"", 0}});
    const bool view = s.EditState == model::EditStateKind::StateView;
    for (const GangwayKeyRow& k :
         GangwayKeyRows(Sel(model::sel::Code, cls::Panel), Sel(model::sel::Code, cls::AccessPoint), view)) {
      ui::ListItem* item = LVItem->AddItem(QString::number(k.number));
      item->SetSubItem(1, k.type);
      item->SetSubItem(2, k.partitions);
      item->SetSubItem(3, k.owner);
      item->SetSubItem(kKeyCode, QString::number(k.code));
      // In view mode every row records "0" and stays unticked.
      item->SetSubItem(kLinkFlag, k.linked && !view ? QStringLiteral("1") : QStringLiteral("0"));
      if (k.linked && !view) item->SetChecked(true);
    }
  } catch (const std::exception&) {
    // the rows so far stay
  }
  // Placed after the try/catch, so the counter is lowered on both the normal and the failing path.
  --checking_;
}

void CFGangway::ShowReaderDirection() {
  const int mode = PanelMode();
  // For modes below 3 the direction is hidden; ShowCardCollector may still show the collector, but
  // with the combo hidden it leaves it disabled and unchecked.
  if (mode < 3) {
    CBR->hide();
    CardCollector->hide();
    return;
  }
  CBR->clear();
  CBR->addItems(DirectionEntries());
  // The stored direction of reader number 1 selects the combo entry; a value DirectionEntry does
  // not map falls back to index 0.
  const std::int32_t stored = library::QueryLongValue(
      "SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ WHERE НОМЕР=1 AND КОД_ПРИБОРА=?", {Sel(model::sel::Code, cls::Panel)});
  CBR->setCurrentIndex(DirectionEntry(stored).value_or(0));
  CBR->show();
}

void CFGangway::ShowCardCollector() {
  if (!CardCollectorAvailable(Sel(model::sel::Code, cls::Panel))) {
    CardCollector->hide();
    CardCollector->setChecked(false);
    return;
  }
  CardCollector->show();
  // isVisibleTo(this) checks visibility relative to the card, so it works before the card is
  // shown. Index 0 disables and unchecks the collector, while any later entry enables it with its
  // stored value (e.g. a stored 1 ticks it).
  if (CBR->isVisibleTo(this) && CBR->currentIndex() > 0) {
    CardCollector->setEnabled(true);
    CardCollector->setChecked(library::QueryLongValue("Select CardCollector from РАЗДЕЛ where КОД_РАЗДЕЛА=?",
                                                      {Sel(model::sel::Code, cls::AccessPoint)}) == 1);
    return;
  }
  CardCollector->setEnabled(false);
  CardCollector->setChecked(false);
}

// The collector's enabled state depends on the direction index, so a new choice re-evaluates it.
void CFGangway::CBR_Click() {
  forms::CheckRequiredFields();
  ShowCardCollector();
}

void CFGangway::LVItem_ItemCheck(ui::ListItem* item) {
  if (checking_ > 0 || !item) return;
  // Unticking a key that KeyMayLeaveAccessPoint refuses is undone, with checking_ raised so the
  // re-tick does not re-enter this handler.
  if (!item->Checked() &&
      !KeyMayLeaveAccessPoint(Sel(model::sel::Code, cls::AccessPoint), item->SubItem(kKeyCode).toInt())) {
    ++checking_;
    item->SetChecked(true);  // an access key keeps its last access point
    --checking_;
  }
  forms::CheckRequiredFields();
}

bool CFGangway::ToApply() {
  core::SharedState& s = core::Shared();
  if (s.CurrentClassId != cls::AccessPoint) {
    ui::MsgBox(QStringLiteral("Алгоритмическая ошибка! Текущий класс=") + QString::number(s.CurrentClassId),
               ui::vbOKOnly);
    return false;
  }
  // Only the edit state writes; a card in another state returns false silently.
  if (s.EditState != model::EditStateKind::StateEdit) return false;
  GangwayChange c;
  c.accessPoint = Sel(model::sel::Code, cls::AccessPoint);
  c.panel = Sel(model::sel::Code, cls::Panel);
  c.name = forms::CleanTypedText(TBName->text()).trimmed().toStdString();
  c.cardCollector = CardCollector->isVisibleTo(this) && CardCollector->isChecked();
  // A hidden combo gives -1, so no direction is passed.
  c.direction = CBR->isVisibleTo(this) ? CBR->currentIndex() : -1;
  for (ui::ListItem* item : LVItem->Items())
    c.keys.push_back({item->SubItem(kKeyCode).toInt(), item->Checked(), item->SubItem(kLinkFlag) == "1"});
  // Set by the mark callback and passed to PanelChangedMarkCommitted after the commit.
  bool marked = false;
  const std::int32_t saved = forms::ApplyCard(
      *this, {
                 .save =
                     [&] {
                       c.name = forms::CleanTypedText(TBName->text()).trimmed().toStdString();  // as the check left it
                       SaveGangway(c);
                       return c.accessPoint;
                     },
                 .journal = false,  // the access point's row is written with its change
                 .mark = [&](std::int32_t) { marked = library::WritePanelChangedMarkOfSave(c.panel); },
                 .afterCommit =
                     [&](std::int32_t) {
                       tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, c.panel, 1, 0, false,
                                         "'A','B','F','G'");
                     },
             });
  // ApplyCard returns 0 when nothing was saved; the panel mark is then not committed.
  if (saved == 0) return false;
  library::PanelChangedMarkCommitted(c.panel, marked);
  return true;
}

}  // namespace vx::editors
