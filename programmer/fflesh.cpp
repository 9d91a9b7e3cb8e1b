#include "programmer/fflesh.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>

#include "core/settings.h"
#include "core/shared_state.h"
#include "library/exchange_claim.h"
#include "library/panel_image.h"
#include "library/panel_marks.h"
#include "library/panel_status.h"
#include "model/codes.h"
#include "model/panel_image_size.h"
#include "platform/serial/serial_error.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/title_room.h"
#include "platform/ui/window_fit.h"

namespace vx::programmer {

namespace {

constexpr char kCaption[] = "Обмен данными с программатором";

ExchangeTiming& TimingValue() {
  static ExchangeTiming timing;
  return timing;
}

ImageImporter& Importer() {
  static ImageImporter importer;
  return importer;
}

std::int32_t& SelectionCell(int row, int classId) { return core::Shared().CurrentSelection(row, classId); }

bool ExportingCommand() { return core::Shared().CurrentCommand == model::cmd::Export; }

}  // namespace

bool& ProgrammerWriteMode() {
  static bool mode = false;
  return mode;
}

void SetExchangeTiming(const ExchangeTiming& timing) { TimingValue() = timing; }
const ExchangeTiming& Timing() { return TimingValue(); }
void SetImageImporter(ImageImporter importer) { Importer() = std::move(importer); }

FFlesh::FFlesh() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QString::fromUtf8(kCaption));
  Frame1 = new QGroupBox(QStringLiteral("Номер файла"), this);
  CBNumFile = new QComboBox(Frame1);
  CBNumFile->setObjectName("CBNumFile");
  auto* frameLayout = new QVBoxLayout(Frame1);
  frameLayout->addWidget(CBNumFile);
  bGo = new QPushButton(QStringLiteral("Запуск"), this);
  bGo->setObjectName("bGo");
  bStop = new QPushButton(QStringLiteral("Закрыть"), this);
  ui::SetCancelButton(this, bStop);
  bStop->setObjectName("bStop");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setMinimum(0);
  ProgressBar1->setMaximum(1);
  ProgressBar1->setValue(0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bGo);
  buttons->addWidget(bStop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Frame1);
  layout->addWidget(ProgressBar1);
  layout->addLayout(buttons);
  setFixedWidth(360);
  TimerInOut = new QTimer(this);
  TimerInOut->setSingleShot(true);
  connect(TimerInOut, &QTimer::timeout, this, [this] { Tick(); });
  connect(bGo, &QPushButton::clicked, this, [this] { Start(); });
  connect(bStop, &QPushButton::clicked, this, [this] { ui::UnloadForm(this); });
}

FFlesh::~FFlesh() = default;

void FFlesh::FormLoad() {
  setWindowTitle(QString::fromUtf8(kCaption));
  sendPhase_ = true;
  blockIndex_ = 0;
  failureCount_ = 0;
  fileTouched_ = false;
  exportSize_ =
      model::PanelImageSize(SelectionCell(model::sel::Type, model::cls::Panel), model::ImageUse::ProgrammerFile)
          .value_or(0);
  CBNumFile->clear();
  if (ProgrammerWriteMode()) {
    exchangeMode_ = 1;
    bGo->setText(QStringLiteral("Записать"));
    for (int f = 1; f <= 4; ++f) CBNumFile->addItem(QStringLiteral("%1 - (запись в ЦБ)").arg(f), f);
  } else {
    exchangeMode_ = 0;
    bGo->setText(QStringLiteral("Прочитать"));
    for (int f = 5; f <= 8; ++f) CBNumFile->addItem(QStringLiteral("%1 - (чтение из ЦБ)").arg(f), f);
  }
  CBNumFile->setCurrentIndex(0);
  adjustSize();
  ui::CenterOnScreen(this);
}

void FFlesh::FormUnload() {
  TimerInOut->stop();
  port_.Close();
  ProgrammerWriteMode() = false;
  exportSize_ = 0;
  verifying_ = false;
}

void FFlesh::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    core::Shared().HelpTopic = "outline_34.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_34.htm"));
    return;
  }
  // Escape presses bStop, the window's cancel button (not Qt's reject): it
  // does nothing while a run holds bStop disabled.
  QDialog::keyPressEvent(event);
}

void FFlesh::reject() {
  if (bStop->isEnabled()) ui::UnloadForm(this);
}

void FFlesh::Say(const char* text, int style, const char* title) {
  ui::MsgBox(QString::fromUtf8(text), style, title ? QString::fromUtf8(title) : QString());
}

namespace {

// What a failure of the port is called in the message (the serial layer's
// own descriptions are not for the user).
QString PortFailureText(const std::exception& e) {
  if (dynamic_cast<const ExchangeFailure*>(&e)) return QString::fromUtf8(e.what());
  const auto* failure = dynamic_cast<const serial::SerialError*>(&e);
  switch (failure ? failure->Number() : 0) {
    case serial::err::PortNotOpen: return QStringLiteral("Порт программатора закрыт.");
    case serial::err::ReadWriteFailed: return QStringLiteral("Ошибка записи в порт программатора или чтения из него.");
    default: return QStringLiteral("Сбой обмена с программатором.");
  }
}

}  // namespace

bool FFlesh::FindPort() {
  const Bytes identify = BuildPacket(IdentifyProgrammer);
  port_.Close();
  port_.SetPortMap(core::ComPorts());
  port_.SetSettings(kLineSettings);
  const auto quiet = std::chrono::milliseconds(20);
  int number = 1;
  while (true) {
    try {
      port_.SetPortNumber(number);
      port_.Open();
    } catch (const serial::SerialError&) {
      port_.Close();
      if (++number >= 17) break;
      continue;
    }
    try {
      port_.SetInputLen(0);
      port_.Output(identify);
      port_.WaitForInput(static_cast<int>(kIdentityMinLength), Timing().identifyWait);
      // The reply is taken whole: bytes still arriving after the first
      // seven belong to it, not to the exchange that follows.
      receiveBuffer_ = port_.Input();
      while (port_.WaitForInput(1, quiet)) {
        const Bytes more = port_.Input();
        receiveBuffer_.insert(receiveBuffer_.end(), more.begin(), more.end());
        if (receiveBuffer_.size() > 256) break;
      }
      if (receiveBuffer_.size() > 3 && IsProgrammerIdentity(receiveBuffer_)) return true;
    } catch (const serial::SerialError&) {
      // A port that fails or does not answer holds no programmer: the next one is tried.
    }
    port_.Close();
    if (++number >= 16) break;
  }
  port_.Close();
  Say(kNotFoundText, ui::vbCritical, kNotFoundTitle);
  return false;
}

void FFlesh::Start() {
  bStop->setEnabled(false);
  bGo->setEnabled(false);
  CBNumFile->setEnabled(false);
  ended_ = false;
  incomplete_ = false;
  abandoned_ = false;
  lostBlock_ = false;
  fileNumber_ = static_cast<std::uint8_t>(CBNumFile->currentData().toInt());
  TimerInOut->setInterval(static_cast<int>(Timing().tick.count()));
  if (ProgrammerWriteMode()) {
    currentRequest_ = OpenForWrite;
    fileTouched_ = false;
    panel_ = SelectionCell(model::sel::Code, model::cls::Panel);
    blockCount_ = exportSize_ / kBlockSize;
    // An image shorter than the file it is written to is not delivered:
    // the file would carry bytes that are not the panel's.
    if (blockCount_ <= 0 || library::ExportBuffer().size() < static_cast<std::size_t>(exportSize_)) {
      Say(kShortImageText, ui::vbCritical);
      End();
      return;
    }
    // Nor is an image whose signature its verification could only refuse
    // (a 0 where its type carries one, or another type's): the programmer
    // is not touched for a write that cannot succeed.
    if (SignatureRefused(library::ExportBuffer(), SelectionCell(model::sel::Type, model::cls::Panel))) {
      Say(kUnsignedImageText, ui::vbCritical);
      End();
      return;
    }
    writtenBlocks_ = blockCount_;
    ProgressBar1->setMaximum(blockCount_);
    ProgressBar1->setValue(1);
    setWindowTitle(windowTitle() + QStringLiteral(" - Запись"));
    setFixedWidth(std::max(width(), ui::TitleRoom(windowTitle())));
    verifying_ = false;
  } else {
    currentRequest_ = OpenForRead;
    if (!verifying_) {
      library::ExportBuffer().clear();
      library::ExportBufferStamp() = {};  // what is read is no panel's build
    }
    blockCount_ = verifying_ ? writtenBlocks_ : exportSize_ / kBlockSize;
    ProgressBar1->setValue(std::min(1, ProgressBar1->maximum()));
    if (!ExportingCommand()) verifying_ = false;
  }
  if (!TimerInOut->isActive()) TimerInOut->start();
}

void FFlesh::CopyBlockToPacket(std::uint8_t* payload) {
  // The blocks of the file are those of the image: the last one's answer
  // lost moves the index past them, and what lies beyond (the builder's
  // trailing byte, or nothing) is not the panel's.
  const library::ImageBytes& image = library::ExportBuffer();
  const std::size_t from = static_cast<std::size_t>(blockIndex_) * kBlockSize;
  if (blockIndex_ < 0 || blockIndex_ >= blockCount_ || from + kBlockSize > image.size())
    throw ExchangeFailure(kBeyondImageText);
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), kBlockSize, payload);
  ++blockIndex_;
  ProgressBar1->setValue(static_cast<int>(std::min<long>(blockIndex_, ProgressBar1->maximum())));
}

bool FFlesh::SendProgrammerPacket(std::uint8_t command, std::uint8_t file) {
  TimerInOut->stop();
  std::uint8_t block[kBlockSize] = {};
  if (command == WriteBlock) CopyBlockToPacket(block);
  const Bytes packet = BuildPacket(
      command, file, command == WriteBlock ? std::span<const std::uint8_t>(block) : std::span<const std::uint8_t>());
  if (packet.empty()) return true;
  sendBuffer_ = packet;
  port_.Output(sendBuffer_);
  awaited_ = ReplyLength(command);
  return true;
}

bool FFlesh::ReceiveProgrammerReply() {
  int waiting = port_.InBufferCount();
  if (waiting < awaited_ && Timing().replyGrace.count() > 0) {
    port_.WaitForInput(awaited_, Timing().replyGrace);
    waiting = port_.InBufferCount();
  }
  if (waiting < awaited_) {
    // What came of an incomplete reply is dropped: the request goes again,
    // and its answer must not be read behind the remains of this one.
    port_.DiscardInput();
    return false;
  }
  port_.SetInputLen(awaited_);
  receiveBuffer_ = port_.Input();
  port_.SetInputLen(0);
  return static_cast<int>(receiveBuffer_.size()) == awaited_ && ReplyCheckPasses(receiveBuffer_);
}

void FFlesh::Tick() {
  TimerInOut->stop();
  if (ended_) return;
  try {
    if (sendPhase_) {
      if (exchangeMode_ == 1 && currentRequest_ == WriteBlock) fileTouched_ = true;
      if (SendProgrammerPacket(currentRequest_, fileNumber_)) sendPhase_ = false;
    } else {
      if (ReceiveProgrammerReply()) {
        ActOnReply();
      } else {
        // An open whose answer went astray may have emptied the file.
        if (exchangeMode_ == 1 && currentRequest_ == OpenForWrite) fileTouched_ = true;
        Failure();
      }
      sendPhase_ = true;
    }
  } catch (const std::exception& e) {
    // A port that fails (the programmer pulled out, say) ends the exchange
    // at once: trying again would only repeat the message.
    ui::MsgBox(QStringLiteral("SendPocket error!\n") + PortFailureText(e));
    End();
  }
  if (!ended_) TimerInOut->start();
}

void FFlesh::ActOnReply() {
  const std::uint8_t status = receiveBuffer_[1];
  if (exchangeMode_ == 1) {
    switch (currentRequest_) {
      case OpenForWrite:
        if (status == 0) {
          fileTouched_ = true;
          currentRequest_ = WriteBlock;
        } else {
          Failure();
        }
        return;
      case WriteBlock:
        if (status == 0) {
          if (blockIndex_ >= blockCount_) currentRequest_ = CloseFile;
          failureCount_ = 0;
        } else {
          --blockIndex_;  // the refused block goes again
          Failure();
        }
        return;
      case CloseFile:
        if (status != 0) return Failure();
        if (abandoned_) {
          Say(kFailureText);
          return End();
        }
        return StartVerification();
      default: return;
    }
  }
  switch (currentRequest_) {
    case OpenForRead:
      if (status == 0)
        currentRequest_ = ReadBlock;
      else
        Failure();
      return;
    case ReadBlock:
      if (IsEndOfFile(receiveBuffer_)) {
        if (blockIndex_ < blockCount_) incomplete_ = verifying_ || !HoldsWholeImage();
        if (blockIndex_ == 0) incomplete_ = true;
        currentRequest_ = CloseFile;
      } else {
        TakeBlock();
      }
      return;
    case CloseFile:
      if (!ExportingCommand()) {
        if (status != 0 || incomplete_)
          Say(kBadDataText, ui::vbCritical);
        else if (abandoned_)
          Say(kFailureText);
        else if (lostBlock_)
          Say(kBadDataText, ui::vbCritical);
        else if (!Importer())
          Say(kNoImporterText, ui::vbCritical);
        else
          Importer()(SelectionCell(model::sel::Code, model::cls::Site));
        return End();
      }
      if (abandoned_ || !verifying_)
        Say(kFailureText);
      else if (status != 0 || incomplete_)
        Say(kVerifyFailedText);
      else {
        // The panel is marked written only with what the file now holds:
        // the panel as it was when the image was built.
        const library::PanelChangeStamp& built = library::ExportBufferStamp();
        bool marked = false;
        try {
          marked = built.panel == panel_ && library::MarkPanelWritten(built);
        } catch (const std::exception& e) {
          // The file is written; the panel stays marked changed (End).
          ui::MsgBox(QString::fromUtf8(kWrittenText) + QLatin1Char('\n') + QString::fromUtf8(kMarkFailedText) +
                         QLatin1Char('\n') + QString::fromUtf8(e.what()),
                     ui::vbCritical);
          return End();
        }
        fileTouched_ = false;
        library::RefreshPanelStatus();
        if (marked)
          Say(kWrittenText);
        else
          ui::MsgBox(QString::fromUtf8(kWrittenText) + QLatin1Char('\n') +
                     QString::fromUtf8(library::kChangedSinceBuiltText));
      }
      return End();
    default: return;
  }
}

void FFlesh::TakeBlock() {
  if (blockIndex_ == 0 && !ProgrammerWriteMode()) {
    if (!CheckImageSignature()) return End();
    blockCount_ = verifying_ ? writtenBlocks_ : exportSize_ / kBlockSize;
  }
  library::ImageBytes& image = library::ExportBuffer();
  for (int j = 0; j < kBlockSize; ++j) {
    const std::size_t i = static_cast<std::size_t>(blockIndex_) * kBlockSize + static_cast<std::size_t>(j);
    const std::uint8_t got = receiveBuffer_[static_cast<std::size_t>(j) + 2];
    if (verifying_) {
      // Only the bytes the image has are compared (a type-22 image is
      // shorter than the size its signature names).
      if (i < image.size() && image[i] != got) {
        Say(kVerifyFailedText);
        return End();
      }
    } else if (i < image.size()) {
      image[i] = got;
    }
  }
  ++blockIndex_;
  ProgressBar1->setValue(static_cast<int>(std::min<long>(blockIndex_, ProgressBar1->maximum())));
  failureCount_ = 0;
  if (blockIndex_ >= blockCount_) currentRequest_ = CloseFile;
}

bool FFlesh::CheckImageSignature() {
  // A written image is looked at where its type carries its signature; one
  // that carries none (type 17) is judged by the comparison alone: a 0 at
  // its bytes 1 and 2 is the panel's mode or entry delay, not a lack of data.
  const std::optional<std::size_t> at =
      SignatureOffset(ExportingCommand(), SelectionCell(model::sel::Type, model::cls::Panel));
  if (!at) return true;
  const ReadReply reply = ParseReadReply(receiveBuffer_, at);
  if (reply.emptySignature) {
    Say(kNoDataText);
    return false;
  }
  if (!reply.signature) {
    // A written image is compared byte by byte whatever its first bytes
    // are (a type-17 image has no signature). A file read for import must
    // name its size: without a known signature nothing of it is taken.
    if (ExportingCommand()) return true;
    Say(kNoDataText);
    return false;
  }
  std::int32_t& type = SelectionCell(model::sel::Type, model::cls::Panel);
  if (type != 0 && type != reply.signature->panelType) {
    Say(kTypeClashText);
    return false;
  }
  exportSize_ = reply.signature->size;
  type = reply.signature->panelType;
  if (!ExportingCommand()) {
    library::ExportBuffer().assign(static_cast<std::size_t>(exportSize_) + 1, 0);
    blockCount_ = exportSize_ / kBlockSize;
    ProgressBar1->setMaximum(blockCount_);
    ProgressBar1->setValue(1);
  }
  return true;
}

void FFlesh::StartVerification() {
  blockIndex_ = 0;
  exchangeMode_ = 0;
  verifying_ = true;
  ProgrammerWriteMode() = false;
  setWindowTitle(QString::fromUtf8(kCaption) + QStringLiteral(" - Верификация"));
  setFixedWidth(std::max(width(), ui::TitleRoom(windowTitle())));
  Start();
  sendPhase_ = true;
}

bool FFlesh::HoldsWholeImage() const {
  const std::optional<int> whole =
      model::PanelImageSize(SelectionCell(model::sel::Type, model::cls::Panel), model::ImageUse::ProgrammerFile);
  return whole && blockIndex_ * kBlockSize >= *whole;
}

void FFlesh::Failure() {
  // A read request that got no good answer may still have moved the
  // programmer on to the next block.
  if (exchangeMode_ == 0 && currentRequest_ == ReadBlock) lostBlock_ = true;
  ++failureCount_;
  if (failureCount_ >= 3) {
    verifying_ = false;
    abandoned_ = true;
    currentRequest_ = CloseFile;
  }
  if (failureCount_ >= 4) {
    Say(kFailureText);
    End();
    return;
  }
  sendPhase_ = true;
}

void FFlesh::End() {
  ended_ = true;
  TimerInOut->stop();
  port_.Close();
  if (fileTouched_) {
    fileTouched_ = false;
    try {
      library::MarkPanelPartlyWritten(panel_);
      library::RefreshPanelStatus();
    } catch (const std::exception& e) {
      ui::ShowSystemError(e);
    }
  }
  ui::UnloadForm(this);
}

namespace {

void OpenProgrammerWindow() {
  FFlesh* window = ui::LoadForm<FFlesh>();
  if (!window) return;
  if (!window->FindPort()) {
    ui::UnloadForm(window);
    return;
  }
  ui::ShowModal(window);
  if (FFlesh* still = ui::FindForm<FFlesh>()) ui::UnloadForm(still);
}

}  // namespace

void TransferToProgrammer() {
  ProgrammerWriteMode() = true;
  OpenProgrammerWindow();
}

void ReadBackFromProgrammer() {
  const library::ExchangeClaim claim = library::ClaimExchange(QStringLiteral("чтение параметров из программатора"));
  if (!claim) return;
  core::Shared().CurrentCommand = model::cmd::ReadBackOrIdentify;
  ProgrammerWriteMode() = false;
  OpenProgrammerWindow();
}

}  // namespace vx::programmer
