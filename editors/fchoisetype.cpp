// The choose-type dialog (fchoisetype.h).
#include "editors/fchoisetype.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "core/shared_state.h"
#include "editors/cfdevice.h"
#include "forms/card_registry.h"
#include "forms/card_widgets.h"
#include "forms/current_form.h"
#include "forms/parameter_values.h"
#include "library/block_creation.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::editors {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;

// The client area as designed, and the places of the frames.
constexpr double kClientWidth = 4155;
// Every frame shares one left edge, width and height; ArrangeFrames moves frames only vertically,
// in steps of 900 twips (800 tall plus a 100 gap).
constexpr double kFrameLeft = 100;
constexpr double kFrameWidth = 3955;
constexpr double kFrameHeight = 800;
// ArrangeFrames sets the client width to this less 45, which is 4155, the same as kClientWidth.
constexpr double kOuterWidth = 4200;
// The outer height less the client height: title bar and borders.
constexpr double kNonClient = 405;

// Creates a bold, hidden group box at the common frame rectangle. Its object name matters:
// ArrangeFrames finds frames by name with findChild, using the names in ArrangeChoice's frame
// list.
QGroupBox* Frame(QWidget* parent, const char* name, const QString& title) {
  auto* f = new QGroupBox(title, parent);
  f->setObjectName(QString::fromUtf8(name));
  QFont bold = f->font();
  bold.setBold(true);
  f->setFont(bold);
  f->setGeometry(ui::TwipsToRect(kFrameLeft, 100, kFrameWidth, kFrameHeight));
  f->hide();
  return f;
}

using forms::widgets::Control;

// Replaces a list's items and stores each item's data as a qlonglong, which SelectedData reads
// back with toLongLong. Clearing and adding items can emit currentIndexChanged, which is why
// FillTypeList raises filling_ around the call for CBType.
void Fill(QComboBox* list, const std::vector<ChoiceItem>& items) {
  list->clear();
  for (const ChoiceItem& i : items) list->addItem(i.text, QVariant::fromValue<qlonglong>(i.data));
}

}  // namespace

// ------------------------------------------------------------- FChoiseType

FChoiseType::FChoiseType()
    : QWidget(ui::FindForm(QStringLiteral("FMain")), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Выбор типа"));
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  // The designed client size; ArrangeFrames later resizes the window to the chosen layout's
  // height.
  setFixedSize(ui::TwipsToSize(kClientWidth, 6180));

  FrameType = Frame(this, "FrameType", QStringLiteral("Тип прибора"));
  // Each control sits at twips offsets inside its own frame, all on the same row 330 twips down.
  CBType = Control(new QComboBox, FrameType, "CBType", 120, 330, 3715, 315);
  FrameRegime = Frame(this, "FrameRegime", QStringLiteral("Режим прибора"));
  CBRegime = Control(new QComboBox, FrameRegime, "CBRegime", 120, 330, 3715, 315);
  FrameNumber = Frame(this, "FrameNumber", QStringLiteral("Номер прибора"));
  CBNumber = Control(new QComboBox, FrameNumber, "CBNumber", 120, 330, 3715, 315);
  FrameName = Frame(this, "FrameName", QStringLiteral("Наименование"));
  TBName = Control(new QLineEdit, FrameName, "TBName", 120, 330, 3715, 315);
  FrBlock1 = Frame(this, "FrBlock1", QStringLiteral("Количество блоков ГНЗ4"));
  TBBlock1 = Control(new QLineEdit, FrBlock1, "TBBlock1", 120, 330, 3400, 315);
  // Both counters start at 0 to 57; their change handlers keep the sum of the two within 57.
  UDBlock1 = Control(new ui::UpDown(nullptr, 0, 57), FrBlock1, "UDBlock1", 3520, 330, 315, 315);
  FrBlock2 = Frame(this, "FrBlock2", QStringLiteral("Количество блоков ЛМТ4"));
  TBBlock2 = Control(new QLineEdit, FrBlock2, "TBBlock2", 120, 330, 3400, 315);
  UDBlock2 = Control(new ui::UpDown(nullptr, 0, 57), FrBlock2, "UDBlock2", 3520, 330, 315, 315);
  // The count boxes are read-only: a count changes only through its arrow control, whose handler
  // writes the value back as text.
  for (QLineEdit* t : {TBBlock1, TBBlock2}) {
    t->setReadOnly(true);
    t->setAlignment(Qt::AlignCenter);
    QPalette white = t->palette();
    white.setColor(QPalette::Base, Qt::white);
    t->setPalette(white);
    t->setText(QStringLiteral("0"));
  }
  FrVersion = Frame(this, "FrVersion", QStringLiteral("Версия БИУ"));
  CBVersion = Control(new QComboBox, FrVersion, "CBVersion", 120, 330, 3715, 315);
  // Unlike the option frames, the button frame is borderless and shown from the start;
  // ArrangeFrames only moves it to the layout's button top.
  FrButton = Frame(this, "FrButton", QString());
  FrButton->setFlat(true);
  FrButton->setStyleSheet(QStringLiteral("QGroupBox#FrButton { border: 0; }"));
  FrButton->resize(ui::TwipsToSize(kFrameWidth, 500));
  FrButton->show();
  BOk = Control(new QPushButton(QStringLiteral("Далее >>")), FrButton, "BOk", 0, 60, 1900, 375);
  BCancel = Control(new QPushButton(QStringLiteral("Отмена")), FrButton, "BCancel", 2055, 60, 1900, 375);
  ui::SetCancelButton(this, BCancel);
  // Confirm starts disabled until CheckSelection finds the mode's required choices.
  BOk->setEnabled(false);

  connect(BOk, &QPushButton::clicked, this, [this] { BOk_Click(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { BCancel_Click(); });
  // A type change runs CBType_Click, which reconfigures the panel counters and redoes the layout;
  // number, mode and name changes only re-check whether confirm may be enabled.
  connect(CBType, &QComboBox::currentIndexChanged, this, [this] { CBType_Click(); });
  connect(CBNumber, &QComboBox::currentIndexChanged, this, [this] { CheckSelection(); });
  connect(CBRegime, &QComboBox::currentIndexChanged, this, [this] { CheckSelection(); });
  connect(TBName, &QLineEdit::textChanged, this, [this] { CheckSelection(); });
  connect(UDBlock1, &ui::UpDown::valueChanged, this, [this] { UDBlock1_Change(); });
  connect(UDBlock2, &ui::UpDown::valueChanged, this, [this] { UDBlock2_Change(); });
  // The filter goes on every child as well, so F1 opens help whichever control has focus.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
  ui::MakeFixedFrame(this);
}

// Returns nothing for a null list or no current item; otherwise the stored data narrowed to 32
// bits, e.g. 2011 for that type-11 variant.
std::optional<std::int32_t> FChoiseType::SelectedData(const QComboBox* list) {
  if (!list || list->currentIndex() < 0) return std::nullopt;
  return static_cast<std::int32_t>(list->currentData().toLongLong());
}

void FChoiseType::FormLoad() {
  // The mode is read from CurrentClassId at load time; any class other than division, block or
  // executive device gives panel mode.
  const int classId = core::Shared().CurrentClassId;
  mode_ = classId == cls::Division          ? ChoiceMode::Division
          : classId == cls::Block           ? ChoiceMode::Block
          : classId == cls::ExecutiveDevice ? ChoiceMode::Device
                                            : ChoiceMode::Panel;
  ui::CenterInClientArea(this);
  Cancel = false;
  // In panel mode the type list is filled first, so CBType_Click has already set the counter
  // ranges before the two change handlers refresh the count boxes and each other's maximum.
  // Division mode fills no list and depends only on the name.
  switch (mode_) {
    case ChoiceMode::Panel:
      FillTypeList();
      FindFreeNumber();
      FillRegimeList();
      UDBlock1_Change();
      UDBlock2_Change();
      break;
    case ChoiceMode::Block:
      FillTypeList();
      FindFreeNumber();
      FillRegimeList();
      break;
    case ChoiceMode::Device: FillTypeList(); break;
    case ChoiceMode::Division: break;
  }
  // Arranged again because the ArrangeFrames inside CBType_Click ran before the number and
  // equipment lists were filled, and block layout depends on whether equipment is offered.
  ArrangeFrames();
  CheckSelection();
}

void FChoiseType::FillTypeList() {
  const model::SelectionArray& cur = core::Shared().CurrentSelection;
  // filling_ mutes CBType_Click while items are added. Resetting the index to -1 and then to 0
  // forces a change signal, so CBType_Click runs once for the first item even if Fill already left
  // it at 0; an empty list stays at -1.
  filling_ = true;
  switch (mode_) {
    case ChoiceMode::Panel: Fill(CBType, PanelTypeItems()); break;
    case ChoiceMode::Block: Fill(CBType, BlockTypeItems()); break;
    case ChoiceMode::Device:
      // The device types depend on the current panel and block codes in the shared selection.
      Fill(CBType, DeviceTypeItems(cur(sel::Code, cls::Panel), cur(sel::Code, cls::Block)));
      break;
    case ChoiceMode::Division: break;
  }
  filling_ = false;
  CBType->setCurrentIndex(-1);
  if (CBType->count() > 0) CBType->setCurrentIndex(0);  // runs CBType_Click
}

void FChoiseType::FindFreeNumber() {
  // Panel mode takes a free panel number over the whole database, block mode a free loop-block
  // number on the current panel. A result of 0 leaves the number list empty, so CheckSelection
  // keeps confirm disabled.
  const std::int32_t n =
      mode_ == ChoiceMode::Panel
          ? FreePanelNumber()
          : library::FreeBlockNumber(core::Shared().CurrentSelection(sel::Code, cls::Panel), library::kLoopBlock);
  CBNumber->clear();
  if (n == 0) return;
  CBNumber->addItem(QString::number(n), QVariant::fromValue<qlonglong>(n));
  CBNumber->setCurrentIndex(0);
}

void FChoiseType::FillRegimeList() {
  if (mode_ == ChoiceMode::Panel) {
    Fill(CBRegime, PanelModeItems());
    CBRegime->setCurrentIndex(0);
  } else {
    Fill(CBRegime, BlockEquipmentItems(core::Shared().CurrentSelection(sel::Code, cls::Panel)));
    // The block's equipment list may be empty (low panel or display-unit version); its index is
    // then -1, and ArrangeFrames tells ArrangeChoice that no equipment is offered.
    CBRegime->setCurrentIndex(CBRegime->count() > 0 ? 0 : -1);
  }
}

// The other counter's maximum follows without a change of its own: the two
// never hold more than 57 together.
void FChoiseType::UDBlock1_Change() {
  TBBlock1->setText(QString::number(UDBlock1->value()));
  // Muting the other counter stops its handler from running and writing back in turn. Example:
  // with UDBlock1 raised to 40, UDBlock2's maximum becomes 17.
  const QSignalBlocker quiet(UDBlock2);
  UDBlock2->setMaximum(57 - UDBlock1->value());
}

void FChoiseType::UDBlock2_Change() {
  TBBlock2->setText(QString::number(UDBlock2->value()));
  const QSignalBlocker quiet(UDBlock1);
  UDBlock1->setMaximum(57 - UDBlock2->value());
}

void FChoiseType::CBType_Click() {
  // Ignored while FillTypeList is adding items.
  if (filling_) return;
  const std::int32_t data = SelectedData(CBType).value_or(-1);
  if (mode_ == ChoiceMode::Panel) {
    const std::int32_t type = PanelTypeOfVariant(data);
    // A type-10 variant resets both counts to 0 over the full 0 to 57 range and refills the
    // display-unit versions for that variant. Each setValue that changes a value runs its handler,
    // which updates the count box and the other counter's maximum. Type 17 uses one counter, 1 or
    // 2, starting at 1. Other types leave the counters as they are.
    if (type == 10) {
      FrBlock1->setTitle(QStringLiteral("Количество блоков ГНЗ4"));
      UDBlock1->setRange(0, 57);
      UDBlock2->setRange(0, 57);
      UDBlock2->setValue(0);
      UDBlock1->setValue(0);
      const VersionChoice versions = DisplayUnitVersionItems(data);
      Fill(CBVersion, versions.items);
      CBVersion->setCurrentIndex(versions.selected);
    } else if (type == 17) {
      FrBlock1->setTitle(QStringLiteral("Количество блоков ППУ"));
      UDBlock1->setRange(1, 2);
      UDBlock1->setValue(1);
    }
  }
  // The layout depends on the selected item, so it is redone on every type change.
  ArrangeFrames();
  CheckSelection();
}

void FChoiseType::ArrangeFrames() {
  const std::int32_t data = SelectedData(CBType).value_or(-1);
  // Titles are set for each mode because the same frames serve panel and block modes.
  const ChoiceLayout layout = ArrangeChoice(mode_, data, CBRegime->count() > 0);
  switch (mode_) {
    case ChoiceMode::Panel:
      FrameType->setTitle(QStringLiteral("Тип прибора"));
      FrameRegime->setTitle(QStringLiteral("Конфигурация прибора"));
      break;
    case ChoiceMode::Division: FrameName->setTitle(QStringLiteral("Наименование")); break;
    case ChoiceMode::Block:
      FrameType->setTitle(QStringLiteral("Тип блока"));
      FrameRegime->setTitle(QStringLiteral("Оборудование блока"));
      break;
    case ChoiceMode::Device: FrameType->setTitle(QStringLiteral("Тип устройства")); break;
  }
  // All option frames are hidden; then those the layout names are shown from 100 twips down, 900
  // apart. A name without a matching frame still takes its slot: three names put frames at 100,
  // 1000 and 1900.
  for (QGroupBox* f : {FrameType, FrameRegime, FrameNumber, FrameName, FrBlock1, FrBlock2, FrVersion}) f->hide();
  double top = 100;
  for (const QString& name : layout.frames) {
    if (auto* f = findChild<QGroupBox*>(name)) {
      f->move(ui::TwipsToPoint(kFrameLeft, top));
      f->show();
    }
    top += 900;
  }
  FrButton->move(ui::TwipsToPoint(kFrameLeft, layout.buttonTop));
  if (!layout.caption.isEmpty()) setWindowTitle(layout.caption);
  // The client height is the layout's outer height less the title bar and borders; the default
  // 1900 gives 1495 twips.
  setFixedSize(ui::TwipsToSize(kOuterWidth - 45, layout.height - kNonClient));
}

void FChoiseType::CheckSelection() {
  bool ok = false;
  switch (mode_) {
    case ChoiceMode::Panel:
      // Panel mode needs a type, a free number and a mode; block mode needs a type and a number
      // but no equipment; device mode needs only a type; division mode needs only a non-empty
      // name.
      ok = CBType->currentIndex() >= 0 && CBNumber->currentIndex() >= 0 && CBRegime->currentIndex() >= 0;
      break;
    case ChoiceMode::Division: ok = !TBName->text().isEmpty(); break;
    case ChoiceMode::Block: ok = CBType->currentIndex() >= 0 && CBNumber->currentIndex() >= 0; break;
    case ChoiceMode::Device: ok = CBType->currentIndex() >= 0; break;
  }
  BOk->setEnabled(ok);
}

// Maps a variant code to the card values it hands on. Type-10 codes pass the panel version,
// display-unit version and first block count, with the second count only for 1010 and 2010.
// Type-11 codes pass the version and mode, and 17 passes only the block count. Every other code
// leaves all fields empty, so the card keeps its own values.
PanelChoice PanelChoiceOf(std::int32_t code, std::int32_t version, int block1, int block2, std::int32_t mode) {
  PanelChoice c;
  switch (code) {
    case 10: c = {PanelVersionOfVariant(code), version, block1, std::nullopt, std::nullopt}; break;
    case 1010:
    case 2010: c = {PanelVersionOfVariant(code), version, block1, block2, std::nullopt}; break;
    case 11:
    case 1011:
    case 2011:
    case 3011: c = {PanelVersionOfVariant(code), std::nullopt, std::nullopt, std::nullopt, mode}; break;
    case 17: c.CountBlock = block1; break;
    default: break;
  }
  return c;
}

void FChoiseType::ConfirmPanel() {
  core::SharedState& s = core::Shared();
  // With no selection the code is 0, so the panel type is 0 and PanelChoiceOf hands on nothing.
  const std::int32_t code = SelectedData(CBType).value_or(0);
  s.CurrentSelection(sel::Type, cls::Panel) = PanelTypeOfVariant(code);
  s.CurrentSelection(sel::Number, cls::Panel) = SelectedData(CBNumber).value_or(0);
  const PanelChoice c = PanelChoiceOf(code, SelectedData(CBVersion).value_or(0), UDBlock1->value(), UDBlock2->value(),
                                      SelectedData(CBRegime).value_or(0));
  forms::SelectCardForm();  // the panel card, now that the type is known
  auto* card = dynamic_cast<CFDevice*>(forms::CurrentForm());
  // If the selected form is not a CFDevice, no values are handed on and no card is loaded; the
  // dialog is unloaded all the same.
  if (card) {
    if (c.DevVer) card->DevVer = static_cast<std::uint8_t>(*c.DevVer);
    if (c.BIUVersion) card->BIUVersion = *c.BIUVersion;
    if (c.CountBlock) card->CountBlock = static_cast<std::uint8_t>(*c.CountBlock);
    if (c.CountBlockRelay) card->CountBlockRelay = static_cast<std::uint8_t>(*c.CountBlockRelay);
    if (c.RegimeDevice) card->RegimeDevice = static_cast<std::uint8_t>(*c.RegimeDevice);
  }
  forms::SetCurrentFormId(cls::Panel);
  hide();
  // The card loads while the dialog is still loaded: parameter 1 of the new
  // panel starts at the mode chosen here.
  QWidget* loaded = card ? forms::LoadSelectedCard() : nullptr;
  // Unloading comes after the card has loaded, because the hook set in RegisterChoiseType returns
  // a mode only while this dialog is loaded and in panel mode.
  ui::UnloadForm(this);
  if (loaded) {
    ui::WindowFrame(loaded)->show();
    ui::WindowFrame(loaded)->raise();
  }
}

void FChoiseType::BOk_Click() {
  // Disabled first so that a second click cannot confirm again. Panel mode returns early:
  // ConfirmPanel hides and unloads the dialog itself and leaves EditState untouched.
  BOk->setEnabled(false);
  core::SharedState& s = core::Shared();
  switch (mode_) {
    case ChoiceMode::Panel: ConfirmPanel(); return;
    case ChoiceMode::Division: break;
    case ChoiceMode::Block: {
      const std::int32_t kind = SelectedData(CBType).value_or(0);
      s.CurrentSelection(sel::Type, cls::Block) = kind;
      // Equipment is kept only for a relay block whose equipment frame is shown; otherwise
      // executive-device type 0 records no equipment.
      s.CurrentSelection(sel::Type, cls::ExecutiveDevice) =
          kind == library::kRelayBlock && FrameRegime->isVisibleTo(this) ? SelectedData(CBRegime).value_or(0) : 0;
      break;
    }
    case ChoiceMode::Device:
      s.CurrentSelection(sel::Type, cls::ExecutiveDevice) = SelectedData(CBType).value_or(0);
      break;
  }
  // The other modes only hide: the opener reads Cancel and CurrentSelection and then unloads the
  // dialog.
  hide();
  s.EditState = model::EditStateKind::StateView;
}

void FChoiseType::BCancel_Click() {
  // Cancel stays true until the next FormLoad clears it.
  Cancel = true;
  hide();
}

void FChoiseType::closeEvent(QCloseEvent* event) {
  // A close forced by the window manager counts as Cancel.
  event->ignore();
  BCancel_Click();
}

bool FChoiseType::eventFilter(QObject* watched, QEvent* event) {
  // F1 is caught on release from the dialog or any child, opens the help topic held in shared
  // state, and is consumed.
  if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    ui::ShowHelp(this, QStringLiteral("Help/HelpFile.chm"), QString::fromStdString(core::Shared().HelpTopic));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------- standalone uses

std::optional<BlockChoice> ChooseBlockType() {
  // CurrentClassId is switched to block only while the form loads, since FormLoad reads it there,
  // and is restored before the dialog is shown. Both types are zeroed first, so a dialog closed
  // without confirming leaves block type 0.
  core::SharedState& s = core::Shared();
  const int classId = s.CurrentClassId;
  s.CurrentClassId = cls::Block;
  s.CurrentSelection(sel::Type, cls::Block) = 0;
  s.CurrentSelection(sel::Type, cls::ExecutiveDevice) = 0;
  auto* dialog = ui::LoadForm<FChoiseType>();
  s.CurrentClassId = classId;
  ui::ShowModal(dialog);
  std::optional<BlockChoice> choice;
  // A choice counts only if the dialog is still loaded, was not cancelled and BOk_Click stored a
  // non-zero block type.
  if (ui::IsFormLoaded(QString::fromUtf8(FChoiseType::kFormName)) && !dialog->Cancel &&
      s.CurrentSelection(sel::Type, cls::Block) != 0)
    choice =
        BlockChoice{s.CurrentSelection(sel::Type, cls::Block), s.CurrentSelection(sel::Type, cls::ExecutiveDevice)};
  ui::UnloadForm(QString::fromUtf8(FChoiseType::kFormName));
  return choice;
}

std::int32_t ChooseExecutiveDeviceType() {
  core::SharedState& s = core::Shared();
  const int classId = s.CurrentClassId;
  s.CurrentClassId = cls::ExecutiveDevice;
  s.CurrentSelection(sel::Type, cls::ExecutiveDevice) = 0;
  auto* dialog = ui::LoadForm<FChoiseType>();
  s.CurrentClassId = classId;
  ui::ShowModal(dialog);
  // A chosen type also needs a current item in CBType; otherwise the stored type is reset to 0, so
  // the return value and CurrentSelection agree.
  const bool chosen = ui::IsFormLoaded(QString::fromUtf8(FChoiseType::kFormName)) && !dialog->Cancel &&
                      dialog->CBType->currentIndex() >= 0;
  if (!chosen) s.CurrentSelection(sel::Type, cls::ExecutiveDevice) = 0;
  ui::UnloadForm(QString::fromUtf8(FChoiseType::kFormName));
  return s.CurrentSelection(sel::Type, cls::ExecutiveDevice);
}

void RegisterChoiseType() {
  // The forms engine creates the dialog by its form name through this factory.
  forms::RegisterCardForm(QString::fromUtf8(FChoiseType::kFormName), [] { return new FChoiseType; });
  forms::SetPanelModeChoice([]() -> std::optional<std::int32_t> {
    auto* dialog = ui::FindForm<FChoiseType>();
    // Gives nothing unless a dialog is loaded and in panel mode; otherwise it gives the selected
    // panel mode, or nothing when no mode is selected.
    if (!dialog || dialog->Mode() != ChoiceMode::Panel) return std::nullopt;
    return FChoiseType::SelectedData(dialog->CBRegime);
  });
}

}  // namespace vx::editors
