#pragma once
// The frames of the two panel families, as pure functions of bytes: no port,
// timer, window or database in sight.
//
// Type-11 panels (family 5) take a CRC frame: a 22-byte header (byte 0 the
// scramble flag, byte 1 the whole length L, byte 3 the value 2, byte 17 the
// value 4), the body from byte 22 (body byte 0 is the command code), then
// the scramble start (L-3), a filler byte (L-2) and the 1-Wire CRC-8 of
// bytes 0 to L-2 as sent (L-1). A scrambled frame is XORed from byte 3 on
// with the scramble table: a keyed pass from a per-frame start over entries
// 0 to 99, then a fixed pass from entry 100 over entries 100 to 127.
//
// Type-17 panels (family 7) take a sum frame: the length L, the command
// number, the body, and a check byte of 255 minus the byte sum.
//
// Every frame is at most 255 bytes. A body too short for the fields written
// into it, a frame that would be longer, or a command number that does not
// fit its byte is refused with FrameError; nothing is ever written past the
// body.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::links {

using Bytes = std::vector<std::uint8_t>;

// The command families (ExportCommand.ArrayID).
inline constexpr int kOlminFamily = 5;   // panel type 11
inline constexpr int kPeltanFamily = 7;  // panel type 17

inline constexpr int kMaxFrame = 255;
inline constexpr int kCrcHeader = 22;    // bytes before the body of a CRC frame
inline constexpr int kCrcOverhead = 25;  // header + start, filler, CRC
inline constexpr int kSumOverhead = 3;   // length, command, check byte

class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 255 minus the sum of every byte but the last (the last is left out
// whatever it holds). An empty array gives 255.
std::uint8_t SumCheckByte(const std::uint8_t* bytes, std::size_t count);
inline std::uint8_t SumCheckByte(const Bytes& bytes) { return SumCheckByte(bytes.data(), bytes.size()); }

// The 1-Wire CRC-8 of `count` bytes from 0, through the table.
std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count);

// Where a scrambled frame draws its start and filler: a value 0 to 98 at
// each call. The default draws from a generator seeded anew for each frame.
using ScrambleDraw = std::function<int()>;
ScrambleDraw FreshScrambleDraw();

// Scrambles `count` bytes of `frame` from `first` with the table: the filler
// (a first draw) goes to first + count + 1, the start s (a second draw) to
// first + count; the keyed pass XORs bytes first .. first+count-1 with
// entries s, s+1 … (100 wraps to 0), the fixed pass bytes first ..
// first+count with entries 100, 101 … (128 wraps to 100). FrameError when
// the frame does not hold first + count + 2 bytes.
void ScrambleFrame(Bytes& frame, int count, int first, const std::array<std::uint8_t, 128>& table,
                   const ScrambleDraw& draw);

// Undoes the scrambling of a received CRC frame in place (bytes 3 to n-2
// with the fixed region, then 3 to n-4 with the keyed region from the start
// byte n-3). False, with the bytes as they were, when the start lies past
// the keyed region or the frame is shorter than a frame can be.
bool DescrambleReply(Bytes& reply, const std::array<std::uint8_t, 128>& table);

// The log positions that commands 21 and 23 (family 5) and 4 (family 7)
// carry.
struct LogPositions {
  std::int32_t current = 0;
  std::int32_t offset = 0;
  std::int32_t first = 0;
  std::int32_t last = 0;
};

// A clock reading, for the clock fields of command 6 (family 7).
struct ClockReading {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Writes the command's own fields into the body: family 5 command 21 the
// event number (current + offset, less 9999 above 9999) at bytes 1-2, 23
// the low 16 bits of first and last at 1-2 and 3-4; family 7 command 4
// the event position (current + offset, less 29999 above 29999) at bytes
// 4-7, command 6 the clock in BCD (second, minute, hour, day, month, year
// mod 100) at 4-9. Every other body is left alone.
// FrameError when the body is shorter than its fields reach (3, 5, 8 and
// 10 bytes).
void WriteCommandFields(int family, int command, Bytes& body, const LogPositions& log, const ClockReading& clock);

// A CRC frame around `body` (g bytes, L = g + 25), scrambled with the
// table when `scramble`; FrameError for an empty body or L above 255.
Bytes BuildCrcFrame(const Bytes& body, bool scramble, const std::array<std::uint8_t, 128>& table,
                    const ScrambleDraw& draw);
// A sum frame (L = g + 3); FrameError for a command outside 0..255 or L
// above 255.
Bytes BuildSumFrame(int command, const Bytes& body);

// ------------------------------------------------------------ replies

// What a type-11 reply says, once checked and descrambled.
enum class ReplyFault {
  None,
  Short,        // shorter than a frame, or than its length byte says
  BadCheck,     // the CRC-8 (family 5) or the sum (family 7) does not hold
  Undecodable,  // a scramble start past the keyed region
  Status,       // status byte 3 is not 0
};

// The requests (ExportCommand.CommandNum) of family 5, type-11 panels.
namespace olmin {
inline constexpr int kProbe = 200;          // "Поиск прибора": the port probe
inline constexpr int kIdentity = 120;       // "Идентификация прибора"
inline constexpr int kScrambleTable = 129;  // "Передача таблицы шифрования", in two halves
inline constexpr int kPanelSettings = 44;   // "Запись параметров прибора"
inline constexpr int kZoneSettings = 119;   // "Запись параметров шлейфов"
inline constexpr int kOutputSettings = 54;  // "Запись параметров выходов"
inline constexpr int kKey = 46;             // "Запись ключа", one per key
inline constexpr int kWeekly = 49;          // one weekly schedule record
inline constexpr int kDated = 67;           // one dated schedule record
inline constexpr int kHolidays = 70;        // the holiday record
inline constexpr int kClearLog = 22;        // clears the event log
inline constexpr int kLogEvent = 21;        // one event of the log (and the wrap probe)
inline constexpr int kLogNewest = 38;       // the number of the newest event
inline constexpr int kLogRange = 23;        // carries the first and last index of a range
}  // namespace olmin

// The requests of family 7, type-17 panels.
namespace peltan {
inline constexpr int kProbe = 1;           // "Поиск прибора"
inline constexpr int kPanelSettings = 2;   // "Запись параметров прибора"
inline constexpr int kLogCounter = 3;      // "Чтение счетчика событий"
inline constexpr int kLogEvent = 4;        // "Чтение журнала событий"
inline constexpr int kClock = 6;           // "Установка часов прибора"
inline constexpr int kOutputSettings = 8;  // "Запись параметров выходов"
}  // namespace peltan

inline constexpr int kIdentityAnswer = 121;
inline constexpr int kLogEventAnswer = 20;
inline constexpr int kDoneAnswer = 184;
inline constexpr int kRefusalAnswer = 56;
inline constexpr int kIdentityOffset = 87;  // u32, little-endian

struct OlminReply {
  ReplyFault fault = ReplyFault::None;
  int code = -1;                          // byte 22
  std::optional<std::uint32_t> identity;  // answer 121 long enough to hold it
  Bytes frame;                            // descrambled
};

// Checks and descrambles a complete type-11 reply. The CRC is checked first
// (over the bytes as received); an identity answer whose body does not
// reach byte 90 has no identity.
OlminReply DecodeOlminReply(Bytes reply, const std::array<std::uint8_t, 128>& table);

// How a type-17 reply answers the request `sent` of command `pending`.
enum class PeltanVerdict {
  Acknowledged,  // the expected code (and echo, where it is compared)
  Repeat,        // bad check byte, wrong code or echo: repeat the step
  Refused,       // 255, or a wrong code for a log command: send again
  Foreign,       // no request of this kind is pending: not ours
};
PeltanVerdict JudgePeltanReply(const Bytes& reply, const Bytes& sent, int pending);

}  // namespace vx::links
