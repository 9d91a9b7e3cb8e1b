/*
 * Builds the request frames of the three device kinds and finds, checks and reads their replies in
 * the bytes the port delivers, all as pure functions over Bytes. A request is made by filling its
 * header, placing the address, then computing the kind's check byte last, over every byte before
 * it. A reply goes through TakeReply, which uses FindReply and ReplyLengthAt to locate it past
 * stale bytes; DecodeReply then reads its code and address.
 */
#include "macwriter/frames.h"

#include <algorithm>

namespace vx::macwriter {

namespace {

// Each entry is byte i run through eight reflected shift steps, so Crc8Step handles a whole byte
// with one lookup.
constexpr std::array<std::uint8_t, 256> MakeCrcTable() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    std::uint8_t crc = static_cast<std::uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
    t[i] = crc;
  }
  return t;
}

constexpr std::array<std::uint8_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x5E && kCrcTable[2] == 0xBC && kCrcTable[7] == 0x83);

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A zero-filled frame with the length at byte 1, the fixed bytes 3 and 17, and the command at byte
// 22; callers put the CRC in its last byte.
Bytes Kind0Header(int length, std::uint8_t command) {
  Bytes f(length, 0);
  f[1] = static_cast<std::uint8_t>(length);
  f[3] = 2;
  f[17] = 4;
  f[22] = command;
  return f;
}

// Cuts or zero-pads the frame to exactly 32 bytes, writes AA at even and 55 at odd offsets 0-7 and
// the command at 8, and keeps bytes 9-31.
void PutKind1Header(Bytes& f, std::uint8_t command) {
  f.resize(kKind1Length, 0);
  for (int i = 0; i < 8; ++i) f[i] = (i % 2 == 0) ? 0xAA : 0x55;
  f[8] = command;
}

}  // namespace

const std::array<std::uint8_t, 256>& MacCrcTable() { return kCrcTable; }

std::uint8_t Crc8Step(std::uint8_t crc, std::uint8_t byte) { return kCrcTable[crc ^ byte]; }

std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) crc = Crc8Step(crc, bytes[i]);
  return crc;
}

std::uint8_t Kind1Checksum(const Bytes& frame) {
  // Starts from 2 and skips the preamble and the check byte, so a frame of 9 bytes or fewer gives
  // 2.
  unsigned sum = 2;
  for (std::size_t i = 8; i + 1 < frame.size(); ++i) sum += frame[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

std::uint8_t Kind2Check(const Bytes& frame) {
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) sum += frame[i];
  return static_cast<std::uint8_t>(~sum & 0xFF);
}

// Example: "7f" gives 7*16+15 = 127 and "F" gives 15, while "g1" or "123" give 0, the same as
// "00".
std::uint8_t HexToByte(std::string_view text) {
  if (text.size() == 1) {
    const int v = HexDigit(text[0]);
    return v < 0 ? 0 : static_cast<std::uint8_t>(v);
  }
  if (text.size() == 2) {
    const int hi = HexDigit(text[0]), lo = HexDigit(text[1]);
    if (hi < 0 || lo < 0) return 0;
    return static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return 0;
}

Bytes Kind0ReadRequest() {
  Bytes f = Kind0Header(kKind0ReadLength, kKind0Read);
  f[23] = Crc8(f.data(), 23);
  return f;
}

Bytes Kind0WriteRequest(const MacAddress& mac) {
  Bytes f = Kind0Header(kKind0WriteLength, kKind0Write);
  // The address fills bytes 23-28 before the CRC is taken over bytes 0-28 into byte 29, so the CRC
  // covers it.
  std::copy(mac.begin(), mac.end(), f.begin() + 23);
  f[29] = Crc8(f.data(), 29);
  return f;
}

Bytes Kind1Command(std::uint8_t command) { return Kind1CommandOn(Bytes(kKind1Length, 0), command); }

Bytes Kind1CommandOn(Bytes frame, std::uint8_t command) {
  PutKind1Header(frame, command);
  frame[31] = Kind1Checksum(frame);
  return frame;
}

Bytes Kind1WriteAddress(Bytes frame, const MacAddress& mac) {
  PutKind1Header(frame, kKind1WriteAddress);
  std::copy(mac.begin(), mac.end(), frame.begin() + 9);
  frame[31] = Kind1Checksum(frame);
  return frame;
}

Bytes Kind2ReadRequest() {
  Bytes f = {0x84, 0xFA, 0x01, 0};
  // Example: 84+FA+01 is 383, which is 127 mod 256, and its complement 128 is the 80 the request
  // ends with.
  f[3] = Kind2Check(f);
  return f;
}

Bytes Kind2WriteRequest(Bytes readReply, const MacAddress& mac) {
  // Resizing first makes the reply exactly 74 bytes, so the writes up to index 73 stay in range.
  readReply.resize(kKind2Length, 0);
  readReply[0] = 0xCA;
  readReply[2] = 2;
  std::copy(mac.begin(), mac.end(), readReply.begin() + 27);
  readReply[73] = Kind2Check(readReply);
  return readReply;
}

std::optional<MacAddress> AddressAt(const Bytes& frame, std::size_t offset) {
  if (frame.size() < offset + 6) return std::nullopt;
  MacAddress mac{};
  std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), 6, mac.begin());
  return mac;
}

std::optional<Reply> DecodeReply(DeviceKind kind, const Bytes& reply) {
  Reply r;
  switch (kind) {
    case DeviceKind::Olmin:
      if (reply.size() < 23) return std::nullopt;
      r.code = reply[22];
      // Only the read reply must carry its address at 23-28; a write answer decodes with its code
      // alone.
      if (r.code == kKind0ReadReply && !(r.address = AddressAt(reply, 23))) return std::nullopt;
      return r;
    case DeviceKind::Limvar:
      if (reply.size() < 9) return std::nullopt;
      r.code = reply[8];
      // Replies set bit 7, so 131 is the read reply, which needs its address at 25-30, and 136 the
      // write answer, whose address at 9-14 is optional.
      if (r.code == kKind1Read + 128 && !(r.address = AddressAt(reply, 25))) return std::nullopt;
      if (r.code == kKind1WriteAddress + 128) r.address = AddressAt(reply, 9);
      return r;
    case DeviceKind::IpModem:
      if (reply.size() < 3) return std::nullopt;
      r.code = reply[2];
      // The address at 27-32 is read from any reply long enough; only a read reply (code 1) fails
      // without it.
      if (!(r.address = AddressAt(reply, 27)) && r.code == 1) return std::nullopt;
      return r;
  }
  return std::nullopt;
}

bool ReplyCheckFits(DeviceKind kind, const std::uint8_t* reply, std::size_t length) {
  if (length < 2) return false;
  const std::uint8_t last = reply[length - 1];
  // Kind 0 compares the CRC of all but the last byte; the other kinds repeat Kind1Checksum and
  // Kind2Check on a raw buffer.
  switch (kind) {
    case DeviceKind::Olmin: return Crc8(reply, length - 1) == last;
    case DeviceKind::Limvar: {
      unsigned sum = 2;
      for (std::size_t i = 8; i + 1 < length; ++i) sum += reply[i];
      return static_cast<std::uint8_t>(sum & 0xFF) == last;
    }
    case DeviceKind::IpModem: {
      unsigned sum = 0;
      for (std::size_t i = 0; i + 1 < length; ++i) sum += reply[i];
      return static_cast<std::uint8_t>(~sum & 0xFF) == last;
    }
  }
  return false;
}

namespace {

constexpr std::uint8_t kKind1Preamble[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// What may begin at `at` of `b`: the length of the reply that would start
// there, 0 when none can, nullopt when the bytes there do not tell yet.
std::optional<std::size_t> ReplyLengthAt(DeviceKind kind, const Bytes& b, std::size_t at) {
  const std::size_t have = b.size() - at;
  switch (kind) {
    case DeviceKind::Olmin:
      // Byte 22 holds the code that decides the length, so fewer than 23 bytes cannot tell yet.
      if (have <= 22) return std::nullopt;
      switch (b[at + 22]) {
        case kKind0ReadReply: return kKind0ReadReplyLength;
        case kKind0Written:
        case kKind0NotWritten: return kKind0WriteReplyLength;
        default: return 0;
      }
    case DeviceKind::Limvar: {
      // Only the bytes present are compared, so a partial preamble at the buffer's end waits for
      // more instead of being skipped.
      const std::size_t n = std::min<std::size_t>(have, 8);
      if (!std::equal(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n),
                      kKind1Preamble))
        return 0;
      if (n < 8) return std::nullopt;
      return kKind1Length;
    }
    // Every offset may start a kind-2 reply, so the scan stops at the first offset with fewer than
    // 74 bytes after it.
    case DeviceKind::IpModem: return kKind2Length;
  }
  return 0;
}

}  // namespace

ReplyAt FindReply(DeviceKind kind, const Bytes& received, bool quiet) {
  std::optional<ReplyAt> firstWhole;
  // Example for kind 1: five stray bytes, then a 32-byte reply whose check fits, give length 0 at
  // offsets 0-4 and {5, 32} at offset 5.
  for (std::size_t at = 0; at < received.size(); ++at) {
    const auto length = ReplyLengthAt(kind, received, at);
    if (!length) break;  // the bytes to come tell
    if (*length == 0) continue;
    if (received.size() - at < *length) break;  // not whole yet
    if (ReplyCheckFits(kind, received.data() + at, *length)) return {at, *length};
    if (!firstWhole) firstWhole = ReplyAt{at, *length};
  }
  if (quiet && firstWhole) return *firstWhole;
  return {};
}

std::optional<Bytes> TakeReply(DeviceKind kind, Bytes& received, bool quiet) {
  const ReplyAt r = FindReply(kind, received, quiet);
  if (r.length == 0) return std::nullopt;
  const auto begin = received.begin() + static_cast<std::ptrdiff_t>(r.start);
  const auto end = begin + static_cast<std::ptrdiff_t>(r.length);
  Bytes reply(begin, end);
  // Erasing from the start to the reply's end drops the stale bytes with it and leaves what
  // follows for the next reply.
  received.erase(received.begin(), end);
  return reply;
}

bool EchoMatches(DeviceKind kind, const Bytes& reply, const Bytes& sent) {
  // Kind 0 has no echo to compare and always gives false.
  std::size_t first = 9, last = 14;
  if (kind == DeviceKind::IpModem)
    first = 3, last = 72;
  else if (kind != DeviceKind::Limvar)
    return false;
  // Both frames must reach index `last`, so a short one gives false rather than a read past its
  // end.
  if (reply.size() <= last || sent.size() <= last) return false;
  return std::equal(reply.begin() + first, reply.begin() + last + 1, sent.begin() + first);
}

}  // namespace vx::macwriter
