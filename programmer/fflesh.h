#pragma once
// FFlesh, "Обмен данными с программатором": the modal window that moves one
// file between the program and the USB programmer. Opened for writing
// (ProgrammerWriteMode() true, by the export driver) it writes the image in
// ExportBuffer() into file 1 to 4, reads the file back and compares it, and
// only then marks the panel written with the stamp of the image's build
// (library::ExportBufferStamp()): a panel changed since keeps its changed
// mark and the user is told. Opened for reading (context command
// 25) it reads file 5 to 8 into ExportBuffer(), recognises the panel type
// by the image's signature and hands the image to the importer.
//
// The exchange is paced by the timer TimerInOut: one tick sends a request,
// the next checks its reply. Failures are counted per request: the first two
// send the request again, the third abandons the file (closes it), the
// fourth gives up with a message. A file read for import may end before
// the size its signature names, and is imported as far as it goes, as long
// as it holds a whole image of its panel type and no block was lost on the
// way. Every path that does not end in a verified write or such a read says
// so, and nothing is marked written or imported then; a write that ends so
// once the programmer may have begun the file marks the panel changed (the
// file may hold part of an image, and the panel must be programmed again).
#include <QDialog>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/serial/comm_port.h"
#include "platform/ui/window_registry.h"
#include "programmer/programmer_frame.h"

class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vx::programmer {

// -1 in the program: the next opening of FFlesh writes; false: it reads.
// Cleared when the verification starts and when the window unloads.
bool& ProgrammerWriteMode();

// The pace of the exchange. The designed values: a 55 ms tick, a reply
// judged on the tick after its request with no further wait, the identify
// reply collected for 100 ms. Tests on a loaded machine give the emulator
// more time (the exchange then waits up to `replyGrace` for a slow reply).
struct ExchangeTiming {
  std::chrono::milliseconds tick{55};
  std::chrono::milliseconds replyGrace{0};
  std::chrono::milliseconds identifyWait{100};
};
void SetExchangeTiming(const ExchangeTiming& timing);
const ExchangeTiming& Timing();

// The importer of an image read back (ImportPanelImage: makes a panel of
// the site from ExportBuffer() and selects it). Installed at start; without
// one a complete read is not imported and the user is told.
using ImageImporter = std::function<void(std::int32_t siteCode)>;
void SetImageImporter(ImageImporter importer);

// The messages of the exchange.
inline constexpr char kNotFoundText[] = "USB-программатор не обнаружен!";
inline constexpr char kNotFoundTitle[] = "Экспорт параметров прибора";
inline constexpr char kFailureText[] = "Ошибка! Переподключите USB-программатор и повторите попытку!";
inline constexpr char kVerifyFailedText[] = "Ошибка записи! Переподключите USB-программатор и повторите попытку!";
inline constexpr char kBadDataText[] = "Данные некорректны!";
inline constexpr char kNoDataText[] = "Указанный файл не содержит данных, либо данные некорректны!";
inline constexpr char kTypeClashText[] =
    "Тип прибора, записанного в файл не соответствует типу прибора, параметры которого Вы намерены обновить! ";
inline constexpr char kWrittenText[] = "Запись параметров прибора завершена!";
// Under kWrittenText when the written mark could not be stored.
inline constexpr char kMarkFailedText[] = "Отметить прибор как запрограммированный не удалось:";
inline constexpr char kShortImageText[] = "Образ параметров прибора неполон: запись в программатор невозможна!";
// An image whose signature its verification would refuse (SignatureRefused).
inline constexpr char kUnsignedImageText[] =
    "В образе параметров прибора нет признака его типа: запись в программатор невозможна!";
inline constexpr char kNoImporterText[] = "Импорт прочитанных параметров недоступен.";
// Shown under "SendPocket error!" when the write would go on past the end of
// the image: the answer to the last block never came.
inline constexpr char kBeyondImageText[] =
    "Программатор не подтвердил запись последнего блока образа. Повторите запись.";

// A failure of the exchange that no step foresees; the tick shows
// "SendPocket error!" with its text (for the user), closes the port and
// unloads the window.
class ExchangeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FFlesh : public QDialog, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FFlesh";
  FFlesh();
  ~FFlesh() override;

  void FormLoad() override;
  void FormUnload() override;

  // Probes COM1 to COM15 (COM16 only when COM15 cannot be opened) for the
  // programmer; true with its port left open. False after the not-found
  // message, with the port closed.
  bool FindPort();

  // The start of the exchange (bGo).
  void Start();
  // One tick of TimerInOut.
  void Tick();

  // Packet-level operations. A failure of the port while a packet is
  // written is raised (serial::SerialError), and so is a block asked for
  // from beyond the image (ExchangeFailure: it is never padded and
  // written); the tick that sent it shows "SendPocket error!", closes the
  // port and unloads the window.
  bool SendProgrammerPacket(std::uint8_t command, std::uint8_t file);
  bool ReceiveProgrammerReply();
  void CopyBlockToPacket(std::uint8_t* payload);

  serial::CommPort& Port() { return port_; }
  int ExportSize() const { return exportSize_; }
  // Esc and the system's close: refused while the exchange runs.
  void reject() override;

  QGroupBox* Frame1 = nullptr;
  QComboBox* CBNumFile = nullptr;
  QPushButton* bGo = nullptr;
  QPushButton* bStop = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QTimer* TimerInOut = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ActOnReply();
  void TakeBlock();
  bool CheckImageSignature();
  // Whether the blocks read so far hold a whole image of the panel type
  // the signature named.
  bool HoldsWholeImage() const;
  void StartVerification();
  void Failure();
  void End();
  void Say(const char* text, int style = 0, const char* title = nullptr);

  serial::CommPort port_;
  Bytes sendBuffer_;
  Bytes receiveBuffer_;
  int awaited_ = 3;
  bool sendPhase_ = true;
  int exchangeMode_ = 0;  // 1 writing, 0 reading
  std::uint8_t currentRequest_ = OpenForWrite;
  std::uint8_t fileNumber_ = 1;
  int exportSize_ = 0;
  int blockCount_ = 0;
  int writtenBlocks_ = 0;
  long blockIndex_ = 0;
  int failureCount_ = 0;
  bool verifying_ = false;
  bool ended_ = false;
  bool abandoned_ = false;   // the third failure closed the file
  bool incomplete_ = false;  // the file ended before its image did
  bool lostBlock_ = false;   // a block's reply went missing: what follows may be shifted
  // The programmer may have begun the file (an open not refused, a block
  // sent): an end without a verified write marks the panel changed.
  bool fileTouched_ = false;
  std::int32_t panel_ = 0;  // the panel whose image is written
};

// The openers. Each loads FFlesh, looks for the programmer and shows the
// window modally when it answered; otherwise the window is unloaded.
// Writes the image in ExportBuffer() (the export driver's target 1).
void TransferToProgrammer();
// Reads a file back and imports it into the selected site (context
// command 25). Claims the devices first: refused while another exchange
// runs.
void ReadBackFromProgrammer();

}  // namespace vx::programmer
