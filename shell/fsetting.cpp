/*
 * Edits the local reader settings and the map from COM numbers to devices. ReadReaderSettings and
 * WriteReaderSettings move the three reader values between the НАСТРОЙКИ row and a ReaderSettings.
 * FormLoad copies them into the shared PortSettings and the controls, with FormLoading raised so
 * the combo handlers neither write back nor enable the buttons. A change to a combo or to the
 * checkbox updates PortSettings at once and enables OK and Apply, while the device map is edited
 * only in map_. bApply_Click writes the settings and the map in one transaction, and only then
 * replaces the shared ComPorts map.
 */
#include "shell/fsetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>

#include "core/shared_state.h"
#include "library/window_lock.h"
#include "model/commands.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/mdi_frame.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::shell {

namespace {

// The port lists offer COM-1 to COM-16 after "not used" (0).
constexpr int kPorts = 16;

// A null or unreadable value reads as 0, which the port lists show as "not used".
std::int32_t LongOr0(const db::Value& v) {
  if (v.IsNull()) return 0;
  try {
    return v.ToLong();
  } catch (const std::exception&) {
    return 0;  // a port that does not read as a number is "not used"
  }
}

QWidget* TreeWindow() {
  const QString name = core::Shared().TreeForm.isEmpty() ? QStringLiteral("FTree") : core::Shared().TreeForm;
  return ui::FindForm(name);
}

}  // namespace

ReaderSettings ReadReaderSettings(db::Database& localBase) {
  ReaderSettings r;
  db::Recordset rs = localBase.OpenRecordset("SELECT * FROM НАСТРОЙКИ");
  // An empty table gives the ReaderSettings defaults.
  if (rs.Eof()) return r;
  // Values are clamped to each field's range before the cast, so a stored value out of range
  // saturates instead of wrapping. Example: 300 in ПОРТ_PR becomes 255, which FillPortList does
  // not find, so it shows "not used".
  r.touchMemoryPort = static_cast<std::int16_t>(std::clamp(LongOr0(rs["ПОРТ_ТМ"]), -32768, 32767));
  r.proximityPort = static_cast<std::uint8_t>(std::clamp(LongOr0(rs["ПОРТ_PR"]), 0, 255));
  // A null flag reads as false.
  r.useSelvin = !rs["UseSelvin"].IsNull() && rs["UseSelvin"].ToBool();
  return r;
}

void WriteReaderSettings(db::Database& localBase, const ReaderSettings& s) {
  const std::vector<db::Value> values{static_cast<int>(s.touchMemoryPort), static_cast<int>(s.proximityPort),
                                      db::Value(s.useSelvin)};
  db::Recordset rs = localBase.OpenRecordset("SELECT * FROM НАСТРОЙКИ");
  // With no row the values are inserted; otherwise the first row read is edited in place.
  if (rs.Eof()) {
    localBase.Execute("INSERT INTO НАСТРОЙКИ (ПОРТ_ТМ, ПОРТ_PR, UseSelvin) VALUES (?, ?, ?)", values);
    return;
  }
  rs.Edit();
  rs.Set("ПОРТ_ТМ", values[0]);
  rs.Set("ПОРТ_PR", values[1]);
  rs.Set("UseSelvin", values[2]);
  rs.Update();
}

FSetting::FSetting() {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Настройки"));
  resize(ui::TwipsToSize(6600, 5960));
  FramePort = new QGroupBox(QStringLiteral("Параметры работы с внешними устройствами"), this);
  FramePort->setObjectName(QStringLiteral("FramePort"));
  QFont bold = FramePort->font();
  bold.setBold(true);
  FramePort->setFont(bold);
  FramePort->setGeometry(ui::TwipsToRect(120, 120, 6360, 1920));
  QFont plain = FramePort->font();
  plain.setBold(false);
  UseSelvin = new QCheckBox(QStringLiteral("Использовать универсальный USB-считыватель 'Сельвин'"), FramePort);
  UseSelvin->setObjectName(QStringLiteral("UseSelvin"));
  UseSelvin->setFont(plain);
  UseSelvin->setGeometry(ui::TwipsToRect(240, 360, 5900, 300));
  Label1 = new QLabel(QStringLiteral("СОМ-порт для считывателя ключей ТМ"), FramePort);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(plain);
  Label1->setGeometry(ui::TwipsToRect(240, 840, 3700, 300));
  Combo1 = new QComboBox(FramePort);
  Combo1->setObjectName(QStringLiteral("Combo1"));
  Combo1->setFont(plain);
  Combo1->setGeometry(ui::TwipsToRect(4080, 800, 2040, 330));
  Label7 = new QLabel(QStringLiteral("СОМ-порт для считывателя Proximity"), FramePort);
  Label7->setObjectName(QStringLiteral("Label7"));
  Label7->setFont(plain);
  Label7->setGeometry(ui::TwipsToRect(240, 1380, 3700, 300));
  Combo3 = new QComboBox(FramePort);
  Combo3->setObjectName(QStringLiteral("Combo3"));
  Combo3->setFont(plain);
  Combo3->setGeometry(ui::TwipsToRect(4080, 1340, 2040, 330));

  FrameMap = new QGroupBox(QStringLiteral("Устройства СОМ-портов"), this);
  FrameMap->setObjectName(QStringLiteral("FrameMap"));
  FrameMap->setFont(bold);
  FrameMap->setGeometry(ui::TwipsToRect(120, 2160, 6360, 3000));
  LVPorts = new ui::ListView(FrameMap);
  LVPorts->setObjectName(QStringLiteral("LVPorts"));
  LVPorts->setFont(plain);
  LVPorts->setGeometry(ui::TwipsToRect(240, 360, 5880, 1800));
  LVPorts->AddColumn(QStringLiteral("СОМ-порт"), 30);
  LVPorts->AddColumn(QStringLiteral("Устройство"), 68);
  MapPort = new QSpinBox(FrameMap);
  MapPort->setObjectName(QStringLiteral("MapPort"));
  MapPort->setFont(plain);
  MapPort->setRange(1, 255);
  MapPort->setPrefix(QStringLiteral("COM-"));
  MapPort->setGeometry(ui::TwipsToRect(240, 2340, 1300, 330));
  MapDevice = new QLineEdit(FrameMap);
  MapDevice->setObjectName(QStringLiteral("MapDevice"));
  MapDevice->setFont(plain);
  MapDevice->setMaxLength(255);
  MapDevice->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
  MapDevice->setGeometry(ui::TwipsToRect(1620, 2340, 3000, 330));
  bSetDevice = new QPushButton(QStringLiteral("Задать"), FrameMap);
  bSetDevice->setObjectName(QStringLiteral("bSetDevice"));
  bSetDevice->setFont(plain);
  bSetDevice->setGeometry(ui::TwipsToRect(4740, 2320, 1380, 375));

  bOK = new QPushButton(QStringLiteral("ОК"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bOK->setGeometry(ui::TwipsToRect(1560, 5400, 1500, 375));
  bApply = new QPushButton(QStringLiteral("Применить"), this);
  bApply->setObjectName(QStringLiteral("bApply"));
  bApply->setGeometry(ui::TwipsToRect(3180, 5400, 1500, 375));
  bCancel = new QPushButton(QStringLiteral("Отменa"), this);  // the last letter is a Latin "a", as designed
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCancel->setGeometry(ui::TwipsToRect(4800, 5400, 1500, 375));

  connect(UseSelvin, &QCheckBox::clicked, this, [this] { UseSelvin_Click(); });
  connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
  connect(Combo3, &QComboBox::activated, this, [this] { Combo3_Click(); });
  connect(LVPorts, &ui::ListView::ItemClick, this, [this] { LVPorts_ItemClick(); });
  connect(bSetDevice, &QPushButton::clicked, this, [this] { bSetDevice_Click(); });
  connect(bOK, &QPushButton::clicked, this, [this] { bOK_Click(); });
  connect(bApply, &QPushButton::clicked, this, [this] { bApply_Click(); });
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::MakeFixedFrame(this);
}

void FSetting::FillPortList(QComboBox* list, int port) {
  list->clear();
  // Each item's data is its port number, 0 for "not used". A port outside 1 to 16 selects "not
  // used".
  list->addItem(QStringLiteral("Не используется"), 0);
  for (int n = 1; n <= kPorts; ++n) list->addItem(QStringLiteral("COM-") + QString::number(n), n);
  const int at = list->findData(port);
  list->setCurrentIndex(at >= 0 ? at : 0);
}

void FSetting::Validate() {
  // Any change paints both lists in the required colour and enables both save buttons; the chosen
  // values are not checked here.
  const QColor required = core::Shared().RequiredColor;
  for (QComboBox* list : {Combo1, Combo3}) {
    QPalette p = list->palette();
    p.setColor(QPalette::Base, required);
    p.setColor(QPalette::Button, required);
    list->setPalette(p);
  }
  bApply->setEnabled(true);
  bOK->setEnabled(true);
}

void FSetting::FormLoad() {
  core::SharedState& s = core::Shared();
  lock_ = library::HoldMainWindow();
  // At the top of the tree window and at its right edge, at its own size.
  if (ui::MdiArea()) {
    QRect tree(0, 0, 0, 0);
    if (QWidget* ftree = TreeWindow()) tree = ui::WindowGeometry(ftree);
    const QSize client = ui::TwipsToSize(6600, 5960), extra = ui::MdiFrameExtra(this);
    ui::MoveWindow(this,
                   QRect(tree.width(), tree.top(), client.width() + extra.width(), client.height() + extra.height()));
  }
  // FormLoading stays raised through the fill, so the combo calls inside UseSelvin_Click return
  // early instead of writing ports back and enabling the buttons.
  s.FormLoading = true;
  core::PortSettings& ports = core::Ports();
  ReaderSettings stored;
  try {
    stored = ReadReaderSettings(s.LocalBase);
  } catch (const std::exception&) {
    // No settings table: every value at its default.
  }
  ports.TouchMemoryPort = stored.touchMemoryPort;
  ports.ProximityPort = stored.proximityPort;
  // The proximity reader may not share the TM reader's port. Example: both at 3 leaves the
  // proximity port at 0.
  if (ports.ProximityPort == ports.TouchMemoryPort) ports.ProximityPort = 0;
  UseSelvin->setChecked(stored.useSelvin);
  // It is called directly because setChecked does not emit clicked; it fills the combos and sets
  // whether they are enabled to match the box.
  UseSelvin_Click();
  try {
    map_ = core::LoadComPortMap(s.LocalBase);
  } catch (const std::exception&) {
    map_.clear();  // no map stored: every COM number keeps its default device
  }
  FillMapList();
  // Both buttons start disabled and come on with the first change.
  bApply->setEnabled(false);
  bOK->setEnabled(false);
  s.FormLoading = false;
}

void FSetting::UseSelvin_Click() {
  const core::PortSettings& ports = core::Ports();
  const bool on = UseSelvin->isChecked();
  // With the USB reader in use, both COM lists are disabled and show "not used". Outside a load,
  // Combo1_Click and Combo3_Click then write 0 into PortSettings, so ticking and then unticking
  // the box brings both lists back as "not used".
  Combo1->setEnabled(!on);
  FillPortList(Combo1, on ? 0 : ports.TouchMemoryPort);
  Combo1_Click();
  Combo3->setEnabled(!on);
  FillPortList(Combo3, on ? 0 : ports.ProximityPort);
  Combo3_Click();
}

void FSetting::Combo1_Click() {
  if (core::Shared().FormLoading) return;
  // PortSettings changes as soon as a port is chosen; only Apply stores it in the database.
  core::Ports().TouchMemoryPort = static_cast<std::int16_t>(Combo1->currentData().toInt());
  Validate();
}

void FSetting::Combo3_Click() {
  if (core::Shared().FormLoading) return;
  core::Ports().ProximityPort = static_cast<std::uint8_t>(Combo3->currentData().toInt());
  Validate();
}

void FSetting::FillMapList() {
  LVPorts->ClearItems();
  for (const auto& [port, path] : map_) {
    ui::ListItem* item = LVPorts->AddItem(QStringLiteral("COM-") + QString::number(port));
    item->SetSubItem(1, QString::fromStdString(path));
    // The port number is kept as item data, so a click refills MapPort without parsing the item's
    // text.
    item->SetData(port);
  }
}

void FSetting::LVPorts_ItemClick() {
  ui::ListItem* item = LVPorts->SelectedItem();
  if (!item) return;
  MapPort->setValue(item->Data().toInt());
  MapDevice->setText(item->SubItem(1));
}

void FSetting::bSetDevice_Click() {
  const int port = MapPort->value();
  const QString path = MapDevice->text().trimmed();
  // An empty device path removes the port's entry, so the port goes back to its default device;
  // any other path sets or replaces the entry.
  if (path.isEmpty())
    map_.erase(port);
  else
    map_[port] = path.toStdString();
  FillMapList();
  bApply->setEnabled(true);
  bOK->setEnabled(true);
}

bool FSetting::bApply_Click() {
  bApply->setEnabled(false);
  core::PortSettings& ports = core::Ports();
  // Apply reads the combos again, so it stores what they show, including values set while the
  // handlers were skipped during the load.
  ports.TouchMemoryPort = static_cast<std::int16_t>(Combo1->currentData().toInt());
  ports.TouchMemoryPortType = 1;
  ports.ProximityPort = static_cast<std::uint8_t>(Combo3->currentData().toInt());
  db::Database& db = core::Shared().LocalBase;
  try {
    db::Transaction t(db);
    WriteReaderSettings(db, {ports.TouchMemoryPort, ports.ProximityPort, UseSelvin->isChecked()});
    core::SaveComPortMap(db, map_);
    t.Commit();
    // ComPorts is replaced only after Commit succeeds. On failure the in-memory map stays as it
    // was, Apply is enabled again and false tells bOK_Click to keep the window open.
    core::ComPorts() = map_;
  } catch (const std::exception& e) {
    bApply->setEnabled(true);
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
    return false;
  }
  return true;
}

void FSetting::bOK_Click() {
  if (bApply_Click()) ui::UnloadForm(this);  // a failure is said and keeps the dialog open
}

void FSetting::bCancel_Click() { ui::UnloadForm(this); }

// The main-window hold taken in FormLoad is released here.
void FSetting::FormUnload() { lock_.Release(); }

void FSetting::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // Here F1 is handled on key press, where the message dialogs use key up; it opens page
    // "outline_26.htm" of Help/Help.chm.
    core::Shared().HelpTopic = "outline_26.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_26.htm"));
    return;
  }
  QWidget::keyPressEvent(event);
}

void RegisterSettingCommands(core::CommandRegistry& commands) {
  commands.Register(model::command::Settings, [] {
    // The child windows go first (the search window is hidden).
    library::CloseChildForms();
    if (QWidget* w = ui::LoadForm<FSetting>()) {
      ui::WindowFrame(w)->show();
      ui::WindowFrame(w)->raise();
    }
  });
}

}  // namespace vx::shell
