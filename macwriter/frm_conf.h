#pragma once
// frmConf, Torvel's only window: the device-kind list, the shown address,
// the octet boxes of the address to write, the commands "Прочитать",
// "Записать" and "Новый", the port menu, and the exchange with the device
// (requests, the receive event, the reply time-out). Its start decides once
// whether the program works online (central pool reachable and the user
// permitted) or offline.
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
  std::string programFolder;       // local.mdb, "office", the write logs
  serial::PortMap portMap;         // COM n to device file; else /dev/ttyS(n-1)
  std::chrono::milliseconds replyTimeout{4000};  // Timer1
  std::chrono::milliseconds greyDelay{5000};     // Timer2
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

  bool Online() const { return central_ && central_->IsOpen(); }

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
  bool Allocate();
  bool OfficeMarker() const;
  int Kind() const;
  void SetShownAddress(const QString& caption);
  void ShowAddress(const MacAddress& mac);
  void StartExchangeView();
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
  bool portReady_ = false;
  bool writePending_ = false;
  int receiveLength_ = 0;
  Bytes outFrame_, inFrame_;
  std::int64_t allocatedId_ = 0;
  int rewrites_ = 0;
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
