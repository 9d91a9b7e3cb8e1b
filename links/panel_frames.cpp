// The frames of the type-11 and type-17 panels: building, scrambling,
// checking and reading replies. Pure functions; the exchange driver
// (panel_link) puts them on the wire.
#include "links/panel_frames.h"

#include <random>

#include "model/check_tables.h"

namespace vx::links {

namespace {

// The scrambler draws keys only from the keyed region and always cycles through the fixed region.
constexpr int kKeyedEnd = 100;    // entries 0..99: the keyed region
constexpr int kFixedFirst = 100;  // entries 100..127: the fixed region
constexpr int kTableSize = 128;

// Packs two decimal digits into one byte: 47 gives 0x47. Hundreds are dropped, so 123 gives 0x23.
std::uint8_t Bcd(int value) { return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

// The FrameError thrown here is replaced in BuildPanelFrame by a message that gives the body's
// size.
void Need(const Bytes& body, std::size_t size, int command) {
  if (body.size() < size)
    throw FrameError("the body of command " + std::to_string(command) + " holds " + std::to_string(body.size()) +
                     " bytes, its fields need " + std::to_string(size));
}

// Writes the low byte first: 0x1234 becomes 34 12. Bits above 16 are dropped.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

// The last byte is the check byte's own slot, so it is left out of the sum. For bytes 3, 1, x the
// sum is 4, giving 251. A count of 0 or 1 gives 255.
std::uint8_t SumCheckByte(const std::uint8_t* bytes, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(255 - (sum % 256));
}

std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count) {
  const auto& table = model::Crc8TableValues();
  std::uint8_t crc = 0;
  // Table-driven, starting from 0, and run over every byte given.
  for (std::size_t i = 0; i < count; ++i) crc = table[crc ^ bytes[i]];
  return crc;
}

// The fraction lies in [0,1), so each draw is a whole number from 0 to 98.
ScrambleDraw FreshScrambleDraw() {
  return [] {
    // Seeded anew for every frame, as the panel expects fresh values.
    static thread_local std::mt19937 generator;
    generator.seed(std::random_device{}());
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    return static_cast<int>(fraction(generator) * 99);
  };
}

void ScrambleFrame(Bytes& frame, int count, int first, const std::array<std::uint8_t, 128>& table,
                   const ScrambleDraw& draw) {
  if (count < 0 || first < 0 || frame.size() < static_cast<std::size_t>(first) + count + 2)
    throw FrameError("the frame is too short to scramble");
  // The modulo and the sign flip keep any injected draw within 0..98, even a negative one.
  const int filler = draw() % 99;
  frame[static_cast<std::size_t>(first + count + 1)] = static_cast<std::uint8_t>(filler < 0 ? -filler : filler);
  int s = draw() % 99;
  if (s < 0) s = -s;
  frame[static_cast<std::size_t>(first + count)] = static_cast<std::uint8_t>(s);
  // The keyed pass covers the count bytes from first, using the entries from s onward and wrapping
  // at 100. A key of 98 with three bytes uses entries 98, 99 and 0.
  for (int j = first; j < first + count; ++j) {
    frame[static_cast<std::size_t>(j)] ^= table[static_cast<std::size_t>(s)];
    if (++s == kKeyedEnd) s = 0;
  }
  int e = kFixedFirst;
  // The fixed pass runs one byte further, so the key byte is masked as well; the filler byte after
  // it stays plain.
  for (int j = first; j <= first + count; ++j) {
    frame[static_cast<std::size_t>(j)] ^= table[static_cast<std::size_t>(e)];
    if (++e == kTableSize) e = kFixedFirst;
  }
}

bool DescrambleReply(Bytes& reply, const std::array<std::uint8_t, 128>& table) {
  const int n = static_cast<int>(reply.size());
  if (n < 6) return false;
  // Works on a copy, so a failed decode leaves the reply untouched.
  Bytes work = reply;
  int e = kFixedFirst;
  for (int i = 3; i <= n - 2; ++i) {
    work[static_cast<std::size_t>(i)] ^= table[static_cast<std::size_t>(e)];
    if (++e == kTableSize) e = kFixedFirst;
  }
  // The key can be read only after the fixed pass has unmasked it.
  int s = work[static_cast<std::size_t>(n - 3)];
  for (int j = 3; j <= n - 4; ++j) {
    // A key at or past the table's end makes the decode fail instead of reading outside the table.
    if (s >= kTableSize) return false;
    work[static_cast<std::size_t>(j)] ^= table[static_cast<std::size_t>(s)];
    if (++s == kKeyedEnd) s = 0;
  }
  reply = std::move(work);
  return true;
}

void WriteCommandFields(int family, int command, Bytes& body, const LogPositions& log, const ClockReading& clock) {
  // Only four command and family pairs have fields here; every other body passes through
  // unchanged.
  if (family == kOlminFamily && command == olmin::kLogEvent) {
    Need(body, 3, command);
    std::int64_t n = static_cast<std::int64_t>(log.current) + log.offset;
    // Event numbers past 9999 wrap: a current of 9990 plus an offset of 20 gives 10010, and so 11.
    if (n > 9999) n -= 9999;
    Put16(body, 1, static_cast<std::uint32_t>(n));
  } else if (family == kOlminFamily && command == olmin::kLogRange) {
    Need(body, 5, command);
    Put16(body, 1, static_cast<std::uint32_t>(log.first));
    Put16(body, 3, static_cast<std::uint32_t>(log.last));
  } else if (family == kPeltanFamily && command == peltan::kLogEvent) {
    Need(body, 8, command);
    // The event's place in the ring: a wrapped log is asked from its offset.
    std::int64_t n = static_cast<std::int64_t>(log.current) + log.offset;
    // Here the ring wraps past 29999: 29990 plus 15 gives 30005, and so 6. The number is written
    // low byte first into bytes 4..7.
    if (n > 29999) n -= 29999;
    const auto v = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i) body[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(v >> (8 * i));
  } else if (family == kPeltanFamily && command == peltan::kClock) {
    Need(body, 10, command);
    body[4] = Bcd(clock.second);
    body[5] = Bcd(clock.minute);
    body[6] = Bcd(clock.hour);
    body[7] = Bcd(clock.day);
    body[8] = Bcd(clock.month);
    // Only the last two digits of the year are sent.
    body[9] = Bcd(clock.year % 100);
  }
}

Bytes BuildCrcFrame(const Bytes& body, bool scramble, const std::array<std::uint8_t, 128>& table,
                    const ScrambleDraw& draw) {
  const std::size_t g = body.size();
  if (g == 0) throw FrameError("a frame needs a body");
  // The frame's size goes into byte 1, which the reply pump reads as the length.
  const std::size_t length = g + kCrcOverhead;
  if (length > kMaxFrame) throw FrameError("a frame of " + std::to_string(length) + " bytes is longer than 255");
  Bytes frame(length, 0);
  frame[1] = static_cast<std::uint8_t>(length);
  frame[3] = 2;
  frame[17] = 4;
  std::copy(body.begin(), body.end(), frame.begin() + kCrcHeader);
  if (scramble) {
    // A nonzero byte 0 marks a frame as scrambled; DecodeOlminReply uses the same flag on replies.
    frame[0] = 1;
    // Scrambling starts at byte 3. Without an injected draw_, a freshly seeded one is used.
    ScrambleFrame(frame, static_cast<int>(g) + 19, 3, table, draw ? draw : FreshScrambleDraw());
  }
  // The CRC is computed after scrambling, so it covers the bytes that go on the wire.
  frame[length - 1] = Crc8(frame.data(), length - 1);
  return frame;
}

Bytes BuildSumFrame(int command, const Bytes& body) {
  if (command < 0 || command > 255) throw FrameError("command " + std::to_string(command) + " does not fit a byte");
  const std::size_t length = body.size() + kSumOverhead;
  if (length > kMaxFrame) throw FrameError("a frame of " + std::to_string(length) + " bytes is longer than 255");
  Bytes frame(length, 0);
  // Byte 0 holds the total size and byte 1 the command, and JudgePeltanReply checks both in
  // replies.
  frame[0] = static_cast<std::uint8_t>(length);
  frame[1] = static_cast<std::uint8_t>(command);
  std::copy(body.begin(), body.end(), frame.begin() + 2);
  frame[length - 1] = SumCheckByte(frame);
  return frame;
}

OlminReply DecodeOlminReply(Bytes reply, const std::array<std::uint8_t, 128>& table) {
  OlminReply out;
  const std::size_t n = reply.size();
  // The length byte must equal the received size, the same byte the pump used to collect the
  // frame.
  if (n < kCrcOverhead + 1 || reply[1] != n) {
    out.fault = ReplyFault::Short;
    return out;
  }
  // The CRC is checked on the raw bytes, before any descrambling.
  if (Crc8(reply.data(), n - 1) != reply[n - 1]) {
    out.fault = ReplyFault::BadCheck;
    return out;
  }
  if (reply[0] != 0 && !DescrambleReply(reply, table)) {
    out.fault = ReplyFault::Undecodable;
    return out;
  }
  // A nonzero status byte at 3 is the panel's own error report.
  if (reply[3] != 0) {
    out.fault = ReplyFault::Status;
    return out;
  }
  out.code = reply[kCrcHeader];
  // The identifier must lie inside the body (which ends at byte n-4).
  if (out.code == kIdentityAnswer && n >= kIdentityOffset + 4 + 3) {
    std::uint32_t id = 0;
    // Assembled with the byte at kIdentityOffset as the lowest.
    for (int i = 3; i >= 0; --i) id = id << 8 | reply[static_cast<std::size_t>(kIdentityOffset + i)];
    out.identity = id;
  }
  out.frame = std::move(reply);
  return out;
}

PeltanVerdict JudgePeltanReply(const Bytes& reply, const Bytes& sent, int pending) {
  int expected = 0;
  bool echo = true;
  bool logCommand = false;
  switch (pending) {
    case peltan::kProbe:
    case peltan::kPanelSettings:
    case peltan::kClock:
    // A correct reply carries the request code with the top bit set: a pending command 5 expects
    // 133. Any command not listed here is Foreign.
    case peltan::kOutputSettings: expected = 128 | pending; break;
    case peltan::kLogCounter:
      expected = 128 | pending;
      logCommand = true;
      break;
    case peltan::kLogEvent:
      expected = 128 | pending;
      logCommand = true;
      echo = false;
      break;
    default: return PeltanVerdict::Foreign;
  }
  const std::size_t n = reply.size();
  // A reply whose size or check byte is wrong is a transmission fault, so the step is repeated.
  if (n < kSumOverhead || reply[0] != n || reply[n - 1] != SumCheckByte(reply)) return PeltanVerdict::Repeat;
  if (reply[1] == 255) return PeltanVerdict::Refused;
  // A wrong code is a refusal for log requests and a repeat for the others. HandlePeltanReply
  // retries both.
  if (reply[1] != expected) return logCommand ? PeltanVerdict::Refused : PeltanVerdict::Repeat;
  // Every request except the event read must echo bytes 2..5 of the frame sent.
  if (echo) {
    if (n < 7 || sent.size() < 6) return PeltanVerdict::Repeat;
    for (std::size_t i = 2; i <= 5; ++i)
      if (reply[i] != sent[i]) return PeltanVerdict::Repeat;
  }
  return PeltanVerdict::Acknowledged;
}

}  // namespace vx::links
