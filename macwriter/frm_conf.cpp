/*
 * Builds the program's one window and runs its start, its end and its simpler handlers; the
 * presses themselves are carried out by methods defined elsewhere. BuildWindow lays out every
 * control from twip coordinates and wires the buttons, the port menu, the octet boxes and three
 * timers to handlers. Load then decides once between online and offline, chooses a port and a
 * device kind, and schedules settling of owed log lines. Handlers that may reach a close while
 * still running hold a Step, so a close asked for meanwhile waits for the outermost one. Unload
 * runs once and is reached from the destructor, from closeEvent or from a refused start.
 */
#include "macwriter/frm_conf.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "macwriter/installation.h"
#include "platform/app/save_file.h"
#include "platform/app/signals.h"
#include "platform/db/error.h"
#include "platform/ui/close_request.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_registry.h"

namespace vx::macwriter {

namespace {

using ui::TwipsToPixels;
using ui::TwipsToRect;

const QStringList kKinds = {QStringLiteral("Ольмин-100"), QStringLiteral("Лимвар"), QStringLiteral("IP-модем")};
// Background of Label17 while a reply is awaited (StartExchangeView); ResetExchangeView restores
// the button colour.
const QColor kBusy(0, 0xC0, 0);  // &HC000
const QColor kGrey(100, 100, 100);
const QColor kRed(255, 0, 0);  // colour value 255
// Text the six octet boxes start with; offline, a kind change puts back the first three of them.
const std::array<QString, 6> kInitialOctets = {"02", "A7", "C3", "00", "00", "00"};

// Fonts are only set when `points` is positive, then bold and underlined; 0 keeps the parent's
// font, as Label17 and Label3 do.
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
  // Starts from the label's own font so family and style stay, only the size changes.
  QFont f = l->font();
  f.setPointSizeF(points);
  // Steps down by half a point until the text fits the label width less 4 pixels, but never below
  // 6 points; e.g. 18 points too wide at 18, 17.5 and 17 is set at 16.5.
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text) > l->width() - 4)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  l->setFont(f);
  l->setText(text);
}

// Lowercased through QString so Cyrillic letters are folded too, which std::tolower on bytes would
// not do.
std::string Lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// How long the line stays quiet before a reply garbled in its check byte is
// taken: many times the time of a byte at 9600 baud, within the reply's
// time-out.
std::chrono::milliseconds QuietGap(std::chrono::milliseconds replyTimeout) {
  // A quarter of the reply time-out, kept between 10 and 100 ms: the default 4000 ms gives 1000,
  // clamped to 100; a 20 ms time-out gives 5, raised to 10.
  return std::clamp(replyTimeout / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(100));
}

}  // namespace

// The clock is taken from the options when given, else the shared steady clock; clock_ is
// initialized after options_ because it reads from it.
FrmConf::FrmConf(TorvelOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), clock_(options_.clock ? options_.clock : &SteadyClock()) {
  ui::SetApplicationTitle(QString::fromUtf8(kApplicationTitle));
  setObjectName(QStringLiteral("frmConf"));
  BuildWindow();
  port_.SetPortMap(options_.portMap);
  port_.SetOnComm([this](int event) { OnComm(event); });
  // Qt drops the close request of a window that one of its messages
  // blocks: such a request is kept, and carried out once the message is
  // read (the press under way ends there, the program with it).
  ui::WatchCloseRequests([this](QWindow* window) {
    // Only requests for this window count, and only while a modal message blocks it; event()
    // carries the kept request out later.
    if (window == windowHandle() && blocked_) closeKept_ = true;
  });
}

// The watcher and the port callback are detached first, so neither calls back into the window
// while Unload and member destruction run.
FrmConf::~FrmConf() {
  ui::WatchCloseRequests({});
  port_.SetOnComm(nullptr);
  Unload();
}

// All geometry is given in twips and converted to pixels by TwipsToRect and TwipsToPixels.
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
  comNum_ = comNum;
  // Num_ is indexed 1..kPortCount; slot 0 stays null, so callers must never pass 0.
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
  // No kind is selected at first, so CmbTypeDevice_Click returns early until Load picks one.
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
    // Each box's handler finds its box through TBMACwr_[i], which is filled right after the
    // connection is made.
    connect(box, &QLineEdit::textChanged, this, [this, i] {
      QLineEdit* b = TBMACwr_[i];
      // An empty box disables Записать; any other text re-enables it once filtered.
      if (b->text().isEmpty()) {
        CmdSet_->setEnabled(false);
        return;
      }
      const QString filtered = FilterOctetText(b->text());
      // The filtered text is set with signals blocked, so this handler does not run again on its
      // own change; the cursor goes to the end.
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
  // Start value only: StartExchangeView sets the interval again for each wait from the press's
  // budget.
  Timer1_->setInterval(options_.replyTimeout);
  connect(Timer1_, &QTimer::timeout, this, [this] { ReplyTimedOut(); });
  Timer2_ = new QTimer(this);
  Timer2_->setObjectName(QStringLiteral("Timer2"));
  // Timer2 repeats, but GreyShownAddress stops it on its first timeout, so it greys the address
  // once per shown caption.
  Timer2_->setInterval(options_.greyDelay);
  connect(Timer2_, &QTimer::timeout, this, [this] { GreyShownAddress(); });
  // Single shot: each start arms one more look at what came, with a reply garbled in its check
  // byte then taken.
  Quiet_ = new QTimer(this);
  Quiet_->setObjectName(QStringLiteral("Quiet"));
  Quiet_->setSingleShot(true);
  Quiet_->setInterval(QuietGap(options_.replyTimeout));
  connect(Quiet_, &QTimer::timeout, this, [this] { TakeReplies(true); });

  // Label17 and LblWarning get an explicit button-coloured background so a red window
  // (ShowPoolWarning) does not show through them.
  SetBackground(Label17_, palette().color(QPalette::Button));
  // Opaque: keeps its own background when the window turns red.
  SetBackground(LblWarning_, palette().color(QPalette::Button));
  UseOfflineLayout();
}

// Offline width, with Новый and Прочитать shown; the height is the frame's plus the menu bar's.
void FrmConf::UseOfflineLayout() {
  setFixedSize(TwipsToPixels(9720), Frame1_->height() + menuBar()->sizeHint().height());
  CmdNew_->setVisible(true);
  CmdRead_->setVisible(true);
  CmdSet_->move(TwipsToPixels(6720), CmdSet_->y());
}

// Online the window is narrower, Новый and Прочитать are hidden and Записать moves left into the
// remaining space.
void FrmConf::UseOnlineLayout() {
  setFixedSize(TwipsToPixels(6700), Frame1_->height() + menuBar()->sizeHint().height());
  CmdNew_->setVisible(false);
  CmdRead_->setVisible(false);
  CmdSet_->move(TwipsToPixels(4800), CmdSet_->y());
}

// ---- Start and end ---------------------------------------------------------

bool FrmConf::Load() {
  // Options override the system's computer and user names, which the permission check and every
  // log line use.
  computer_ = options_.computerName ? *options_.computerName : ComputerName();
  user_ = options_.userName ? *options_.userName : NetUserName();
  // Probing comes before any port is chosen, so ChoosePort only picks from visible entries.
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
    // A central connection is only tried when the settings row gives a connect string, a login and
    // a password; a failed Open drops it and the start stays offline.
    if (!row.connectString.IsNull() && !row.login.IsNull() && !row.password.IsNull()) {
      central_ = std::make_unique<CentralConnection>();
      central_->SetClock(*clock_);
      // While the connection waits on the server, ServeWhileWaiting keeps the window served and
      // can cut the wait short.
      central_->SetServe([this](bool waited) { return ServeWhileWaiting(waited); });
      if (!central_->Open(row.connectString.ToText(), row.login.ToText(), row.password.ToText(), nullptr,
                          options_.serverTimeout))
        central_.reset();
    }
    if (!central_) {
      UseOfflineLayout();
    } else {
      UseOnlineLayout();
      // Names are compared lowercased; a missing answer counts the same as zero users, and either
      // refuses the start.
      const auto count = Server()->CountUsers(Lower(user_), Lower(computer_));
      if (!count || *count == 0) {
        ui::MsgBox(QStringLiteral("Вам не разрешено программирование"), ui::vbCritical + ui::vbOKOnly,
                   QString::fromUtf8(kApplicationTitle));
        // The refusal tells of any owed lines before Unload, since no online start follows in this
        // run.
        TellOwedWithoutServer(true);
        Unload();
        return false;
      }
      online_ = true;
    }
    const int wanted = StartPortOf(row.com);
    // The remembered port is kept as configuredPort_ only when in 1..kPortCount, else 1;
    // ChoosePort still gets the raw value and falls back to the first visible port.
    configuredPort_ = wanted >= 1 && wanted <= kPortCount ? wanted : 1;
    ChoosePort(wanted);
    SelectKind(QString::fromStdString(row.defaultKind.ToText()).trimmed());
  } else {
    UseOfflineLayout();
    // The first port the installation leads somewhere, else COM 1.
    configuredPort_ = 1;
    // No settings row: the first port map entry in 1..kPortCount becomes the configured port,
    // otherwise it stays 1.
    for (const auto& [n, path] : options_.portMap)
      if (n >= 1 && n <= kPortCount) {
        configuredPort_ = n;
        break;
      }
    // 0 is never a valid choice, so the first visible port is taken; with none visible portNumber_
    // stays 0.
    ChoosePort(0);
    // An empty text is not among kKinds, so SelectKind falls back to the first kind.
    SelectKind({});
  }
  if (Online()) {
    OpenWriteLog();
    // What an earlier run left owed to the write log is settled once the
    // window is shown, and said with what the start could not do.
    owed_ = OwedLines(folder);
    // Settling is scheduled when the owed file could not be read, holds lines, or the log could
    // not be made; a zero-delay shot runs once the event loop has the window up.
    if (!owed_.Load(&owedUnread_) || !owed_.Lines().empty() || !logUnmade_.isEmpty())
      QTimer::singleShot(0, this, [this] { SettleAtStart(); });
  } else {
    TellOwedWithoutServer(false);
  }
  return true;
}

// Guarded by unloaded_, so the destructor, closeEvent and a refused start can all call it.
void FrmConf::Unload() {
  if (unloaded_) return;
  // A press under way ends with the program: what it owes the write log is
  // logged (a close said its result before it came here).
  if (press_ && !press_->Ended()) {
    // Both flags go up before EndPress, so the press ends as a close and without a message.
    closing_ = true;
    silentEnding_ = true;
    EndPress(Ending::Closed, QStringLiteral("окно программы закрыто"));
  }
  unloaded_ = true;
  Timer1_->stop();
  Timer2_->stop();
  port_.Close();
  // The write log is closed alongside the central connection, since the log is only opened on an
  // online start.
  if (central_) {
    central_->Close();
    log_.Close();
  }
  if (settings_) settings_->Close();
  // closeEvent then sees unloaded_ and just accepts.
  close();
}

// blocked_ follows Qt's modal blocking so the close watcher knows when to keep a close request.
bool FrmConf::event(QEvent* e) {
  if (e->type() == QEvent::WindowBlocked) blocked_ = true;
  if (e->type() == QEvent::WindowUnblocked) {
    blocked_ = false;
    // Once the message's own loop has ended, and unless another message
    // blocks the window by then.
    if (closeKept_)
      QTimer::singleShot(0, this, [this] {
        // Another message may have blocked the window again by the time this runs; std::exchange
        // clears the kept request so it is carried out only once.
        if (blocked_ || !std::exchange(closeKept_, false)) return;
        close();
      });
  }
  return QMainWindow::event(e);
}

// Once unloaded, a close is always accepted.
void FrmConf::closeEvent(QCloseEvent* e) {
  if (!unloaded_) {
    closing_ = true;
    // In the middle of a handler (a wait for the server, a message): the
    // press ends there, cut short, and the window closes once it is done.
    if (steps_ > 0) return e->ignore();
    if (press_ && !press_->Ended()) {
      // steps_ is raised around EndPress so Steps taken inside it do not schedule a second close;
      // Unload follows directly.
      ++steps_;
      EndPress(Ending::Closed, QStringLiteral("окно программы закрыто"));
      --steps_;
    }
    Unload();
  }
  e->accept();
}

FrmConf::Step::~Step() {
  // Only the outermost Step acts, and only when a close was asked for and the window is not yet
  // unloaded.
  if (--w_.steps_ > 0 || !w_.closing_ || w_.unloaded_) return;
  FrmConf* w = &w_;
  // Queued with the window as context, so the close is dropped if the window is destroyed first,
  // and runs after the handler has fully returned.
  QTimer::singleShot(0, w, [w] { w->close(); });
}

// Hidden entries are what ChoosePort and PortNumberText's fallback rely on.
void FrmConf::ProbePorts() {
  // A port that does not open is one the computer lacks: its choice is hidden.
  for (int n = 1; n <= kPortCount; ++n)
    if (!port_.Probe(n)) Num_[n]->setVisible(false);
}

// The wanted port wins only if it is in range and was not hidden; otherwise the lowest visible
// port is used.
void FrmConf::ChoosePort(int wanted) {
  if (wanted >= 1 && wanted <= kPortCount && Num_[wanted]->isVisible()) return Num_Click(wanted);
  for (int n = 1; n <= kPortCount; ++n)
    if (Num_[n]->isVisible()) return Num_Click(n);
}

void FrmConf::SelectKind(const QString& text) {
  const int index = static_cast<int>(kKinds.indexOf(text));
  // A kind not in the list selects the first one; the click handler is run by hand because
  // setCurrentIndex does not emit activated.
  CmbTypeDevice_->setCurrentIndex(index < 0 ? 0 : index);
  CmbTypeDevice_Click();
}

void FrmConf::OpenWriteLog() {
  // The log's file name comes from the start time, so a run writes to one log from start to end.
  const QString name = WriteLogFileName(options_.startTime ? *options_.startTime : QDateTime::currentDateTime());
  const std::string path = options_.programFolder + "/" + name.toStdString();
  // Said with what the start settles, once the window is shown; every press
  // tries to make it again.
  if (!log_.Open(path))
    logUnmade_ = QStringLiteral("Не удалось создать журнал записи ") + QString::fromStdString(path) +
                 QStringLiteral(".\n") + log_.FailureText();
}

void FrmConf::TellOwedWithoutServer(bool refused) {
  // Nothing is said when the program is being terminated.
  if (app::TerminationRequested()) return;
  // Read only: a damaged file is put aside by a start that can settle.
  OwedLines owed(options_.programFolder);
  std::string why;
  // The false argument makes the load read-only, leaving a damaged file where it is for an online
  // start to handle.
  const bool read = owed.Load(&why, false);
  // A readable file with no lines means nothing is owed, so no message is shown.
  if (read && owed.Lines().empty()) return;
  QString text = read ? QStringLiteral("В файле ") + QString::fromStdString(owed.Path()) +
                            QStringLiteral(" остались строки журнала записи, которые ещё не дописаны.")
                      : QString::fromStdString(why);
  // Four texts: whether the file was read picks lines or file, whether the user was refused picks
  // who will settle them.
  if (refused)
    text += read ? QStringLiteral(" Их допишет запуск программы пользователем, которому разрешено программирование.")
                 : QStringLiteral(" Его прочтёт запуск программы пользователем, которому разрешено программирование.");
  else
    text += read ? QStringLiteral(
                       " Программа работает без сервера адресов: их допишет следующий запуск, в котором "
                       "сервер адресов будет доступен.")
                 : QStringLiteral(
                       " Программа работает без сервера адресов: этот файл прочтёт следующий запуск, в "
                       "котором сервер адресов будет доступен.");
  ui::MsgBox(text, ui::vbExclamation, QString::fromUtf8(kWriteTitle));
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
  // -1 means no kind chosen yet (the start before SelectKind), and nothing is done.
  if (kind < 0) return;
  // Held for the whole handler so a close asked for during it is deferred.
  Step step(*this);
  StopPress(QStringLiteral("выбран другой вид устройства"));
  port_.DiscardPending();
  ResetExchangeView();
  SetFittedText(Label1_, CmbTypeDevice_->currentText(), 18);
  if (!Online()) {
    // Offline, a kind change restores the first three default octets and the default suffix for
    // this installation, depending on the office marker file.
    for (int i = 0; i < 3; ++i) TBMACwr_[i]->setText(kInitialOctets[i]);
    const auto suffix = OfflineDefaultSuffix(OfficeMarker());
    for (int i = 0; i < 3; ++i) TBMACwr_[3 + i]->setText(suffix[i]);
  }
  // For Limvar the start command is sent at once at 9600 baud.
  if (kind == static_cast<int>(DeviceKind::Limvar)) {
    // Its answer is awaited by nothing: no write follows it.
    outFrame_ = Kind1Command(kKind1Start);
    ReDat(kKind1Length, 9600);
    Send();
  } else if (kind == static_cast<int>(DeviceKind::IpModem)) {
    // For the IP modem only a zeroed frame of its length is prepared; nothing is sent here.
    outFrame_ = Bytes(kKind2Length, 0);
  }
}

// Radio behaviour by hand: every entry is unchecked, then n is checked.
void FrmConf::Num_Click(int n) {
  for (int i = 1; i <= kPortCount; ++i) Num_[i]->setChecked(false);
  Num_[n]->setChecked(true);
  portNumber_ = n;
  // Without an open settings file the choice lasts only for this run.
  if (!settings_ || !settings_->IsOpen()) return;
  try {
    settings_->WritePort(n);
  } catch (const db::DbError& e) {
    // A full disk, or a file that cannot be written: the port is chosen for
    // this run, and the user is told that it is not kept.
    if (!app::TerminationRequested())
      ui::MsgBox(QStringLiteral("Номер порта не сохранён в local.mdb.\n") + QString::fromUtf8(e.Description().c_str()),
                 ui::vbExclamation, QStringLiteral("Ошибка записи в базу данных"));
  }
}

void FrmConf::CmdNew_Click() {
  Step step(*this);
  // Ignored once a close is pending, so no new press starts on a closing window.
  if (closing_) return;
  if (Online()) {
    // Online, Новый is a press of its own that reserves an address; End is called only when
    // Allocate left the press running.
    BeginPress(PressKind::New);
    if (Allocate()) press_->End();
    return;
  }
  StopPress(QStringLiteral("начата другая команда"));
  port_.DiscardPending();
  // Offline only the last three octets are replaced, by a random suffix chosen by the office
  // marker.
  const auto suffix = OfflineRandomSuffix(OfficeMarker(), random_);
  for (int i = 0; i < 3; ++i) TBMACwr_[3 + i]->setText(suffix[i]);
}

// A non-empty caption (re)starts Timer2, so the address greys greyDelay after it was last shown;
// an empty one stops it.
void FrmConf::SetShownAddress(const QString& caption) {
  SetFittedText(LblMAC_, caption, 18);
  if (caption.isEmpty())
    Timer2_->stop();
  else
    Timer2_->start();
}

void FrmConf::ShowAddress(const MacAddress& mac) { SetShownAddress(ShownAddress(mac)); }

namespace {

// Olmin addresses are logged trimmed; other kinds keep the shown address's leading blank.
QString LogAddressOf(const MacAddress& mac, int kind) {
  const QString shown = ShownAddress(mac);
  return kind == static_cast<int>(DeviceKind::Olmin) ? shown.trimmed() : shown;
}

}  // namespace

QString FrmConf::LogAddress(const MacAddress& mac) const { return LogAddressOf(mac, Kind()); }

// Rebuilds what a press would carry for an owed line, using the kind stored in the line, not the
// one selected now.
PressAddress FrmConf::AddressOf(const OwedLine& line) const {
  PressAddress a;
  a.id = line.id;
  a.mac = line.mac;
  a.logAddress = LogAddressOf(line.mac, line.kind);
  // QList::value returns an empty string for a kind outside the list.
  a.kindText = kKinds.value(line.kind);
  a.txid = line.txid;
  return a;
}

void FrmConf::GreyShownAddress() {
  Timer2_->stop();
  // Only black text is greyed, so a caption coloured otherwise keeps its colour.
  if (LblMAC_->palette().color(QPalette::WindowText) == QColor(Qt::black)) SetTextColour(LblMAC_, kGrey);
}

// Stops the reply time-out, restores Label17's colour and re-enables both commands.
void FrmConf::ResetExchangeView() {
  Timer1_->stop();
  SetBackground(Label17_, palette().color(QPalette::Button));
  CmdRead_->setEnabled(true);
  CmdSet_->setEnabled(true);
}

void FrmConf::StartExchangeView(std::chrono::milliseconds wait) {
  SetBackground(Label17_, kBusy);
  // Each request sets its own wait, drawn from what the press has left.
  Timer1_->setInterval(wait);
  Timer1_->start();
}

void FrmConf::ClearShownAddress() {
  SetShownAddress({});
  SetTextColour(LblMAC_, Qt::black);
}

// The whole window and frame turn red; LblWarning keeps its opaque button background and shows red
// text.
void FrmConf::ShowPoolWarning(const QString& warning) {
  SetBackground(this, kRed);
  SetBackground(Frame1_, kRed);
  SetTextColour(LblWarning_, kRed);
  LblWarning_->setText(warning);
}

// ---- Port ------------------------------------------------------------------

QString FrmConf::PortNumberText() const {
  // With no port chosen (none could be opened at the start), the port the
  // user set up is the one that is missing.
  const int port = portNumber_ != 0 ? portNumber_ : configuredPort_;
  // A blank is put before non-negative numbers to match the message text: 3 gives " 3", so the
  // message reads "Порт 3 отсутствует!".
  return port < 0 ? QString::number(port) : QLatin1Char(' ') + QString::number(port);
}

void FrmConf::ReDat(int receiveLength, int speed) {
  // Only a failure is said, through Tell so a press's time is not spent on the message.
  if (!port_.Open(portNumber_, receiveLength, speed))
    Tell(QStringLiteral("Порт ") + PortNumberText() + QStringLiteral(" отсутствует! Измените настройки."),
         ui::vbCritical, QStringLiteral("Torvel Инициализация"));
}

void FrmConf::Snd_Dat(const Bytes& frame) { port_.Send(frame); }

// ---- The write log ---------------------------------------------------------

QString FrmConf::LogLine(const QString& address, const QString& kind, const QString& note) const {
  // Stamped with the current time, not the start time that names the log.
  QString line = WriteLogLine(address, kind, QDateTime::currentDateTime(), QString::fromStdString(user_),
                              QString::fromStdString(computer_));
  if (!note.isEmpty()) line += QLatin1Char(';') + note;
  return line;
}

bool FrmConf::AppendToLog(const QString& address, const QString& kind, const QString& note) {
  // A log that is not open counts as written; only a failed append on an open log returns false.
  return !log_.IsOpen() || log_.Append(LogLine(address, kind, note));
}

QString FrmConf::CannotAppend(const QString& why) const {
  return QStringLiteral("Не удалось дописать журнал записи ") + QString::fromStdString(log_.Path()) +
         QLatin1Char('\n') + why;
}

void FrmConf::Tell(const QString& text, int style, const QString& title) {
  // The time the message is up is measured on the press's clock.
  const auto before = clock_->Now();
  ui::MsgBox(text, style, title);
  // A press under way gets its deadline pushed back by that time: a message read for 12 s gives
  // the press 12 s more.
  if (press_ && !press_->Ended()) press_->Extend(clock_->Now() - before);
}

}  // namespace vx::macwriter
