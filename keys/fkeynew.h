#pragma once
// FKeyNew: the key-input window. The administrator presents a key to one of
// three readers (Touch Memory through the 1-Wire adapter, the proximity
// reader, the USB reader); the window checks the identifier for its regime
// or writes the panel image onto the key, and hands its result back through
// library::KeyIdentifier(), EditState, CurrentClassId and CurrentSelection.
//
//   0 "Ввод нового ключа"                  a new key of the panel, or a password
//   1 "Поиск ключа в БД"                   a key registered anywhere
//   2 "Экспорт параметров прибора в ключ"  the image onto a Touch Memory key
//   3 password entry (after "Ввести пароль" in regime 0)
//   4 a generated password being handed back
//
// The Touch Memory poll and the blinking status line run on 200 ms timers;
// tests call PollTouchMemory and the receive handlers themselves.
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "keys/key_writer.h"
#include "platform/onewire/one_wire.h"
#include "platform/serial/comm_port.h"
#include "platform/ui/window_registry.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vx::keys {

// The pauses of the window (status messages, the success line); tests set
// them to zero.
struct KeyWindowPauses {
  std::chrono::milliseconds message{2000};
  std::chrono::milliseconds success{1000};
};
KeyWindowPauses& Pauses();

class FKeyNew : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FKeyNew";
  static inline const QColor kPrompt{100, 100, 200};
  static inline const QColor kError{200, 100, 100};
  static inline const QColor kSuccess{50, 150, 50};

  FKeyNew();
  ~FKeyNew() override;

  // Set by the opener before the window loads.
  int FRegime = 0;

  QToolButton* ReaderTM;
  QToolButton* ReaderPC;
  QToolButton* ReaderUSB;
  QLabel* LStatus;
  QComboBox* CBPass;
  QProgressBar* ProgressBar1;
  QPushButton* bPass;
  QPushButton* bCancel;
  QTimer TimerWink;
  QTimer TimerTM;
  serial::CommPort MSC;     // the proximity reader
  serial::CommPort MSCNew;  // the USB reader

  void FormLoad() override;
  void FormUnload() override;

  // One Touch Memory poll (the tick of TimerTM).
  void PollTouchMemory();
  // The receive events of the two serial readers.
  void MSC_OnComm(int event);
  void MSCNew_OnComm(int event);
  void bPass_Click();
  void bCancel_Click();
  void CBPass_Change();

  // The status line's text and colour (for tests and the screenshot).
  QString StatusText() const;
  QColor StatusColor() const;
  // Whether the window has finished (hidden or unloaded itself).
  bool Finished() const { return finished_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ArrangeButtons();
  void SetIndicator(QToolButton* box, bool value, bool enabled, const QString& tip);
  void IndicatorClicked(QToolButton* box);
  void ShowStatus(const QString& text, const QColor& color);
  void FitStatusFont();
  void StatusMessage(const QString& text, const QString& prompt);
  bool ReadTouchMemory();
  void HandleSerialIdentifier(bool fromUsb);
  void ResumePolling();
  void Close(bool hideOnly);
  KeyWriteJob WriteJob() const;
  KeyWriteView WriteView(bool touchMemory);
  std::int32_t Panel() const;
  int PanelType() const;
  void Pause(std::chrono::milliseconds wait);

  onewire::Adapter* adapter_ = nullptr;
  std::int32_t session_ = 0;
  int activeTouchMemoryPort_ = 0;
  bool suppressReaderClick_ = false;
  bool finished_ = false;
  bool keepEditState_ = false;
  QString prompt_;
  double statusPointSize_ = 8.25;
};

// Registers FKeyNew by name and installs the opener of library::OpenKeyInput.
void RegisterKeyWindow();

// Opens FKeyNew to write the image in library::ExportBuffer() onto a Touch
// Memory key for the selected panel (CurrentSelection class 2). True when a
// key was written and the panel marked written.
bool WritePanelImageToKey();

}  // namespace vx::keys
