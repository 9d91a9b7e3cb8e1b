/*
 * A card for one key record. The constructor builds a type combo, a blocking checkbox, a
 * description, a partition list, a FramePersonal owner frame and a property list. FormLoad reads
 * the identifier, and SetAppearanceForm gives a new key a number, which may refuse it. FormLoad
 * then fills the partition and owner lists for the combo's type and clears the change flags. A
 * type change goes through TypeChange, which reloads the class parameters and lists with
 * FormLoading raised. KeyChanged and the shared PanelChanged track edits, and ToApply uses them
 * with the saved links to decide whether to mark the panel changed. checking_ suppresses
 * LV_ItemCheck while the code sets ticks itself.
 */
#include "editors/cfkey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <exception>

#include "core/shared_state.h"
#include "editors/card_apply.h"
#include "editors/frame_personal.h"
#include "editors/key_rules.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_parameters.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "forms/parameter_values.h"
#include "forms/save.h"
#include "library/journal.h"
#include "library/panel_image.h"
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

// Hidden columns of the partition list.
constexpr int kPartitionCode = 1;
// Holds "1" for a partition linked when the list was filled, or when last saved; ToApply rewrites
// it after each save.
constexpr int kLinkMark = 2;
constexpr double kExtentionTop = 7420;

}  // namespace

CFKey::CFKey() : CardFrame(kFormName, kWidth, kHeight) {
  setAutoFillBackground(true);
  AddCaptionBand();
  LC1->setText(QStringLiteral("КЛЮЧ"));
  // The identifier takes the wider part of the band.
  LC1->setGeometry(ui::TwipsToRect(120, 120, kWidth * 0.35, 375));
  LC2->setGeometry(ui::TwipsToRect(kWidth * 0.35 + 120, 120, kWidth * 0.65 - 360, 375));
  FrameMain = Frame(this, "FrameMain", QString(), 60, 660, kWidth - 120, 3860, true);
  FrameName = Frame(FrameMain, "FrameName", QStringLiteral("Атрибуты ключа"), 60, 0, kWidth - 240, 760);
  Control(new QLabel(QStringLiteral("Тип ключа")), FrameName, "LType", 120, 330, 1100, 315);
  CBType = Control(new QComboBox, FrameName, "CBType", 1240, 300, 2900, 315);
  // The item data (1 and 2) is what currentData().toInt() gives as the key type in FormLoad and
  // TypeChange.
  CBType->addItem(QStringLiteral("Охранная"), 1);
  CBType->addItem(QStringLiteral("Пожарная"), 2);
  ChBBlok = Control(new QCheckBox(QStringLiteral("Блокировать ключ")), FrameName, "ChBBlok", 4400, 300, 2600, 315);
  FrameDescription =
      Frame(FrameMain, "FrameDescription", QStringLiteral("Характеристика"), 60, 800, kWidth - 240, 1000);
  TBDescription = Control(new TextArea, FrameDescription, "TBDescription", 120, 280, kWidth - 480, 620);
  TBDescription->setMaxLength(255);
  FramePartition = Frame(FrameMain, "FramePartition", QStringLiteral("Раздел"), 60, 1840, kWidth - 240, 2000);
  LV = Control(new ui::ListView, FramePartition, "LV", 120, 280, kWidth - 480, 1620);
  // The owner frame gets a callback to CheckKeyFields and the address of KeyChanged, so owner
  // edits reach the card's checks and flag.
  Personal = new FramePersonal(
      this, FrameMain, [this] { CheckKeyFields(); }, &KeyChanged);
  Personal->move(ui::TwipsToRect(120, 4560, 1, 1).topLeft());
  FrameExtention =
      Frame(this, "FrameExtention", QStringLiteral("Дополнительные свойства ключа"), 120, kExtentionTop, 7140, 1900);
  lvProperty = Control(new ui::ListView, FrameExtention, "lvProperty", 120, 280, 6900, 1520);
  AddStandartButtons(kHeight - 620);

  // currentIndexChanged also fires on setCurrentIndex and removeItem from code, which is why
  // CBType_Click checks FormLoading.
  connect(CBType, &QComboBox::currentIndexChanged, this, [this] { CBType_Click(); });
  // toggled also fires when loading sets the box and sets both change flags; FormLoad clears those
  // flags at its end.
  connect(ChBBlok, &QCheckBox::toggled, this, [this] { ChBBlok_Click(); });
  connect(TBDescription, &QPlainTextEdit::textChanged, this, [this] { CheckKeyFields(); });
  connect(LV, &ui::ListView::ItemCheck, this, [this](ui::ListItem* i) { LV_ItemCheck(i); });
  connect(lvProperty, &QTreeWidget::itemClicked, this, [this] { lvProperty_Click(); });
  FinishFrame();
}

void CFKey::FormLoad() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  try {
    if (!LoadRecord()) return;
    s.FormLoading = true;
    {
      // The recordset is scoped to this block.
      vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT ИДЕНТИФИКАТОР FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?",
                                                       {Sel(model::sel::Code, cls::Key)});
      // Overwritten only by a stored, non-null identifier, so a new key keeps the value its opener
      // set.
      if (!rs.Eof() && !rs[0].IsNull()) Identificator = QString::fromStdString(rs[0].ToText());
    }
    SetAppearanceForm();
    // refused_ is set by AllocateNumber when the panel has no free number; the card then unloads.
    if (refused_) {
      s.FormLoading = false;
      ui::UnloadForm(this, ui::UnloadMode::FormCode);
      return;
    }
    // With no type chosen, the first entry is taken and the partition frame shown.
    if (CBType->currentIndex() < 0 && CBType->count() > 0) {
      CBType->setCurrentIndex(0);
      FramePartition->show();
    }
    // The combo's data becomes the selection's key type, which FillPartitionList, CheckKeyFields
    // and ToApply read.
    Sel(model::sel::Type, cls::Key) = CBType->currentData().toInt();
    FillPartitionList(Sel(model::sel::Type, cls::Key));
    Personal->OwnerMode = OwnerModeKind::OwnerView;
    Personal->ShowOwnerMode();
    Personal->FillOwnerLists(Sel(model::sel::Code, cls::Site), Sel(model::sel::Code, cls::Employee));
    s.FormLoading = false;
    if (Sel(model::sel::Type, cls::Key) != kKeyCommon) Personal->MarkKeyChanged();
    // TypeChange sets PanelChanged and KeyChanged, but the lines below clear them again, so a
    // freshly opened new key counts as unchanged until edited.
    if (isNew) {
      TypeChange();  // once, with the entry now selected
    }
    forms::CheckRequiredFields();
    // The baseline ToApply compares against to journal a blocking change.
    savedBlocking_ = ChBBlok->isChecked() ? 1 : 0;
    // OK and Apply stay disabled until an edit re-runs the field checks.
    buttons_[forms::ButtonOK]->setEnabled(false);
    buttons_[forms::ButtonApply]->setEnabled(false);
    s.PanelChanged = false;
    KeyChanged = false;
  } catch (const std::exception& e) {
    // Cleared here as well, so a failed load does not leave the shared flag raised.
    s.FormLoading = false;
    ui::ShowSystemError(e);
    ui::UnloadForm(this, ui::UnloadMode::FormCode);
    return;
  }
  // The single-key record of the image, for the programming windows; a new
  // key has no record yet.
  if (Sel(model::sel::Code, cls::Key) != 0) library::BuildPanelImage(46);
}

bool CFKey::AllocateNumber() {
  const std::int32_t panel = Sel(model::sel::Code, cls::Panel);
  const std::optional<int> limit = PanelKeyLimit(panel, Sel(model::sel::Type, cls::Panel));
  bool isVirtual = false;
  // A virtual key is offered only when the panel has a key limit and MayBeVirtualKey accepts the
  // identifier for the display unit's version.
  if (limit && MayBeVirtualKey(Identificator.toStdString(), DisplayUnitVersion(panel))) {
    const int answer =
        ui::MsgBox(QStringLiteral("Указанный пароль должен работать как виртуальный ключ (ввод только с БИУ TFT, "
                                  "постановка/снятие нескольких разделов)\r\n или как обычный ключ (ввод только с "
                                  "кодонаборного считывателя либо с БИУ LCD v3.0, постановка/снятие только одного "
                                  "раздела)?\r\n Чтобы добавить виртульный ключ, нажмите 'Да'"),
                   ui::vbYesNo | ui::vbQuestion, QStringLiteral("Укажите тип ключа"));
    if (answer == ui::vbYes) {
      isVirtual = true;
      // A key of no partition cannot arm several.
      const int common = CBType->findData(kKeyCommon);
      if (common >= 0) {
        // FormLoading is raised while the entry is removed, so the index change does not run
        // TypeChange. It is then restored to its earlier value rather than cleared, since this
        // runs during a load.
        const bool loading = core::Shared().FormLoading;
        core::Shared().FormLoading = true;
        CBType->removeItem(common);
        core::Shared().FormLoading = loading;
      }
    }
  }
  // The search range is kFirstVirtualKey..kLastVirtualKey for a virtual key, or 1..limit
  // otherwise. With no limit there is no number at all.
  const std::optional<int> number =
      limit ? FreeKeyNumber(panel, isVirtual ? kFirstVirtualKey : 1, isVirtual ? kLastVirtualKey : *limit)
            : std::nullopt;
  // Both no limit and no free number end here, in a refusal that FormLoad acts on.
  if (!number) {
    refused_ = true;
    ui::MsgBox(QString::fromStdString(NoFreeKeyNumberText(isVirtual)), ui::vbExclamation, QStringLiteral("Ключ"));
    return false;
  }
  // Once set, the number is non-zero, so later SetAppearanceForm calls (e.g. from TypeChange) do
  // not allocate again.
  Sel(model::sel::Number, cls::Key) = *number;
  return true;
}

void CFKey::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  const bool view = s.EditState == model::EditStateKind::StateView;
  FrameMain->setEnabled(!view);
  // When allocation fails the rest of the appearance is skipped and FormLoad unloads the card.
  if (s.EditState == model::EditStateKind::StateNew && Sel(model::sel::Number, cls::Key) == 0 && !AllocateNumber())
    return;
  Personal->CBPersonal->setEnabled(!view);
  forms::SetBackColor(LV, view ? s.ReadOnlyColor : s.OptionalColor);
  forms::SetBackColor(Personal->CBPersonal, view ? s.ReadOnlyColor : s.OptionalColor);
  LC1->setText(QStringLiteral("КЛЮЧ №") + QString::number(Sel(model::sel::Number, cls::Key)));
  LC2->setText(Identificator);
  FrCaption->resize(width(), FrCaption->height());
  // A common key hides both frames, a security key shows partitions, and an access key shows them
  // under another title plus the extension frame. Any other value leaves the frames as they were.
  switch (Sel(model::sel::Type, cls::Key)) {
    case kKeyCommon:
      FramePartition->hide();
      FrameExtention->hide();
      break;
    case kKeySecurity:
      FramePartition->show();
      FramePartition->setTitle(QStringLiteral("Раздел"));
      FrameExtention->hide();
      break;
    case kKeyAccess:
      FramePartition->show();
      FramePartition->setTitle(QStringLiteral("Точки доступа"));
      FrameExtention->show();
      break;
    default: break;
  }
  forms::FillParametrList();
  // In view mode the property list shows no selection.
  lvProperty->SetHideSelection(view);
}

void CFKey::FillPartitionList(int keyType) {
  core::SharedState& s = core::Shared();
  // A common key only disables the frame; the list keeps whatever rows it had.
  if (keyType == kKeyCommon) {
    FramePartition->setEnabled(false);
    return;
  }
  FramePartition->setEnabled(true);
  const std::vector<KeyPartitionRow> rows =
      KeyPartitionRows(Sel(model::sel::Code, cls::Panel), Sel(model::sel::Code, cls::Key), keyType);
  const bool view = s.EditState == model::EditStateKind::StateView;
  ++checking_;
  // The rows of the type chosen before go whatever this type has: a tick
  // left on a partition of the other kind would be saved and at once
  // undone as the key's link to the other kind.
  LV->ClearItems();
  // With no rows the list stays cleared, and the columns from the last fill remain.
  if (rows.empty()) {
    --checking_;
    return;
  }
  // Rebuilt each time: the visible label column (width 95) is index 0, then zero-width columns for
  // kPartitionCode (1), kLinkMark (2) and an empty one.
  LV->ClearColumns();
  // One visible column without a header; the code, the link mark and an
  // empty column hidden.
  LV->setHeaderHidden(true);
  LV->AddColumn(QString(), 95);
  for (int hidden = 0; hidden < 3; ++hidden) LV->AddColumn(QString(), 0);
  LV->SetCheckBoxes(!view);
  ui::ListItem* selected = nullptr;
  for (const KeyPartitionRow& r : rows) {
    // View mode lists only linked partitions, without checkboxes.
    if (view && !r.linked) continue;
    ui::ListItem* item = LV->AddItem(QStringLiteral("№") + QString::number(r.number) + QStringLiteral(" ") +
                                     QString::fromStdString(r.name));
    item->SetSubItem(kPartitionCode, QString::number(r.code));
    item->SetSubItem(kLinkMark, r.linked ? QStringLiteral("1") : QStringLiteral("0"));
    // The last linked row becomes the selected one and is scrolled into view.
    if (r.linked && !view) {
      item->SetChecked(true);
      selected = item;
    }
  }
  if (selected) {
    LV->SetSelectedItem(selected);
    selected->EnsureVisible();
  }
  --checking_;
}

void CFKey::CheckKeyFields() {
  core::SharedState& s = core::Shared();
  if (s.FormLoading) return;
  // A non-common key needs at least one ticked partition. Without one, OK and Apply are disabled
  // and the general check is skipped.
  if (Sel(model::sel::Type, cls::Key) != kKeyCommon && LV->CheckedItems().empty()) {
    buttons_[forms::ButtonOK]->setEnabled(false);
    buttons_[forms::ButtonApply]->setEnabled(false);
    return;
  }
  forms::CheckRequiredFields();
}

void CFKey::CBType_Click() {
  if (core::Shared().FormLoading) return;
  TypeChange();
}

void CFKey::TypeChange() {
  core::SharedState& s = core::Shared();
  // Repaints are held off until every list is refilled.
  setUpdatesEnabled(false);
  // Raised so the signals from refilling the widgets do not run the field checks or CBType_Click.
  s.FormLoading = true;
  try {
    Sel(model::sel::Type, cls::Key) = CBType->currentData().toInt();
    forms::LoadClassParametrs(cls::Key, 0);
    SetAppearanceForm();
    FillPartitionList(Sel(model::sel::Type, cls::Key));
    Personal->ShowOwnerMode();
    Personal->FillOwnerLists(Sel(model::sel::Code, cls::Site), Sel(model::sel::Code, cls::Employee));
  } catch (const std::exception&) {
    // The lists show what could be read; nothing is written before the save.
  }
  // Lowered after the try/catch, so it is cleared whether or not a step threw.
  s.FormLoading = false;
  setUpdatesEnabled(true);
  CheckKeyFields();
  // Set after the flag is lowered, so the type change always counts as a panel and key change.
  s.PanelChanged = true;
  KeyChanged = true;
}

void CFKey::ChBBlok_Click() {
  core::SharedState& s = core::Shared();
  QFont f = ChBBlok->font();
  // Bold and a different caption make a blocked key stand out.
  f.setBold(ChBBlok->isChecked());
  ChBBlok->setFont(f);
  ChBBlok->setText(ChBBlok->isChecked() ? QStringLiteral("Блокирован!") : QStringLiteral("Разблокирован"));
  CheckKeyFields();
  s.PanelChanged = true;
  KeyChanged = true;
}

void CFKey::LV_ItemCheck(ui::ListItem* item) {
  if (checking_ > 0 || !item) return;
  const std::vector<ui::ListItem*> items = LV->Items();
  std::vector<bool> ticks;
  // Stays 0 if the item is not found among the rows.
  std::size_t row = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ticks.push_back(items[i]->Checked());
    if (items[i] == item) row = i;
  }
  // AfterKeyTick returns the whole set of ticks, given the key's type and number, so one click may
  // change other rows too.
  const std::vector<bool> after =
      AfterKeyTick(ticks, row, Sel(model::sel::Type, cls::Key), Sel(model::sel::Number, cls::Key));
  // Only rows whose tick differs are set, under checking_ so these changes do not re-enter the
  // handler.
  ++checking_;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->Checked() != after[i]) items[i]->SetChecked(after[i]);
  --checking_;
  CheckKeyFields();
  // The partitions a key opens are in its record of the image: the save
  // marks the panel when the key's links it writes differ from those it
  // had, not for ticks that end where they began.
  core::Shared().PanelChanged = true;
}

void CFKey::lvProperty_Click() {
  // Property clicks that ClickParametrList rejects change nothing.
  if (!ClickParametrList(lvProperty, 100, -100)) return;
  CheckKeyFields();
  KeyChanged = true;
}

bool CFKey::ToApply() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  const std::int32_t panel = Sel(model::sel::Code, cls::Panel);
  const std::int32_t site = Sel(model::sel::Code, cls::Site);
  const int type = Sel(model::sel::Type, cls::Key);
  const int number = Sel(model::sel::Number, cls::Key);
  // A new key that never got a number is refused again at save.
  if (isNew && number == 0) {
    ui::MsgBox(QString::fromStdString(NoFreeKeyNumberText(false)), ui::vbExclamation, QStringLiteral("Ключ"));
    return false;
  }
  std::vector<KeyLinkRow> rows;
  for (ui::ListItem* item : LV->Items())
    rows.push_back({item->SubItem(kPartitionCode).toInt(), item->Checked(), item->SubItem(kLinkMark) == "1"});
  const int blocking = ChBBlok->isChecked() ? 1 : 0;
  // A key's description and owner are in the settings file as well.
  const bool changed = KeyChanged || isNew || library::TakesSettingsFile(panel);
  // Starts from changed and is recomputed after the save, where SaveKeyLinks reporting different
  // links also sets it.
  bool marks = changed;
  const std::int32_t key = forms::ApplyCard(
      *this, {
                 .save = [] { return forms::SaveClassForm(cls::Key); },
                 .afterSave =
                     [&](std::int32_t code) {
                       marks = SaveKeyLinks(code, panel, type, rows) || changed;
                       // A new key's identifier (from LC2, which holds Identificator), number and
                       // site are written after the class save creates its row.
                       if (isNew)
                         s.LocalBase.Execute(
                             "UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР=?,НОМЕР_КЛЮЧА=?,КОД_ОБЪЕКТА=? WHERE КОД_КЛЮЧА=?",
                             {vx::db::Value(LC2->text().toStdString()), number, site, code});
                       // The key's row, then the blocking's own, both with the save.
                       library::AddJournalRecord(
                           isNew ? library::JournalOperation::Created : library::JournalOperation::Changed, 0, 0,
                           std::string());
                       // A blocking row is journalled only when the box differs from its state at
                       // load or at the last save.
                       if (blocking != savedBlocking_)
                         library::AddJournalRecord(
                             blocking ? library::JournalOperation::KeyBlocked : library::JournalOperation::KeyUnblocked,
                             code, cls::Key, std::string());
                     },
                 .journal = false,
                 .mark =
                     [&](std::int32_t) {
                       if (marks) library::WritePanelChangedMark(panel);
                     },
                 .afterCommit = [&](std::int32_t code) { FollowSavedRecord(cls::Key, code, isNew); },
             });
  // A zero code means the save did not happen; none of the state below is updated.
  if (key == 0) return false;
  Sel(model::sel::Code, cls::Key) = key;
  std::vector<ui::ListItem*> items = LV->Items();
  // The link marks now match the saved ticks, so a later save compares against them; a row ticked
  // and saved now holds "1".
  for (std::size_t i = 0; i < items.size() && i < rows.size(); ++i)
    items[i]->SetSubItem(kLinkMark, rows[i].linked ? QStringLiteral("1") : QStringLiteral("0"));
  savedBlocking_ = blocking;
  // What is saved is no longer a change: a later save marks the panel for
  // its own changes only.
  KeyChanged = false;
  try {
    tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false, "'A','B','C','F','J','E','G'");
  } catch (const std::exception&) {
    // The save is done; the tree shows it at its next refresh.
  }
  // The mark is committed only when one was written in the save.
  if (marks) library::PanelChangedMarkCommitted(panel);
  return true;
}

void CFKey::StandartButton_Click(int index) {
  CardFrame::StandartButton_Click(index);
  // Apply is disabled again after its own click until a further edit.
  if (index == forms::ButtonApply) buttons_[forms::ButtonApply]->setEnabled(false);
  // Switching to edit changes the state FillPartitionList reads, so the list is refilled with
  // checkboxes and all partitions, and the owner frame re-shown.
  if (index == forms::ButtonEdit) {
    Personal->ShowOwnerMode();
    FillPartitionList(Sel(model::sel::Type, cls::Key));
  }
}

}  // namespace vx::editors
