/*
 * Card of one executive device. The constructor lays out its widgets in twips and connects edits
 * to forms::CheckRequiredFields. FormLoad loads the record through the forms engine and sets the
 * name box's limit. It fills the function list, selects the first function and describes it,
 * titles and fills the line strip, and sets the appearance. FormLoading is raised around all this
 * so the change handlers do not fire required-field checks during the load. Every LocalBase read
 * is wrapped so that a failure leaves the card partly filled instead of stopping the load. ToApply
 * saves through forms::ApplyCard and then marks the panel and refreshes the tree.
 */
#include "editors/cfappliance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextCursor>
#include <exception>

#include "core/shared_state.h"
#include "editors/appliance_description.h"
#include "editors/card_apply.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_registry.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "forms/save.h"
#include "library/faddscript.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text_view.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;
using model::EditStateKind;
using namespace forms::widgets;

// Upper bound of the spinner's range at construction. SetAppearanceForm passes the current maximum
// to TimeoutMaximum as its fallback, so this value stays in force until a device type supplies a
// suitable time-out.
constexpr int kLayoutTimeoutMaximum = 3599;

// Maps ТИП_СОСТОЯНИЯ.СТАТУС to grey for 0, green for 1 and red for 2. Any other value gives an
// invalid QColor, and FillFunctionList checks for that and keeps the default text colour.
QColor StatusColour(std::int32_t status) {
  switch (status) {
    case 0: return QColor(100, 100, 100);
    case 1: return QColor(50, 150, 50);
    case 2: return QColor(150, 50, 50);
    default: return {};
  }
}

}  // namespace

CFAppliance::CFAppliance() : CardFrame(kFormName, kWidth, kHeight) {
  // A margin of 60 twips on each side. Every frame spans this inner width.
  const double inner = kWidth - 120;

  AddCaptionBand();
  LC1->setText(QStringLiteral("УСТРОЙСТВО"));

  // The name, permission and time-out frames sit inside FrMain so that SetAppearanceForm can
  // disable all three at once in view state.
  FrMain = Frame(this, "FrMain", QString(), 60, 660, inner, 3300, true);
  QGroupBox* name = Frame(FrMain, "FrName", QStringLiteral("Наименование"), 0, 0, inner, 660);
  TBName = Control(new QLineEdit, name, "TBName", 120, 270, inner - 240, 315);
  TBName->setMaxLength(50);
  QGroupBox* allow = Frame(FrMain, "FrAllow", QStringLiteral("Управление устройством"), 0, 700, inner, 660);
  CBAllow = Control(new QComboBox, allow, "CBAllow", 120, 270, inner - 240, 315);
  QGroupBox* time =
      Frame(FrMain, "FrTimeout", QStringLiteral("Временные ограничения на выполнение команд"), 0, 1400, inner, 1880);
  TBTimeout = Control(new QLineEdit, time, "TBTimeout", 120, 300, 1100, 315);
  TBTimeout->setReadOnly(true);
  TBTimeout->setAlignment(Qt::AlignCenter);
  // The spinner's own digits are painted transparent, so only its arrows show. The value is shown
  // in the read-only TBTimeout through ShowTimeout, which writes "Не задан" for 0.
  UDTimeout = Control(new QSpinBox, time, "UDTimeout", 1220, 300, 300, 315);
  UDTimeout->setRange(0, kLayoutTimeoutMaximum);
  UDTimeout->setSingleStep(1);
  UDTimeout->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
  LTimeout = Control(
      new QLabel(QStringLiteral("Таймаут выполнения команд в секундах для данного экземпляра устройства, по истечении "
                                "которого команда будет считаться невыполненной, а устройство - неисправным")),
      time, "LTimeout", 1640, 260, inner - 1760, 1000);
  LTimeout->setWordWrap(true);
  LTimeout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  Cignore = Control(new QCheckBox(QStringLiteral("Не выводить сообщение в случае самопроизвольного включения функции")),
                    time, "Cignore", 120, 1350, inner - 240, 375);

  FrFunctions = Frame(this, "FrFunctions", QStringLiteral("Функции устройства"), 60, 4000, inner, 3300);
  LV = Control(new ui::ListView, FrFunctions, "LV", 120, 270, inner - 240, 1250);
  RTB = Control(new ui::RichTextView, FrFunctions, "RTB", 120, 1580, inner - 240, 1620);
  RTB->setReadOnly(true);

  FrameLine =
      Frame(this, "FrameLine", QStringLiteral("Линии блока №1, задействованные в устройстве"), 60, 7360, inner, 680);
  // Eight equal places across the frame. Each label is 30 twips narrower than its place, which
  // leaves a gap between boxes.
  const double place = (inner - 240) / 8;
  for (int i = 0; i < 8; ++i) {
    lines_[i] = Control(new QLabel, FrameLine, "L", 120 + i * place, 300, place - 30, 285);
    // Control indexes 1..8 match what L(index) returns, so place i+1 is lines_[i].
    ui::SetControlIndex(lines_[i], i + 1);
    lines_[i]->setAlignment(Qt::AlignCenter);
    lines_[i]->setFrameShape(QFrame::Box);
    lines_[i]->setAutoFillBackground(true);
  }

  AddStandartButtons(8140);

  connect(LV, &ui::ListView::ItemClick, this, &CFAppliance::LV_ItemClick);
  // The name box checks fields only outside a load, because loading sets the text. The combo's
  // activated signal and the check box's clicked signal come from user action, so those handlers
  // check without testing FormLoading.
  connect(TBName, &QLineEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  connect(CBAllow, &QComboBox::activated, this, [] { forms::CheckRequiredFields(); });
  connect(Cignore, &QCheckBox::clicked, this, [] { forms::CheckRequiredFields(); });
  // The text box is refreshed even while loading, so it follows the value the forms engine puts
  // into the spinner.
  connect(UDTimeout, &QSpinBox::valueChanged, this, [this] {
    ShowTimeout();
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  // Gives the text box its "Не задан" text before any record is loaded.
  ShowTimeout();
  FinishFrame();
}

void CFAppliance::ShowTimeout() { TBTimeout->setText(QString::fromStdString(TimeoutText(UDTimeout->value()))); }

void CFAppliance::FormLoad() {
  core::SharedState& s = core::Shared();
  // When LoadRecord fails, the method returns before FormLoading is raised, so the flag is never
  // left set.
  if (!LoadRecord()) return;
  s.FormLoading = true;
  // The box admits what the name's column holds.
  try {
    // A width of 0 or less keeps the limit of 50 set in the constructor.
    if (const int width = library::TextColumnWidth(s.LocalBase, "УСТРОЙСТВО", "НАИМЕНОВАНИЕ"); width > 0)
      TBName->setMaxLength(width);
  } catch (const std::exception&) {
    // Without the column's width the box keeps no limit; nothing is lost.
  }
  // Setting the spinner to the value it already holds emits no valueChanged, so the text is
  // refreshed here explicitly.
  ShowTimeout();
  FillFunctionList();
  // When nothing is selected, the first function is selected. LV_ItemClick is then called
  // directly, so the description always matches the selection after a load.
  if (LV->Count() > 0 && !LV->SelectedItem()) LV->SetSelectedItem(LV->Item(0));
  if (ui::ListItem* item = LV->SelectedItem()) LV_ItemClick(item);
  // The block's number comes from the current selection, not from the device record.
  FrameLine->setTitle(QStringLiteral("Линии блока №") + QString::number(Sel(sel::Number, cls::Block)) +
                      QStringLiteral(", задействованные в устройстве"));
  FillLineStrip();
  SetAppearanceForm();
  s.FormLoading = false;
}

void CFAppliance::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  try {
    // The left join still yields the device's number when its type row is missing. A null name
    // then gives an empty caption and a null time-out gives 0.
    db::Recordset rs = s.LocalBase.OpenRecordset(
        "Select ТИП_УСТРОЙСТВА.НАИМЕНОВАНИЕ,ТИП_УСТРОЙСТВА.ТАЙМАУТ,УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА from УСТРОЙСТВО left "
        "join ТИП_УСТРОЙСТВА on УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА WHERE "
        "КОД_УСТРОЙСТВА=?",
        {Sel(sel::Code, cls::ExecutiveDevice)});
    if (!rs.Eof()) {
      LC1->setText(QStringLiteral("УСТРОЙСТВО №") +
                   QString::number(rs["НОМЕР_УСТРОЙСТВА"].IsNull() ? 0 : rs["НОМЕР_УСТРОЙСТВА"].ToLong()));
      LC2->setText(rs["НАИМЕНОВАНИЕ"].IsNull() ? QString() : QString::fromStdString(rs["НАИМЕНОВАНИЕ"].ToText()));
      const std::int32_t typeTimeout = rs["ТАЙМАУТ"].IsNull() ? 0 : rs["ТАЙМАУТ"].ToLong();
      // Worked through TimeoutMaximum: a type time-out of 600 with a value of 120 gives a maximum
      // of 600. A type time-out of 0, or of 60 against a value of 120, keeps the current maximum
      // (3599 at first). A loaded value is therefore never cut down by a lower maximum.
      UDTimeout->setMaximum(TimeoutMaximum(typeTimeout, UDTimeout->value(), UDTimeout->maximum()));
    }
  } catch (const std::exception&) {
    // A device that cannot be read keeps the title and range it had.
  }
  // In view state only FrMain is disabled. The list stays usable, so a function can still be
  // chosen and described.
  const bool view = s.EditState == EditStateKind::StateView;
  FrMain->setEnabled(!view);
  for (QWidget* w : {static_cast<QWidget*>(LV), static_cast<QWidget*>(TBTimeout)})
    forms::SetBackColor(w, view ? s.ReadOnlyColor : s.OptionalColor);
}

void CFAppliance::FillFunctionList() {
  core::SharedState& s = core::Shared();
  // Six columns; the last two have no heading and carry the function type's code (column 4) and
  // the function's code (column 5), which LV_ItemClick reads back.
  forms::ResetList(
      LV, {{"Функция", 50}, {"Текущее_состояние", 0}, {"Время_состояния", 0}, {"Управление", 45}, {"", 0}, {"", 0}});
  const std::string sql = std::string("SELECT") + " ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ as Функция," +
                          " ТИП_СОСТОЯНИЯ.НАИМЕНОВАНИЕ as Текущее_состояние," +
                          " ФУНКЦИЯ.ВРЕМЯ_СОСТОЯНИЯ as Время_состояния," +
                          " ФУНКЦИЯ.КОД_ФУНКЦИИ, ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ, ТИП_СОСТОЯНИЯ.СТАТУС " + " From (ФУНКЦИЯ " +
                          " left join ТИП_ФУНКЦИИ on ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) " +
                          " left join ТИП_СОСТОЯНИЯ on ФУНКЦИЯ.КОД_ТИПА_СОСТОЯНИЯ=ТИП_СОСТОЯНИЯ.КОД_ТИПА_СОСТОЯНИЯ " +
                          " WHERE ФУНКЦИЯ.КОД_УСТРОЙСТВА=? Order By ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ";
  try {
    const std::int32_t device = Sel(sel::Code, cls::ExecutiveDevice);
    // One row per function of the device, ordered by the type's name.
    for (db::Recordset rs = s.LocalBase.OpenRecordset(sql, {device}); !rs.Eof(); rs.MoveNext()) {
      auto text = [&](const char* field) {
        const db::Value v = rs[field];
        return v.IsNull() ? QString() : QString::fromStdString(v.ToText());
      };
      ui::ListItem* item = LV->AddItem(text("Функция"));
      if (!rs["Текущее_состояние"].IsNull()) item->SetSubItem(1, text("Текущее_состояние"));
      if (!rs["СТАТУС"].IsNull()) {
        const QColor c = StatusColour(rs["СТАТУС"].ToLong());
        if (c.isValid()) item->SetSubItemForeColor(1, c);
      }
      if (!rs["Время_состояния"].IsNull()) item->SetSubItem(2, text("Время_состояния"));
      const std::int32_t type = rs["КОД_ТИПА_ФУНКЦИИ"].IsNull() ? 0 : rs["КОД_ТИПА_ФУНКЦИИ"].ToLong();
      // One query per row: any action of ТИП 4 for the function's type shows "Да". A zero count, a
      // null count or an empty result shows "Нет".
      db::Recordset n =
          s.LocalBase.OpenRecordset("SELECT Count(*) From ТИП_ДЕЙСТВИЯ WHERE ТИП=4 and КОД_ТИПА_ФУНКЦИИ=?", {type});
      item->SetSubItem(
          3, !n.Eof() && !n.Get(0).IsNull() && n.Get(0).ToLong() > 0 ? QStringLiteral("Да") : QStringLiteral("Нет"));
      item->SetSubItem(4, QString::number(type));
      item->SetSubItem(5, text("КОД_ФУНКЦИИ"));
    }
  } catch (const std::exception&) {
    // The list shows what was read.
  }
}

// Reads the function by the codes kept in hidden columns 5 and 4, with its listed name. An empty
// cell converts to 0.
void CFAppliance::LV_ItemClick(ui::ListItem* item) {
  if (!item) return;
  try {
    const ApplianceFunction f = ReadApplianceFunction(core::Shared().LocalBase, item->SubItem(5).toInt(),
                                                      item->SubItem(4).toInt(), item->Text().toStdString());
    // The box is cleared before the new text is set. If reading fails, the catch clears it again,
    // so the previous function's description is never left on view.
    RTB->SetTextRTF(QString());
    RTB->SetTextRTF(QString::fromStdString(ApplianceDescriptionRtf(f)));
    RTB->moveCursor(QTextCursor::Start);
  } catch (const std::exception&) {
    RTB->SetTextRTF(QString());
  }
}

// Default LinePlace values have no caption and are not lit. If the read throws, all eight places
// show blank and dark.
void CFAppliance::FillLineStrip() {
  std::array<LinePlace, 8> strip;
  try {
    strip = ReadLineStrip(core::Shared().LocalBase, Sel(sel::Code, cls::Block), Sel(sel::Type, cls::ExecutiveDevice));
  } catch (const std::exception&) {
    // A strip that cannot be read shows no lines; it is only shown.
  }
  for (int i = 0; i < 8; ++i) {
    lines_[i]->setText(QString::fromStdString(strip[i].caption));
    QPalette p = lines_[i]->palette();
    // A place the type does not use keeps the face of the layout, a step
    // darker than the card so that the white ones stand out.
    p.setColor(QPalette::Window, strip[i].lit ? QColor(255, 255, 255) : palette().color(QPalette::Window).darker(110));
    lines_[i]->setPalette(p);
  }
}

// Saves the device through the shared apply step. The mark hook writes the panel-changed mark only
// for a panel that takes a settings file. After commit, the tree follows the device and refreshes
// the panel's branch.
bool CFAppliance::ToApply() {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == EditStateKind::StateNew;
  // The panel's code is read before the apply, because the hooks and the final commit of the mark
  // all use it.
  const std::int32_t panel = Sel(sel::Code, cls::Panel);
  bool marked = false;
  const std::int32_t code =
      forms::ApplyCard(*this, {
                                  .save = [] { return forms::SaveClassForm(cls::ExecutiveDevice); },
                                  // A device's name and settings go only into the settings
                                  // file: a panel that takes it is marked, no other.
                                  .mark =
                                      [&](std::int32_t) {
                                        marked = library::TakesSettingsFile(panel);
                                        if (marked) library::WritePanelChangedMark(panel);
                                      },
                                  .afterCommit =
                                      [&](std::int32_t saved) {
                                        FollowSavedRecord(cls::ExecutiveDevice, saved, isNew);
                                        // The panel's branch follows the device.
                                        tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false);
                                      },
                              });
  // A result of 0 reports failure and leaves PanelChanged and any written mark as they were.
  if (code == 0) return false;
  s.PanelChanged = false;
  if (marked) library::PanelChangedMarkCommitted(panel);
  return true;
}

// The base class handles the button first. After Edit, the list and the appearance are refreshed
// so that FrMain becomes enabled, but only while the form is loaded.
void CFAppliance::StandartButton_Click(int index) {
  CardFrame::StandartButton_Click(index);
  if (index == forms::ButtonEdit && ui::IsFormLoaded(QString::fromUtf8(kFormName))) {
    FillFunctionList();
    SetAppearanceForm();
  }
}

// Registers the card under kFormName, so the forms engine creates a new CFAppliance on demand.
void RegisterApplianceCard() {
  forms::RegisterCardForm(QString::fromUtf8(CFAppliance::kFormName), [] { return new CFAppliance; });
}

}  // namespace vx::editors
