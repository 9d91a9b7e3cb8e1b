/*
 * Wraps a Qt serial port as the CommPort control. A COM number becomes a device path through
 * ComDevicePath, and the settings text is parsed by ParseLineSettings and applied when the port
 * opens. Failures are thrown as SerialError carrying the user's message plus a cause text from
 * FailureText. Reads and writes go straight to the QSerialPort, and every wait is bounded by a
 * caller deadline through RemainingMs. The receive event starts from the port's readyRead signal:
 * ScheduleReceiveEvent posts at most one zero-delay callback at a time, guarded by eventPosted_
 * and by the shared alive_ flag that the destructor clears.
 */
#include "platform/serial/comm_port.h"

#include <QMetaObject>
#include <QSerialPort>
#include <QTimer>

#include "platform/text/failure_text.h"

namespace vx::serial {

namespace {

using Clock = std::chrono::steady_clock;

// Parity::None, and any value the switch does not list, maps to NoParity.
QSerialPort::Parity ToQt(Parity p) {
  switch (p) {
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Mark: return QSerialPort::MarkParity;
    case Parity::Space: return QSerialPort::SpaceParity;
    case Parity::None: break;
  }
  return QSerialPort::NoParity;
}

// The result is clamped at zero, so a passed deadline reads as no time left rather than as a
// negative wait.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The cause of a failure of Qt's serial port, in the user's words (Qt's own
// texts are English: "Permission denied", "Unknown error" …).
std::string FailureOf(QSerialPort::SerialPortError error) {
  using text::FailureCause;
  // Errors the switch does not list fall to Other, and read and write errors share one cause.
  FailureCause cause = FailureCause::Other;
  switch (error) {
    case QSerialPort::PermissionError: cause = FailureCause::BusyOrNoAccess; break;
    case QSerialPort::DeviceNotFoundError: cause = FailureCause::NotFound; break;
    case QSerialPort::OpenError: cause = FailureCause::Busy; break;
    case QSerialPort::ResourceError: cause = FailureCause::DeviceGone; break;
    case QSerialPort::TimeoutError: cause = FailureCause::TimedOut; break;
    case QSerialPort::WriteError:
    case QSerialPort::ReadError: cause = FailureCause::DeviceError; break;
    default: break;
  }
  return text::FailureText(cause).toStdString();
}

}  // namespace

CommPort::CommPort() : port_(std::make_unique<QSerialPort>()), alive_(std::make_shared<bool>(true)) {
  // settings_ starts as the parse of the default text, so Settings() and the applied values agree
  // before any SetSettings.
  settings_ = *ParseLineSettings(settingsText_);
  // Every arrival of data tries to schedule the receive event; the connection lives as long as
  // port_, which this object owns.
  QObject::connect(port_.get(), &QSerialPort::readyRead, [this] { ScheduleReceiveEvent(); });
}

CommPort::~CommPort() {
  *alive_ = false;
  Close();
}

void CommPort::SetPortMap(PortMap map) { map_ = std::move(map); }

void CommPort::SetPortNumber(int number) {
  if (IsOpen()) throw SerialError(err::PortInUse, "Порт уже открыт.");
  number_ = number;
}

void CommPort::SetSettings(const std::string& text) {
  // The text is parsed before anything is stored, so a refused text changes neither settingsText_
  // nor settings_.
  auto parsed = ParseLineSettings(text);
  if (!parsed) throw SerialError(err::InvalidSettings, "Недопустимые параметры порта.");
  settingsText_ = text;
  settings_ = *parsed;
  // If an open device refuses the new settings, ApplySettings throws after the new text and values
  // have already been stored.
  if (IsOpen()) ApplySettings();
}

void CommPort::SetRThreshold(int bytes) {
  // A negative value becomes 0, which turns the event off; rescheduling at once raises the event
  // if enough input is already waiting.
  threshold_ = bytes < 0 ? 0 : bytes;
  ScheduleReceiveEvent();
}

void CommPort::SetInputLen(int bytes) { inputLen_ = bytes < 0 ? 0 : bytes; }

bool CommPort::IsOpen() const { return port_->isOpen(); }

void CommPort::Open() {
  if (IsOpen()) throw SerialError(err::PortInUse, "Порт уже открыт.");
  const std::string path = ComDevicePath(number_, map_);
  // An empty path comes from a number below 1 that has no map entry.
  if (path.empty()) throw SerialError(err::InvalidPortNumber, "Неверный номер порта.");
  port_->setPortName(QString::fromStdString(path));
  if (!port_->open(QIODevice::ReadWrite)) {
    const auto error = port_->error();
    const std::string text = FailureOf(error);
    port_->clearError();
    // Permission and open errors are reported as the port being in use, and every other open
    // failure as a bad port number; clearError resets the port so the next call starts clean.
    if (error == QSerialPort::PermissionError || error == QSerialPort::OpenError)
      throw SerialError(err::PortInUse, "Порт не открывается. " + text);
    throw SerialError(err::InvalidPortNumber, "Порт не открывается. " + text);
  }
  try {
    // If the device refuses the settings, the port is closed again before the rethrow, so a failed
    // Open leaves the port closed.
    ApplySettings();
  } catch (...) {
    port_->close();
    throw;
  }
  ApplyLines();
  // Input buffered before the opening is dropped.
  port_->clear(QSerialPort::AllDirections);
}

void CommPort::Close() {
  if (port_->isOpen()) port_->close();
  // Clearing eventPosted_ lets a later opening schedule the event again; a callback already queued
  // still finds the port closed and returns.
  eventPosted_ = false;
}

void CommPort::ApplySettings() {
  // The && chain stops at the first refused setting, so port_->error() names that failure; any
  // stop-bit value other than 2 or 1.5 maps to one stop bit.
  bool ok = port_->setBaudRate(settings_.baud) && port_->setParity(ToQt(settings_.parity)) &&
            port_->setDataBits(static_cast<QSerialPort::DataBits>(settings_.dataBits)) &&
            port_->setStopBits(settings_.stopBits == 2     ? QSerialPort::TwoStop
                               : settings_.stopBits == 1.5 ? QSerialPort::OneAndHalfStop
                                                           : QSerialPort::OneStop) &&
            port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    const std::string text = FailureOf(port_->error());
    port_->clearError();
    throw SerialError(err::CannotSetState, "Не удалось установить параметры порта. " + text);
  }
}

void CommPort::ApplyLines() {
  // A device without modem lines refuses them: not an error.
  port_->setDataTerminalReady(dtr_);
  port_->setRequestToSend(rts_);
  // The error left by a refused line is cleared, so it cannot show up in the text of a later
  // failure.
  port_->clearError();
}

void CommPort::SetDTREnable(bool on) {
  dtr_ = on;
  if (IsOpen()) ApplyLines();
}

void CommPort::SetRTSEnable(bool on) {
  rts_ = on;
  if (IsOpen()) ApplyLines();
}

void CommPort::RequireOpen() const {
  if (!IsOpen()) throw SerialError(err::PortNotOpen, "Порт не открыт.");
}

int CommPort::InBufferCount() {
  RequireOpen();
  // A zero wait lets Qt pull in what the driver already holds, so the count is current.
  port_->waitForReadyRead(0);  // takes in what the device has delivered
  return static_cast<int>(port_->bytesAvailable());
}

Bytes CommPort::Input() {
  RequireOpen();
  const qint64 available = port_->bytesAvailable();
  // With InputLen 4 and 10 bytes waiting, 4 are read; with InputLen 0, all 10. Unlike
  // InBufferCount, this does not poll the device first.
  const qint64 n = inputLen_ > 0 ? std::min<qint64>(inputLen_, available) : available;
  QByteArray got = port_->read(n);
  return Bytes(got.begin(), got.end());
}

void CommPort::DiscardInput() {
  RequireOpen();
  port_->waitForReadyRead(0);
  port_->readAll();
  // readAll empties Qt's buffer, and clear(Input) empties the driver's.
  port_->clear(QSerialPort::Input);
}

void CommPort::Output(const Bytes& data, std::chrono::milliseconds timeout) {
  RequireOpen();
  const auto deadline = Clock::now() + timeout;
  const qint64 written = port_->write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()));
  // A short write is reported with the port's own error cause.
  if (written != static_cast<qint64>(data.size())) {
    const std::string text = FailureOf(port_->error());
    port_->clearError();
    throw SerialError(err::ReadWriteFailed, "Ошибка записи в порт. " + text);
  }
  while (port_->bytesToWrite() > 0) {
    const int left = RemainingMs(deadline);
    // When the deadline passes or the wait fails, a buffer that emptied in the meantime still
    // counts as written; otherwise the failure is reported as a time-out.
    if (left == 0 || !port_->waitForBytesWritten(left)) {
      if (port_->bytesToWrite() == 0) break;
      port_->clearError();
      throw SerialError(err::ReadWriteFailed,
                        "Ошибка записи в порт. " + text::FailureText(text::FailureCause::TimedOut).toStdString());
    }
  }
}

bool CommPort::WaitForInput(int count, std::chrono::milliseconds timeout) {
  RequireOpen();
  const auto deadline = Clock::now() + timeout;
  port_->waitForReadyRead(0);
  while (port_->bytesAvailable() < count) {
    const int left = RemainingMs(deadline);
    if (left == 0) return false;
    port_->waitForReadyRead(left);
    // A port closed during the wait ends it with false.
    if (!IsOpen()) return false;
  }
  return true;
}

void CommPort::ScheduleReceiveEvent() {
  // The eventPosted_ check keeps at most one callback queued at a time.
  if (eventPosted_ || threshold_ <= 0 || !IsOpen() || port_->bytesAvailable() < threshold_) return;
  eventPosted_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The event runs from the event loop, never inside the port's own signal,
  // so a handler may close and reopen the port.
  QTimer::singleShot(0, port_.get(), [this, alive] {
    auto a = alive.lock();
    if (!a || !*a) return;
    // The flag is cleared before the checks, so a callback that finds too little input lets the
    // next readyRead post again.
    eventPosted_ = false;
    if (threshold_ <= 0 || !IsOpen() || port_->bytesAvailable() < threshold_) return;
    const qint64 before = port_->bytesAvailable();
    if (OnComm) OnComm(comEvReceive);
    // Raised again only when the handler took input and enough is left;
    // otherwise the next arrival raises it.
    if (IsOpen() && port_->bytesAvailable() < before) ScheduleReceiveEvent();
  });
}

}  // namespace vx::serial
