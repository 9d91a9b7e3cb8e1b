#pragma once
// The decisions of a press as pure tables, so that the window only carries
// them out: what a reply of the device does in the stage the press awaits,
// how a press that ended says its result, and how the write log names what
// became of each address it sent.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "macwriter/frames.h"
#include "macwriter/mac_address.h"

namespace vx::macwriter {

// What a press awaits from the device.
enum class Awaited {
  Nothing,
  Read,         // the address, for "Прочитать" or the check before a write
  Start,        // kind 1 offline: the answer to command 1 of a write
  WriteAnswer,  // the answer to the write request
  ReadBack,     // the address, read back after the device took the write
  End,          // kind 1: the answer to command 2, after the press ended
};

// What a reply does.
enum class ReplyStep {
  Ignore,    // not the answer awaited (late, garbled, or nobody asked): nothing
  Address,   // the device's address, read
  Started,   // kind 1: command 1 answered with a write pending: the write goes out
  Taken,     // the write answered as taken (kind 0 184; kinds 1 and 2 an echo to compare)
  NotTaken,  // kind 0: the write answered 56
  ReadBack,  // the address read back after the write
  Closed,    // kind 1: command 2 answered: the port closes
};

// A reply of `kind` with answer `code` (kind 0 byte 22, kind 1 byte 8, kind
// 2 byte 2) while the press awaits `awaited`; `writePending` as the press
// holds it (kind 1's command 1 goes on to the write only while it is set).
ReplyStep StepOf(DeviceKind kind, int code, Awaited awaited, bool writePending);

// What became of an address a press sent to the device, or found in it.
enum class Fate {
  Sent,       // taken out of the pool and sent; not confirmed
  Refused,    // the device did not take it (an answer 56, an echo or a read-back that differs)
  Confirmed,  // read back from the device; not marked yet
  Marked,     // marked as written (offline: read back)
  Unmarked,   // read back; the server did not mark it
  Unknown,    // read back; the marking's commit went unanswered
  Duplicate,  // read back, then found marked for another device: named and logged as such
};

struct PressAddress {
  std::int64_t id = 0;  // the pool's identifier (0 offline)
  MacAddress mac{};
  QString logAddress;  // as the write log carries it
  QString kindText;    // the device kind, as chosen
  Fate fate = Fate::Sent;
  QString why;           // Sent and Refused: what ended the write
  std::string txid;      // Unknown: the marking's transaction
  std::string stamp;     // Unknown: the stamp it gives the row
  bool earlier = false;  // sent by an earlier press; found in the device now
  // The pool keeps it from being handed out again (its row taken out of the
  // pool); false for an address sent whose row the pool no longer has.
  bool kept = true;
  // Its line was not appended to the write log as the press ended: it
  // stays owed.
  bool unlogged = false;
};

// The sixth field of the write log's line of `a` ("" for a marked address,
// whose line has five).
QString LogNote(const PressAddress& a);

// How a press ended, besides what became of its addresses.
enum class Ending {
  Done,          // an address read back (online: marked)
  Programmed,    // the device is programmed already: nothing written
  Refused,       // the device refused the address
  NoAnswer,      // the device did not answer in time
  OutOfTime,     // the press's time ran out before its next request
  Stopped,       // another command began, or another device kind was chosen
  PortFailed,    // the port could not be opened or written to
  ServerFailed,  // the server refused or could not be reached
  Closed,        // the window was closed, the program ends
  // What the write log would be owed could not be kept beside it: the
  // address was not sent, or its marking not committed (`why` says which).
  Unrecorded,
};

// What the write log was owed for an address of an earlier press, as the
// server told it once asked (or as an earlier run left it).
enum class Settled {
  Marked,        // its marking committed
  NotMarked,     // its marking did not commit
  NotConfirmed,  // sent to the device, its fate not logged and unknown
  NotInPool,     // the same, and the pool has no row of it
  Logged,        // its line, which could not be appended before, appended now
};

struct SettledAddress {
  PressAddress address;
  Settled how = Settled::Marked;
};

// The server's step that failed, for ServerFailed.
enum class ServerStep { Allocation, Check, TakingOut, Marking };

struct EndingFacts {
  bool online = false;
  bool writing = false;  // a press of "Записать" (or its rewrite)
  Ending ending = Ending::Done;
  QString why;  // what ended it, as the user reads it ("" when nothing to add)
  ServerStep step = ServerStep::Allocation;
  bool lost = false;                    // ServerFailed: the server could not be reached
  bool poolExhausted = false;           // ServerFailed at the allocation: no address left
  bool portSaid = false;                // PortFailed: the port's own message was shown
  std::vector<PressAddress> addresses;  // in the order the press came to them
  // Addresses of earlier presses settled as this press began: told with its
  // result, as one message.
  std::vector<SettledAddress> settled;
  // Why what the write log is owed could not be kept beside it ("" when it
  // was): the file and the cause.
  QString owedUnsaved;
  // Why the write log did not take a line ("" when it took every one it
  // was given): the log and the cause.
  QString logUnwritten;
  // A line was not appended (for the log's cause or the owed file's): it
  // stays owed, and no success is said.
  bool linesOwed = false;
  // Lines owed that could not be settled, and why ("" when none).
  QString unsettled;
};

// The message a press ends with; nullopt when it ends without a word (the
// device did not answer a read, or nothing was under way). Also the start's
// one message of what it settled (`settled`, `logUnwritten`, `owedUnsaved`
// alone).
struct Message {
  QString text;
  int icon = 0;  // ui::vbCritical, vbExclamation or vbInformation
  QString title;
};
std::optional<Message> EndingMessage(const EndingFacts& f);

// What the user is told of an address of an earlier press once it is
// settled.
QString SettledText(const SettledAddress& s);

}  // namespace vx::macwriter
