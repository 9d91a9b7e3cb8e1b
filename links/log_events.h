#pragma once
// One event of a panel's log as a row of the log window: its number, date,
// event text, partition (type 17: zone), zone and key texts, decoded from
// the reply that carried it with the panel's records in LocalBase.
#include <QString>
#include <cstdint>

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

// The row of event `code` dated `date` (0: no date, and then nothing but
// the number and the date) of a panel of type 11 or 17 whose record is
// `panel` (0: none). Every lookup is by bound values; a key is named from
// the administrator journal's rows about a key of this very panel whose
// number is the event's. A failing lookup or a reply too short for a field
// ends the decoding there: the row keeps what was built.
LogRow DecodeLogEvent(const Bytes& reply, int panelType, std::int32_t panel, int number, int code, double date);

}  // namespace vx::links
