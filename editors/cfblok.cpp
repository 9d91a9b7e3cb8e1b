/*
 * Card of one block: its description, a version for a display unit, the list of its zones or
 * outputs, and the jumper positions that set its number. BlockLayoutFor picks which frames a block
 * type shows and the card's height, and SetAppearanceForm applies that choice. FormLoad takes the
 * type and number from the selection, replaces them from the БЛОК row when it is readable, then
 * fills the list and the jumpers. For a display unit, StandartButton_Click runs CheckBiuVersion
 * before OK or Apply reaches the base handler. ToApply saves the block, clears the panel's
 * notification delay for units that do not drive sounders, marks the panel and refreshes the tree.
 */
#include "editors/cfblok.h"

#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <exception>

#include "core/shared_state.h"
#include "editors/biu_version.h"
#include "editors/output_rules.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_widgets.h"
#include "forms/load.h"
#include "forms/parameter_values.h"
#include "forms/query_list.h"
#include "forms/save.h"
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

// A jumper: two pins, bridged by a cap when it is on.
QPixmap JumperPicture(bool on) {
  // The picture is 300 by 480 twips, the size of the labels that show it. The two pins sit at 28%
  // and 72% of its height, and the dark cap over both is drawn only when the jumper is on.
  QPixmap pm(ui::TwipsToSize(300, 480));
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = pm.width(), h = pm.height();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 170, 40));
  p.drawEllipse(QPointF(w / 2.0, h * 0.28), w * 0.16, w * 0.16);
  p.drawEllipse(QPointF(w / 2.0, h * 0.72), w * 0.16, w * 0.16);
  if (on) {
    p.setBrush(QColor(30, 30, 30));
    p.drawRoundedRect(QRectF(w * 0.18, h * 0.08, w * 0.64, h * 0.84), 3, 3);
  }
  return pm;
}

}  // namespace

// J2..J7 carry bits 0..5 of the block number. For example, number 5 (binary 101) turns on J2 and
// J4 and leaves J3 and J5..J7 off. Any k outside 2..7 is off.
bool JumperOn(int blockNumber, int k) { return k >= 2 && k <= 7 && ((blockNumber >> (k - 2)) & 1) != 0; }

// Starts from BlockLayout's defaults, with the buttons at 6200 twips and the card's full height.
// Each branch below overrides these for a group of block types.
BlockLayout BlockLayoutFor(int t) {
  BlockLayout l;
  l.buttonsTop = 6200;
  l.height = CFBlok::kHeight;
  // These type codes lose the jumper picture, and the card shrinks to 4800 twips.
  if ((t >= 1 && t <= 8) || t == 11 || (t >= 13 && t <= 17)) {
    l.picture = false;
    l.buttonsTop = 4200;
    l.height = 4800;
  } else if (t == block::DisplayUnit) {
    l.zoneList = l.picture = false;
    l.version = true;
    l.buttonsTop = 2700;
    l.height = 3400;
  } else if (t == block::SecondModule) {
    l.outputs = true;
    l.zoneHeight = 3000;
    l.picture = false;
    l.buttonsTop = 4800;
    l.height = 5400;
  } else if (t == block::RelayBlock) {
    l.outputs = true;
  }
  return l;
}

// Builds the list text for forms::FillQueryList: the SQL inside braces, then the column widths.
// Only the relay block query inserts `block` into the text; the other two keep the parameter
// marker as written. The second module query's zero-width third column holds the output number,
// which LV_Click reads back.
std::string BlockListQuery(int blockType, std::int32_t block) {
  if (blockType == block::RelayBlock)
    return std::string("{SELECT ") + " Format(НОМЕР_ВЫХОДА,'0000') & '  ' & ТИП_ВЫХОДА.НАИМЕНОВАНИЕ as Выход," +
           " Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'0000') & '  ' & РАЗДЕЛ.НАИМЕНОВАНИЕ as Раздел," +
           " ВЫХОД.ХАРАКТЕРИСТИКА as Xарактеристика, ВЫХОД.КОД_ВЫХОДА " + " FROM (ВЫХОД" +
           " LEFT JOIN ТИП_ВЫХОДА ON ВЫХОД.КОД_ТИПА_ВЫХОДА = ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА)" +
           " LEFT JOIN РАЗДЕЛ ON ВЫХОД.КОД_РАЗДЕЛА = РАЗДЕЛ.КОД_РАЗДЕЛА" +
           " WHERE ВЫХОД.КОД_БЛОКА=" + std::to_string(block) + "}30;30;30;0";
  if (blockType == block::SecondModule)
    return std::string("{SELECT ") + " Format(НОМЕР_ВЫХОДА,'0000') & '  ' & ТИП_ВЫХОДА.НАИМЕНОВАНИЕ as Выход, " +
           " ВЫХОД.ХАРАКТЕРИСТИКА as Xарактеристика, " + " НОМЕР_ВЫХОДА " + " FROM ВЫХОД " +
           " LEFT JOIN ТИП_ВЫХОДА ON ВЫХОД.КОД_ТИПА_ВЫХОДА = ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА " +
           " WHERE ВЫХОД.КОД_БЛОКА=?1900}30;30;0";
  // Any other block type lists its zones with their partitions.
  return std::string("{SELECT ") + " Format(НОМЕР_ЗОНЫ,'0000') & '  ' & ТИП_ЗОНЫ.НАИМЕНОВАНИЕ as Зона, " +
         " Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'0000') & '  ' & РАЗДЕЛ.НАИМЕНОВАНИЕ as Раздел, " +
         " ЗОНА.ХАРАКТЕРИСТИКА as Xарактеристика " + " FROM (ЗОНА " +
         " LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ = ТИП_ЗОНЫ.КОД_ТЗ) " +
         " LEFT JOIN РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА = РАЗДЕЛ.КОД_РАЗДЕЛА " + " WHERE ЗОНА.КОД_БЛОКА=?1900}30;30;30";
}

CFBlok::CFBlok() : CardFrame(kFormName, kWidth, kHeight) {
  setAutoFillBackground(true);
  AddCaptionBand();

  // FrameMain starts 1300 twips high. SetAppearanceForm raises it to 2000 when the version frame
  // is shown.
  FrameMain = Frame(this, "FrameMain", QString(), 60, 660, kWidth - 120, 1300, true);
  FrameDescription = Frame(FrameMain, "FrameDescription", QStringLiteral("Характеристика"), 0, 0, kWidth - 120, 1260);
  TBDescript = Control(new TextArea, FrameDescription, "TBDescript", 120, 300, kWidth - 360, 840);
  TBDescript->setMaxLength(255);
  TBDescript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FrameVersion = Frame(FrameMain, "FrameVersion", QStringLiteral("Версия"), 0, 1300, kWidth - 120, 660);
  CBVer = Control(new QComboBox, FrameVersion, "CBVer", 120, 270, kWidth - 360, 315);

  FrameZone = Frame(this, "FrameZone", QStringLiteral("Зоны блока"), 60, 2000, kWidth - 120, 2140);
  LV = Control(new ui::ListView, FrameZone, "LV", 120, 300, kWidth - 360, 1500);
  LComment = Control(new QLabel, FrameZone, "LComment", 120, 1840, kWidth - 360, 255);

  FramePicture = Frame(this, "FramePicture", QStringLiteral("Положение перемычек"), 60, 4180, kWidth - 120, 1960);
  Label1 = Control(new QLabel(QStringLiteral("При программировании номера блока установите перемычки как показано на "
                                             "рисунке")),
                   FramePicture, "Label1", 120, 300, kWidth - 360, 480);
  Label1->setWordWrap(true);
  const QPixmap on = JumperPicture(true), off = JumperPicture(false);
  // The on and off images of each jumper share one position, and ShowJumpers shows exactly one of
  // them. The arrays are indexed by k, so entries 0 and 1 stay unused.
  for (int k = 2; k <= 7; ++k) {
    const double x = 1200 + (k - 2) * 800;
    const auto i = static_cast<size_t>(k);
    ImOn[i] = Control(new QLabel, FramePicture, "ImOn", x, 840, 300, 480);
    ImOn[i]->setPixmap(on);
    ImOff[i] = Control(new QLabel, FramePicture, "ImOff", x, 840, 300, 480);
    ImOff[i]->setPixmap(off);
    L[i] = Control(new QLabel(QStringLiteral("J") + QString::number(k)), FramePicture, "L", x, 1380, 400, 255);
    for (QLabel* w : {ImOn[i], ImOff[i], L[i]}) ui::SetControlIndex(w, k);
  }

  AddStandartButtons(6200);

  connect(TBDescript, &QPlainTextEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  connect(CBVer, &QComboBox::activated, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  connect(LV, &QTreeWidget::itemClicked, this, [this] { LV_Click(); });
  FinishFrame();
}

void CFBlok::FormLoad() {
  core::SharedState& s = core::Shared();
  // The code comes from the selection of the current class, read before LoadRecord runs.
  const std::int32_t code = s.CurrentSelection(model::sel::Code, s.CurrentClassId);
  if (!LoadRecord()) return;
  s.FormLoading = true;
  // The selection's type and number are fallbacks, replaced by non-null values from БЛОК. The
  // number keeps only its low 8 bits, so 261 becomes 5.
  type_ = s.CurrentSelection(model::sel::Type, cls::Block);
  number_ = s.CurrentSelection(model::sel::Number, cls::Block);
  try {
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM БЛОК WHERE КОД_БЛОКА=?", {code});
    if (!rs.Eof()) {
      if (!rs["КОД_ТБ"].IsNull()) type_ = rs["КОД_ТБ"].ToLong();
      if (!rs["НОМЕР_БЛОКА"].IsNull()) number_ = rs["НОМЕР_БЛОКА"].ToLong() & 0xFF;
    }
    FillBlockList();
  } catch (const std::exception&) {
    // The card shows what could be read.
  }
  // The jumpers and the appearance are set even when the read failed, using the fallback values.
  ShowJumpers();
  SetAppearanceForm();
  s.FormLoading = false;
}

void CFBlok::FillBlockList() {
  // A display unit has no list, so the list keeps whatever it held.
  if (type_ == block::DisplayUnit) return;
  std::string filter;
  forms::FillQueryList(BlockListQuery(type_, core::Shared().CurrentSelection(model::sel::Code, cls::Block)),
                       QStringLiteral("LV"), 0, filter);
}

void CFBlok::ShowJumpers() {
  for (int k = 2; k <= 7; ++k) {
    ImOn[static_cast<size_t>(k)]->setVisible(JumperOn(number_, k));
    ImOff[static_cast<size_t>(k)]->setVisible(!JumperOn(number_, k));
  }
}

// The caption is the type's name, with "№" and the number added for loop and relay blocks.
void CFBlok::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  QString title;
  try {
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ТИП_БЛОКА WHERE КОД_ТБ=?", {type_});
    if (!rs.Eof() && !rs["НАИМЕНОВАНИЕ"].IsNull()) title = QString::fromStdString(rs["НАИМЕНОВАНИЕ"].ToText());
  } catch (const std::exception&) {
    // The caption goes without the type's name; it is only shown.
  }
  if (type_ == block::LoopBlock || type_ == block::RelayBlock) title += QStringLiteral(" №") + QString::number(number_);
  LC1->setText(title);
  const BlockLayout l = BlockLayoutFor(type_);
  FrameZone->setVisible(l.zoneList);
  FrameZone->setTitle(l.outputs ? QStringLiteral("Выходы блока") : QStringLiteral("Зоны блока"));
  // Only the second module sets zoneHeight. The list is made 700 twips shorter than the frame, and
  // the comment label moves to 330 twips above the frame's bottom.
  if (l.zoneHeight > 0) {
    FrameZone->resize(FrameZone->width(), ui::TwipsToPixels(l.zoneHeight));
    LV->resize(LV->width(), ui::TwipsToPixels(l.zoneHeight - 700));
    LComment->move(LComment->x(), ui::TwipsToPixels(l.zoneHeight - 330));
  }
  FramePicture->setVisible(l.picture);
  FrameVersion->setVisible(l.version);
  CBVer->setVisible(l.version);  // a hidden list is not saved
  FrameMain->resize(FrameMain->width(), ui::TwipsToPixels(l.version ? 2000 : 1300));
  FrameStandartButton->move(FrameStandartButton->x(), ui::TwipsToPixels(l.buttonsTop));
  // The card takes the layout's height, and the caption band is then stretched to the card's
  // width.
  ResizeCard(this, kWidth, l.height);
  FrCaption->resize(width(), FrCaption->height());
  FrameMain->setEnabled(s.EditState != model::EditStateKind::StateView);
}

void CFBlok::StandartButton_Click(int index) {
  core::SharedState& s = core::Shared();
  // For a display unit, OK and Apply stop here when no version is chosen or the check refuses. The
  // base handler is never reached, so nothing is saved. The check reads the panel's ПРИБОР.ВЕРСИЯ
  // and the version from the combo's item data.
  if (type_ == block::DisplayUnit && (index == forms::ButtonOK || index == forms::ButtonApply)) {
    if (CBVer->currentIndex() < 0) {
      ui::MsgBox(QStringLiteral("Укажите версию БИУ!"), ui::vbExclamation, QString::fromUtf8(kBiuCheckTitle));
      return;
    }
    const std::int32_t panel = s.CurrentSelection(model::sel::Code, cls::Panel);
    const std::int32_t version = library::QueryLongValue("Select ВЕРСИЯ from ПРИБОР where КОД_ПРИБОРА=?", {panel});
    if (!CheckBiuVersion(version, CBVer->currentData().toInt(), panel)) return;
  }
  CardFrame::StandartButton_Click(index);
}

// Saves the block with journalling off. The mark hook records whether the panel was marked, and
// that mark is committed only after a successful apply.
bool CFBlok::ToApply() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  const std::int32_t panel = s.CurrentSelection(model::sel::Code, cls::Panel);
  bool marked = false;
  const std::int32_t code = forms::ApplyCard(
      *this, {
                 .save = [&] { return forms::SaveClassForm(s.CurrentClassId); },
                 .afterSave =
                     [&](std::int32_t) {
                       // Only a unit that drives Дентар sounders keeps the panel's notification delay.
                       if (type_ == block::DisplayUnit && CBVer->currentData().toInt() != biu::Tft11Sounders)
                         s.LocalBase.Execute("Update ПРИБОР set ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=0 where КОД_ПРИБОРА=?", {panel});
                     },
                 .journal = false,  // a block's save is not journalled
                 // A block's description and a display unit's version are
                 // in the settings file.
                 .mark = [&](std::int32_t) { marked = library::WritePanelChangedMarkOfSave(panel); },
                 .afterCommit =
                     [&](std::int32_t saved) {
                       // A display unit refreshes the panel's branch. Any other block inserts a
                       // node when new, or refreshes its own node.
                       if (type_ == block::DisplayUnit)
                         tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false);
                       else
                         tree::RefreshTree(isNew ? tree::RefreshKind::Insert : tree::RefreshKind::Refresh, cls::Block,
                                           saved, 1, 0, false);
                     },
             });
  if (code == 0) return false;
  // The saved code is written back into the selection, so a new block's card now names its record.
  s.CurrentSelection(model::sel::Code, s.CurrentClassId) = code;
  if (marked) library::PanelChangedMarkCommitted(panel);
  return true;
}

// Acts only for a second module on a panel of type 17. The clicked row's third column gives the
// output number, and the panel's parameters 1 and 44 are read. A missing parameter, a non-numeric
// cell or an empty PpuTriggerText result leaves the comment unchanged.
void CFBlok::LV_Click() {
  core::SharedState& s = core::Shared();
  ui::ListItem* item = LV->SelectedItem();
  if (!item || type_ != block::SecondModule || s.CurrentSelection(model::sel::Type, cls::Panel) != 17) return;
  bool ok = false;
  const int n = item->SubItem(2).trimmed().toInt(&ok);
  if (!ok) return;
  const std::int32_t panel = s.CurrentSelection(model::sel::Code, cls::Panel);
  const vx::db::Value p1 = forms::GetParametrValue(1, cls::Panel, panel);
  const vx::db::Value p44 = forms::GetParametrValue(44, cls::Panel, panel);
  if (p1.IsNull() || p44.IsNull()) return;
  if (const auto text = PpuTriggerText(p1.ToLong(), p44.ToLong(), n)) LComment->setText(QString::fromStdString(*text));
}

}  // namespace vx::editors
