/*
 * A dialog that waits for a key identifier and acts on it according to FRegime. The identifier
 * comes from a TouchMemory adapter polled by TimerTM, from a proximity reader or USB reader
 * reporting through serial events, or from a typed or chosen password. FormLoad must run first: it
 * sets the prompt, opens the readers and starts the timers. Reads end in PollTouchMemory or
 * HandleSerialIdentifier. Each result is left in library::KeyIdentifier, and Close stops
 * everything. WritePanelImageToKey opens the dialog in regime 2 and reports, through
 * LastWriteDone, whether a write completed.
 */
#include "keys/fkeynew.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <exception>
#include <random>

#include "core/settings.h"
#include "core/shared_state.h"
#include "keys/key_image.h"
#include "keys/passwords.h"
#include "keys/reader_frames.h"
#include "keys/reader_links.h"
#include "library/key_input.h"
#include "library/panel_image.h"
#include "library/panel_marks.h"
#include "library/panel_status.h"
#include "model/panel_image_size.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::keys {

namespace {

const QString kTmTip = QStringLiteral("Считыватель Touch memory");
const QString kPcTip = QStringLiteral("Считыватель ТЛ-05 или Фарвал");
const QString kPromptBoth = QStringLiteral("Вставьте ключ TouchMemory или Proximity-карту!");
const QString kPromptTm = QStringLiteral("Вставьте ключ TouchMemory!");
// Class numbers used as the second index of CurrentSelection.
constexpr int kClassPanel = 2;
constexpr int kClassKey = 7;

// Draws a 40-pixel coloured disc with the label in white bold; labels longer than two characters
// get a 10-pixel font instead of 13, so "USB" fits.
QIcon ReaderIcon(const QString& label, const QColor& colour) {
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(QPen(colour.darker(150), 2));
  p.drawEllipse(QRectF(4, 4, 32, 32));
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(label.size() > 2 ? 10 : 13);
  p.setFont(f);
  p.drawText(pixmap.rect(), Qt::AlignCenter, label);
  return QIcon(pixmap);
}

// Set after a successful write and read by WritePanelImageToKey once the modal dialog returns. It
// lives outside the window because Close(false) deletes the window.
bool& LastWriteDone() {
  static bool done = false;
  return done;
}

}  // namespace

// A function-local static holding the waits used by StatusMessage and by the write view's failure
// and success messages.
KeyWindowPauses& Pauses() {
  static KeyWindowPauses pauses;
  return pauses;
}

// Lays out the widgets in twips. The status line, password box, progress bar and password button
// start hidden, and FormLoad and ArrangeButtons decide what shows. The USB indicator gets its
// tooltip only later, from SetIndicator. statusPointSize_ keeps the bold size that FitStatusFont
// starts from on every fit.
FKeyNew::FKeyNew() {
  setWindowTitle(QStringLiteral("Считывание идентификатора"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(ui::TwipsToSize(6375, 3300));

  auto makeReader = [this](const QString& name, const QString& label, const QColor& colour, int top) {
    auto* box = new QToolButton(this);
    box->setObjectName(name);
    box->setCheckable(true);
    box->setIcon(ReaderIcon(label, colour));
    box->setIconSize(QSize(40, 40));
    box->setGeometry(ui::TwipsToRect(120, 120 + top, 820, 820));
    connect(box, &QToolButton::clicked, this, [this, box] { IndicatorClicked(box); });
    return box;
  };
  ReaderTM = makeReader(QStringLiteral("ReaderTM"), QStringLiteral("TM"), QColor(90, 90, 160), 0);
  ReaderTM->setToolTip(kTmTip);
  ReaderPC = makeReader(QStringLiteral("ReaderPC"), QStringLiteral("PC"), QColor(60, 130, 90), 840);
  ReaderPC->setToolTip(kPcTip);
  ReaderUSB = makeReader(QStringLiteral("ReaderUSB"), QStringLiteral("USB"), QColor(150, 90, 60), 1680);

  LStatus = new QLabel(QStringLiteral("Не вставлен ключ или не обнаружено устройство"), this);
  LStatus->setObjectName(QStringLiteral("LStatus"));
  LStatus->setAlignment(Qt::AlignCenter);
  QFont bold = LStatus->font();
  bold.setBold(true);
  LStatus->setFont(bold);
  statusPointSize_ = bold.pointSizeF();
  LStatus->setGeometry(ui::TwipsToRect(1320, 1080, 4995, 255));
  LStatus->hide();

  CBPass = new QComboBox(this);
  CBPass->setObjectName(QStringLiteral("CBPass"));
  CBPass->setEditable(true);
  CBPass->setInsertPolicy(QComboBox::NoInsert);
  CBPass->setGeometry(ui::TwipsToRect(1320, 360, 4995, 315));
  CBPass->hide();
  connect(CBPass, &QComboBox::editTextChanged, this, [this] { CBPass_Change(); });

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(ui::TwipsToRect(1320, 360, 4995, 435));
  ProgressBar1->hide();

  bPass = new QPushButton(QStringLiteral("Ввести пароль"), this);
  bPass->setObjectName(QStringLiteral("bPass"));
  bPass->setToolTip(QStringLiteral("Добавление числового пароля"));
  bPass->setDefault(true);
  bPass->setAutoDefault(true);
  bPass->hide();
  connect(bPass, &QPushButton::clicked, this, [this] { bPass_Click(); });

  bCancel = new QPushButton(QStringLiteral("Отменить"), this);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCancel->setToolTip(QStringLiteral("Отмена операции"));
  bCancel->setGeometry(ui::TwipsToRect(3840, 2200, 2355, 375));
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });

  // Both timers fire every 200 ms: TimerWink toggles the status line so it blinks, and TimerTM
  // polls the TouchMemory reader. MSC and MSCNew forward their serial events to the proximity and
  // USB handlers.
  TimerWink.setInterval(200);
  TimerTM.setInterval(200);
  connect(&TimerWink, &QTimer::timeout, this, [this] { LStatus->setVisible(!LStatus->isVisible()); });
  connect(&TimerTM, &QTimer::timeout, this, [this] { PollTouchMemory(); });
  MSC.OnComm = [this](int event) { MSC_OnComm(event); };
  MSCNew.OnComm = [this](int event) { MSCNew_OnComm(event); };
}

FKeyNew::~FKeyNew() = default;

// Code of the selected panel, taken from column 0 of the panel class in CurrentSelection, or 0
// when none is held; PanelType reads column 1 the same way.
std::int32_t FKeyNew::Panel() const {
  const auto& sel = core::Shared().CurrentSelection;
  return sel.Contains(0, kClassPanel) ? sel(0, kClassPanel) : 0;
}

int FKeyNew::PanelType() const {
  const auto& sel = core::Shared().CurrentSelection;
  return sel.Contains(1, kClassPanel) ? sel(1, kClassPanel) : 0;
}

// Blocks the UI thread for the whole wait; a zero or negative wait returns at once.
void FKeyNew::Pause(std::chrono::milliseconds wait) {
  if (wait.count() > 0) QThread::msleep(static_cast<unsigned long>(wait.count()));
}

// Resets finished_ and the write flag, and sets the title and prompt by FRegime. Regimes 2 and
// above also take the export size from the panel type when one is known. With no program adapter,
// the TouchMemory port is treated as 0, which turns polling off.
void FKeyNew::FormLoad() {
  core::SharedState& s = core::Shared();
  const core::PortSettings& ports = core::Ports();
  finished_ = false;
  LastWriteDone() = false;
  switch (FRegime) {
    case 0:
      setWindowTitle(QStringLiteral("Ввод нового ключа"));
      prompt_ = kPromptBoth;
      break;
    case 1:
      setWindowTitle(QStringLiteral("Поиск ключа в БД"));
      prompt_ = kPromptBoth;
      break;
    default:
      setWindowTitle(QStringLiteral("Экспорт параметров прибора в ключ"));
      prompt_ = kPromptTm;
      if (const auto size = model::PanelImageSize(PanelType(), model::ImageUse::KeyWrite))
        library::ExportSize() = *size;
      break;
  }
  LStatus->setText(prompt_);
  ArrangeButtons();
  ShowStatus(prompt_, kPrompt);
  activeTouchMemoryPort_ = ports.TouchMemoryPort;
  adapter_ = onewire::ProgramAdapter();
  if (!adapter_) activeTouchMemoryPort_ = 0;

  // A UseSelvin value that is missing, null or unreadable counts as 0. Only a nonzero value with
  // no USB port yet known starts a search, and a port found there stays in UsbReaderPort for later
  // openings.
  if (s.LocalBase.IsOpen()) {
    std::int32_t useUsb = 0;
    try {
      db::Recordset rs = s.LocalBase.OpenRecordset("Select UseSelvin from НАСТРОЙКИ");
      if (!rs.Eof() && !rs[0].IsNull()) useUsb = rs[0].ToLong();
    } catch (const std::exception&) {
      useUsb = 0;
    }
    if (useUsb != 0 && UsbReaderPort() == 0) UsbReaderPort() = FindUsbReader(MSCNew, 0, core::ComPorts());
  }

  if (activeTouchMemoryPort_ == 0)
    SetIndicator(ReaderTM, false, false, kTmTip + QStringLiteral(" (не подключен)"));
  else
    SetIndicator(ReaderTM, true, true,
                 kTmTip + QStringLiteral("  (подключен на СОМ") + QString::number(activeTouchMemoryPort_) + ")");

  if (UsbReaderPort() != 0) {
    SetIndicator(ReaderUSB, true, true,
                 QStringLiteral("Считыватель USB (подключен на СОМ") + QString::number(UsbReaderPort()) + ")");
    const int error = OpenReaderPort(MSCNew, UsbReaderPort(), core::ComPorts());
    // Only an invalid or busy port marks the USB reader as not connected; other errors keep the
    // connected tip.
    if (error == serial::err::InvalidPortNumber || error == serial::err::PortInUse)
      SetIndicator(ReaderUSB, true, false, QStringLiteral("Считыватель USB (не подключен)"));
  } else {
    SetIndicator(ReaderUSB, false, false, QStringLiteral("Считыватель USB (не подключен)"));
  }

  if (ports.ProximityPort != 0) {
    // The proximity indicator is shown checked but disabled; MSC_OnComm enables it once a frame
    // arrives.
    SetIndicator(ReaderPC, true, false, ReaderPC->toolTip());
    const int error = OpenReaderPort(MSC, ports.ProximityPort, core::ComPorts());
    if (error == 0)
      SetIndicator(ReaderPC, true, false,
                   kPcTip + QStringLiteral(" (подключен на СОМ") + QString::number(ports.ProximityPort) + ")");
    else if (error == serial::err::InvalidPortNumber || error == serial::err::PortInUse)
      SetIndicator(ReaderPC, true, false, kPcTip + QStringLiteral(" (не подключен)"));
  } else {
    SetIndicator(ReaderPC, false, false, kPcTip);
  }
  // Polling and blinking start only after the readers are set up, and the identifier is cleared so
  // no earlier value counts as read.
  TimerTM.start();
  TimerWink.start();
  library::KeyIdentifier().clear();
}

// EditState is kept only when bPass_Click opened an existing key for editing (keepEditState_);
// otherwise it returns to view. Any open TouchMemory session is ended, and finished_ makes later
// timer or serial events do nothing.
void FKeyNew::FormUnload() {
  TimerTM.stop();
  TimerWink.stop();
  if (!keepEditState_) core::Shared().EditState = model::EditStateKind::StateView;
  MSC.Close();
  MSCNew.Close();
  if (adapter_ && session_ > 0) adapter_->EndSession(session_);
  session_ = 0;
  finished_ = true;
}

// Regimes 0 and 4 show the password button beside Cancel; the others hide it and widen Cancel
// across both places.
void FKeyNew::ArrangeButtons() {
  if (FRegime == 0 || FRegime == 4) {
    bPass->setGeometry(ui::TwipsToRect(1300, 2200, 2400, 375));
    bCancel->setGeometry(ui::TwipsToRect(3800, 2200, 2400, 375));
    bPass->show();
  } else {
    bPass->hide();
    bCancel->setGeometry(ui::TwipsToRect(1300, 2200, 4900, 375));
  }
}

// suppressReaderClick_ is raised around the change so that IndicatorClicked ignores it.
void FKeyNew::SetIndicator(QToolButton* box, bool value, bool enabled, const QString& tip) {
  suppressReaderClick_ = true;
  box->setChecked(value);
  box->setEnabled(enabled);
  box->setToolTip(tip);
  suppressReaderClick_ = false;
}

// A click has already toggled the button; this toggles it back, so the indicators show reader
// state and cannot be switched by hand.
void FKeyNew::IndicatorClicked(QToolButton* box) {
  if (suppressReaderClick_) return;
  suppressReaderClick_ = true;
  box->setChecked(!box->isChecked());
  suppressReaderClick_ = false;
}

QString FKeyNew::StatusText() const { return LStatus->text(); }
QColor FKeyNew::StatusColor() const { return LStatus->palette().color(QPalette::WindowText); }

void FKeyNew::ShowStatus(const QString& text, const QColor& color) {
  QPalette pal = LStatus->palette();
  pal.setColor(QPalette::WindowText, color);
  LStatus->setPalette(pal);
  LStatus->setText(text);
  FitStatusFont();
  LStatus->setVisible(true);
  LStatus->repaint();
}

// Each fit starts again from the remembered size, so a short text after a long one regains full
// size. The font shrinks by 0.5 pt down to a 6 pt floor, keeping a 4-pixel margin.
void FKeyNew::FitStatusFont() {
  // The line keeps its bold face and shrinks until the text fits its width.
  QFont font = LStatus->font();
  font.setPointSizeF(statusPointSize_);
  while (font.pointSizeF() > 6.0 && QFontMetrics(font).horizontalAdvance(LStatus->text()) > LStatus->width() - 4)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  LStatus->setFont(font);
}

// Shows the text in the error colour without blinking for Pauses().message, then restores the
// prompt and the blinking; the UI is blocked meanwhile.
void FKeyNew::StatusMessage(const QString& text, const QString& prompt) {
  TimerWink.stop();
  ShowStatus(text, kError);
  Pause(Pauses().message);
  ShowStatus(prompt, kPrompt);
  TimerWink.start();
}

// The identifier is cleared first, so any failed step leaves it empty. Returns true only when the
// session starts, setup returns 1, Next finds a device and the ROM is read. On success the
// identifier is RomCodeText of that ROM, and session_ stays open for the caller to end.
bool FKeyNew::ReadTouchMemory() {
  library::KeyIdentifier().clear();
  if (activeTouchMemoryPort_ == 0 || !adapter_) return false;
  session_ = adapter_->StartSession(activeTouchMemoryPort_, core::Ports().TouchMemoryPortType);
  // A connection that cannot start (no adapter on the port) is a reader
  // that is not there, as a line that is not ready is.
  if (session_ < 1 || adapter_->Setup(session_) != 1) {
    SetIndicator(ReaderTM, ReaderTM->isChecked(), false, kTmTip + QStringLiteral(" (не подключен)"));
    return false;
  }
  SetIndicator(ReaderTM, true, true,
               kTmTip + QStringLiteral(" (подключен на СОМ") + QString::number(activeTouchMemoryPort_) + ")");
  // Next below 1 means no device answered; the reader stays shown as connected.
  if (adapter_->Next(session_) < 1) return false;
  onewire::Rom rom{};
  if (adapter_->ReadRom(session_, rom) != 1) return false;
  library::KeyIdentifier() = RomCodeText(rom);
  return true;
}

// TimerTM is stopped while a read or write runs and restarts only while the dialog is not
// finished. Regime 0 closes either way and clears a duplicate identifier. Regime 1 closes only for
// a registered key. Regime 2 closes after the write returns 2. Regime 3 stores the virtual key
// number in the key selection, or clears the identifier, and then closes. Errors thrown by these
// steps show their message, and polling resumes.
void FKeyNew::PollTouchMemory() {
  if (activeTouchMemoryPort_ == 0 || finished_) return;
  TimerTM.stop();
  library::KeyIdentifier().clear();
  db::Database& db = core::Shared().LocalBase;
  if (ReadTouchMemory()) {
    std::string& id = library::KeyIdentifier();
    try {
      switch (FRegime) {
        case 0:
          if (PanelHasKey(db, Panel(), id)) {
            StatusMessage(QStringLiteral("Невозможно записать два ключа с одинаковым идентификатором!"), prompt_);
            id.clear();
          }
          Close(false);
          return;
        case 1:
          if (KeyRegistered(db, id)) {
            Close(false);
            return;
          }
          StatusMessage(QStringLiteral("Ключ в базе данных не зарегистрирован!"), prompt_);
          break;
        case 2: {
          const int result = WriteKeyTouchMemory(*adapter_, session_, WriteJob(), WriteView(true));
          // Only result 2 counts as a finished write. The session is ended here because
          // Close(false) deletes the window, and the cleanup below is skipped.
          if (result == 2) {
            adapter_->EndSession(session_);
            session_ = 0;
            LastWriteDone() = true;
            Close(false);
            return;
          }
          break;
        }
        case 3: {
          const auto number = VirtualKeyNumber(db, Panel(), id);
          if (number) {
            core::Shared().CurrentClassId = kClassKey;
            core::Shared().CurrentSelection(2, kClassKey) = *number;
          } else {
            ui::MsgBox(QStringLiteral("Данный идентификатор уже используется!"), ui::vbCritical,
                       QStringLiteral("Ввод нового идентификатора"));
            id.clear();
          }
          Close(false);
          return;
        }
        default: break;
      }
    } catch (const std::exception& e) {
      ui::MsgBox(QString::fromUtf8(e.what()));
    }
  }
  // Common exit for every path that keeps the dialog open: clears the identifier, ends the
  // session, hides the bar and restarts polling.
  library::KeyIdentifier().clear();
  if (adapter_ && session_ > 0) adapter_->EndSession(session_);
  session_ = 0;
  ProgressBar1->hide();
  if (!finished_) TimerTM.start();
}

// Used after each serial event that does not close the dialog; the serial handlers stop TimerTM
// first.
void FKeyNew::ResumePolling() {
  library::KeyIdentifier().clear();
  if (!finished_ && activeTouchMemoryPort_ != 0) TimerTM.start();
}

// Takes frames from the proximity port until one decides the outcome. Any frame marks the reader
// connected. A BadCheck frame shows an error and reopens the port. A card frame passes its
// identifier on, a status frame ends handling, and other frames are skipped.
void FKeyNew::MSC_OnComm(int event) {
  TimerTM.stop();
  if (event != serial::comEvReceive || finished_) return ResumePolling();
  while (auto frame = TakeFrame(MSC)) {
    SetIndicator(ReaderPC, true, true,
                 kPcTip + QStringLiteral(" (подключен на СОМ") + QString::number(core::Ports().ProximityPort) + ")");
    const ProximityFrame parsed = ParseProximityFrame(frame->data());
    switch (parsed.kind) {
      case ProximityFrameKind::BadCheck:
        StatusMessage(QStringLiteral("Ошибка! Повторите попытку!"), kPromptBoth);
        MSC.Close();
        OpenReaderPort(MSC, core::Ports().ProximityPort, core::ComPorts());
        return ResumePolling();
      case ProximityFrameKind::Card: library::KeyIdentifier() = parsed.identifier; return HandleSerialIdentifier(false);
      case ProximityFrameKind::Status: return ResumePolling();
      case ProximityFrameKind::Other: break;
    }
  }
  ResumePolling();
}

// Takes one frame per event. A frame the keypad refused shows a message, and an empty identifier
// is ignored.
void FKeyNew::MSCNew_OnComm(int event) {
  TimerTM.stop();
  if (event != serial::comEvReceive || finished_) return ResumePolling();
  const auto frame = TakeFrame(MSCNew);
  if (!frame) return ResumePolling();
  const UsbFrame parsed = ParseUsbReaderFrame(frame->data());
  if (parsed.keypadRefused) {
    ui::MsgBox(QStringLiteral("13  Несоответствие типов"));
    return ResumePolling();
  }
  if (parsed.identifier.empty()) return ResumePolling();
  library::KeyIdentifier() = parsed.identifier;
  HandleSerialIdentifier(true);
}

// In regimes 0 and 1, a serial identifier that passes only hides the dialog (Close(true)) instead
// of unloading it. Regime 0 accepts an identifier that is not yet a key of the panel. Regime 2
// writes only from the USB reader, so a proximity card there just resumes polling.
void FKeyNew::HandleSerialIdentifier(bool fromUsb) {
  db::Database& db = core::Shared().LocalBase;
  std::string& id = library::KeyIdentifier();
  try {
    switch (FRegime) {
      case 0:
        if (!PanelHasKey(db, Panel(), id)) return Close(true);
        StatusMessage(QStringLiteral("Невозможно записать два ключа с одинаковым идентификатором!"), prompt_);
        break;
      case 1:
        if (KeyRegistered(db, id)) return Close(true);
        StatusMessage(QStringLiteral("Ключ в базе данных не зарегистрирован!"), prompt_);
        break;
      case 2:
        if (fromUsb) {
          const UsbSend send = [this](UsbCommand c, std::uint8_t page, const Bytes& pages) {
            return SendUsbReaderCommand(MSCNew, c, page, pages);
          };
          if (WriteKeyUsbReader(send, WriteJob(), WriteView(false)) == 2) {
            LastWriteDone() = true;
            return Close(false);
          }
          ProgressBar1->hide();
        }
        break;
      default: break;
    }
  } catch (const std::exception& e) {
    ui::MsgBox(QString::fromUtf8(e.what()));
  }
  ResumePolling();
}

// Snapshot of the identifier, export buffer, export size and current panel, passed to either
// writer.
KeyWriteJob FKeyNew::WriteJob() const {
  KeyWriteJob job;
  job.identifier = library::KeyIdentifier();
  job.image = library::ExportBuffer();
  job.exportSize = library::ExportSize();
  job.panelType = PanelType();
  job.panelCode = Panel();
  return job;
}

// Callbacks the writers call to report their state; the flag is unused, so both readers get the
// same view.
KeyWriteView FKeyNew::WriteView(bool /*touchMemory*/) {
  KeyWriteView view;
  view.capacityRefused = [] {
    ui::MsgBox(QStringLiteral("Объем памяти ключа недостаточен для записи информации! Вставьте другой ключ!"),
               ui::vbCritical);
  };
  view.writing = [this] {
    TimerWink.stop();
    LStatus->setText(QStringLiteral("Запись данных..."));
    FitStatusFont();
    LStatus->setVisible(true);
  };
  // Processing events while excluding user input repaints the bar during a long write, without
  // letting clicks or keys through.
  view.progress = [this](int value, int maximum) {
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setValue(value);
    ProgressBar1->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  view.failed = [this] {
    ProgressBar1->hide();
    TimerWink.stop();
    ShowStatus(QStringLiteral("Ошибка записи в ключ!"), kError);
    Pause(Pauses().message);
    ShowStatus(kPromptTm, kPrompt);
    TimerWink.start();
  };
  view.succeeded = [this] {
    ProgressBar1->hide();
    TimerWink.stop();
    ShowStatus(QStringLiteral("Запись параметров прошла успешно!"), kSuccess);
    Pause(Pauses().success);
    // An open panel card shows the panel as written now.
    library::RefreshPanelStatus();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    core::Shared().EditState = model::EditStateKind::StateView;
  };
  // The key holds the image as it was built: the panel is marked written
  // only when it has not changed since; otherwise the user is told that it
  // must be programmed again (the key itself is written).
  view.markWritten = [](std::int32_t panel) {
    const library::PanelChangeStamp& built = library::ExportBufferStamp();
    if (built.panel != panel || !library::MarkPanelWritten(built))
      ui::MsgBox(QString::fromUtf8(library::kChangedSinceBuiltText), ui::vbExclamation);
    return true;
  };
  return view;
}

// Both ways stop the timers and set finished_, so pending events do nothing. hideOnly only hides
// the window; otherwise the window is unloaded, and callers return right after.
void FKeyNew::Close(bool hideOnly) {
  TimerTM.stop();
  TimerWink.stop();
  if (hideOnly) {
    finished_ = true;
    hide();
  } else {
    finished_ = true;
    ui::UnloadForm(this);  // deletes the window: nothing of it is used after this
  }
}

// Cancel leaves an empty identifier and view state, so the opener sees no key.
void FKeyNew::bCancel_Click() {
  TimerTM.stop();
  core::Shared().EditState = model::EditStateKind::StateView;
  library::KeyIdentifier().clear();
  Close(false);
}

// Acts only in password regime 3 and leaves the text of a list entry alone. Typed text is cleaned
// and written back with signals blocked, so the change does not call this handler again, and the
// caret goes to the end.
void FKeyNew::CBPass_Change() {
  if (FRegime != 3) return;
  const QString text = CBPass->currentText();
  if (CBPass->findText(text, Qt::MatchExactly) >= 0) return;  // an entry of the list
  const QString clean = QString::fromStdString(CleanPasswordText(text.toStdString()));
  if (clean != text) {
    QSignalBlocker block(CBPass);
    CBPass->setEditText(clean);
    CBPass->lineEdit()->setCursorPosition(static_cast<int>(clean.size()));
  }
}

// The button works in two steps. In regime 0 the first click turns the dialog into password entry
// and switches to regime 3. It lists "generate automatically" (data 0) and, for a selected panel
// with the key class current, the panel's passwords with their key codes. The second click, in
// regime 3, takes the choice.
void FKeyNew::bPass_Click() {
  core::SharedState& s = core::Shared();
  db::Database& db = s.LocalBase;
  if (FRegime == 0) {
    ProgressBar1->hide();
    LStatus->setText(QStringLiteral("Вставьте ключ ТМ, Proximity-карту или введите пароль"));
    FitStatusFont();
    prompt_ = LStatus->text();
    CBPass->show();
    bPass->setText(QStringLiteral("OK"));
    CBPass->clear();
    CBPass->addItem(QStringLiteral("Сгенерировать автоматически"), 0);
    if (Panel() > 0 && s.CurrentClassId == kClassKey)
      for (const PasswordEntry& e : PanelPasswords(db, Panel()))
        CBPass->addItem(QString::fromStdString(e.text), e.keyCode);
    CBPass->setCurrentIndex(-1);
    CBPass->setEditText(QString());
    FRegime = 3;
    return;
  }
  if (FRegime != 3) return;
  const int index = CBPass->currentIndex();
  // An entry counts as listed only while the edit text still equals the selected item's text;
  // editing a chosen entry makes it a typed value.
  const bool listed = index >= 0 && CBPass->itemText(index) == CBPass->currentText();
  std::string& id = library::KeyIdentifier();
  if (!listed) {
    // A typed value of 0, or one the panel already uses, is refused and the box is cleared; a
    // taken value names its key number.
    const std::int32_t v = TypedPasswordValue(CBPass->currentText().toStdString());
    std::optional<std::int32_t> taken;
    if (v != 0) taken = PanelPasswordNumber(db, Panel(), v);
    if (v == 0 || taken) {
      if (taken)
        ui::MsgBox(
            QStringLiteral("Прибор уже имеет такой пароль (ключ №") + QString::number(*taken) + QStringLiteral(")!"),
            ui::vbCritical);
      CBPass->setEditText(QString());
      id.clear();
      return;
    }
    id = std::to_string(v);
    s.CurrentClassId = kClassKey;
    return Close(false);
  }
  // A listed entry with a nonzero key code is an existing password. On OK, with the key found, the
  // key's code, type and number go into the key selection in edit state. keepEditState_ stops
  // FormUnload from resetting that state.
  const std::int32_t keyCode = CBPass->itemData(index).toInt();
  if (keyCode != 0) {
    const auto key = ReadPasswordKey(db, keyCode, Panel());
    const int answer =
        ui::MsgBox(QStringLiteral("Данный прибор уже имеет такой пароль (ключ №") +
                       QString::number(key ? key->number : 0) + QStringLiteral(")! Открыть его для редактирования?"),
                   ui::vbCritical + ui::vbOKCancel, QStringLiteral(" "));
    if (answer != ui::vbOK || !key) {
      id.clear();
      return Close(false);
    }
    s.CurrentClassId = kClassKey;
    s.EditState = model::EditStateKind::StateEdit;
    s.CurrentSelection(0, kClassKey) = key->keyCode;
    s.CurrentSelection(1, kClassKey) = key->keyType;
    s.CurrentSelection(2, kClassKey) = key->number;
    id = key->identifier;
    keepEditState_ = true;
    return Close(false);
  }
  // Key code 0 means a generated password. GeneratePassword gets fractions in [0, 1), where a
  // drawn 1.0 is mapped to 0, and FRegime 4 marks the result as generated.
  static std::mt19937 engine{std::random_device{}()};
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  const std::int32_t v = GeneratePassword(db, [&] {
    float r = fraction(engine);
    return r >= 1.0f ? 0.0f : r;
  });
  FRegime = 4;
  id = std::to_string(v);
  s.CurrentClassId = kClassKey;
  Close(false);
}

// F1 picks a help topic for regimes 0 to 2, while other regimes keep the last HelpTopic. Enter
// presses the password button only while it is visible.
void FKeyNew::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    std::string& topic = core::Shared().HelpTopic;
    if (FRegime == 0) topic = "outline_28.htm";
    if (FRegime == 1) topic = "outline_11.htm";
    if (FRegime == 2) topic = "outline_59.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QString::fromStdString(topic));
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && bPass->isVisibleTo(this))
    return bPass_Click();
  QWidget::keyPressEvent(event);
}

// The opener unloads any existing FKeyNew, sets the regime on a new window before handing it to
// LoadFormWith, centres it, shows it modally and unloads it afterwards.
void RegisterKeyWindow() {
  ui::RegisterForm(QStringLiteral("FKeyNew"), [] { return new FKeyNew; });
  library::SetKeyInputOpener([](int regime) {
    ui::UnloadForm(QStringLiteral("FKeyNew"));
    auto* window = new FKeyNew;
    window->FRegime = regime;
    QWidget* loaded = ui::LoadFormWith(QStringLiteral("FKeyNew"), [window] { return window; });
    if (!loaded) return;
    ui::CenterOnScreen(loaded);
    ui::ShowModal(loaded);
    ui::UnloadForm(QStringLiteral("FKeyNew"));
  });
}

// True only when the dialog opened and a write finished while it was open; the flag is cleared
// first, so an earlier write does not count.
bool WritePanelImageToKey() {
  LastWriteDone() = false;
  if (!library::OpenKeyInput(2)) return false;
  return LastWriteDone();
}

}  // namespace vx::keys
