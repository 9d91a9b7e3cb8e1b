// The zone card as the panel's temperature sensor: its threshold frame,
// its load, and the lists and colour bar kept in step with ThresholdModel.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <exception>

#include "core/shared_state.h"
#include "editors/cfzone.h"
#include "forms/buttons.h"
#include "forms/card_widgets.h"
#include "forms/parameters.h"
#include "platform/db/recordset.h"
#include "platform/ui/list_view.h"

namespace vx::editors {

namespace {

using namespace forms::widgets;
namespace cls = model::cls;

// Splits a 0xRRGGBB value into its channels, so 0xFF8080 gives (255, 128, 128).
QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Colours a band through its style sheet and gives it a grey one-pixel border.
void Paint(QLabel* band, const QColor& c) {
  band->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid #808080; }").arg(c.name()));
}

}  // namespace

// All ten lists share the object name "CBS" and are told apart by their control index. Each list
// passes its index and the clicked position to CBS_Click.
void CFZone::BuildSensorFrame() {
  FrameSensor2 = Frame(this, "FrameSensor2", QStringLiteral("Температурный датчик"), 60, 3060, kWidth - 120, 3855);
  FrameSensor = Control(new QWidget, FrameSensor2, "FrameSensor", 120, 300, kWidth - 360, 3500);
  auto list = [this](int i, double x, double y) {
    CBS[static_cast<size_t>(i)] = Control(new QComboBox, FrameSensor, "CBS", x, y, 2500, 315);
    ui::SetControlIndex(CBS[static_cast<size_t>(i)], i);
    connect(CBS[static_cast<size_t>(i)], &QComboBox::activated, this,
            [this, i](int position) { CBS_Click(i, position); });
  };
  auto label = [this](int i, const char* text, double x, double y, double w) {
    LS[static_cast<size_t>(i)] = Control(new QLabel(QString::fromUtf8(text)), FrameSensor, "LS", x, y, w, 255);
    ui::SetControlIndex(LS[static_cast<size_t>(i)], i);
  };
  // The first row holds threshold list 1 on the left and list 6 on the right; each left list i
  // pairs with list i+5 on the right.
  label(0, "Пороговая температура 1", 0, 0, 2500);
  label(2, "Пороговая температура 2", 4080, 0, 2500);
  list(1, 0, 240);
  label(1, "Значение", 2580, 270, 1420);
  list(6, 4080, 240);
  // The reaction to one crossing: its caption over a relay row and an event
  // row, each of two lists with its label between them.
  auto reaction = [&](const char* name, const char* caption, double top, int relayList, int relayLabel) {
    QLabel* l = Control(new QLabel(QString::fromUtf8(caption)), FrameSensor, name, 0, top, 7100, 255);
    list(relayList, 0, top + 240);
    label(relayLabel, "Реле (ЗАМ2)", 2580, top + 270, 1420);
    list(relayList + 5, 4080, top + 240);
    list(relayList - 1, 0, top + 600);
    label(relayLabel - 1, "Событие", 2580, top + 630, 1420);
    list(relayList + 4, 4080, top + 600);
    return l;
  };
  Label1 = reaction("Label1", "Реакция прибора на повышение температуры выше порогового значения", 720, 3, 4);
  Label2 = reaction("Label2", "Реакция прибора на понижение температуры ниже порогового значения", 1800, 5, 7);
  // These are the labels standing between the left and right lists of each row.
  for (int i : {1, 3, 4, 6, 7}) LS[static_cast<size_t>(i)]->setAlignment(Qt::AlignCenter);
  // The long reaction captions are drawn at 90% of the font size in their 7100-wide row.
  for (QLabel* l : {Label1, Label2}) {
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
  }
  FrS = Control(new QWidget, FrameSensor, "FrS", 0, 2880, 6600, 375);
  const char* tips[3] = {"Норма", "Внимание", "Опасность"};
  // Band 0 later shows the first threshold with a trailing space, and band 2 the second with a
  // leading space. The right and left alignment puts each number at the border it marks.
  const Qt::Alignment align[3] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter};
  for (int i = 0; i < 3; ++i) {
    L[static_cast<size_t>(i)] = Control(new QLabel, FrS, "L", 0, 0, 2200, 375);
    ui::SetControlIndex(L[static_cast<size_t>(i)], i);
    L[static_cast<size_t>(i)]->setToolTip(QString::fromUtf8(tips[i]));
    L[static_cast<size_t>(i)]->setAlignment(align[i]);
  }
  // Starting colours only; ShowThresholds repaints each band from BandColours.
  Paint(L[0], QColor(128, 255, 128));
  Paint(L[1], QColor(255, 255, 128));
  Paint(L[2], QColor(255, 128, 128));
  FrameSensor2->hide();
}

void CFZone::LoadTemperatureMode() {
  core::SharedState& s = core::Shared();
  // FormLoading is set here and cleared by FormLoad after SetAppearanceForm.
  s.FormLoading = true;
  forms::LoadedParameters().Clear();  // a sensor has no packed parameters to show
  const std::int32_t panel = Sel(model::sel::Code, cls::Panel);
  // The partition list holds only the panel's partitions with type code 1, each carrying its
  // partition code as item data.
  CBNumR->clear();
  for (vx::db::Recordset rs =
           s.LocalBase.OpenRecordset("SELECT Distinct '№' & НОМЕР_РАЗДЕЛА & ' ' & РАЗДЕЛ.НАИМЕНОВАНИЕ AS Раздел, "
                                     "РАЗДЕЛ.КОД_РАЗДЕЛА  FROM РАЗДЕЛ   "
                                     "WHERE РАЗДЕЛ.КОД_ПРИБОРА=? AND КОД_ТИПА_РАЗДЕЛА=1  ORDER BY РАЗДЕЛ.КОД_РАЗДЕЛА",
                                     {panel});
       !rs.Eof(); rs.MoveNext())
    CBNumR->addItem(rs[0].IsNull() ? QString() : QString::fromStdString(rs[0].ToText()),
                    QVariant::fromValue<qlonglong>(rs[1].ToLong()));
  const std::int32_t zone = Sel(model::sel::Code, cls::Zone);
  std::int32_t partition = Sel(model::sel::Code, cls::Partition);
  // An existing zone takes its description, round-the-clock flag, partition and block from its
  // row. A Null column keeps the current value.
  if (zone != 0) {
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ЗОНА WHERE КОД_ЗОНЫ=?", {zone});
    if (!rs.Eof()) {
      TBDescription->setPlainText(
          rs["ХАРАКТЕРИСТИКА"].IsNull() ? QString() : QString::fromStdString(rs["ХАРАКТЕРИСТИКА"].ToText()));
      CBDayNight->setChecked(!rs["КРУГЛОСУТОЧНАЯ"].IsNull() && rs["КРУГЛОСУТОЧНАЯ"].ToLong() != 0);
      if (!rs["КОД_РАЗДЕЛА"].IsNull()) partition = rs["КОД_РАЗДЕЛА"].ToLong();
      if (!rs["КОД_БЛОКА"].IsNull()) Sel(model::sel::Code, cls::Block) = rs["КОД_БЛОКА"].ToLong();
    }
  }
  // The item whose code matches the partition is picked, else the first item. For example, with
  // codes 7 and 9 and partition 9 the index is 1; with partition 5 it is 0. An empty list gives -1
  // and leaves the selection's partition as it was.
  int chosen = CBNumR->count() > 0 ? 0 : -1;
  for (int i = 0; i < CBNumR->count(); ++i)
    if (CBNumR->itemData(i).toLongLong() == partition) chosen = i;
  CBNumR->setCurrentIndex(chosen);
  if (chosen >= 0) Sel(model::sel::Code, cls::Partition) = CBNumR->itemData(chosen).toInt();
  CBTypeZone->clear();
  // The type list is cut to the single sensor type, so no other type can be picked on this card.
  CBTypeZone->addItem(QStringLiteral("Температурный датчик"), temperature::kZoneType);
  CBTypeZone->setCurrentIndex(0);
  if (zone == 0) {
    // A new sensor goes to the panel's first block.
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM БЛОК WHERE КОД_ПРИБОРА=?", {panel});
    Sel(model::sel::Code, cls::Block) = rs.Eof() ? 0 : rs["КОД_БЛОКА"].ToLong();
  }
  // A new sensor passes zone code 0 to LoadThresholdValues.
  thresholds_.Load(LoadThresholdValues(zone));
  ShowThresholds();
  // A sensor always gets the fixed sensor number and a checked, locked round-the-clock flag.
  Sel(model::sel::Number, cls::Zone) = temperature::kZoneNumber;
  CBDayNight->setChecked(true);
  CBDayNight->setEnabled(false);
  FrameSensor2->move(FrameExtention->x(), FrameExtention->y());
  FrameSensor2->show();
  FrameSensor->show();
  FrameExtention->hide();
  forms::SetStandartButtons();
  // The card stands right of the tree, at the top.
  if (ui::MdiArea()) {
    // Without a tree form the card is placed at the left edge.
    QWidget* tree = ui::FindForm(s.TreeForm.isEmpty() ? QStringLiteral("FTree") : s.TreeForm);
    const double left = tree ? ui::PixelsToTwips(ui::WindowGeometry(tree).width()) : 0;
    ui::MoveWindow(this, ui::TwipsToRect(left, 0, 7500, kHeight));
  }
}

void CFZone::ShowThresholds() {
  for (int i = 1; i <= 10; ++i) {
    QComboBox* box = CBS[static_cast<size_t>(i)];
    // The blocker keeps clear, addItem and setCurrentIndex from emitting signals while a list is
    // rebuilt.
    const QSignalBlocker quiet(box);
    box->clear();
    for (int code : thresholds_.Choices(i)) {
      QString text;
      // Both threshold lists show temperatures, the four relay lists show relay actions, and the
      // remaining lists show events.
      if (i == Value1 || i == Value2)
        text = QString::fromStdString(TemperatureText(code));
      else if (i == RelayUp1 || i == RelayDown1 || i == RelayUp2 || i == RelayDown2)
        text = QString::fromStdString(RelayActionText(code));
      else
        text = QString::fromStdString(ThresholdEventText(code));
      box->addItem(text, code);
    }
    box->setCurrentIndex(thresholds_.Position(i));
  }
  L[0]->setText(CBS[Value1]->currentText() + QStringLiteral(" "));
  L[2]->setText(QStringLiteral(" ") + CBS[Value2]->currentText());
  const auto colours = thresholds_.BandColours();
  // The layout is computed in twips from the bar's current width, and a band of zero width is
  // hidden.
  const auto bands = thresholds_.BandLayout(ui::PixelsToTwips(FrS->width()));
  for (size_t b = 0; b < 3; ++b) {
    Paint(L[b], Rgb(colours[b]));
    L[b]->setGeometry(ui::TwipsToRect(bands[b].left, 0, bands[b].width, 375));
    L[b]->setVisible(bands[b].width > 0);
  }
}

// After each pick all ten lists and the bar are rebuilt from the model, so every list shows the
// choices the model now gives.
void CFZone::CBS_Click(int index, int position) {
  core::SharedState& s = core::Shared();
  thresholds_.Choose(index, position);
  ShowThresholds();
  forms::CheckRequiredFields();
  s.PanelChanged = true;
}

}  // namespace vx::editors
