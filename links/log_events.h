#pragma once
// One event of a panel's log as a row of the log window: its number, date,
// event text, partition (type 17: zone), zone and key texts, decoded from
// the reply that carried it with the panel's records in LocalBase.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "links/panel_frames.h"

namespace vx::links {

// The ring tops: the highest event number of each family; a type-17
// counter counts whole turns of 30000.
inline constexpr int kOlminLogTop = 9999;
inline constexpr int kPeltanLogTop = 29999;
inline constexpr int kPeltanTurn = 30000;

struct LogRow {
  QString number, date, event, partition, zone, key;
  bool operator==(const LogRow&) const = default;
};

// The number a panel gives the event at reading index `current`: current +
// offset, less the ring top (9999 for type 11, 29999 for type 17) above it.
int LogEventNumber(int current, int offset, int panelType);

// The text of an event date (an OLE date; 0 shows as the zero time).
QString LogDateText(double date);

// The number a key's journal text states: the administrator journal names a
// key by its record's display text, its number (written as a number is,
// without leading zeros) then ", " and its identifier, or the number alone.
// Nothing when the text states no number (a text that begins otherwise, an
// identifier alone).
std::optional<int> JournalKeyNumber(std::string_view text);

// The names of one panel's keys as the administrator journal gives them,
// for the events of one reading: the journal's rows about the panel's keys
// are read once, at the first key event, and every key event is matched
// among them in memory.
class LogKeyNames {
 public:
  // The key text of an event of panel `panel` (0: none) naming key `key`
  // (above 0) and dated `date`: the text G of the latest row (by A) dated
  // before the event about a key of this very panel (its path holds the
  // panel: panel 3 is not panel 31), deleted since or not, whose text
  // states that number (JournalKeyNumber); else the number as "0012". A
  // failing read raises the database's error (and is tried again at the
  // next call).
  QString Name(std::int32_t panel, int key, double date);

 private:
  struct Named {
    double date;       // E of the row
    long long order;   // its A
    std::string text;  // its G
  };
  void Read(std::int32_t panel);
  std::optional<std::int32_t> panel_;
  // By the number stated, the rows in order of date; best[i] is the row of
  // highest A among the first i + 1.
  struct Rows {
    std::vector<Named> rows;
    std::vector<std::size_t> best;
  };
  std::map<int, Rows> byNumber_;
};

// The row of event `code` dated `date` (0: no date, and then nothing but
// the number and the date) of a panel of type 11 or 17 whose record is
// `panel` (0: none). Every lookup is by bound values; a key is named by
// `keys` (one per reading). A failing lookup or a reply too short for a
// field ends the decoding there: the row keeps what was built.
LogRow DecodeLogEvent(const Bytes& reply, int panelType, std::int32_t panel, int number, int code, double date,
                      LogKeyNames& keys);

}  // namespace vx::links
