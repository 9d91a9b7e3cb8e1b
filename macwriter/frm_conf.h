#pragma once
// frmConf, Torvel's only window: the device-kind list, the shown address,
// the octet boxes of the address to write, the commands "Прочитать",
// "Записать" and "Новый", the port menu, and the exchange with the device
// (requests, the receive event, the reply time-out). Its start decides once
// whether the program works online (central pool reachable and the user
// permitted) or offline; a connection lost later keeps the program online
// (no address is written without a fresh reservation) and is opened again
// by the next statement.
//
// A write is said to be done only once the device has been read back
// holding the address sent, and online only then is the address marked as
// written. Before its write request goes out, the address is taken out of
// the pool, so that a write left unanswered, refused or cut off never
// leaves one address in two devices; such an address is named in the write
// log, and a later press that reads a device holding it marks it.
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
#include "macwriter/device_check.h"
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
  std::string programFolder;                     // local.mdb, "office", the write logs
  serial::PortMap portMap;                       // COM n to device file; else /dev/ttyS(n-1)
  std::chrono::milliseconds replyTimeout{4000};  // Timer1
  std::chrono::milliseconds greyDelay{5000};     // Timer2
  // How long the central server may take over a statement (the program
  // waits a second more for its answer) and over opening a connection.
  std::chrono::milliseconds serverTimeout{CentralConnection::kDefaultTimeout};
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
  // What the exchange waits for from the device. A reply is taken only
  // when it is the one awaited: a late answer to an earlier request, or a
  // garbled reply that reads as another answer, causes nothing. A new
  // command ends the wait; the reply time-out does not (a late answer to
  // this exchange's own request is still taken).
  enum class Awaited {
    Nothing,
    Read,         // the address, for "Прочитать" or the check before a write
    Start,        // kind 1: the answer to command 1 of a write
    WriteAnswer,  // the answer to the write request
    ReadBack,     // the address, read back after the device took the write
    End,          // kind 1: the answer to command 2
  };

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
  // The address as the write log carries it: kind 0 from its first octet,
  // the others with the shown address's leading blank.
  QString LogAddress(const MacAddress& mac) const;
  void StartExchangeView();
  // A command's first request is about to go out: what the device sent
  // before belongs to an earlier exchange and is dropped, a reply awaited
  // no more, and a write given up is told before it goes.
  void StartCommand();
  // Sends `frame` for a reply of `replyLength` bytes and awaits `what`,
  // the exchange shown as under way and its time-out started; false when
  // the port could not be opened or the frame sent (both said).
  bool Request(Bytes frame, int replyLength, Awaited what);
  void SendRead();
  // Sends the write request of the octet boxes' address (kinds 1 and 2 on
  // the frame held). Online the reservation is first taken out of the pool:
  // once sent, its address is never handed out again unless a device is
  // read back holding it and it is marked.
  void SendWrite();
  // The device answered the write as taken: it is read back.
  void ReadBack();
  // The read-back's address: the one sent finishes the write, another
  // refuses it.
  void ConfirmReadBack(const MacAddress& read);
  void OnComm(int event);
  void HandleReply(const Bytes& in);
  void HandleKind0(const Bytes& in);
  void HandleKind1(const Bytes& in);
  void HandleKind2(const Bytes& in);
  // Online, the device's address read before a write: by the pool's row of
  // it, the device is written, found programmed, has the address it holds
  // marked, or is named a duplicate and written.
  void CheckAndWrite(const MacAddress& read);
  // The address the device was read holding is marked: this press's write
  // (`ownWrite`) finishes, or the device is found programmed.
  void HeldAddressMarked(const MacAddress& read, bool ownWrite);
  void NameDuplicate(const MacAddress& read, const PoolRow& row);
  // The check of a device could not be made (the pool unreachable, a
  // marking refused): nothing is written.
  void CheckFailed(const std::string& error);
  void Finish(const QString& logAddress, bool sendEnd);
  // The end of a write marked in the pool (online) or read back (offline):
  // the log line, command 2 for kind 1, the success message.
  void Succeed(const QString& logAddress, bool sendEnd);
  void Refuse(const QString& why);
  // The write under way ends before the device confirmed its address: the
  // address stays out of the pool, and the write log and the user are told
  // (during a rewrite, WarnUnmarked). Offline, nothing is said.
  void EndUnconfirmed(const QString& why);
  // The write log's line of the address sent and not marked, once.
  void LogSent(const QString& note);
  // Ends a rewrite: the device holds an address taken out of the pool and
  // not marked as written; the user is told to write the device again.
  void WarnUnmarked(const QString& why);
  // A statement's failure for the user: the lost-link text first when the
  // server could not be reached, then the server's text on its own line.
  QString ServerWhy(const std::string& error) const;
  // One line of the write log: the address, the device kind, the date and
  // time, the user and the computer, and `note` as a sixth field when given.
  void AppendToLog(const QString& address, const QString& kind, const QString& note);
  bool Send();  // sends OutFrame when the port is ready; false when it was not sent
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
  Awaited awaited_ = Awaited::Nothing;
  int receiveLength_ = 0;
  Bytes outFrame_, inFrame_;
  std::int64_t allocatedId_ = 0;
  int rewrites_ = 0;
  bool online_ = false;
  // The address the write under way sent to the device (online its pool
  // identifier, taken out of the pool first), until the device is read
  // back holding it; `told` once the write log and the user were told it is
  // not confirmed.
  struct SentAddress {
    std::int64_t id = 0;
    MacAddress mac{};
    bool told = false;
  };
  std::optional<SentAddress> sent_;
  // The address the device was read back holding whose marking failed,
  // while the write is made again with a fresh address.
  struct UnmarkedWrite {
    QString logAddress, kind;
    MacAddress mac{};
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
