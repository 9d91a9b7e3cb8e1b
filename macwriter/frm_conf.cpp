#include "macwriter/frm_conf.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "macwriter/installation.h"
#include "platform/db/error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_registry.h"

namespace vx::macwriter {

namespace {

using ui::TwipsToPixels;
using ui::TwipsToRect;

const QStringList kKinds = {QStringLiteral("Ольмин-100"), QStringLiteral("Лимвар"), QStringLiteral("IP-модем")};
const QColor kBusy(0, 0xC0, 0);  // &HC000
const QColor kGrey(100, 100, 100);
const QColor kRed(255, 0, 0);  // colour value 255
const std::array<QString, 6> kInitialOctets = {"02", "A7", "C3", "00", "00", "00"};

QLabel* MakeLabel(QWidget* parent, const char* name, QRect rect, double points, bool opaque) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(rect);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l->setWordWrap(true);
  if (points > 0) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSizeF(points);
    f.setBold(true);
    f.setUnderline(true);
    l->setFont(f);
  }
  l->setAutoFillBackground(opaque);
  return l;
}

void SetBackground(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void SetTextColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

// The designed 18-point captions were drawn in a narrow font; where ours is
// wider the caption shrinks until it fits its label.
void SetFittedText(QLabel* l, const QString& text, double points) {
  QFont f = l->font();
  f.setPointSizeF(points);
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text) > l->width() - 4)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  l->setFont(f);
  l->setText(text);
}

std::string Lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// A reason as a sentence of its own: a capital first, a full stop last.
QString Sentence(QString why) {
  if (!why.isEmpty()) why[0] = why[0].toUpper();
  if (!why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
  return why;
}

}  // namespace

FrmConf::FrmConf(TorvelOptions options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
  ui::SetApplicationTitle(QString::fromUtf8(kApplicationTitle));
  setObjectName(QStringLiteral("frmConf"));
  BuildWindow();
  MSComm1_.SetPortMap(options_.portMap);
  MSComm1_.OnComm = [this](int event) { OnComm(event); };
}

FrmConf::~FrmConf() {
  MSComm1_.OnComm = nullptr;
  Unload();
}

void FrmConf::BuildWindow() {
  setWindowTitle(QStringLiteral("Программа записи MAC-адресов (v. 1.3)"));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  QMenu* fil = menuBar()->addMenu(QStringLiteral("Файл"));
  fil->setObjectName(QStringLiteral("fil"));
  QAction* ext = fil->addAction(QStringLiteral("Выход"));
  ext->setObjectName(QStringLiteral("ext"));
  connect(ext, &QAction::triggered, this, [this] { close(); });
  QMenu* comNum = menuBar()->addMenu(QStringLiteral("Номер Сом порта"));
  comNum->setObjectName(QStringLiteral("comNum"));
  for (int n = 1; n <= kPortCount; ++n) {
    QAction* a = comNum->addAction(QStringLiteral("COM %1").arg(n));
    a->setObjectName(QStringLiteral("Num"));
    ui::SetControlIndex(a, n);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, n] { Num_Click(n); });
    Num_[n] = a;
  }

  Frame1_ = new QFrame(this);
  Frame1_->setObjectName(QStringLiteral("Frame1"));
  Frame1_->setFixedSize(TwipsToRect(0, 0, 9690, 3045).size());
  setCentralWidget(Frame1_);

  CmbTypeDevice_ = new QComboBox(Frame1_);
  CmbTypeDevice_->setObjectName(QStringLiteral("CmbTypeDevice"));
  CmbTypeDevice_->setGeometry(TwipsToRect(240, 240, 2295, 315));
  CmbTypeDevice_->addItems(kKinds);
  CmbTypeDevice_->setCurrentIndex(-1);
  connect(CmbTypeDevice_, &QComboBox::activated, this, [this] { CmbTypeDevice_Click(); });

  Label1_ = MakeLabel(Frame1_, "Label1", TwipsToRect(240, 720, 2295, 855), 18, false);
  LblMAC_ = MakeLabel(Frame1_, "LblMAC", TwipsToRect(2775, 240, 3735, 855), 18, false);
  LblWarning_ = MakeLabel(Frame1_, "LblWarning", TwipsToRect(2760, 1320, 3735, 855), 9.75, true);
  Label17_ = MakeLabel(Frame1_, "Label17", TwipsToRect(1680, 2475, 855, 375), 0, true);
  Label17_->setFrameShape(QFrame::Panel);
  Label17_->setFrameShadow(QFrame::Sunken);

  CmdRead_ = new QPushButton(QStringLiteral("Прочитать"), Frame1_);
  CmdRead_->setObjectName(QStringLiteral("CmdRead"));
  CmdRead_->setGeometry(TwipsToRect(2880, 2450, 1665, 435));
  connect(CmdRead_, &QPushButton::clicked, this, [this] { CmdRead_Click(); });
  CmdSet_ = new QPushButton(QStringLiteral("Записать"), Frame1_);
  CmdSet_->setObjectName(QStringLiteral("CmdSet"));
  CmdSet_->setGeometry(TwipsToRect(6720, 2450, 1575, 405));
  connect(CmdSet_, &QPushButton::clicked, this, [this] { CmdSet_Click(); });
  CmdNew_ = new QPushButton(QStringLiteral("Новый"), Frame1_);
  CmdNew_->setObjectName(QStringLiteral("CmdNew"));
  CmdNew_->setGeometry(TwipsToRect(6810, 480, 1575, 405));
  connect(CmdNew_, &QPushButton::clicked, this, [this] { CmdNew_Click(); });

  Label3_ = MakeLabel(Frame1_, "Label3", TwipsToRect(7080, 1200, 2295, 255), 0, false);
  Label3_->setWordWrap(false);
  SetFittedText(Label3_, QStringLiteral("МАС адрес коммуникатора"), 8);
  Label3_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (int i = 0; i < 6; ++i) {
    auto* box = new QLineEdit(kInitialOctets[i], Frame1_);
    box->setObjectName(QStringLiteral("TBMACwr"));
    ui::SetControlIndex(box, i);
    box->setGeometry(TwipsToRect(6720 + 480 * i, 1662, 375, 315));
    box->setMaxLength(2);
    box->setEnabled(false);
    box->setAlignment(Qt::AlignCenter);
    connect(box, &QLineEdit::textChanged, this, [this, i] {
      QLineEdit* b = TBMACwr_[i];
      if (b->text().isEmpty()) {
        CmdSet_->setEnabled(false);
        return;
      }
      const QString filtered = FilterOctetText(b->text());
      if (filtered != b->text()) {
        const QSignalBlocker block(b);
        b->setText(filtered);
        b->setCursorPosition(static_cast<int>(filtered.size()));
      }
      CmdSet_->setEnabled(true);
    });
    TBMACwr_[i] = box;
  }
  // The thin lines that divide the window.
  for (QRect r :
       {TwipsToRect(120, 2280, 9450, 15), TwipsToRect(2640, 120, 15, 2100), TwipsToRect(6600, 120, 15, 2100),
        TwipsToRect(2640, 1200, 3960, 15), TwipsToRect(120, 120, 9450, 15), TwipsToRect(120, 2940, 9450, 15)}) {
    auto* line = new QFrame(Frame1_);
    line->setObjectName(QStringLiteral("Line"));
    line->setGeometry(r);
    line->setFrameShape(QFrame::Box);
    line->setFrameShadow(QFrame::Sunken);
  }

  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(options_.replyTimeout);
  connect(Timer1_, &QTimer::timeout, this, [this] {
    ResetExchangeView();
    EndUnconfirmed(QStringLiteral("устройство не ответило"));
  });
  Timer2_ = new QTimer(this);
  Timer2_->setObjectName(QStringLiteral("Timer2"));
  Timer2_->setInterval(options_.greyDelay);
  connect(Timer2_, &QTimer::timeout, this, [this] { GreyShownAddress(); });

  SetBackground(Label17_, palette().color(QPalette::Button));
  // Opaque: keeps its own background when the window turns red.
  SetBackground(LblWarning_, palette().color(QPalette::Button));
  UseOfflineLayout();
}

void FrmConf::UseOfflineLayout() {
  setFixedSize(TwipsToPixels(9720), Frame1_->height() + menuBar()->sizeHint().height());
  CmdNew_->setVisible(true);
  CmdRead_->setVisible(true);
  CmdSet_->move(TwipsToPixels(6720), CmdSet_->y());
}

void FrmConf::UseOnlineLayout() {
  setFixedSize(TwipsToPixels(6700), Frame1_->height() + menuBar()->sizeHint().height());
  CmdNew_->setVisible(false);
  CmdRead_->setVisible(false);
  CmdSet_->move(TwipsToPixels(4800), CmdSet_->y());
}

// ---- Start and end ---------------------------------------------------------

bool FrmConf::Load() {
  computer_ = options_.computerName ? *options_.computerName : ComputerName();
  user_ = options_.userName ? *options_.userName : NetUserName();
  ProbePorts();

  const std::string folder = options_.programFolder;
  const bool haveFile = QFileInfo::exists(QString::fromStdString(folder + "/" + kLocalSettingsFile));
  if (haveFile) {
    try {
      settings_ = LocalSettings::Open(
          folder, options_.databasePassword ? *options_.databasePassword : LocalDatabasePassword(folder));
    } catch (const db::DbError& e) {
      // Held by a running copy, damaged, or another password: said, and the
      // program works offline.
      ui::MsgBox(QString::fromUtf8(e.Description().c_str()) + QStringLiteral("\nlocal.mdb"), ui::vbCritical,
                 QStringLiteral("Ошибка открытия базы данных"));
    }
  }
  if (settings_ && settings_->Row()) {
    const ComRow& row = *settings_->Row();
    if (!row.connectString.IsNull() && !row.login.IsNull() && !row.password.IsNull()) {
      central_ = std::make_unique<CentralConnection>();
      if (!central_->Open(row.connectString.ToText(), row.login.ToText(), row.password.ToText(), nullptr,
                          options_.serverTimeout))
        central_.reset();
    }
    if (!central_) {
      UseOfflineLayout();
    } else {
      UseOnlineLayout();
      const auto count = central_->CountUsers(Lower(user_), Lower(computer_));
      if (!count || *count == 0) {
        ui::MsgBox(QStringLiteral("Вам не разрешено программирование"), ui::vbCritical + ui::vbOKOnly,
                   QString::fromUtf8(kApplicationTitle));
        Unload();
        return false;
      }
      online_ = true;
    }
    const int wanted = StartPortOf(row.com);
    configuredPort_ = wanted >= 1 && wanted <= kPortCount ? wanted : 1;
    ChoosePort(wanted);
    SelectKind(QString::fromStdString(row.defaultKind.ToText()).trimmed());
  } else {
    UseOfflineLayout();
    // The first port the installation leads somewhere, else COM 1.
    configuredPort_ = 1;
    for (const auto& [n, path] : options_.portMap)
      if (n >= 1 && n <= kPortCount) {
        configuredPort_ = n;
        break;
      }
    ChoosePort(0);
    SelectKind({});
  }
  if (Online()) OpenWriteLog();
  return true;
}

void FrmConf::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  Timer1_->stop();
  Timer2_->stop();
  MSComm1_.Close();
  if (central_) {
    central_->Close();
    log_.Close();
  }
  if (settings_) settings_->Close();
  close();
}

void FrmConf::closeEvent(QCloseEvent* e) {
  Unload();
  e->accept();
}

void FrmConf::ProbePorts() {
  for (int n = 1; n <= kPortCount; ++n) {
    bool present = false;
    try {
      MSComm1_.SetPortNumber(n);
      MSComm1_.Open();
      present = true;
    } catch (const serial::SerialError&) {
      // A port that does not open is one the computer lacks: its choice is hidden.
    }
    if (!present) Num_[n]->setVisible(false);
    MSComm1_.Close();
  }
}

void FrmConf::ChoosePort(int wanted) {
  if (wanted >= 1 && wanted <= kPortCount && Num_[wanted]->isVisible()) return Num_Click(wanted);
  for (int n = 1; n <= kPortCount; ++n)
    if (Num_[n]->isVisible()) return Num_Click(n);
}

void FrmConf::SelectKind(const QString& text) {
  const int index = static_cast<int>(kKinds.indexOf(text));
  CmbTypeDevice_->setCurrentIndex(index < 0 ? 0 : index);
  CmbTypeDevice_Click();
}

void FrmConf::OpenWriteLog() {
  const QString name = WriteLogFileName(QDateTime::currentDateTime());
  const std::string path = options_.programFolder + "/" + name.toStdString();
  if (!log_.Open(path))
    ui::MsgBox(QStringLiteral("Не удалось создать журнал записи ") + QString::fromStdString(path) +
                   QStringLiteral(".\n") + log_.FailureText() +
                   QStringLiteral("\nАдреса записываются, но не попадают в журнал."),
               ui::vbExclamation);
}

// ---- Window handlers -------------------------------------------------------

int FrmConf::Kind() const { return CmbTypeDevice_->currentIndex(); }

bool FrmConf::OfficeMarker() const {
  return QFileInfo::exists(QString::fromStdString(options_.programFolder + "/office"));
}

MacAddress FrmConf::BoxAddress() const {
  std::array<QString, 6> texts;
  for (int i = 0; i < 6; ++i) texts[i] = TBMACwr_[i]->text();
  return AddressFromOctetTexts(texts);
}

void FrmConf::CmbTypeDevice_Click() {
  const int kind = Kind();
  if (kind < 0) return;
  if (unmarked_ || (sent_ && !sent_->told)) EndUnconfirmed(QStringLiteral("выбран другой вид устройства"));
  StartCommand();
  ResetExchangeView();
  SetFittedText(Label1_, CmbTypeDevice_->currentText(), 18);
  if (!Online()) {
    for (int i = 0; i < 3; ++i) TBMACwr_[i]->setText(kInitialOctets[i]);
    const auto suffix = OfflineDefaultSuffix(OfficeMarker());
    for (int i = 0; i < 3; ++i) TBMACwr_[3 + i]->setText(suffix[i]);
  }
  if (kind == static_cast<int>(DeviceKind::Limvar)) {
    // Its answer is awaited by nothing: no write follows it.
    outFrame_ = Kind1Command(kKind1Start);
    ReDat(kKind1Length, 9600);
    Send();
  } else if (kind == static_cast<int>(DeviceKind::IpModem)) {
    outFrame_ = Bytes(kKind2Length, 0);
  }
}

void FrmConf::Num_Click(int n) {
  for (int i = 1; i <= kPortCount; ++i) Num_[i]->setChecked(false);
  Num_[n]->setChecked(true);
  portNumber_ = n;
  if (settings_ && settings_->IsOpen()) settings_->WritePort(n);
}

void FrmConf::CmdNew_Click() {
  if (Online()) {
    const Allocation a = Allocate();
    if (!a.ok) TellAllocationFailure(a);
    return;
  }
  StartCommand();
  const auto suffix = OfflineRandomSuffix(OfficeMarker(), random_);
  for (int i = 0; i < 3; ++i) TBMACwr_[3 + i]->setText(suffix[i]);
}

Allocation FrmConf::Allocate() {
  const Allocation a = central_->Allocate(Kind() + 1, user_, computer_);
  if (!a.ok) return a;
  allocatedId_ = a.id;
  if (auto warning = PoolWarning(a.id)) {
    SetBackground(this, kRed);
    SetBackground(Frame1_, kRed);
    SetTextColour(LblWarning_, kRed);
    LblWarning_->setText(*warning);
  }
  const auto suffix = SuffixTexts(a.id);
  for (int i = 0; i < 3; ++i) TBMACwr_[3 + i]->setText(suffix[i]);
  return a;
}

QString FrmConf::ServerWhy(const std::string& error) const {
  const QString detail = QString::fromStdString(error);
  if (!central_ || !central_->Lost()) return detail;
  return QStringLiteral("Нет связи с сервером адресов.") + (detail.isEmpty() ? QString() : '\n' + detail);
}

// Nothing is written without an address of its own.
void FrmConf::TellAllocationFailure(const Allocation& a) {
  if (a.poolExhausted)
    ui::MsgBox(QStringLiteral("Адреса выделенного диапазона закончились. Запись невозможна. Сообщите об этом в ОИТ."),
               ui::vbCritical, QString::fromUtf8(kWriteTitle));
  else if (a.lost)
    ui::MsgBox(QStringLiteral("Нет связи с сервером адресов. Запись не выполнена. Проверьте подключение к сети и "
                              "повторите запись.\n") +
                   QString::fromStdString(a.error),
               ui::vbCritical, QStringLiteral("Ошибка связи"));
  else
    ui::MsgBox(QStringLiteral("Не удалось получить MAC-адрес с сервера. Запись не выполнена.\n") +
                   QString::fromStdString(a.error),
               ui::vbCritical, QStringLiteral("Ошибка связи"));
}

void FrmConf::SetShownAddress(const QString& caption) {
  SetFittedText(LblMAC_, caption, 18);
  if (caption.isEmpty())
    Timer2_->stop();
  else
    Timer2_->start();
}

void FrmConf::ShowAddress(const MacAddress& mac) { SetShownAddress(ShownAddress(mac)); }

QString FrmConf::LogAddress(const MacAddress& mac) const {
  const QString shown = ShownAddress(mac);
  return Kind() == static_cast<int>(DeviceKind::Olmin) ? shown.trimmed() : shown;
}

void FrmConf::GreyShownAddress() {
  Timer2_->stop();
  if (LblMAC_->palette().color(QPalette::WindowText) == QColor(Qt::black)) SetTextColour(LblMAC_, kGrey);
}

void FrmConf::ResetExchangeView() {
  Timer1_->stop();
  SetBackground(Label17_, palette().color(QPalette::Button));
  CmdRead_->setEnabled(true);
  CmdSet_->setEnabled(true);
}

void FrmConf::StartExchangeView() {
  SetBackground(Label17_, kBusy);
  Timer1_->start();
}

void FrmConf::StartCommand() {
  if (sent_ && !sent_->told) EndUnconfirmed(QStringLiteral("начата другая команда"));
  awaited_ = Awaited::Nothing;
  sent_.reset();
  // What waits belongs to an earlier exchange (ReDat's reopening of the
  // port drops it as well).
  if (!MSComm1_.IsOpen()) return;
  try {
    MSComm1_.DiscardInput();
  } catch (const serial::SerialError&) {
    // The port is opened again for the request, which says what is wrong.
  }
}

// ---- Port ------------------------------------------------------------------

void FrmConf::ReDat(int receiveLength, int speed) {
  portReady_ = true;
  try {
    MSComm1_.Close();
    MSComm1_.SetInputLen(receiveLength);
    MSComm1_.SetRThreshold(receiveLength);
    receiveLength_ = receiveLength;
    MSComm1_.SetSettings(std::to_string(speed) + ",n,8,1");
    MSComm1_.SetPortNumber(portNumber_);
    MSComm1_.Open();
  } catch (const serial::SerialError&) {
    // With no port chosen (none could be opened at the start), the port the
    // user set up is the one that is missing.
    const int port = portNumber_ != 0 ? portNumber_ : configuredPort_;
    const QString number = port < 0 ? QString::number(port) : QLatin1Char(' ') + QString::number(port);
    ui::MsgBox(QStringLiteral("Порт ") + number + QStringLiteral(" отсутствует! Измените настройки."), ui::vbCritical,
               QStringLiteral("Torvel Инициализация"));
    portReady_ = false;
    awaited_ = Awaited::Nothing;
    EndUnconfirmed(QStringLiteral("порт ") + number + QStringLiteral(" отсутствует"));
  }
}

void FrmConf::Snd_Dat(const Bytes& frame) { MSComm1_.Output(frame); }

bool FrmConf::Send() {
  if (!portReady_) return false;
  try {
    Snd_Dat(outFrame_);
    return true;
  } catch (const serial::SerialError& e) {
    awaited_ = Awaited::Nothing;
    ClosePortQuietly();
    ResetExchangeView();
    // A write request that may have left in part is a write sent.
    if (unmarked_ || (Online() && sent_ && !sent_->told)) {
      EndUnconfirmed(QString::fromUtf8(e.what()));
    } else {
      ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Ошибка связи"));
    }
    return false;
  }
}

bool FrmConf::Request(Bytes frame, int replyLength, Awaited what) {
  outFrame_ = std::move(frame);
  ReDat(replyLength, 9600);
  if (!portReady_) return false;
  awaited_ = what;
  StartExchangeView();
  return Send();
}

void FrmConf::ClosePortQuietly() {
  MSComm1_.SetRThreshold(0);
  MSComm1_.Close();
}

// ---- Commands --------------------------------------------------------------

void FrmConf::CmdRead_Click() {
  CmdRead_->setEnabled(false);
  StartCommand();
  SendRead();
}

void FrmConf::SendRead() {
  switch (static_cast<DeviceKind>(Kind())) {
    case DeviceKind::Olmin: Request(Kind0ReadRequest(), kKind0ReadReplyLength, Awaited::Read); return;
    case DeviceKind::Limvar: Request(Kind1Command(kKind1Read), kKind1Length, Awaited::Read); return;
    case DeviceKind::IpModem: Request(Kind2ReadRequest(), kKind2Length, Awaited::Read); return;
  }
}

void FrmConf::CmdSet_Click() {
  rewrites_ = 0;
  unmarked_.reset();
  Write();
}

void FrmConf::Write() {
  CmdSet_->setEnabled(false);
  StartCommand();
  const int kind = Kind();
  if (Online()) {
    const Allocation a = Allocate();
    if (!a.ok) {
      if (unmarked_) return WarnUnmarked(ServerWhy(a.error));
      ResetExchangeView();
      TellAllocationFailure(a);
      return;
    }
  }
  SetShownAddress({});
  SetTextColour(LblMAC_, Qt::black);
  if (Online()) {
    // The device is read and checked first.
    if (kind == 1 || kind == 2) writePending_ = true;
    CmdRead_->setEnabled(false);
    SendRead();
    return;
  }
  switch (static_cast<DeviceKind>(kind)) {
    case DeviceKind::Olmin: SendWrite(); return;
    case DeviceKind::Limvar:
      CmdRead_->setEnabled(false);
      writePending_ = true;
      Request(Kind1CommandOn(outFrame_, kKind1Start), kKind1Length, Awaited::Start);
      return;
    case DeviceKind::IpModem:
      CmdRead_->setEnabled(false);
      writePending_ = true;
      Request(Kind2ReadRequest(), kKind2Length, Awaited::Read);
      return;
  }
}

void FrmConf::SendWrite() {
  const MacAddress mac = BoxAddress();
  if (Online()) {
    std::string error;
    if (!central_->MarkSent(allocatedId_, user_, computer_, &error)) {
      awaited_ = Awaited::Nothing;
      ClosePortQuietly();
      ResetExchangeView();
      if (unmarked_) return WarnUnmarked(ServerWhy(error));
      if (central_->Lost())
        ui::MsgBox(QStringLiteral("Нет связи с сервером адресов. Запись не выполнена. Проверьте подключение к сети и "
                                  "повторите запись.\n") +
                       QString::fromStdString(error),
                   ui::vbCritical, QStringLiteral("Ошибка связи"));
      else
        ui::MsgBox(QStringLiteral("Адрес для записи не удалось закрепить на сервере. Запись не выполнена: повторите "
                                  "запись.\n") +
                       QString::fromStdString(error),
                   ui::vbCritical, QString::fromUtf8(kWriteTitle));
      return;
    }
  }
  sent_ = SentAddress{Online() ? allocatedId_ : 0, mac, false};
  switch (static_cast<DeviceKind>(Kind())) {
    case DeviceKind::Olmin: Request(Kind0WriteRequest(mac), kKind0WriteReplyLength, Awaited::WriteAnswer); return;
    case DeviceKind::Limvar: Request(Kind1WriteAddress(outFrame_, mac), kKind1Length, Awaited::WriteAnswer); return;
    case DeviceKind::IpModem: Request(Kind2WriteRequest(outFrame_, mac), kKind2Length, Awaited::WriteAnswer); return;
  }
}

void FrmConf::ReadBack() {
  switch (static_cast<DeviceKind>(Kind())) {
    case DeviceKind::Olmin: Request(Kind0ReadRequest(), kKind0ReadReplyLength, Awaited::ReadBack); return;
    case DeviceKind::Limvar: Request(Kind1Command(kKind1Read), kKind1Length, Awaited::ReadBack); return;
    case DeviceKind::IpModem: Request(Kind2ReadRequest(), kKind2Length, Awaited::ReadBack); return;
  }
}

void FrmConf::ConfirmReadBack(const MacAddress& read) {
  awaited_ = Awaited::Nothing;
  if (!sent_) return;
  if (read != sent_->mac) return Refuse(QStringLiteral("прочитан другой адрес"));
  writePending_ = false;
  const bool limvar = Kind() == static_cast<int>(DeviceKind::Limvar);
  if (!limvar) ClosePortQuietly();
  ShowAddress(read);
  Finish(LogAddress(read), limvar);
}

// ---- Replies ---------------------------------------------------------------

void FrmConf::OnComm(int event) {
  if (event != serial::comEvReceive) return;
  if (receiveLength_ == 0) return;
  inFrame_ = MSComm1_.Input();
  if (static_cast<int>(inFrame_.size()) < receiveLength_) return;
  HandleReply(inFrame_);
}

void FrmConf::HandleReply(const Bytes& in) {
  switch (static_cast<DeviceKind>(Kind())) {
    case DeviceKind::Olmin: return HandleKind0(in);
    case DeviceKind::Limvar: return HandleKind1(in);
    case DeviceKind::IpModem: return HandleKind2(in);
  }
}

void FrmConf::HandleKind0(const Bytes& in) {
  const auto reply = DecodeReply(DeviceKind::Olmin, in);
  if (!reply) return;
  switch (reply->code) {
    case kKind0ReadReply:
      if (awaited_ == Awaited::ReadBack) return ConfirmReadBack(*reply->address);
      if (awaited_ != Awaited::Read) return;
      awaited_ = Awaited::Nothing;
      outFrame_ = in;
      if (!Online()) return ShowAddress(*reply->address);
      SetShownAddress({});
      return CheckAndWrite(*reply->address);
    // The write's answers name no address: taken only while the write
    // request of this exchange awaits its answer, and then only as far as
    // the read-back confirms.
    case kKind0Written:
      if (awaited_ != Awaited::WriteAnswer) return;
      return ReadBack();
    case kKind0NotWritten:
      if (awaited_ != Awaited::WriteAnswer) return;
      writePending_ = false;
      ClosePortQuietly();
      return Refuse(QStringLiteral("устройство ответило «не записан»"));
    default: return;
  }
}

void FrmConf::HandleKind1(const Bytes& in) {
  const auto reply = DecodeReply(DeviceKind::Limvar, in);
  if (!reply) return;
  switch (reply->code) {
    case kKind1Read + 128:
      if (awaited_ == Awaited::ReadBack) return ConfirmReadBack(*reply->address);
      if (awaited_ != Awaited::Read) return;
      awaited_ = Awaited::Nothing;
      outFrame_ = in;
      if (!Online()) {
        ResetExchangeView();
        return ShowAddress(*reply->address);
      }
      SetShownAddress({});
      return CheckAndWrite(*reply->address);
    case kKind1Start + 128:
      if (awaited_ != Awaited::Start || !writePending_) return;
      return SendWrite();
    case kKind1WriteAddress + 128:
      if (awaited_ != Awaited::WriteAnswer) return;
      writePending_ = false;
      if (!EchoMatches(DeviceKind::Limvar, in, outFrame_))
        return Refuse(QStringLiteral("устройство вернуло другой адрес"));
      return ReadBack();
    case kKind1End + 128:
      if (awaited_ != Awaited::End) return;
      awaited_ = Awaited::Nothing;
      ClosePortQuietly();
      return;
    default: return;
  }
}

void FrmConf::HandleKind2(const Bytes& in) {
  const auto reply = DecodeReply(DeviceKind::IpModem, in);
  if (!reply) return;
  if (reply->code == 1) {
    if (awaited_ == Awaited::ReadBack) return ConfirmReadBack(*reply->address);
    if (awaited_ != Awaited::Read) return;
    awaited_ = Awaited::Nothing;
    outFrame_ = in;
    if (Online()) {
      SetShownAddress({});
      return CheckAndWrite(*reply->address);
    }
    ShowAddress(*reply->address);
    if (writePending_) return SendWrite();
    return ResetExchangeView();
  }
  // Any other code is the write reply, taken only while it is awaited.
  if (awaited_ != Awaited::WriteAnswer) return;
  ClosePortQuietly();
  writePending_ = false;
  if (!EchoMatches(DeviceKind::IpModem, in, outFrame_))
    return Refuse(QStringLiteral("устройство вернуло другие данные"));
  ReadBack();
}

// ---- The pool --------------------------------------------------------------

void FrmConf::CheckAndWrite(const MacAddress& read) {
  if (PrefixText(read) != QLatin1String(kMacPrefixText)) return SendWrite();
  const std::int64_t id = SuffixNumber(read);
  const Lookup l = central_->Look(id);
  // The pool cannot be asked: no write without the check.
  if (!l.ok) return CheckFailed(l.error);
  const bool ownWrite = unmarked_ && unmarked_->mac == read;
  switch (JudgeDevice(l.row, user_, computer_, ownWrite)) {
    case DeviceVerdict::Write: return SendWrite();
    case DeviceVerdict::AlreadyProgrammed:
      unmarked_.reset();
      ClosePortQuietly();
      ResetExchangeView();
      ui::MsgBox(QStringLiteral("Данное устройство уже запрограммировано!"), ui::vbInformation,
                 QString::fromUtf8(kWriteTitle));
      return;
    case DeviceVerdict::MarkHeld: {
      std::string error;
      if (central_->MarkWritten(id, user_, computer_, &error, Holder::Any)) return HeldAddressMarked(read, ownWrite);
      // A rewrite goes on with a fresh address; the address the device
      // holds stays out of the pool.
      if (ownWrite) return SendWrite();
      return CheckFailed(error);
    }
    case DeviceVerdict::MarkedAlready: return HeldAddressMarked(read, true);
    case DeviceVerdict::Duplicate: NameDuplicate(read, *l.row); return SendWrite();
  }
}

void FrmConf::CheckFailed(const std::string& error) {
  awaited_ = Awaited::Nothing;
  if (unmarked_) return WarnUnmarked(ServerWhy(error));
  ClosePortQuietly();
  ResetExchangeView();
  if (central_->Lost())
    ui::MsgBox(QStringLiteral("Нет связи с сервером адресов. Запись не выполнена.\n") + QString::fromStdString(error),
               ui::vbCritical, QStringLiteral("Ошибка связи"));
  else
    ui::MsgBox(QStringLiteral("Адрес устройства не удалось проверить на сервере. Запись не выполнена.\n") +
                   QString::fromStdString(error),
               ui::vbCritical, QStringLiteral("Ошибка связи"));
}

void FrmConf::HeldAddressMarked(const MacAddress& read, bool ownWrite) {
  if (ownWrite) {
    // The write this press made again, marked after all.
    const QString logAddress = unmarked_->logAddress;
    ShowAddress(read);
    return Succeed(logAddress, Kind() == static_cast<int>(DeviceKind::Limvar));
  }
  ClosePortQuietly();
  ResetExchangeView();
  ShowAddress(read);
  AppendToLog(LogAddress(read), CmbTypeDevice_->currentText(), {});
  ui::MsgBox(QStringLiteral("Данное устройство уже запрограммировано!\nЕго адрес ") + ShownAddress(read).trimmed() +
                 QStringLiteral(" был записан без подтверждения; теперь он прочитан из устройства и отмечен на "
                                "сервере как записанный."),
             ui::vbInformation, QString::fromUtf8(kWriteTitle));
}

void FrmConf::NameDuplicate(const MacAddress& read, const PoolRow& row) {
  unmarked_.reset();
  const QString holder =
      QString::fromStdString(row.user) + QStringLiteral(", ") + QString::fromStdString(row.workstation);
  AppendToLog(LogAddress(read), CmbTypeDevice_->currentText(),
              QStringLiteral("дубликат: адрес отмечен на сервере для другого устройства (") + holder +
                  QStringLiteral("); устройству записывается новый адрес"));
  // The device waits while the user reads it.
  Timer1_->stop();
  ui::MsgBox(QStringLiteral("Устройство с адресом ") + ShownAddress(read).trimmed() +
                 QStringLiteral(" — дубликат: этот адрес отмечен на сервере для другого устройства (") + holder +
                 QStringLiteral("). Устройству записывается новый адрес."),
             ui::vbExclamation, QString::fromUtf8(kWriteTitle));
}

void FrmConf::Refuse(const QString& why) {
  awaited_ = Awaited::Nothing;
  ResetExchangeView();
  LogSent(QStringLiteral("устройство не приняло адрес (") + why + QStringLiteral("): адрес не выдаётся повторно"));
  sent_.reset();
  if (unmarked_) return WarnUnmarked(QStringLiteral("Устройство не приняло новый адрес."));
  ui::MsgBox(QStringLiteral("Запись параметров не выполнена !"), ui::vbCritical, QString::fromUtf8(kWriteTitle));
}

void FrmConf::Finish(const QString& logAddress, bool sendEnd) {
  if (Online()) {
    std::string error;
    if (!central_->MarkWritten(sent_->id, user_, computer_, &error)) {
      // The device holds an address out of the pool and not marked: it is
      // written again with a fresh address, whose marking may work.
      sent_->told = true;
      AppendToLog(logAddress, CmbTypeDevice_->currentText(),
                  QStringLiteral("записан в устройство, не отмечен на сервере: адрес не выдаётся повторно"));
      unmarked_ = UnmarkedWrite{logAddress, CmbTypeDevice_->currentText(), sent_->mac};
      sent_.reset();
      ClosePortQuietly();
      if (++rewrites_ <= options_.maxRewrites) return Write();
      return WarnUnmarked(ServerWhy(error));
    }
  }
  Succeed(logAddress, sendEnd);
}

void FrmConf::Succeed(const QString& logAddress, bool sendEnd) {
  sent_.reset();
  unmarked_.reset();
  awaited_ = Awaited::Nothing;
  if (Online()) {
    Timer2_->start();
    AppendToLog(logAddress, CmbTypeDevice_->currentText(), {});
    if (sendEnd) {
      outFrame_ = Kind1Command(kKind1End);
      ReDat(kKind1Length, 9600);
      awaited_ = Awaited::End;
      Send();
    }
  }
  ResetExchangeView();
  ui::MsgBox(QStringLiteral("Запись параметров выполнена успешно !"), ui::vbInformation,
             QString::fromUtf8(kWriteTitle));
}

void FrmConf::AppendToLog(const QString& address, const QString& kind, const QString& note) {
  QString line = WriteLogLine(address, kind, QDateTime::currentDateTime(), QString::fromStdString(user_),
                              QString::fromStdString(computer_));
  if (!note.isEmpty()) line += QLatin1Char(';') + note;
  if (log_.IsOpen() && !log_.Append(line))
    ui::MsgBox(QStringLiteral("Не удалось дописать журнал записи ") + QString::fromStdString(log_.Path()) +
                   QStringLiteral("\n") + log_.FailureText(),
               ui::vbExclamation);
}

void FrmConf::LogSent(const QString& note) {
  if (!Online() || !sent_ || sent_->told) return;
  sent_->told = true;
  AppendToLog(LogAddress(sent_->mac), CmbTypeDevice_->currentText(), note);
}

void FrmConf::EndUnconfirmed(const QString& why) {
  if (unmarked_) return WarnUnmarked(Sentence(why));
  if (!Online() || !sent_ || sent_->told) return;
  LogSent(QStringLiteral("запись не подтверждена (") + why + QStringLiteral("): адрес не выдаётся повторно"));
  ResetExchangeView();
  ui::MsgBox(QStringLiteral("Запись адреса ") + ShownAddress(sent_->mac).trimmed() +
                 QStringLiteral(" не подтверждена. ") + Sentence(why) +
                 QStringLiteral("\nЭтот адрес не будет выдан другим устройствам. Повторите запись этого устройства: "
                                "если адрес в нём, он будет отмечен на сервере."),
             ui::vbExclamation, QString::fromUtf8(kWriteTitle));
}

void FrmConf::WarnUnmarked(const QString& why) {
  const UnmarkedWrite u = *unmarked_;
  unmarked_.reset();
  LogSent(QStringLiteral("запись не подтверждена: адрес не выдаётся повторно"));
  sent_.reset();
  awaited_ = Awaited::Nothing;
  ClosePortQuietly();
  ResetExchangeView();
  ui::MsgBox(QStringLiteral("Адрес, записанный в устройство, не удалось отметить на сервере. Другим устройствам "
                            "этот адрес (") +
                 u.logAddress.trimmed() +
                 QStringLiteral(") выдан не будет; чтобы отметить его, повторите запись этого устройства.\n") + why,
             ui::vbCritical, QString::fromUtf8(kWriteTitle));
}

}  // namespace vx::macwriter
