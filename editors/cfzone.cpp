/*
 * The zone card builds its form once, then loads one of two ways: an alarm loop bound to its
 * record by class metadata, or a temperature sensor through LoadTemperatureMode. FormLoad sets
 * temperature_ from the selected zone type and keeps the loaded partition and zone type for later
 * comparison. ToApply clears pending_ and runs forms::ApplyCard. Its check step (AskAboutPartner)
 * may store a pair plan in pending_, and its save step (SaveRecord) writes the zone and then
 * applies that plan. Afterwards ToApply refreshes the tree nodes. User edits set
 * core::Shared().PanelChanged, and handlers skip parameter reloads while FormLoading is set.
 */
#include "editors/cfzone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <exception>

#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_parameters.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "forms/parameter_values.h"
#include "forms/parameters.h"
#include "forms/save.h"
#include "library/journal.h"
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

// Zone type value in CBTypeZone's item data for which the round-the-clock check box is hidden.
constexpr int kSwitchedOff = 4;
// Panel type whose zone card drops the round-the-clock box and the partition frame and shrinks to
// 7100 in height.
constexpr int kPeltan = 17;

}  // namespace

CFZone::CFZone() : CardFrame(kFormName, kWidth, kHeight) {
  setAutoFillBackground(true);
  AddCaptionBand();
  FrCaption->resize(ui::TwipsToSize(7500, 540));

  FrameMain = Frame(this, "FrameMain", QString(), 60, 600, kWidth - 120, 2400, true);
  FrameName = Frame(FrameMain, "FrameName", QStringLiteral("Атрибуты зоны"), 0, 0, kWidth - 120, 700);
  L3 = Control(new QLabel(QStringLiteral("Тип зоны")), FrameName, "L3", 120, 330, 950, 255);
  CBTypeZone = Control(new QComboBox, FrameName, "CBTypeZone", 1100, 270, 3000, 315);
  CBDayNight = Control(new QCheckBox(QStringLiteral("Круглосуточная")), FrameName, "CBDayNight", 4400, 300, 2700, 255);
  FrameDescription = Frame(FrameMain, "FrameDescription", QStringLiteral("Характеристика"), 0, 740, kWidth - 120, 900);
  TBDescription = Control(new TextArea, FrameDescription, "TBDescription", 120, 280, kWidth - 360, 540);
  TBDescription->setMaxLength(255);
  TBDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FramePartition = Frame(FrameMain, "FramePartition", QStringLiteral("Раздел"), 0, 1680, kWidth - 120, 660);
  CBNumR = Control(new QComboBox, FramePartition, "CBNumR", 120, 270, kWidth - 360, 315);

  FrameExtention =
      Frame(this, "FrameExtention", QStringLiteral("Дополнительные свойства зоны"), 60, 3060, kWidth - 120, 4300);
  lvProperty = Control(new ui::ListView, FrameExtention, "lvProperty", 120, 300, kWidth - 360, 3200);
  RTB = Control(new QTextEdit, FrameExtention, "RTB", 120, 3560, kWidth - 360, 640);
  RTB->setReadOnly(true);

  // The threshold frame is built hidden at the same place as FrameExtention; LoadTemperatureMode
  // later swaps the two.
  BuildSensorFrame();
  AddStandartButtons(7500);

  connect(CBTypeZone, &QComboBox::activated, this, [this] { CBTypeZone_Click(); });
  connect(CBNumR, &QComboBox::activated, this, [this] { CBNumR_Click(); });
  // A click on the round-the-clock box always rechecks the required fields. Text changes recheck
  // only outside loading, because setPlainText during a load also emits textChanged.
  connect(CBDayNight, &QCheckBox::clicked, this, [] { forms::CheckRequiredFields(); });
  connect(TBDescription, &QPlainTextEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  connect(lvProperty, &QTreeWidget::itemClicked, this, [this] { lvProperty_Click(); });
  FinishFrame();
}

void CFZone::FormLoad() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  temperature_ = Sel(model::sel::Type, cls::Zone) == temperature::kZoneType;
  // An existing temperature zone with no zone code in the selection is withdrawn, and nothing
  // loads.
  if (temperature_ && Sel(model::sel::Code, s.CurrentClassId) == 0 && !isNew) {
    Withdraw();
    return;
  }
  // Any load failure clears FormLoading, shows the error and unloads the card, so no half-filled
  // card stays open.
  try {
    if (temperature_) {
      LoadTemperatureMode();
    } else {
      // When LoadRecord reports false, the card stops here with no appearance set and no partition
      // or type remembered.
      if (!LoadRecord()) return;
      // FormLoading stays set through PrepareNewLoop and SetAppearanceForm and is cleared only
      // after both. Meanwhile CBTypeZone_Click skips its parameter reload and the description
      // skips its required-field check.
      s.FormLoading = true;
      if (isNew) PrepareNewLoop();
    }
  } catch (const std::exception& e) {
    s.FormLoading = false;
    ui::ShowSystemError(e);
    ui::UnloadForm(this, ui::UnloadMode::FormCode);
    return;
  }
  // These snapshots drive the save. RefreshAfterSave compares the partition with loadedPartition_
  // to pick tree nodes, and AskAboutPartner passes loadedZoneType_ as the loop's earlier type.
  loadedPartition_ = Sel(model::sel::Code, cls::Partition);
  loadedZoneType_ = Sel(model::sel::Type, cls::Zone);
  s.FormLoading = true;
  SetAppearanceForm();
  s.FormLoading = false;
  // Required fields are not checked in view mode, where FrameMain is disabled anyway.
  if (s.EditState != model::EditStateKind::StateView) forms::CheckRequiredFields();
}

// A new alarm loop: the type chosen in the list, the panel's first block
// when none is selected, the lowest loop number the panel has free.
void CFZone::PrepareNewLoop() {
  core::SharedState& s = core::Shared();
  const std::int32_t panel = Sel(model::sel::Code, cls::Panel);
  // With nothing picked in the type list, the selection keeps the type it already holds.
  if (CBTypeZone->currentIndex() >= 0) Sel(model::sel::Type, cls::Zone) = CBTypeZone->currentData().toInt();
  // A new loop with no block selected goes to the panel's block with the smallest code.
  if (Sel(model::sel::Code, cls::Block) == 0)
    Sel(model::sel::Code, cls::Block) =
        library::QueryLongValue("SELECT MIN(КОД_БЛОКА) FROM БЛОК WHERE КОД_ПРИБОРА=?", {panel});
  // The numbers come sorted and distinct, so the counter steps past each taken number until it
  // hits a gap. For example, with 1, 2 and 4 the counter goes 1→2→3, and 4 does not match, so the
  // result is 3. With no zones the result is 1, and Null numbers are skipped.
  int number = 1;
  for (vx::db::Recordset rs = s.LocalBase.OpenRecordset(
           "SELECT DISTINCT НОМЕР_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=? ORDER BY НОМЕР_ЗОНЫ", {panel});
       !rs.Eof(); rs.MoveNext())
    if (!rs[0].IsNull() && rs[0].ToLong() == number) ++number;
  Sel(model::sel::Number, cls::Zone) = number;
  if (CBNumR->currentIndex() >= 0) Sel(model::sel::Code, cls::Partition) = CBNumR->currentData().toInt();
  // Parameters are reloaded for the zone class after the type was written to the selection, so the
  // list shows the parameters of the chosen type.
  forms::LoadClassParametrs(cls::Zone, 0);
  forms::FillParametrList();
}

void CFZone::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  const bool view = s.EditState == model::EditStateKind::StateView;
  FrameMain->setEnabled(!view);
  double height = kHeight;
  // On this panel type the partition controls hide and the lower frames move up to 2600, with the
  // buttons at 6600. The card then shrinks from 8115 to 7100.
  if (Sel(model::sel::Type, cls::Panel) == kPeltan) {
    CBDayNight->hide();
    CBDayNight->setChecked(false);
    FramePartition->hide();
    CBNumR->hide();  // a hidden list is not saved: the partition stays
    FrameExtention->move(FrameExtention->x(), ui::TwipsToPixels(2600));
    FrameSensor2->move(FrameSensor2->x(), ui::TwipsToPixels(2600));
    FrameStandartButton->move(FrameStandartButton->x(), ui::TwipsToPixels(6600));
    height = 7100;
  } else {
    // On other panels the round-the-clock box follows the type list: hidden for kSwitchedOff and
    // shown otherwise.
    CBDayNight->setVisible(CBTypeZone->currentData().toInt() != kSwitchedOff);
  }
  ResizeCard(this, kWidth, height);
  LC1->setText(QStringLiteral("ЗОНА №") + QString::number(Sel(model::sel::Number, s.CurrentClassId)));
  FrCaption->resize(width(), FrCaption->height());
  lvProperty->SetHideSelection(view);
}

// The picked type goes into the selection at once. For loops, outside loading, the class
// parameters are reloaded for the new type.
void CFZone::CBTypeZone_Click() {
  core::SharedState& s = core::Shared();
  const int type = CBTypeZone->currentData().toInt();
  Sel(model::sel::Type, s.CurrentClassId) = type;
  if (!s.FormLoading && !temperature_) {
    try {
      forms::LoadClassParametrs(cls::Zone, 0);
      forms::FillParametrList();
    } catch (const std::exception&) {
      // Both keep their failures in LoaderFailures and raise nothing of their own; nothing is written.
    }
    // The type is written again after the reload, so the selection holds the picked type whatever
    // the reload left there.
    Sel(model::sel::Type, s.CurrentClassId) = type;
  }
  forms::CheckRequiredFields();
  // Same visibility rule as SetAppearanceForm; on the kPeltan panel type the box stays hidden.
  if (Sel(model::sel::Type, cls::Panel) != kPeltan) CBDayNight->setVisible(type != kSwitchedOff);
  s.PanelChanged = true;
}

// A new partition also moves the site to the partition's site. A lookup that yields 0 leaves the
// current site in place.
void CFZone::CBNumR_Click() {
  core::SharedState& s = core::Shared();
  const std::int32_t partition = CBNumR->currentData().toInt();
  Sel(model::sel::Code, cls::Partition) = partition;
  const std::int32_t site =
      library::QueryLongValue("SELECT DISTINCT КОД_ОБЪЕКТА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?", {partition});
  if (site != 0) Sel(model::sel::Code, cls::Site) = site;
  forms::CheckRequiredFields();
  s.PanelChanged = true;
}

void CFZone::lvProperty_Click() {
  // PanelChanged is set only when ClickParametrList returns true.
  if (!ClickParametrList(lvProperty, 0, 50)) return;
  core::Shared().PanelChanged = true;
}

// The question about the partner of a paired loop, asked once the
// required fields are filled; false when the user keeps the card as it is.
bool CFZone::AskAboutPartner() {
  // Only loop cards on panels for which PanelPairsLoops holds are checked; everything else passes
  // with no plan.
  if (!temperature_ && PanelPairsLoops(Sel(model::sel::Type, cls::Panel))) {
    const std::int16_t k = forms::FindParametrIndex(kLoopTacticParametr);
    // A returned index of 0 is taken as the tactic parameter being absent, and no question is
    // asked.
    if (k != 0) {
      const forms::ParameterInfo& p = forms::LoadedParameters().Parameters[static_cast<size_t>(k)];
      PairInput in;
      in.panel = Sel(model::sel::Code, cls::Panel);
      in.zone = Sel(model::sel::Code, cls::Zone);
      in.number = Sel(model::sel::Number, cls::Zone);
      // The type comes from the list when an item is picked, otherwise from the selection.
      in.type = CBTypeZone->currentIndex() >= 0 ? CBTypeZone->currentData().toInt() : Sel(model::sel::Type, cls::Zone);
      in.loadedType = loadedZoneType_;
      in.partition = Sel(model::sel::Code, cls::Partition);
      // The tactic is set only for a picked position above 0 that lies within Codes and holds a
      // non-Null code. Otherwise it keeps PairInput's default.
      if (p.CurrentIndex > 0 && static_cast<size_t>(p.CurrentIndex) < p.Codes.size() &&
          !p.Codes[static_cast<size_t>(p.CurrentIndex)].IsNull())
        in.tactic = p.Codes[static_cast<size_t>(p.CurrentIndex)].ToLong();
      in.image = forms::LoadedParameters().ParameterData;
      PairPlan plan;
      try {
        // A planning failure is shown and returns false, the same result as a "No" answer.
        plan = PlanPairedLoop(in);
      } catch (const std::exception& e) {
        ui::ShowSystemError(e);
        return false;
      }
      // A plan of kind Nothing leaves pending_ as ToApply cleared it, so SaveRecord applies
      // nothing.
      if (plan.kind != PairPlan::Nothing) {
        if (ui::MsgBox(QString::fromStdString(plan.question), ui::vbYesNo | ui::vbQuestion,
                       QString::fromUtf8(kPairTitle)) != ui::vbYes)
          return false;  // nothing saved, the card stays as it was
        pending_ = plan;
      }
    }
  }
  return true;
}

std::int32_t CFZone::SaveRecord(bool isNew) {
  core::SharedState& s = core::Shared();
  // A sensor is saved from the selection and the threshold model rather than the class form. Any
  // refusal text is shown, and 0 is returned as a failed save.
  if (temperature_) {
    TemperatureZone z;
    z.zone = Sel(model::sel::Code, cls::Zone);
    z.site = Sel(model::sel::Code, cls::Site);
    z.panel = Sel(model::sel::Code, cls::Panel);
    z.block = Sel(model::sel::Code, cls::Block);
    z.partition = Sel(model::sel::Code, cls::Partition);
    z.description = forms::CleanTypedText(TBDescription->toPlainText()).toStdString();
    z.values = thresholds_.Values();
    if (const std::string refusal = TemperatureZoneRefusal(z); !refusal.empty()) {
      ui::MsgBox(QString::fromStdString(refusal), ui::vbExclamation, QStringLiteral("Температурный датчик"));
      return 0;
    }
    return SaveTemperatureZone(z);
  }
  // The class form writes the loop; a code of 0 means the save failed, and the pair plan is not
  // applied.
  const std::int32_t code = forms::SaveClassForm(s.CurrentClassId);
  if (code == 0) return 0;
  // A new loop gets the selected site written into its row after the insert.
  if (isNew)
    s.LocalBase.Execute("UPDATE ЗОНА SET КОД_ОБЪЕКТА=? WHERE КОД_ЗОНЫ=?", {Sel(model::sel::Code, cls::Site), code});
  // The partner is changed only after the zone row exists, inside the save callback.
  if (pending_.kind != PairPlan::Nothing) ApplyPairPlan(pending_);
  return code;
}

bool CFZone::ToApply() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  // Cleared first so that a plan from an earlier refused or failed attempt cannot be applied now.
  pending_ = PairPlan{};
  // The panel is read before the save, and the mark callback and the commit both use that code.
  const std::int32_t panel = Sel(model::sel::Code, cls::Panel);
  // Required fields are enforced only for loops; the sensor's checks live in
  // TemperatureZoneRefusal.
  const std::int32_t code =
      forms::ApplyCard(*this, {
                                  .requiredFields = !temperature_,
                                  .check = [this] { return AskAboutPartner(); },
                                  .save = [&] { return SaveRecord(isNew); },
                                  .mark = [panel](std::int32_t) { library::WritePanelChangedMark(panel); },
                              });
  if (code == 0) {
    pending_ = PairPlan{};
    return false;
  }
  // Read before pending_ is cleared; a Join plan changed the partner too, so the whole panel node
  // is refreshed.
  const bool joined = pending_.kind == PairPlan::Join;
  pending_ = PairPlan{};  // written with the zone
  RefreshAfterSave(isNew);
  if (joined) {
    // The partner took this loop's type and partition.
    try {
      tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, Sel(model::sel::Code, cls::Panel), 1, 0, false);
    } catch (const std::exception&) {
      // The save is done; the tree shows it at its next refresh.
    }
  }
  // After a save the saved partition becomes the reference, so a second save without a change
  // refreshes only the zone.
  loadedPartition_ = Sel(model::sel::Code, cls::Partition);
  library::PanelChangedMarkCommitted(panel);
  return true;
}

void CFZone::RefreshAfterSave(bool isNew) {
  core::SharedState& s = core::Shared();
  // Zones on the kPeltan panel type get no tree refresh here.
  if (Sel(model::sel::Type, cls::Panel) == kPeltan) return;
  const tree::RefreshKind execute = isNew ? tree::RefreshKind::Insert : tree::RefreshKind::Refresh;
  const std::int32_t zone = Sel(model::sel::Code, s.CurrentClassId);
  const std::int32_t partition = Sel(model::sel::Code, cls::Partition);
  try {
    // With the partition unchanged, only the zone node is refreshed under both letter sets. After
    // a move, the zone is refreshed once, and both the new and the old partition nodes are
    // refreshed. For example, a move from partition 12 to 0 refreshes the zone and partition 12
    // only.
    if (loadedPartition_ == partition) {
      tree::RefreshTree(execute, cls::Zone, zone, 1, 0, false, "'A','B','C','D'");
      tree::RefreshTree(execute, cls::Zone, zone, 1, 0, false, "'A','B','I'");
    } else {
      tree::RefreshTree(execute, cls::Zone, zone, 1, 0, false, "'A','B','I'");
      // A partition that is none (0) has no node.
      if (partition != 0)
        tree::RefreshTree(tree::RefreshKind::Refresh, cls::Partition, partition, 1, 0, false, "'A','B','C','D'");
      if (loadedPartition_ != 0)
        tree::RefreshTree(tree::RefreshKind::Refresh, cls::Partition, loadedPartition_, 1, 0, false, "'A','B','C','D'");
    }
  } catch (const std::exception&) {
    // The save is done; the tree shows it at its next refresh.
  }
}

}  // namespace vx::editors
