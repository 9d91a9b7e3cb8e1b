#pragma once
// The frames Torvel exchanges with the three device kinds it programs, as
// pure functions: requests built from bytes and an address, replies read by
// their answer code and address bytes. No port, timer or window here.
//
//   kind 0 "Ольмин-100": read 24 bytes (answer 30), write 30 bytes (answer
//     24); byte 22 is the command (124 read, 122 write) or the answer (125
//     read, 184 written, 56 not written); the last request byte is the
//     1-Wire CRC-8 of the bytes before it.
//   kind 1 "Лимвар": 32-byte frames, preamble AA 55 ×4, command at byte 8
//     (the reply sets bit 7), data 9-30, byte 31 (sum of 8-30 + 2) mod 256.
//   kind 2 "IP-модем": read request 84 FA 01 80, 74-byte replies with byte 2
//     = 1 for the read reply; the write request is the read reply with byte
//     0 = CA, byte 2 = 2, the address at 27-32 and byte 73 the complement of
//     the byte sum.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vx::macwriter {

using Bytes = std::vector<std::uint8_t>;
using MacAddress = std::array<std::uint8_t, 6>;

// The device kinds: the index of the entry in the device-kind list.
enum class DeviceKind { Olmin = 0, Limvar = 1, IpModem = 2 };
inline constexpr int kDeviceKinds = 3;

// CRC-8 of the 1-Wire bus (x^8 + x^5 + x^4 + 1, reflected 0x8C), entry i the
// CRC of the single byte i with initial value 0.
const std::array<std::uint8_t, 256>& MacCrcTable();
std::uint8_t Crc8Step(std::uint8_t crc, std::uint8_t byte);
// CRC-8 of `bytes`, starting from 0, no final inversion.
std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count);

// The check byte of a kind-1 frame: (sum of bytes 8 to size-2, + 2) mod 256.
// Frames shorter than 9 bytes give 2.
std::uint8_t Kind1Checksum(const Bytes& frame);
// The check byte of a kind-2 frame: 255 minus (sum of all bytes but the
// last) mod 256.
std::uint8_t Kind2Check(const Bytes& frame);

// The value of an octet text: one or two hexadecimal digits (either case);
// any other text is 0, as is a two-character text with a non-hex character.
std::uint8_t HexToByte(std::string_view text);

// Kind 0.
inline constexpr int kKind0ReadLength = 24, kKind0ReadReplyLength = 30;
inline constexpr int kKind0WriteLength = 30, kKind0WriteReplyLength = 24;
inline constexpr std::uint8_t kKind0Read = 124, kKind0Write = 122;
inline constexpr std::uint8_t kKind0ReadReply = 125, kKind0Written = 184, kKind0NotWritten = 56;
Bytes Kind0ReadRequest();
Bytes Kind0WriteRequest(const MacAddress& mac);

// Kind 1.
inline constexpr int kKind1Length = 32;
inline constexpr std::uint8_t kKind1Start = 1, kKind1End = 2, kKind1Read = 3, kKind1WriteAddress = 8;
// A frame of command `command` in a cleared buffer (all data bytes 0).
Bytes Kind1Command(std::uint8_t command);
// Command 1 on the frame held: preamble, command byte and check byte are
// rewritten, the data bytes kept (the frame is first made 32 bytes long).
Bytes Kind1CommandOn(Bytes frame, std::uint8_t command);
// Command 8 on the frame held: the address goes into bytes 9-14, bytes
// 15-30 are kept.
Bytes Kind1WriteAddress(Bytes frame, const MacAddress& mac);

// Kind 2.
inline constexpr int kKind2ReadLength = 4, kKind2Length = 74;
Bytes Kind2ReadRequest();
// The write request built on the read reply held (made 74 bytes long).
Bytes Kind2WriteRequest(Bytes readReply, const MacAddress& mac);

// A reply as the program reads it: its answer code and, where the reply
// carries one, the address. The check bytes of replies are not part of it.
struct Reply {
  int code = 0;
  std::optional<MacAddress> address;
};
// Reads a reply of `kind`; nullopt when it is shorter than the bytes the
// program reads of it (kind 0: 23, or 29 with an address; kind 1: 9, or 31
// for the read reply; kind 2: 3, or 33 for the read reply).
std::optional<Reply> DecodeReply(DeviceKind kind, const Bytes& reply);
// The address bytes at `offset` of a frame; nullopt when it is too short.
std::optional<MacAddress> AddressAt(const Bytes& frame, std::size_t offset);
// ---- Replies as the port delivers them
//
// The port delivers bytes, not frames: an answer that came after its press
// had ended (a device slow to answer) may stand, whole or in part, before
// the reply a press awaits. A reply is found by what begins it:
//   kind 0: its answer code at offset 22, which also gives its length (125
//     a 30-byte read reply, 184 and 56 a 24-byte write answer);
//   kind 1: its preamble, 32 bytes;
//   kind 2: any offset, 74 bytes (its replies carry no mark of their start).
// Of the offsets where a reply may begin, the first whose reply is whole and
// whose check byte fits is taken, and the bytes before it are dropped as
// stale; an offset whose reply is not whole yet is waited for. A reply whose
// check byte is wrong is taken only once the line has gone quiet (nothing
// more came): then the first whole reply, whatever its check byte.
struct ReplyAt {
  std::size_t start = 0;   // the bytes before it are stale
  std::size_t length = 0;  // 0: no reply to take yet
};
ReplyAt FindReply(DeviceKind kind, const Bytes& received, bool quiet);
// Takes the reply FindReply finds out of `received`, dropping the stale
// bytes before it; nullopt (and `received` as it was) when there is none.
std::optional<Bytes> TakeReply(DeviceKind kind, Bytes& received, bool quiet);
// Whether the check byte of a whole reply of `kind` fits its other bytes
// (kind 0 the 1-Wire CRC-8, kind 1 Kind1Checksum, kind 2 Kind2Check).
bool ReplyCheckFits(DeviceKind kind, const std::uint8_t* reply, std::size_t length);

// Kind 1 reply 136 and kind-2 write reply: the compared bytes (9-14, or
// 3-72) are equal in the reply and in the frame sent. A reply or frame too
// short for them does not match.
bool EchoMatches(DeviceKind kind, const Bytes& reply, const Bytes& sent);

}  // namespace vx::macwriter
