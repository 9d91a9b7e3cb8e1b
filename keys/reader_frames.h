#pragma once
// What the key readers send and what is sent to them, as bytes and texts:
// the identifier text of a key (RomCodeText), the proximity reader's 9-byte
// frames, the USB reader's 9-byte frames and its commands (detect, write
// start, write page, write end) with their 1-Wire CRC-8.
//
// Identifier texts:
//   Touch Memory key  16 upper-case hex digits, the CRC byte (ROM byte 7)
//                     first, the family code (ROM byte 0) last;
//   proximity card    "XX00", the 5 card-code bytes as 10 hex digits in the
//                     order received, "01";
//   keypad code       decimal digits, no leading zeros.
// Two identifiers are the same key when their right 14 characters are equal.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/onewire/one_wire.h"

namespace vx::keys {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kReaderFrameSize = 9;

// The identifier text of a ROM code: byte 7 first, byte 0 last.
std::string RomCodeText(const onewire::Rom& rom);
// The right 14 characters (the whole text when shorter).
std::string KeyMatchPart(const std::string& identifier);
// Upper-case hex digits of the bytes in order.
std::string HexText(const std::uint8_t* data, std::size_t size);

// --- the proximity reader ------------------------------------------------------
enum class ProximityFrameKind { Card, Status, Other, BadCheck };
struct ProximityFrame {
  ProximityFrameKind kind = ProximityFrameKind::Other;
  std::string identifier;  // for Card
};
// One frame of exactly 9 bytes: byte 8 must be the sum of bytes 0-7 modulo
// 256; bytes 1-2 "CD" a card (code in bytes 3-7), "ST" and "PO" status.
ProximityFrame ParseProximityFrame(const std::uint8_t* frame);
// The check byte a frame must carry.
std::uint8_t ProximityCheck(const std::uint8_t* frame);

// --- the USB reader -------------------------------------------------------------
enum class UsbFrameKind { TouchMemory, Card, Keypad, Other };
struct UsbFrame {
  UsbFrameKind kind = UsbFrameKind::Other;
  std::string identifier;      // empty for Other and for a refused keypad code
  bool keypadRefused = false;  // a keypad code whose hex text ends in a letter
};
// One frame of 9 bytes; byte 0 the kind: 1, 5 a Touch Memory key (bytes 1-8
// its ROM code in line order), 2, 3 a card (code in bytes 3-7), 4 a keypad
// code (bytes 4-7).
UsbFrame ParseUsbReaderFrame(const std::uint8_t* frame);
// The keypad code of bytes 4-7: the trailing decimal digits of their hex
// text, last first, as a number in decimal; nothing when the text ends in a
// letter.
std::optional<std::string> KeypadCode(const std::uint8_t* bytes4to7);

// Commands to the USB reader.
enum class UsbCommand { Detect, WriteStart, WriteEnd, WritePage };
// Writes the CRC-8 of bytes 1..n-2 into byte n-1.
void SetFrameCrc(Bytes& frame);
// The frame of a command: 9 bytes, or 35 for WritePage (A1, the page
// number, the 32 bytes of `pages` from offset 32·page, zeros past its end).
Bytes UsbCommandFrame(UsbCommand command, std::uint8_t page = 0, const Bytes& pages = {});
// Whether a reply (exactly 9 bytes) accepts the command.
bool UsbReplyAccepted(UsbCommand command, const Bytes& reply);

}  // namespace vx::keys
