#pragma once
// The panel link: one COM exchange at a time with a type-11 or type-17
// panel, on the main window's serial port and its two timers (the reply
// pump and the reply time-out).
//
// An exchange starts with the devices claimed (library::ClaimExchange: no
// other exchange with any device runs meanwhile, and the main window stays
// locked) and the port found and opened (OpenPanelPort), goes
// on one request at a time (SendPanelCommand, SendStepCommand) and one
// reply at a time (the pump hands each complete reply to HandlePanelReply,
// which sends the next request, hands over to a programming sequence, or
// ends the exchange), and ends with EndPanelExchange, which closes the port,
// gives the windows back and shows the result.
//
// Unlike a bare wait on the wire, no exchange is ever left standing: a
// reply that cannot be read (cut short, garbled, a non-zero status, an
// answer that fits no request, a field beyond its end) ends it with a
// message, a frame that stops half-way lets the time-out run again, and a
// reply of a kind no running sequence asked for never drives one.
//
// Every wait (the probe per port, the pauses of the sequences, the pump's
// read) is a deadline loop on the port with an interval the caller may
// change (Waits), so tests run fast; the timers, the progress display, the
// clock and the scrambler's draw are injectable as well.
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "library/exchange_claim.h"
#include "library/panel_marks.h"
#include "links/log_events.h"
#include "links/log_record.h"
#include "links/panel_frames.h"
#include "model/progress.h"
#include "platform/serial/comm_port.h"

class QObject;
class QTimer;

namespace vx::links {

// How an exchange ends (the argument of EndPanelExchange).
enum class ExchangeResult : std::uint8_t {
  NoAnswer = 0,    // "Прибор не отвечает!"
  Programmed = 1,  // "Прибор успешно запрограммирован!"
  JumperError = 2,  // "Ошибка! Возможно, не снята перемычка программирования прибора."
  PanelError = 3,  // "Ошибка! " and what the panel did wrong
  SilentEnd = 4,   // no message; the child windows close
  ImageError = 5,  // "Ошибка! Не удалось построить данные для прибора." and why
  PortError = 6,  // "Ошибка! Не удалось передать команду прибору через СОМ-порт." and why
};

// Said under a result's message when a programming run ended once the panel
// may have taken part of its new configuration (it is marked changed); a
// run cut short without a message of its own says kRunCutText first.
inline constexpr char kProgramAgainText[] =
    "Прибор получил новую конфигурацию не полностью: его необходимо запрограммировать повторно.";
inline constexpr char kRunCutText[] = "Программирование прибора прервано.";

// The message of a result and its icon (vbCritical, vbInformation); an
// empty text for SilentEnd.
struct ResultMessage {
  QString text;
  int icon = 0;
};
ResultMessage ExchangeResultMessage(ExchangeResult result);

// The two timers of the exchange: the reply pump (50 ms) and the reply
// time-out (10 s).
class ExchangeTimers {
 public:
  virtual ~ExchangeTimers() = default;
  virtual void ArmPump() = 0;
  virtual void DisarmPump() = 0;
  virtual void ArmTimeOut() = 0;
  virtual void DisarmTimeOut() = 0;
};

// The timers over two QTimers (the main window's TimerInPocket and
// TControlTimeOut); a timer that has gone is skipped.
class QtExchangeTimers final : public ExchangeTimers {
 public:
  QtExchangeTimers(QTimer* pump, QTimer* timeOut);
  void ArmPump() override;
  void DisarmPump() override;
  void ArmTimeOut() override;
  void DisarmTimeOut() override;

 private:
  QPointer<QTimer> pump_, timeOut_;
};

// The designed waits. Tests set them to zero or a few milliseconds.
struct ExchangeWaits {
  std::chrono::milliseconds probe{500};        // per port tried by the scan
  std::chrono::milliseconds afterTable{2000};  // after the second table half
  std::chrono::milliseconds beforeEnd{500};    // before the final marks
  std::chrono::milliseconds peltanPause[3] = {std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
                                              std::chrono::milliseconds(1000)};
  std::chrono::milliseconds pumpRead{20};  // the pump's wait for the next bytes
};

// What the link hands to other parts of the program.
struct LinkHooks {
  // The event-log reading (its own subsystem part): the start after an
  // accepted identity, and each log answer. Unset: the exchange ends
  // silently.
  std::function<void()> startLogReading;
  std::function<void()> handleLogReply;
  // A log clear outside programming was acknowledged.
  std::function<void()> logCleared;
  // The date-range window has been shown and the reading waits for the
  // user (tests answer it here).
  std::function<void()> rangeAsked;
  // Shows an identified panel: selects it in the tree and opens its card
  // (default: the tree's selection and the card registry's CFDevice).
  std::function<void(std::int32_t panel, std::int32_t site)> showPanel;
  // Selects a panel found by its identity in the tree, without its card
  // (default: the tree's selection).
  std::function<void(std::int32_t panel, std::int32_t site)> selectPanel;
  // After a successful programming: refresh an open panel card's status
  // (default: library::RefreshPanelStatus, which the panel card serves).
  std::function<void()> programmed;
  // The panel's written or changed mark has changed: its node in the tree
  // takes the colour of the mark (default: the tree refreshes the node).
  std::function<void(std::int32_t panel)> panelMarked;
  // SilentEnd: closes the child windows (default library::CloseChildForms).
  std::function<void()> closeChildForms;
  // Told each time an exchange ends: with its result, or nullopt when it
  // ended quietly (a panel identified, a log clear acknowledged).
  std::function<void(std::optional<ExchangeResult>)> ended;
};

// Where an event-log reading stands (beside Log, the positions). Dates are
// OLE dates; 0 is no date.
struct LogReading {
  int panelType = 0;
  std::int32_t wrapped = 0;  // type 17: whole turns of the ring
  bool wrapChecked = false;
  double dateFrom = 0, dateTo = 0;
  double oldestEvent = 0;  // the date of the oldest event, as the log gave it
  int searchLow = 1, searchHigh = 1;
  bool firstFound = false, lastFound = false;
  bool selectingRange = true;
  int searchProgress = 0;  // the range window's bar, 0 to 40
};

// Which programming sequence runs, if any.
enum class Sequence { None, Olmin, Peltan };

// What an exchange is for.
enum class Intent : std::uint8_t {
  None,
  Program,         // the panel is programmed
  ReadLog,         // the log of a panel the database knows (or, once its
                   // identity proved unknown, of none)
  FindAndReadLog,  // the log of the connected panel, looked up by its identity
  Identify,        // the connected panel is named and its card opened
  ClearLog,        // a panel's log is cleared
};

// The state of the exchange under way: set when a command starts and
// changed only by the exchange itself (an identity answer that names the
// panel, a panel found to have no record). The step machine reads this,
// never the selection or command globals, which the commands still set for
// the rest of the program.
struct Exchange {
  int family = 0;  // kOlminFamily or kPeltanFamily: how requests are built and replies read
  Intent intent = Intent::None;
  std::int32_t panel = 0;  // the panel's record; 0: the panel has none
  std::int32_t key = 0;    // the key record that the next key request carries
  // Whether the panel may hold part of a new configuration: it acknowledged
  // a configuration request of the programming run, or one went out and has
  // not been refused. A run that ends otherwise than programmed then marks
  // the panel changed.
  bool configurationTaken = false;
  bool configurationPending = false;
  // A programming run: the panel as it was when the run began, before any
  // body of it was built; the run marks the panel written only when it is
  // still so (library::MarkPanelWritten).
  library::PanelChangeStamp stamp;
  bool MayHoldPartOfConfiguration() const { return configurationTaken || configurationPending; }
  // The panel type of the family (11, 17), 0 for none.
  int PanelType() const { return family == kOlminFamily ? 11 : family == kPeltanFamily ? 17 : 0; }
};

// The family of a panel type: 5 for 11, 7 for 17, 0 for any other.
inline int FamilyOf(int panelType) { return panelType == 11 ? kOlminFamily : panelType == 17 ? kPeltanFamily : 0; }

class PanelLink {
 public:
  PanelLink();
  ~PanelLink();
  PanelLink(const PanelLink&) = delete;
  PanelLink& operator=(const PanelLink&) = delete;

  // ------------------------------------------------------------ seams
  serial::CommPort& Port() { return *port_; }
  // The timers (not owned; nullptr: none, so nothing is armed).
  void SetTimers(ExchangeTimers* timers) { timers_ = timers; }
  // The progress display (not owned; nullptr: the program's FSplash).
  void SetProgress(model::Progress* progress) { progress_ = progress; }
  ExchangeWaits& Waits() { return waits_; }
  LinkHooks& Hooks() { return hooks_; }
  void SetClock(std::function<ClockReading()> clock);
  void SetScrambleDraw(ScrambleDraw draw) { draw_ = std::move(draw); }
  // The last COM port tried by the scan (16 ports).
  static constexpr int kLastScanPort = 16;

  // ------------------------------------------------------------ state
  Bytes ExportBuffer;   // the body of the next request
  Bytes SendBuffer;     // the last frame built
  Bytes ReceiveBuffer;  // the reply being assembled
  int ReceivedCount() const { return static_cast<int>(ReceiveBuffer.size()); }
  int PendingCommand = 0;  // the command of the last request; 0: no exchange
  int RetryCount = 0;
  int ProgramStep = 0;
  bool ClearLogOnProgramming = false;
  int ProgramRecordNumber = 0;
  std::int32_t ProgramPanelVersion = 0;
  Bytes ProgramSchedule;
  LogPositions Log;
  Sequence Running() const { return sequence_; }
  const Exchange& Current() const { return exchange_; }
  // Starts the state of a new exchange (a command's first act).
  void BeginExchange(Intent intent, int family, std::int32_t panel);

  // ------------------------------------------------------------ frames
  // Fills SendBuffer: the body rebuilt from the ExportCommand row of the
  // family and command for the exchange's panel and key (rebuild) or taken
  // from ExportBuffer (which the build only reads), the command's fields
  // written, the frame of the family built. Raises FrameError, or the
  // database's or the body builder's error; SendBuffer is then unchanged.
  void BuildPanelFrame(int command, bool scramble, bool rebuild, int family);

  // ------------------------------------------------------------ exchange
  // Builds and sends one request and arms the pump and the time-out. False
  // when the frame did not go out (only the time-out is armed then; what
  // failed, its body's build or the port, is kept for EndAfterFailedSend). A
  // log reading whose window was closed or refreshed meanwhile ends instead,
  // nothing sent; that is no failure (true).
  bool SendPanelCommand(int command, bool rebuild, bool scramble, int family);
  // The same with the step text "Пожалуйста, подождите! " + the command's
  // name + "..." shown first; false also when the command has no row.
  bool SendStepCommand(int command, bool rebuild, bool scramble, int family);
  // Ends the exchange after a send that failed, with what failed: the
  // request's body that could not be built (ImageError, with the builder's
  // words), or the port that refused it (PortError).
  void EndAfterFailedSend();
  // Acts on the complete reply in ReceiveBuffer.
  void HandlePanelReply(int family);
  // Ends the exchange: time-out stopped, progress closed, pending command
  // and cancel cleared, port closed, the devices given back (the claim),
  // the result shown with `detail` (what failed; for Programmed, why the
  // panel is still marked changed). A programming run that ends otherwise
  // than programmed once the panel may hold part of its configuration marks
  // the panel changed first (its node and an open card show it) and says
  // that it must be programmed again.
  void EndPanelExchange(ExchangeResult result, const QString& detail = {});

  // The ticks of the main window's two timers.
  void TimerInPocket_Timer();
  void TControlTimeOut_Timer();

  // ------------------------------------------------------------ discovery
  // Finds the panel of the selected panel's type on COM 1..16, leaves the
  // port open at "9600,n,8,1" and PanelPort set. False after a message.
  bool OpenPanelPort(int panelType, bool versionCheck);
  // The first port whose answer to SendBuffer has exactly `replyLength`
  // bytes (and the firmware version when asked), or 0. The port is closed
  // on return.
  int ScanPanelPorts(int replyLength, bool versionCheck);

  // ------------------------------------------------------------ programming
  void ProgramOlminPanel();
  void OlminProgrammingStep(int mode);
  void ProgramPeltanPanel();
  void PeltanProgrammingStep(int mode);

  // ------------------------------------------------------------ event log
  LogReading LogState;
  // Starts reading the selected panel's log (the port is open): loads the
  // log window, resets the reading and sends the first request.
  void StartLogReading();
  // Acts on a log reply in ReceiveBuffer. Raises FrameError for a reply too
  // short for the fields read from it (the exchange then ends with a
  // message).
  void HandleLogReply();
  // One step of the binary search for the first (lower) or last boundary:
  // false when another probe went out, true when the boundary is settled.
  bool SearchLogStep(double date, bool lower);
  // The range window's "Прочитать": the search for the chosen dates starts
  // with its first probe. False (nothing sent) when no reading waits.
  bool StartRangeSearch(double from, double to);
  // The end of the range window, whatever ends it (its "Отменить", Escape,
  // the close of its window, the closing of the child windows): the reading
  // ends without a message and without a request; the port stays open and
  // the log window as it is.
  void AbandonLogReading();
  // The request for the event LogCurrent of the reading's panel type.
  void SendLogRequest();
  // The log window was unloaded (its "Закрыть"): a reading under way ends
  // as its cancel ends it (no message, the child windows closed), and no
  // request goes out after it. It ends at the pump's next tick, or where the
  // reading next lets window events run (before any request it would send).
  // A read asked by "Обновить" and not yet begun is dropped.
  void LogWindowClosed();
  // The log window's "Обновить": `read` (the read command) runs at once when
  // no exchange runs. A reading or a clear of this link's log under way is
  // given way to: `read` runs once it is over, from the event loop, so that
  // the panel sees one exchange at a time. A log reading under way is ended
  // for it as its cancel ends it, but the log window stays: nothing more of
  // it is asked of the panel (a request out is let be answered, or time out,
  // and its answer is dropped) and nothing of it is added to the window; a
  // clear runs to its end first. While any other exchange holds the devices
  // (a programming run, the programmer, the key window) the read is refused
  // as every command is (library::RefuseExchange), before anything changes:
  // false, and neither `accepted` nor `read` runs. Taken, `accepted` runs
  // first, at once (the window empties its list), and the result is true.
  bool ReadLogAgain(std::function<void()> read, const std::function<void()>& accepted = {});

  // ------------------------------------------------------------ commands
  // Each command claims the devices first (library::ClaimExchange): while
  // another exchange runs it is refused with a message naming it and
  // nothing is done, sent or closed; the claim is given back when the
  // exchange ends (or at once when none starts).
  // "Журнал событий" (context command 23): finds the selected panel and
  // reads its log (type 11 after its identity answer).
  void ReadPanelLog();
  // "Очистить журнал событий" (24): asks, then clears a type-11 panel's log.
  void ClearPanelLog();
  // "Считать журнал событий" of the COM-порт menu: finds the connected
  // type-11 panel, looks it up and reads its log.
  void FindAndReadLog();
  // "Идентифицировать прибор": finds the connected type-11 panel and asks
  // its identity; its card opens when the database knows it.
  void IdentifyPanel();
  // "через СОМ-порт": programs the selected panel by its type. A run reads
  // the panel's change stamp before anything of it is built and, once
  // everything is sent, marks it written only when it has not changed since
  // (a change saved meanwhile keeps it marked changed, and the end says so).
  void ProgramSelectedPanel();

 private:
  struct Bar {
    int maximum = 0, value = 0;
    std::string text;
    bool shown = false;
  };
  model::Progress& Progress();
  void ShowBar();
  void CloseBar();
  void Sleep(std::chrono::milliseconds wait);
  void PumpEvents();
  std::int32_t SelectedPanel() const;
  int SelectedPanelType() const;
  bool OlminAction();  // one step; true when the call goes on with the next step at once
  void HandleOlminReply();
  void HandlePeltanReply();
  void IdentityCheck(std::uint32_t id);
  void PeltanRetryPath();
  void ReopenPort();
  void FinishQuietly();
  // Marks a programming run's panel changed when it may hold part of its
  // configuration; true when it did.
  bool MarkPartlyProgrammed();
  // The end of a programming run that sent everything: the panel marked
  // written (with the journal row when `journal`) unless it changed since
  // the run began, its node told, the exchange ended as programmed.
  void MarkProgrammed(bool journal);
  // Claims the devices for a command of the link (library::ClaimExchange);
  // false, after the refusal, while another exchange runs. A claim the link
  // holds is kept until its exchange is over.
  bool Claim(const QString& what);
  // The request `command` of the exchange's family as a message names it:
  // «its ExportCommand name», or its number.
  QString CommandTitle(int command) const;
  // What the panel did wrong with the request under way, for PanelError.
  QString ReplyFaultText(const char* what) const;
  void ConfigurationAnswered(bool taken);
  bool SendOrFail(int command, bool rebuild, bool scramble);
  void FinishLogReading();
  // Unloads the period window of a reading, when it is loaded, without its
  // unload ending the reading again.
  void CloseRangeWindow();
  void ShowLogWindow();
  void SetMainPointer(int pointer);
  void AddLogEvent(int code, double date);
  // Whether the log window was closed during the reading: the reading is
  // then over (ended here, when it was not yet).
  bool ClosedLogWindowEnds();
  // Whether "Обновить" was pressed during a log exchange: it is then over
  // (ended here, quietly and with the log window kept, when it was not yet).
  bool RefreshEndsReading();
  bool WindowEndsReading() { return ClosedLogWindowEnds() || RefreshEndsReading(); }
  // An exchange is under way: a request out or a reply being handled, a
  // programming sequence, or a log reading (waiting for the period too).
  bool ExchangeUnderWay() const { return readingLog_ || PendingCommand != 0 || sequence_ != Sequence::None; }
  bool IsLogExchange() const {
    return exchange_.intent == Intent::ReadLog || exchange_.intent == Intent::FindAndReadLog;
  }
  // The read asked by "Обновить", once no call into the link is under way
  // and no exchange runs.
  void ReadAgainWhenIdle();
  void RunReadAgain();
  // Marks a call into the link from outside (a timer's tick, a window's
  // button, a command): when the outermost one returns, a read asked for
  // meanwhile may start.
  class Call {
   public:
    explicit Call(PanelLink& link) : link_(link) { ++link_.calls_; }
    ~Call() {
      if (--link_.calls_ > 0) return;
      // A command that started no exchange (refused, no panel found) gives
      // the devices back.
      if (!link_.ExchangeUnderWay()) link_.claim_.Release();
      link_.ReadAgainWhenIdle();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    PanelLink& link_;
  };

  std::unique_ptr<serial::CommPort> port_;
  ExchangeTimers* timers_ = nullptr;
  model::Progress* progress_ = nullptr;
  ExchangeWaits waits_;
  LinkHooks hooks_;
  std::function<ClockReading()> clock_;
  ScrambleDraw draw_;
  Sequence sequence_ = Sequence::None;
  bool readingLog_ = false;          // a log reading has started and not finished
  bool logWindowClosed_ = false;     // its window was closed during the exchange
  bool awaitingReply_ = false;       // a request is out and its reply not yet read
  int calls_ = 0;                    // calls into the link under way (nested)
  std::function<void()> readAgain_;  // the read "Обновить" asked for
  std::unique_ptr<QObject> poster_;  // runs readAgain_ from the event loop
  LogKeyNames logKeys_;              // the key names of the reading's panel
  Bar bar_;
  Exchange exchange_;
  library::ExchangeClaim claim_;  // the devices, while a command of the link runs
  struct SendFailure {
    ExchangeResult result = ExchangeResult::NoAnswer;
    QString detail;
  } sendFailure_;  // why the last send did not go out
};

// The program's one link (the main window's port).
PanelLink& Link();

// Puts the link on the main window's two timers; their ticks are
// ReplyPumpTick and ReplyTimeOutTick.
void AttachReplyTimers(QTimer* pump, QTimer* timeOut);
void ReplyPumpTick();
void ReplyTimeOutTick();

}  // namespace vx::links
