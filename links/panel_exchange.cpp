// The exchange driver of the panel link: building and sending requests,
// the reply pump and its time-out, acting on replies, ending an exchange.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <thread>

#include "core/context_services.h"
#include "core/progress_window.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "forms/card_registry.h"
#include "library/panel_image.h"
#include "library/panel_marks.h"
#include "library/panel_status.h"
#include "library/window_lock.h"
#include "links/flog.h"
#include "links/panel_link.h"
#include "model/check_tables.h"
#include "platform/db/recordset.h"
#include "platform/ui/cursor.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/tree_engine.h"

namespace vx::links {

namespace {

// Both directions use this one table: BuildCrcFrame scrambles requests with it and
// DecodeOlminReply descrambles replies with it.
const std::array<std::uint8_t, 128>& Table() { return model::ScrambleTableValues(); }

// Every database read in this file goes through the shared local base, with params bound in order
// to the ? placeholders.
db::Recordset Query(const std::string& sql, const std::vector<db::Value>& params = {}) {
  return core::Shared().LocalBase.OpenRecordset(sql, params);
}

// A null value reads as 0, so it shows as "0000"; 7 gives "0007". A value longer than four digits
// keeps all its digits, because rightJustified does not truncate by default.
QString Format4(const db::Value& v) {
  return QString::number(v.IsNull() ? 0 : v.ToLong()).rightJustified(4, QLatin1Char('0'));
}

// "P Ольмин-100 (Объект 'O N')" of the first row of a panel lookup.
QString RegisteredAs(db::Recordset& rs) {
  // Reads only the current row, so callers check Eof first. The text ends in "')'!", and
  // IdentityCheck chops that last character when it embeds the text in a question.
  return Format4(rs["НОМЕР_ПРИБОРА"]) + QStringLiteral(" Ольмин-100 (Объект '") + Format4(rs["НОМЕР_ОБЪЕКТА"]) +
         QStringLiteral(" ") + QString::fromStdString(rs["НАИМЕНОВАНИЕ"].ToText()) + QStringLiteral("')'!");
}

// The LEFT JOIN still returns a row for a panel with no site. Its site fields are then null, which
// IdentityCheck reads as site 0.
db::Recordset PanelById(std::uint32_t id) {
  return Query(
      "SELECT ПРИБОР.КОД_ПРИБОРА,ПРИБОР.КОД_ОБЪЕКТА, ОБЪЕКТ.НАИМЕНОВАНИЕ, ПРИБОР.НОМЕР_ПРИБОРА, "
      "ОБЪЕКТ.НОМЕР_ОБЪЕКТА FROM ПРИБОР LEFT JOIN ОБЪЕКТ ON ПРИБОР.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА WHERE "
      "ПРИБОР.ИДЕНТИФИКАТОР=?",
      {db::Value(static_cast<long long>(id))});
}

// Date and time come from one currentDateTime call, so the fields cannot straddle a second or a
// day boundary. This is the default clock_ that SetClock falls back to.
ClockReading ComputerClock() {
  const QDateTime now = QDateTime::currentDateTime();
  return {now.date().year(), now.date().month(),  now.date().day(),
          now.time().hour(), now.time().minute(), now.time().second()};
}

// Zero-pads to seven digits so that the tree keys concatenated from codes keep a fixed width: site
// 5 and panel 12 give the key "B2" + "0000005" + "0000012".
QString NodeCode(std::int32_t code) { return QString::number(code).rightJustified(7, QLatin1Char('0')); }

// Selects the panel's node in the current tree (its site and the site's
// panels opened first, which loads them) and makes the panel the current
// context.
void SelectPanelInTree(std::int32_t panel, std::int32_t site) {
  // Any failure in the tree path falls back to setting the record context directly, and a failure
  // there is swallowed too.
  try {
    if (ui::KeyedTreeView* view = tree::FindTreeControl(core::Shared().CurrentTreeIndex)) {
      // The site's two parent keys are expanded before the panel's key is looked up. A missing
      // node is skipped, not treated as an error.
      for (const QString& key : {QStringLiteral("A2") + NodeCode(site), QStringLiteral("B1") + NodeCode(site)})
        if (ui::TreeNode* node = view->Find(key)) node->SetExpanded(true);
      if (ui::TreeNode* node = view->Find(QStringLiteral("B2") + NodeCode(site) + NodeCode(panel))) {
        view->SetSelectedNode(node);
        node->EnsureVisible();
      }
    }
    // Runs only when the tree path threw nothing, even if no tree view or node was found.
    tree::SetCurrentContext(model::cls::Panel, panel);
  } catch (const std::exception&) {
    // Without the tree the panel is still the current context.
    try {
      core::SetRecordContext(model::cls::Panel, panel);
    } catch (const std::exception&) {
      // Without the tree or the record the panel is still selected below.
    }
  }
  // Always reached, so the selection and the current class name the panel whatever happened in the
  // tree above.
  core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel) = panel;
  core::Shared().CurrentClassId = model::cls::Panel;
}

// Installed as hooks_.showPanel and used after an identification. The card window is shown only
// when a card form can be selected and one loads.
void ShowPanelInTree(std::int32_t panel, std::int32_t site) {
  SelectPanelInTree(panel, site);
  if (!forms::SelectCardForm()) return;
  if (QWidget* card = forms::LoadSelectedCard()) {
    ui::WindowFrame(card)->show();
  }
}

// Installed as hooks_.panelMarked, which runs after the panel's write marks change. Tree errors
// are swallowed so that marking never fails because of the view.
void RefreshPanelNode(std::int32_t panel) {
  try {
    tree::RefreshTree(tree::RefreshKind::Refresh, model::cls::Panel, panel, 1, 0, false);
  } catch (const std::exception&) {
    // Without the tree there is no node to colour.
  }
}

// Whether a request of a programming run writes the panel's configuration
// (not the identity, the scramble table or a probe).
bool IsConfigurationRequest(int family, int command) {
  // Only requests listed here set configurationPending in SendPanelCommand. Any family other than
  // the two known ones always gives false.
  if (family == kOlminFamily) {
    switch (command) {
      case olmin::kPanelSettings:
      case olmin::kZoneSettings:
      case olmin::kOutputSettings:
      case olmin::kKey:
      case olmin::kWeekly:
      case olmin::kDated:
      case olmin::kHolidays:
      case olmin::kClearLog: return true;
      default: return false;
    }
  }
  if (family == kPeltanFamily)
    return command == peltan::kPanelSettings || command == peltan::kClock || command == peltan::kOutputSettings;
  return false;
}

// Installed as hooks_.programmed, which EndPanelExchange calls only on a Programmed result and
// before the message box.
void RefreshOpenPanelCard() {
  library::RefreshPanelStatus();
  // A card being edited keeps its flag: its save still marks the panel,
  // whose run did not carry that edit.
  if (core::Shared().EditState == model::EditStateKind::StateView) core::Shared().PanelChanged = false;
}

}  // namespace

// A SilentEnd gives empty text, which EndPanelExchange takes as "show no box". The PanelError text
// already ends in "! ", so the detail is appended without a line break.
ResultMessage ExchangeResultMessage(ExchangeResult result) {
  switch (result) {
    case ExchangeResult::NoAnswer: return {QStringLiteral("Прибор не отвечает!"), ui::vbCritical};
    case ExchangeResult::Programmed: return {QStringLiteral("Прибор успешно запрограммирован!"), ui::vbInformation};
    case ExchangeResult::JumperError:
      return {QStringLiteral("Ошибка! Возможно, не снята перемычка программирования прибора."), ui::vbCritical};
    case ExchangeResult::PanelError: return {QStringLiteral("Ошибка! "), ui::vbCritical};
    case ExchangeResult::ImageError:
      return {QStringLiteral("Ошибка! Не удалось построить данные для прибора."), ui::vbCritical};
    case ExchangeResult::PortError:
      return {QStringLiteral("Ошибка! Не удалось передать команду прибору через СОМ-порт."), ui::vbCritical};
    case ExchangeResult::SilentEnd: break;
  }
  return {};
}

// ---------------------------------------------------------------- timers

QtExchangeTimers::QtExchangeTimers(QTimer* pump, QTimer* timeOut) : pump_(pump), timeOut_(timeOut) {}
// Every timer call tolerates a null QTimer and then does nothing.
void QtExchangeTimers::ArmPump() {
  if (pump_) pump_->start();
}
void QtExchangeTimers::DisarmPump() {
  if (pump_) pump_->stop();
}
void QtExchangeTimers::ArmTimeOut() {
  if (timeOut_) timeOut_->start();
}
void QtExchangeTimers::DisarmTimeOut() {
  if (timeOut_) timeOut_->stop();
}

// ---------------------------------------------------------------- the link

PanelLink::PanelLink() : port_(std::make_unique<serial::CommPort>()), clock_(ComputerClock) {
  hooks_.showPanel = ShowPanelInTree;
  hooks_.selectPanel = SelectPanelInTree;
  hooks_.panelMarked = RefreshPanelNode;
  hooks_.programmed = RefreshOpenPanelCard;
  hooks_.closeChildForms = [] { library::CloseChildForms(); };
  // These capture this, which is fine for the program-wide link from Link(), a static that lives
  // until exit.
  hooks_.startLogReading = [this] { StartLogReading(); };
  hooks_.handleLogReply = [this] { HandleLogReply(); };
  hooks_.logCleared = [] {
    // The cleared log shows as an empty list.
    if (FLog* window = LogWindow()) {
      window->LV->ClearItems();
      ui::WindowFrame(window)->show();
      window->SetCommandButton();
    }
  };
}

PanelLink::~PanelLink() = default;

// Passing an empty function restores the computer clock, so clock_ is never empty when
// BuildPanelFrame calls it.
void PanelLink::SetClock(std::function<ClockReading()> clock) { clock_ = clock ? std::move(clock) : ComputerClock; }

// Uses the injected progress_ when one is set, and otherwise a single static window shared by
// every exchange.
model::Progress& PanelLink::Progress() {
  static core::ProgressWindow window;
  return progress_ ? *progress_ : window;
}

// Marks the bar as shown so that CloseBar knows it has something to finish.
void PanelLink::ShowBar() {
  bar_.shown = true;
  Progress().Start(bar_.maximum, bar_.text, bar_.value);
}

// The shown flag makes this idempotent: EndPanelExchange and FinishQuietly both call it, and only
// the first call reaches Finish.
void PanelLink::CloseBar() {
  if (!bar_.shown) return;
  bar_.shown = false;
  Progress().Finish();
}

// A zero or negative wait returns at once instead of sleeping.
void PanelLink::Sleep(std::chrono::milliseconds wait) {
  if (wait.count() > 0) std::this_thread::sleep_for(wait);
}

// Does nothing without a QCoreApplication instance, so the link can run without an event loop.
void PanelLink::PumpEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

std::int32_t PanelLink::SelectedPanel() const {
  return core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel);
}

int PanelLink::SelectedPanelType() const {
  return core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel);
}

// Resetting exchange_ wholesale stops the key, stamp and configuration flags of the previous
// exchange from leaking into this one. The caller sets the remaining fields after this call.
void PanelLink::BeginExchange(Intent intent, int family, std::int32_t panel) {
  exchange_ = {};
  logWindowClosed_ = false;
  exchange_.intent = intent;
  exchange_.family = family;
  exchange_.panel = panel;
}

void PanelLink::BuildPanelFrame(int command, bool scramble, bool rebuild, int family) {
  if (family != kOlminFamily && family != kPeltanFamily) return;
  Bytes body;
  // The body is built freshly from the database rules for the exchange's panel, and key when
  // relevant.
  if (rebuild) {
    // The body for the exchange's panel and, for the key record, its key.
    library::PanelImageRequest request;
    request.panelCode = exchange_.panel;
    request.keyCode = exchange_.key;
    library::PanelImageResult built = library::BuildCommandBody(family, command, request);
    if (!built.ok()) throw FrameError(built.error);
    body = std::move(built.bytes);
  } else {
    // Without a rebuild, the body already prepared in ExportBuffer is sent as it is.
    body = ExportBuffer;
  }
  try {
    // Command-specific fields are written into the body before framing, and clock_ is read anew
    // for each frame.
    WriteCommandFields(family, command, body, Log, clock_());
    // A type-11 (kOlminFamily) body gets a CRC frame, scrambled when asked, using draw_ for the
    // random values. A type-17 (kPeltanFamily) body gets a sum-checked frame carrying the command
    // byte.
    SendBuffer = family == kOlminFamily ? BuildCrcFrame(body, scramble, Table(), draw_) : BuildSumFrame(command, body);
  } catch (const FrameError&) {
    throw FrameError("Данные команды (" + std::to_string(body.size()) + " байт) не укладываются в кадр прибора.");
  }
}

// Returns false only when nothing went out, with the cause left in sendFailure_ for
// EndAfterFailedSend. The time-out is armed even then, so an exchange that the caller fails to end
// still ends on NoAnswer.
bool PanelLink::SendPanelCommand(int command, bool rebuild, bool scramble, int family) {
  bool sent = false;
  sendFailure_ = {};
  try {
    BuildPanelFrame(command, scramble, rebuild, family);
  } catch (const std::exception& e) {
    sendFailure_ = {ExchangeResult::ImageError, QStringLiteral("Команда ") + CommandTitle(command) +
                                                    QStringLiteral(": ") + QString::fromUtf8(e.what())};
    if (timers_) timers_->ArmTimeOut();
    return false;
  }
  try {
    PumpEvents();
    // When the window ends the reading, this returns true with nothing sent, so callers do not
    // report a send failure.
    if (WindowEndsReading()) return true;
    port_->Output(SendBuffer);
    sent = true;
    // awaitingReply_ and PendingCommand are set only after Output succeeds. The pump and
    // HandlePanelReply rely on them to tell a reply from stray bytes.
    awaitingReply_ = true;
    PendingCommand = command;
    // Only programming runs flag a configuration request. MarkPartlyProgrammed later reads this
    // flag to decide whether the panel may hold part of a configuration.
    if (exchange_.intent == Intent::Program && IsConfigurationRequest(family, command))
      exchange_.configurationPending = true;
    PumpEvents();
    if (timers_) {
      timers_->ArmPump();
      timers_->ArmTimeOut();
    }
  } catch (const std::exception& e) {
    // An exception after the frame went out keeps sent true and records no failure; the time-out
    // armed below still covers a missing reply.
    if (!sent)
      sendFailure_ = {ExchangeResult::PortError, QStringLiteral("Команда ") + CommandTitle(command) +
                                                     QStringLiteral(": ") + QString::fromUtf8(e.what())};
    if (timers_) timers_->ArmTimeOut();
  }
  return sent;
}

// The step's name from ExportCommand labels the progress bar. A missing row or a failed read
// records an ImageError and returns before the bar shows or anything is sent.
bool PanelLink::SendStepCommand(int command, bool rebuild, bool scramble, int family) {
  try {
    db::Recordset rs =
        Query("SELECT * FROM ExportCommand WHERE ArrayID=? AND CommandNum=?", {db::Value(family), db::Value(command)});
    if (rs.Eof()) {
      sendFailure_ = {ExchangeResult::ImageError, QStringLiteral("Среди правил образов (ExportCommand) нет команды ") +
                                                      QString::number(command) + QStringLiteral(".")};
      return false;
    }
    bar_.text = "Пожалуйста, подождите! " + rs["Name"].ToText() + "...";
  } catch (const std::exception& e) {
    sendFailure_ = {ExchangeResult::ImageError,
                    QStringLiteral("Не удалось прочитать правила образов: ") + QString::fromUtf8(e.what())};
    return false;
  }
  ShowBar();
  PumpEvents();
  return SendPanelCommand(command, rebuild, scramble, family);
}

// Reports whatever the most recent SendPanelCommand or SendStepCommand recorded, so it must be
// called right after the failed send.
void PanelLink::EndAfterFailedSend() { EndPanelExchange(sendFailure_.result, sendFailure_.detail); }

// Looks up the name under exchange_.family. A missing, null or empty name gives the number
// instead, e.g. "№7".
QString PanelLink::CommandTitle(int command) const {
  try {
    db::Recordset rs = Query("SELECT Name FROM ExportCommand WHERE ArrayID=? AND CommandNum=?",
                             {db::Value(exchange_.family), db::Value(command)});
    if (!rs.Eof() && !rs[0].IsNull() && !rs[0].ToText().empty())
      return QStringLiteral("«") + QString::fromStdString(rs[0].ToText()) + QStringLiteral("»");
  } catch (const std::exception&) {
    // named by its number below
  }
  return QStringLiteral("№") + QString::number(command);
}

// Reads PendingCommand, so it must be evaluated before EndPanelExchange resets it to 0, as it is
// when passed as an argument.
QString PanelLink::ReplyFaultText(const char* what) const {
  return QString::fromUtf8(what) + QStringLiteral(" ") + CommandTitle(PendingCommand) + QStringLiteral(".");
}

// A refused claim leaves the previous claim_ untouched. A granted one is held until
// EndPanelExchange or FinishQuietly releases it.
bool PanelLink::Claim(const QString& what) {
  library::ExchangeClaim claim = library::ClaimExchange(what);
  if (!claim) return false;
  claim_ = std::move(claim);
  return true;
}

void PanelLink::EndPanelExchange(ExchangeResult result, const QString& detail) {
  try {
    // Both timers stop first, so no tick can re-enter this exchange while it is being torn down.
    if (timers_) {
      timers_->DisarmTimeOut();
      // The pump goes too: nothing is outstanding once the exchange ends.
      timers_->DisarmPump();
    }
    CloseBar();
    // The period window of a reading goes with it, whatever ended it (a
    // port gone, a panel silent, a reply that cannot be read).
    CloseRangeWindow();
    PumpEvents();
    // These resets make HandlePanelReply ignore any late reply, because both PendingCommand and
    // sequence_ are now empty.
    PendingCommand = 0;
    awaitingReply_ = false;
    // Clearing the cancel answer stops a cancel of this exchange from ending the next one at its
    // first pump tick.
    core::Shared().UserAnswer = 0;
    sequence_ = Sequence::None;
    SetMainPointer(ui::vbDefault);
    // A reading that ends early keeps the rows read so far in its window
    // (a cancel closes it with the other child windows).
    if (readingLog_ && result != ExchangeResult::SilentEnd) ShowLogWindow();
    readingLog_ = false;
    // The port is closed before marks and messages, so the panel is free while the box waits on
    // the user.
    if (port_->IsOpen()) port_->Close();
    // A successful run skips this through the short circuit. Any other end may mark the panel as
    // partly written when a configuration request was under way.
    const bool cutShort = result != ExchangeResult::Programmed && MarkPartlyProgrammed();
    claim_.Release();
    ResultMessage message = ExchangeResultMessage(result);
    if (!detail.isEmpty()) {
      // A Programmed result that carries a detail, such as a failed or stale mark, turns the box
      // from information into an exclamation.
      message.text += (result == ExchangeResult::PanelError ? QString() : QStringLiteral("\n")) + detail;
      if (result == ExchangeResult::Programmed) message.icon = ui::vbExclamation;
    }
    if (cutShort) {
      // A run cut short with no message of its own, such as a SilentEnd, still tells the user;
      // every cut run also asks for programming again.
      if (message.text.isEmpty()) message = {QString::fromUtf8(kRunCutText), ui::vbExclamation};
      message.text += QStringLiteral("\n") + QString::fromUtf8(kProgramAgainText);
    }
    // An open panel card shows the panel's status as the run left it while
    // the box tells of the run.
    if (result == ExchangeResult::Programmed && hooks_.programmed) hooks_.programmed();
    if (!message.text.isEmpty()) ui::MsgBox(message.text, message.icon);
    // Child forms close only after a silent end, once the box step has passed.
    if (result == ExchangeResult::SilentEnd && hooks_.closeChildForms) hooks_.closeChildForms();
  } catch (const std::exception&) {
    // The exchange is over whatever its tidying meets; the end is still announced below.
  }
  // Outside the try, so the ended hook hears every result even when the tidying above threw.
  if (hooks_.ended) hooks_.ended(result);
}

// Returns true whenever the panel may hold part of a configuration, even if marking it then fails
// and only an error is shown. Both configuration flags are cleared in every case, so a second call
// returns false. A panel of 0 means no registered panel and is never marked.
bool PanelLink::MarkPartlyProgrammed() {
  const bool mayHoldPart = exchange_.intent == Intent::Program && exchange_.MayHoldPartOfConfiguration();
  exchange_.configurationTaken = exchange_.configurationPending = false;
  if (!mayHoldPart || exchange_.panel == 0) return false;
  try {
    library::MarkPanelPartlyWritten(exchange_.panel);
    if (hooks_.panelMarked) hooks_.panelMarked(exchange_.panel);
    library::RefreshPanelStatus();
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
  }
  return true;
}

// The panel is copied before EndPanelExchange runs. A false result from MarkPanelWritten means the
// data changed since it was built, and that text goes out with the Programmed result.
void PanelLink::MarkProgrammed(bool journal) {
  const std::int32_t panel = exchange_.panel;
  bool marked = false;
  try {
    marked = library::MarkPanelWritten(exchange_.stamp, journal);
  } catch (const std::exception& e) {
    // The panel holds what was sent, but the mark was not stored: the marks
    // stay as they were.
    exchange_.configurationTaken = exchange_.configurationPending = false;
    EndPanelExchange(ExchangeResult::PanelError,
                     QStringLiteral("Прибор запрограммирован, но отметить это в базе данных не удалось: ") +
                         QString::fromUtf8(e.what()));
    return;
  }
  if (hooks_.panelMarked) hooks_.panelMarked(panel);
  EndPanelExchange(ExchangeResult::Programmed, marked ? QString() : QString::fromUtf8(library::kChangedSinceBuiltText));
}

// The panel answered the configuration request under way: taken, or refused.
void PanelLink::ConfigurationAnswered(bool taken) {
  // Answers that come outside a pending configuration request are ignored. A refusal clears only
  // the pending flag, so a run that an earlier step already took still counts as taken.
  if (!exchange_.configurationPending) return;
  exchange_.configurationPending = false;
  if (taken) exchange_.configurationTaken = true;
}

// Tears down like EndPanelExchange but shows no box, changes no marks, shows no log window and
// leaves UserAnswer as it is. The ended hook gets nullopt instead of a result.
void PanelLink::FinishQuietly() {
  if (timers_) {
    timers_->DisarmTimeOut();
    timers_->DisarmPump();
  }
  CloseBar();
  CloseRangeWindow();
  PendingCommand = 0;
  awaitingReply_ = false;
  sequence_ = Sequence::None;
  readingLog_ = false;
  SetMainPointer(ui::vbDefault);
  try {
    if (port_->IsOpen()) port_->Close();
  } catch (const std::exception&) {
    // best effort: the exchange ends silently; the next scan closes a port still open before it opens one
  }
  claim_.Release();
  if (hooks_.ended) hooks_.ended(std::nullopt);
}

// ---------------------------------------------------------------- the pump

void PanelLink::TimerInPocket_Timer() {
  const Call call(*this);
  // The pump is off during each tick, and every path that wants another look re-arms it. A closed
  // port returns without re-arming, which stops the pump.
  if (timers_) timers_->DisarmPump();
  core::SharedState& s = core::Shared();
  int waiting = 0;
  try {
    if (!port_->IsOpen()) return;
    waiting = port_->InBufferCount();
  } catch (const std::exception&) {
    if (timers_) timers_->ArmPump();
    return;
  }
  // A cancel, or the log window closed, ends the exchange at the next look,
  // whether bytes wait or not; "Обновить" ends a log reading once no reply
  // of it is awaited (the reply awaited is read, and dropped, below).
  if (ClosedLogWindowEnds()) return;
  if (!awaitingReply_ && RefreshEndsReading()) return;
  // An answer of 1 is taken as the user's cancel.
  if (s.UserAnswer == 1) {
    EndPanelExchange(ExchangeResult::SilentEnd);
    return;
  }
  // Fewer than two bytes cannot start a frame. The pump looks again, and the time-out keeps
  // running.
  if (waiting < 2) {
    if (timers_) timers_->ArmPump();
    return;
  }
  // Once a frame starts arriving, the overall time-out stops; the read loop's own wait guards
  // against a frame that stalls.
  if (timers_) timers_->DisarmTimeOut();
  // Any family other than type 11 is read as type 17.
  const int family = exchange_.family == kOlminFamily ? kOlminFamily : kPeltanFamily;
  // The length byte sits where the builders put it: byte 1 of a CRC frame and byte 0 of a sum
  // frame.
  const int lengthIndex = family == kOlminFamily ? 1 : 0;
  ReceiveBuffer.clear();
  try {
    port_->SetInputLen(2);
    // Asks for just enough bytes at each step. First it reads until the length byte is present,
    // then until the frame holds that many bytes. For a type-11 reply, after two bytes with byte 1
    // equal to 30, it asks for 28 more.
    for (;;) {
      if (!port_->WaitForInput(1, waits_.pumpRead)) {
        // The frame stopped half-way: it is dropped, and the time-out runs
        // again so that a panel that says no more ends the exchange.
        ReceiveBuffer.clear();
        if (timers_) {
          timers_->ArmPump();
          timers_->ArmTimeOut();
        }
        return;
      }
      const serial::Bytes chunk = port_->Input();
      ReceiveBuffer.insert(ReceiveBuffer.end(), chunk.begin(), chunk.end());
      if (ReceivedCount() <= lengthIndex) {
        port_->SetInputLen(lengthIndex + 1 - ReceivedCount());
        continue;
      }
      const int length = ReceiveBuffer[static_cast<std::size_t>(lengthIndex)];
      if (ReceivedCount() < length) {
        port_->SetInputLen(length - ReceivedCount());
        continue;
      }
      break;
    }
  } catch (const std::exception&) {
    EndPanelExchange(ExchangeResult::NoAnswer);
    return;
  }
  // The reply is complete. A pending "Обновить" may still drop it here, before it is acted on.
  awaitingReply_ = false;
  if (RefreshEndsReading()) return;
  HandlePanelReply(family);
}

void PanelLink::TControlTimeOut_Timer() {
  const Call call(*this);
  // Nothing is awaited any more, which lets RefreshEndsReading end a reading here.
  awaitingReply_ = false;
  // A reading the user asked to read again ends quietly, the request out
  // unanswered; the next reading finds the panel or says it cannot.
  if (RefreshEndsReading()) return;
  EndPanelExchange(ExchangeResult::NoAnswer);
}

// ---------------------------------------------------------------- replies

void PanelLink::HandlePanelReply(int family) {
  try {
    // Bytes that arrive with no command pending and no sequence under way are dropped without a
    // word.
    if (PendingCommand == 0 && sequence_ == Sequence::None) return;  // no exchange: not ours
    if (family == kOlminFamily)
      HandleOlminReply();
    else
      HandlePeltanReply();
  } catch (const std::exception&) {
    // Any exception while acting on a reply becomes a PanelError that names the pending command.
    EndPanelExchange(ExchangeResult::PanelError, ReplyFaultText("Не удалось разобрать ответ прибора на команду"));
  }
}

void PanelLink::HandleOlminReply() {
  OlminReply reply = DecodeOlminReply(ReceiveBuffer, Table());
  // A Status fault means the panel reported an error. A short frame, a bad check or an undecodable
  // frame counts as no answer.
  switch (reply.fault) {
    case ReplyFault::None: break;
    case ReplyFault::Status:
      EndPanelExchange(ExchangeResult::PanelError, ReplyFaultText("Прибор сообщил об ошибке в ответ на команду"));
      return;
    default: EndPanelExchange(ExchangeResult::NoAnswer); return;
  }
  // The handlers below and the log hook read the descrambled frame, not the raw bytes.
  ReceiveBuffer = std::move(reply.frame);
  switch (reply.code) {
    case kIdentityAnswer:
      // An identity answer counts only as the reply to an identity request; otherwise it falls
      // through to the mismatch below.
      if (PendingCommand != olmin::kIdentity) break;
      if (!reply.identity) {
        EndPanelExchange(ExchangeResult::NoAnswer);  // too short to hold the identifier
        return;
      }
      IdentityCheck(*reply.identity);
      return;
    case kLogEventAnswer:
      // Without a log hook, a log answer falls through and is reported as a mismatch.
      if (!hooks_.handleLogReply) break;
      hooks_.handleLogReply();
      return;
    case kDoneAnswer:
      // During a programming sequence, a "done" for any step after the identity means the step was
      // taken, and the sequence moves on.
      if (sequence_ == Sequence::Olmin && exchange_.intent == Intent::Program && PendingCommand != olmin::kIdentity) {
        ConfigurationAnswered(true);
        OlminProgrammingStep(1);
        return;
      }
      // Clearing a log outside a sequence ends quietly first, so the hook shows the empty list
      // with the port already released.
      if (sequence_ == Sequence::None && PendingCommand == olmin::kClearLog) {
        FinishQuietly();
        if (hooks_.logCleared) hooks_.logCleared();
        return;
      }
      break;
    case kRefusalAnswer:
      ConfigurationAnswered(false);
      EndPanelExchange(ExchangeResult::JumperError);
      return;
    default: break;
  }
  // An answer that fits no request under way.
  EndPanelExchange(ExchangeResult::PanelError, ReplyFaultText("Ответ прибора не соответствует команде"));
}

// Checks the connected panel's identifier against the database for the current intent, then starts
// the work that intent needs. Every refusal ends with SilentEnd after its own box.
void PanelLink::IdentityCheck(std::uint32_t id) {
  core::SharedState& s = core::Shared();
  std::int32_t site = 0;
  const Intent intent = exchange_.intent;
  // These intents work on a chosen panel. An identifier of 0, or one equal to the stored value, is
  // accepted without asking.
  if (intent == Intent::Program || intent == Intent::ReadLog || intent == Intent::ClearLog) {
    db::Recordset stored = Query("SELECT ИДЕНТИФИКАТОР FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(exchange_.panel)});
    const bool accepted =
        id == 0 || (!stored.Eof() && !stored[0].IsNull() && stored[0].ToInt64() == static_cast<std::int64_t>(id));
    if (!accepted) {
      db::Recordset other = PanelById(id);
      if (intent == Intent::Program) {
        // A panel under another registration needs the user's consent. A panel registered nowhere
        // goes ahead without asking.
        if (!other.Eof()) {
          const QString question =
              QStringLiteral(
                  "Вы пытаетесь запрограммировать прибор, который ранее был зарегистрирован в базе "
                  "данных как '") +
              RegisteredAs(other).chopped(1) +
              QStringLiteral(
                  "! Если Вы уверены, что это не ошибка, нажмите ДА и процесс программирования будет "
                  "продолжен (журнал событий прибора при этом будет очищен).");
          if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion) != ui::vbYes) {
            EndPanelExchange(ExchangeResult::SilentEnd);
            return;
          }
          // Consent also means the panel's log is cleared during programming, as the question
          // says.
          ClearLogOnProgramming = true;
        }
      } else if (intent == Intent::ReadLog) {
        if (!other.Eof()) {
          ui::MsgBox(QStringLiteral("Попытка чтения журнала прибора, который ранее был зарегистрирован в базе данных "
                                    "как прибор '") +
                         RegisteredAs(other),
                     ui::vbCritical);
          EndPanelExchange(ExchangeResult::SilentEnd);
          return;
        }
        ui::MsgBox(QStringLiteral("Подключенный прибор не зарегистрирован в базе данных!"), ui::vbInformation);
        // Read as the log of a panel found nowhere.
        s.CurrentCommand = model::cmd::ZoneCopyOrFindLog;
        exchange_.intent = Intent::FindAndReadLog;
        exchange_.panel = 0;
      } else {
        ui::MsgBox(other.Eof() ? QStringLiteral("Попытка очистки журнала прибора, незарегистрированным в базе данных!")
                               : QStringLiteral("Попытка очистки журнала прибора, который ранее был зарегистрирован "
                                                "в базе данных как прибор '") +
                                     RegisteredAs(other),
                   ui::vbCritical);
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
    }
  } else if (intent == Intent::Identify || intent == Intent::FindAndReadLog) {
    db::Recordset found = PanelById(id);
    if (found.Eof()) {
      if (intent == Intent::Identify) {
        ui::MsgBox(QStringLiteral("Прибор в базе данных не зарегистрирован!"), ui::vbInformation);
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
      // FindAndReadLog with an unknown identifier goes on with panel 0.
      exchange_.panel = 0;
    } else {
      exchange_.panel = found["КОД_ПРИБОРА"].ToLong();
      site = found["КОД_ОБЪЕКТА"].IsNull() ? 0 : found["КОД_ОБЪЕКТА"].ToLong();
      // A found panel becomes an ordinary ReadLog of that panel, and the tree and selection move
      // to it.
      if (intent == Intent::FindAndReadLog) {
        // Read as the log of the panel found, which the tree now shows.
        s.CurrentSelection(model::sel::Code, model::cls::Panel) = exchange_.panel;
        s.CurrentCommand = model::cmd::ReadLog;
        exchange_.intent = Intent::ReadLog;
        if (hooks_.selectPanel) hooks_.selectPanel(exchange_.panel, site);
      }
    }
  } else {
    EndPanelExchange(ExchangeResult::SilentEnd);
    return;
  }
  PumpEvents();
  // Dispatches on the intent as it may have been changed above: a found panel now reads as
  // ReadLog.
  switch (exchange_.intent) {
    case Intent::Program: OlminProgrammingStep(1); return;
    case Intent::ClearLog:
      // The clear-log request is rebuilt and scrambled; a failed send ends the exchange with the
      // recorded cause.
      if (!SendPanelCommand(olmin::kClearLog, true, true, kOlminFamily)) EndAfterFailedSend();
      return;
    case Intent::Identify:
      FinishQuietly();
      if (hooks_.showPanel) hooks_.showPanel(exchange_.panel, site);
      return;
    case Intent::ReadLog:
    case Intent::FindAndReadLog:
      // A pending "Обновить" ends the reading here, before the first log request goes out.
      if (RefreshEndsReading()) return;
      if (exchange_.intent == Intent::FindAndReadLog) {
        // A panel found nowhere: its log is read without a selection.
        s.CurrentSelection(model::sel::Code, model::cls::Panel) = 0;
      }
      if (!hooks_.startLogReading) {
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
      hooks_.startLogReading();
      return;
    default: EndPanelExchange(ExchangeResult::SilentEnd); return;
  }
}

// An Open failure throws to the caller. From HandlePeltanReply it reaches HandlePanelReply's catch
// and ends the exchange as PanelError.
void PanelLink::ReopenPort() {
  if (port_->IsOpen()) port_->Close();
  port_->Open();
}

void PanelLink::HandlePeltanReply() {
  // Copied because a resend below overwrites PendingCommand.
  const int pending = PendingCommand;
  const PeltanVerdict verdict = JudgePeltanReply(ReceiveBuffer, SendBuffer, pending);
  const bool logCommand = pending == peltan::kLogCounter || pending == peltan::kLogEvent;
  // Outside a log request, only a reply during a type-17 sequence is accepted.
  if (verdict == PeltanVerdict::Foreign || (!logCommand && sequence_ != Sequence::Peltan)) {
    EndPanelExchange(ExchangeResult::PanelError, ReplyFaultText("Ответ прибора не соответствует команде"));
    return;
  }
  if (verdict == PeltanVerdict::Acknowledged) {
    if (logCommand) {
      if (!hooks_.handleLogReply) {
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
      hooks_.handleLogReply();
      return;
    }
    ConfigurationAnswered(true);
    PeltanProgrammingStep(1);
    return;
  }
  // A refusal, or any reply to a log request that is not acknowledged, resends the same command
  // after reopening the port, up to five times in all. After five, a refusal ends as PanelError
  // and anything else ends as JumperError.
  if (verdict == PeltanVerdict::Refused || logCommand) {
    if (verdict == PeltanVerdict::Refused) ConfigurationAnswered(false);
    ++RetryCount;
    if (RetryCount >= 5) {
      if (verdict == PeltanVerdict::Refused)
        EndPanelExchange(ExchangeResult::PanelError, ReplyFaultText("Прибор пять раз подряд отклонил команду"));
      else
        EndPanelExchange(ExchangeResult::JumperError);
      return;
    }
    ReopenPort();
    // The retry is rebuilt and sent unscrambled, as all type-17 frames are.
    if (!SendPanelCommand(pending, true, false, kPeltanFamily)) EndAfterFailedSend();
    return;
  }
  // The retry path: the step goes out again.
  ReopenPort();
  ++RetryCount;
  if (RetryCount >= 5) {
    EndPanelExchange(ExchangeResult::JumperError);
    return;
  }
  PeltanProgrammingStep(2);
}

// ---------------------------------------------------------------- the program's link

PanelLink& Link() {
  // One link serves the whole program. It is built on first use and lives until exit.
  static PanelLink link;
  return link;
}

namespace {
// Owns the Qt timer wrapper, while the link holds only a raw pointer to it.
std::unique_ptr<QtExchangeTimers>& MainTimers() {
  static std::unique_ptr<QtExchangeTimers> timers;
  return timers;
}
}  // namespace

void AttachReplyTimers(QTimer* pump, QTimer* timeOut) {
  // Replacing the wrapper destroys the previous one, so the link is pointed at the new one at
  // once.
  MainTimers() = std::make_unique<QtExchangeTimers>(pump, timeOut);
  Link().SetTimers(MainTimers().get());
}

// Free functions for the Qt timers' timeout signals, each routed to the program-wide link.
void ReplyPumpTick() { Link().TimerInPocket_Timer(); }
void ReplyTimeOutTick() { Link().TControlTimeOut_Timer(); }

}  // namespace vx::links
