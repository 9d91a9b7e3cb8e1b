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
// Each command is one press (press.h) that the window carries out: its
// waits come out of its time budget, it sends at most two addresses, and it
// ends once, with one message. A write is said to be done only once the
// device has been read back holding the address sent, and online only then
// is the address marked as written. Before its write request goes out, the
// address is taken out of the pool, so that a write left unanswered,
// refused or cut off never leaves one address in two devices; such an
// address is named in the write log, and a later press that reads a device
// holding it marks it. What the write log is owed for an address is kept
// beside it (owed_lines.h) before the address is sent, and before its
// marking commits, until the log holds its line, so that it outlives the
// program and is logged once: an address whose record cannot be kept is not
// sent, a marking whose record cannot be kept is not committed, and the
// press says why. A marking whose answer was lost stays owed until the
// server says whether it committed, which the next start or press asks. A
// line the log cannot take (also while the log cannot be made) is said
// once, with its cause and without a success, and stays owed; lines a start
// cannot settle (the server unreachable or silent, a log it cannot read)
// are said once.
//
// The device's replies are taken from the bytes that come by their own
// frames (frames.h: TakeReply): bytes of an answer that came too late for
// its press are dropped. While a statement of the server is awaited, the
// window keeps being served: it repaints, says that it waits, and keeps the
// press's commands disabled. Closing the window ends the press under way,
// which logs what it owes and says its one result; a close asked for while
// the server is awaited cuts that wait short, and one asked for while a
// message of the window is up is carried out once the message is read.
#include <QDateTime>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macwriter/central.h"
#include "macwriter/device_check.h"
#include "macwriter/device_port.h"
#include "macwriter/frames.h"
#include "macwriter/local_settings.h"
#include "macwriter/mac_address.h"
#include "macwriter/owed_lines.h"
#include "macwriter/press.h"
#include "macwriter/wait_clock.h"
#include "macwriter/write_log.h"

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
  // The time a press may take, whatever stays silent: every wait of it (a
  // reply, an answer of the server, a link opened anew) comes out of it.
  std::chrono::milliseconds pressBudget{30000};
  // Whether a write whose address the server did not mark is made once more
  // with a fresh address (its check marks the first one when it can).
  bool rewriteUnmarked = true;
  // The clock the presses spend their time by; the steady clock unless set.
  WaitClock* clock = nullptr;
  // The start's date and time, which name the write log; now unless set.
  std::optional<QDateTime> startTime;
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
  bool PortReady() const { return port_.Ready(); }
  int PortNumber() const { return portNumber_; }
  bool WritePending() const { return press_ && press_->WritePending(); }
  const Bytes& OutFrame() const { return outFrame_; }
  const Bytes& InFrame() const { return inFrame_; }  // the last reply taken in
  // The identifier the last allocation produced.
  std::int64_t AllocatedId() const { return press_ ? press_->AllocatedId() : 0; }
  // The press under way, or the last one; null before the first.
  const Press* LastPress() const { return press_.get(); }
  const std::string& ComputerNameRead() const { return computer_; }
  const std::string& UserNameRead() const { return user_; }
  const WriteLog& Log() const { return log_; }
  // What the write log is still owed.
  const OwedLines& Owed() const { return owed_; }
  // Whether a statement of the server is being awaited now.
  bool WaitingForServer() const { return waiting_; }
  const LocalSettings* Settings() const { return settings_ ? &*settings_ : nullptr; }
  // The address the octet boxes hold.
  MacAddress BoxAddress() const;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildWindow();
  void ProbePorts();
  void ChoosePort(int wanted);
  void SelectKind(const QString& text);
  void UseOnlineLayout();
  void UseOfflineLayout();
  void OpenWriteLog();
  // Said once at a start that is not online: lines are still owed to the
  // write log (`refused`: the user is not permitted), which only a start
  // online can settle.
  void TellOwedWithoutServer(bool refused);
  bool OfficeMarker() const;
  int Kind() const;
  void SetShownAddress(const QString& caption);
  void ShowAddress(const MacAddress& mac);
  // The address as the write log carries it: kind 0 from its first octet,
  // the others with the shown address's leading blank.
  QString LogAddress(const MacAddress& mac) const;
  // One line of the write log: the address, the device kind, the date and
  // time now, the user and the computer, and `note` as a sixth field when
  // given.
  QString LogLine(const QString& address, const QString& kind, const QString& note) const;
  // Appends a line owed nothing (a duplicate named). False when the log is
  // open and the line could not be written.
  bool AppendToLog(const QString& address, const QString& kind, const QString& note);
  // What the user is told of a line the log did not take, `why`.
  QString CannotAppend(const QString& why) const;
  // A message box in the middle of a press: the time the user reads it is
  // not the press's.
  void Tell(const QString& text, int style, const QString& title);
  // The number of the port the messages name ("Порт" + it + " отсутствует").
  QString PortNumberText() const;

  // ---- Presses (frm_conf_press.cpp)
  // A new press of `kind`: the press under way ends first ("начата другая
  // команда"), and what waits on the port is dropped.
  void BeginPress(PressKind kind);
  // The press under way, if any, ends because `why` (another command,
  // another kind): a write sent is told as not confirmed.
  void StopPress(const QString& why);
  // The one ending of the press: the lines of the write log of every
  // address it sent, the port and the view given back, the message.
  void EndPress(EndingFacts f);
  void EndPress(Ending ending, const QString& why = {});
  void EndServer(ServerStep step, bool lost, const std::string& error, bool poolExhausted = false);
  // A statement of the pool, bound by the press's deadline (Server()->…).
  // While the server is awaited the window is served (ServeWhileWaiting);
  // the view says so until the statement is done.
  class ServerCall {
   public:
    explicit ServerCall(FrmConf& w) : w_(w) {}
    ~ServerCall() { w_.EndServerWait(); }
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;
    CentralConnection* operator->() const { return w_.central_.get(); }

   private:
    FrmConf& w_;
  };
  ServerCall Server();
  // Runs while a statement waits for the server: the window's events are
  // served (`waited`), the press's commands disabled and the wait shown.
  // False once the window is to close: the wait is cut short.
  bool ServeWhileWaiting(bool waited);
  void BeginServerWait();
  void EndServerWait();
  // A handler of the window under way (a command, a reply, a time-out): a
  // close asked for meanwhile is carried out once the last one is done.
  class Step {
   public:
    explicit Step(FrmConf& w) : w_(w) { ++w_.steps_; }
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    FrmConf& w_;
  };

  // ---- What the write log is owed
  // `line` is owed from now on, once it is kept beside the log; false (the
  // failure told with the press's result, nothing owed in its place) when it
  // cannot be. A press under way logs it as it ends.
  bool Owe(const OwedLine& line);
  // Writes the owed lines down; a failure is told with the press's result.
  bool KeepOwed();
  // Keeps the first failure to write the owed lines down, for the message.
  void OwedUnsaved(const std::string& why);
  // Appends the line of `line` (Logging: its log is set to this run's, made
  // again when it is not open) once the owed file says so; then it is owed
  // nothing more, or its marking (a transaction given). False when the line
  // was not appended: then it stays owed, and `failure` holds the log's
  // cause for the user ("" when the owed file could not be written: that is
  // told with the press's result).
  bool LogOwed(OwedLine line, QString* failure);
  // `line` is in the log: owed nothing more, or its marking.
  void Logged(const OwedLine& line);
  // What settling the lines owed came to.
  struct SettleResult {
    std::vector<SettledAddress> settled;
    bool linesOwed = false;  // a line was not appended: it stays owed
    QString logUnwritten;    // the log's cause of it
    QString unsettled;       // lines left as they were, and why
  };
  // Settles what earlier presses or runs left owed: the outcome of each
  // marking asked of the server, each line logged. `atStart`: a server that
  // cannot be reached is among the reasons told (a press says it itself).
  SettleResult SettleOwed(bool atStart);
  // The start's settling, once the window is shown.
  void SettleAtStart();
  // The pieces of an address as a line of the write log names them.
  PressAddress AddressOf(const OwedLine& line) const;
  // Online: reserves a fresh address into the octet boxes; false when the
  // press ended.
  bool Allocate();
  void Write();  // Записать, also the rewrite after a failed marking
  // Sends `frame` for a reply of `replyLength` bytes and awaits `what`, the
  // exchange shown as under way and its time-out started from the press's
  // budget; false when the press ended (the port, the send, no time left).
  bool Request(Bytes frame, int replyLength, Awaited what);
  void SendRead();
  // Sends the write request of the octet boxes' address (kinds 1 and 2 on
  // the frame held). Online the reservation is first taken out of the pool:
  // once sent, its address is never handed out again unless a device is
  // read back holding it and it is marked.
  void SendWrite();
  void ReadBack();
  void StartExchangeView(std::chrono::milliseconds wait);
  // The shown address cleared and its text black, as a write begins.
  void ClearShownAddress();
  // Near the pool's end: the window turns red and says how much is used.
  void ShowPoolWarning(const QString& warning);
  void ReplyTimedOut();
  // Opens the port for a request; false (said, or left to the ending when
  // something is at stake) when it does not open.
  bool OpenPort(int receiveLength, int speed);
  bool Send();  // sends OutFrame when the port is ready; false when it was not sent
  void ClosePortQuietly() { port_.CloseQuietly(); }
  void OnComm(int event);
  // Takes the replies found in what came (`quiet`: the line has gone quiet,
  // a reply with a wrong check byte is taken too) and acts on each.
  void TakeReplies(bool quiet);
  void HandleReply(const Bytes& in);
  // The device's address read: shown, or online checked before the write.
  void AddressRead(const Bytes& in, const MacAddress& read);
  // The write answered as taken: the echo compared (kinds 1 and 2), then
  // the address read back.
  void WriteTaken(const Bytes& in);
  void WriteRefused(const QString& why);
  // The read-back's address: the one sent finishes the write, another
  // refuses it.
  void ConfirmReadBack(const MacAddress& read);
  // Online, the device's address read before a write: by the pool's row of
  // it, the device is written, found programmed, has the address it holds
  // marked, or is named a duplicate and written.
  void CheckAndWrite(const MacAddress& read);
  // The address read back marked: the press is done, made again once with a
  // fresh address, or ends with the address unmarked or its outcome unknown.
  void MarkAndFinish(PressAddress& a);
  void NameDuplicate(const MacAddress& read, const PoolRow& row);

  TorvelOptions options_;
  WaitClock* clock_;
  std::string computer_, user_;
  std::optional<LocalSettings> settings_;
  std::unique_ptr<CentralConnection> central_;
  WriteLog log_;
  DevicePort port_;  // MSComm1
  UnseededRandom random_;

  int portNumber_ = 0;
  // The port the user set up: the settings file's, else the first the
  // installation names; the port messages name it while none is chosen.
  int configuredPort_ = 1;
  Bytes outFrame_, inFrame_;
  bool online_ = false;
  std::unique_ptr<Press> press_;  // the press under way, or the last one
  // What the write log is owed, kept beside it; the identifiers the press
  // under way made owed.
  OwedLines owed_;
  std::vector<std::int64_t> pressOwed_;
  QString owedUnsaved_;     // why the owed lines could not be written down
  QString logUnwritten_;    // why a line the press settled was not appended
  bool linesOwed_ = false;  // a line the press settled stays owed
  QString unsettled_;       // lines the press could not settle, and why
  std::string owedUnread_;  // why the start could not read them
  QString logUnmade_;       // why the start could not make the write log
  bool unloaded_ = false;
  bool closing_ = false;        // the window was asked to close
  bool blocked_ = false;        // a modal window (a message) blocks the window
  bool closeKept_ = false;      // a close request came while it was blocked
  bool silentEnding_ = false;   // the program ends without a word (Unload)
  int steps_ = 0;               // handlers under way (Step)
  bool waiting_ = false;        // a statement of the server is awaited
  bool portDeferred_ = false;   // a reply came while it could not be taken
  bool takingReplies_ = false;  // TakeReplies under way
  // The controls as they were before the server was awaited.
  struct WaitView {
    std::vector<std::pair<QWidget*, bool>> enabled;
    bool portMenu = true;
    QString warning;
    QPalette warningPalette;
  } waitView_;

  QFrame* Frame1_ = nullptr;
  QComboBox* CmbTypeDevice_ = nullptr;
  QLabel *Label1_ = nullptr, *LblMAC_ = nullptr, *LblWarning_ = nullptr, *Label17_ = nullptr, *Label3_ = nullptr;
  QPushButton *CmdRead_ = nullptr, *CmdSet_ = nullptr, *CmdNew_ = nullptr;
  std::array<QLineEdit*, 6> TBMACwr_{};
  std::array<QAction*, kPortCount + 1> Num_{};
  QMenu* comNum_ = nullptr;
  QTimer *Timer1_ = nullptr, *Timer2_ = nullptr;
  // The line has gone quiet: what came is looked at once more, a reply
  // garbled in its check byte taken.
  QTimer* Quiet_ = nullptr;
};

}  // namespace vx::macwriter
