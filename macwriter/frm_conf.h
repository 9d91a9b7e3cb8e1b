#pragma once
// frmConf, Torvel's only window: the device-kind list, the shown address,
// the octet boxes of the address to write, the commands "Прочитать",
// "Записать" and "Новый", the port menu, and the exchange with the device
// (requests, the receive event, the reply time-out). Its start decides once
// whether the program works online (central pool reachable and the user
// permitted) or offline; a connection lost later keeps the program online
// (no address is written without a fresh reservation) and is opened again
// by the next statement.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "macwriter/central.h"
#include "macwriter/frames.h"
#include "macwriter/local_settings.h"
#include "macwriter/mac_address.h"
#include "macwriter/write_log.h"
#include "platform/serial/comm_port.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace vx::macwriter {

inline constexpr char kApplicationTitle[] = "Программа записи MAC-адресов";
inline constexpr char kWriteTitle[] = "Запись параметров";
inline constexpr int kPortCount = 16;

struct TorvelOptions {
  std::string programFolder;                          // local.mdb, "office", the write logs
  serial::PortMap portMap;                            // COM n to device file; else /dev/ttyS(n-1)
  std::chrono::milliseconds replyTimeout{4000};       // Timer1
  std::chrono::milliseconds greyDelay{5000};          // Timer2
  std::optional<std::string> computerName, userName;  // else the system's
  std::optional<std::string> databasePassword;        // else torvel.ini's
  // How often a write whose marking in TMAC failed is made again with a
  // fresh address before the user is told.
  int maxRewrites = 3;
};

class FrmConf : public QMainWindow {
 public:
  explicit FrmConf(TorvelOptions options, QWidget* parent = nullptr);
  ~FrmConf() override;

  // The start (the window's Load). False when it ended the program (the
  // permission check refused the user); the window is then unloaded.
  bool Load();
  // The end (Unload): the central connection, the write log and the
  // settings file are closed. Runs once.
  void Unload();
  bool IsUnloaded() const { return unloaded_; }

  // The mode the start decided; it holds until the program ends.
  bool Online() const { return online_; }

  // Commands and handlers, as the controls and the port run them.
  void CmdRead_Click();
  void CmdSet_Click();
  void CmdNew_Click();
  void CmbTypeDevice_Click();
  void Num_Click(int n);
  void ResetExchangeView();
  void GreyShownAddress();
  // Prepares and opens the port for the next exchange (PortReady).
  void ReDat(int receiveLength, int speed);
  // Sends a frame whole.
  void Snd_Dat(const Bytes& frame);

  // State, for the tests and the benchmark.
  bool PortReady() const { return portReady_; }
  int PortNumber() const { return portNumber_; }
  bool WritePending() const { return writePending_; }
  const Bytes& OutFrame() const { return outFrame_; }
  const Bytes& InFrame() const { return inFrame_; }  // the last reply taken in
  std::int64_t AllocatedId() const { return allocatedId_; }
  const std::string& ComputerNameRead() const { return computer_; }
  const std::string& UserNameRead() const { return user_; }
  const WriteLog& Log() const { return log_; }
  const LocalSettings* Settings() const { return settings_ ? &*settings_ : nullptr; }
  // The address the octet boxes hold.
  MacAddress BoxAddress() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildWindow();
  void ProbePorts();
  void ChoosePort(int wanted);
  void SelectKind(const QString& text);
  void UseOnlineLayout();
  void UseOfflineLayout();
  void OpenWriteLog();
  // Online: reserves a fresh address into the octet boxes.
  Allocation Allocate();
  void TellAllocationFailure(const Allocation& a);
  bool OfficeMarker() const;
  int Kind() const;
  void SetShownAddress(const QString& caption);
  void ShowAddress(const MacAddress& mac);
  void StartExchangeView();
  // A command's first request is about to go out: what the device sent
  // before belongs to an earlier exchange and is dropped, and no write
  // request of this exchange has been sent yet.
  void StartCommand();
  void OnComm(int event);
  void HandleReply(const Bytes& in);
  void HandleKind0(const Bytes& in);
  void HandleKind1(const Bytes& in);
  void HandleKind2(const Bytes& in);
  // Online: false (and the reply's handling ends) when the device holds an
  // address of the pool that is marked as written, or the check failed.
  bool DeviceMayBeWritten(const MacAddress& read);
  void Finish(const QString& logAddress, bool sendEnd);
  void Refuse();
  // Ends a write whose device may hold an address the pool does not record
  // as written: the user is told not to use the device with it, and the
  // write log records it.
  void WarnUnmarked(const QString& why);
  // One line of the write log: the address, the device kind, the date and
  // time, the user and the computer, and `note` as a sixth field when given.
  void AppendToLog(const QString& address, const QString& kind, const QString& note);
  void Send();  // sends OutFrame when the port is ready
  void ClosePortQuietly();
  void Write();  // Записать, also when a failed marking restarts it

  TorvelOptions options_;
  std::string computer_, user_;
  std::optional<LocalSettings> settings_;
  std::unique_ptr<CentralConnection> central_;
  WriteLog log_;
  serial::CommPort MSComm1_;
  UnseededRandom random_;

  int portNumber_ = 0;
  // The port the user set up: the settings file's, else the first the
  // installation names; the port messages name it while none is chosen.
  int configuredPort_ = 1;
  bool portReady_ = false;
  bool writePending_ = false;
  // A kind-0 write request of the current exchange was sent and its answer
  // (written or not written) has not come: only then are those answers
  // taken. A late answer while the window waits is still this exchange's;
  // once a new command starts or the address to write changes, it is not.
  bool writeAnswerAwaited_ = false;
  int receiveLength_ = 0;
  Bytes outFrame_, inFrame_;
  std::int64_t allocatedId_ = 0;
  int rewrites_ = 0;
  bool online_ = false;
  // The address written into the device whose marking failed, while the
  // write is made again with a fresh address.
  struct UnmarkedWrite {
    QString logAddress, kind;
  };
  std::optional<UnmarkedWrite> unmarked_;
  bool unloaded_ = false;

  QFrame* Frame1_ = nullptr;
  QComboBox* CmbTypeDevice_ = nullptr;
  QLabel *Label1_ = nullptr, *LblMAC_ = nullptr, *LblWarning_ = nullptr, *Label17_ = nullptr, *Label3_ = nullptr;
  QPushButton *CmdRead_ = nullptr, *CmdSet_ = nullptr, *CmdNew_ = nullptr;
  std::array<QLineEdit*, 6> TBMACwr_{};
  std::array<QAction*, kPortCount + 1> Num_{};
  QTimer *Timer1_ = nullptr, *Timer2_ = nullptr;
};

}  // namespace vx::macwriter
