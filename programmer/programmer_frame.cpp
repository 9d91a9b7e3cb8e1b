/*
 * Builds the programmer's request packets, checks its replies, and maps an image's two signature
 * characters to a panel type and size. ParseReadReply checks a ReadBlock reply, splits it into end
 * of file or a 16-byte block, and reads a first block's signature at the offset SignatureOffset
 * gives.
 */
#include "programmer/programmer_frame.h"

#include <array>

namespace vx::programmer {

namespace {

// Type 10 has two rows ('MD' and 'M3'), so the signature, not the type, fixes the size;
// FindSignature returns the first row matching both characters.
constexpr std::array<ImageSignature, 9> kSignatures{{
    {'1', '6', 8, 2192},
    {'2', '4', 9, 2192},
    {'M', 'D', 10, 2528},
    {'M', '3', 10, 2682},
    {'M', 'G', 22, 2682},
    {'C', '3', 13, 1168},
    {'C', '5', 14, 1168},
    {'C', '6', 15, 1168},
    {'C', '8', 16, 1168},
}};

}  // namespace

std::uint8_t SumCheckByte(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // Example: the OpenForWrite packet for file 1 is 4, 4, 1 before its check byte; the sum 9 gives
  // 246. A sum of 300 keeps its low 8 bits, 44, and gives 211.
  return static_cast<std::uint8_t>(255 - (sum & 0xFF));
}

Bytes BuildPacket(std::uint8_t command, std::uint8_t file, std::span<const std::uint8_t> block) {
  Bytes packet;
  switch (command) {
    case OpenForWrite:
    case OpenForRead: packet = {4, command, file, 0}; break;
    case WriteBlock:
      // Nineteen bytes: the length, the command, 16 data bytes and the check byte. Data past 16
      // bytes is dropped, and missing bytes stay 0.
      packet.assign(19, 0);
      packet[1] = command;
      for (std::size_t i = 0; i < block.size() && i < kBlockSize; ++i) packet[2 + i] = block[i];
      break;
    case CloseFile:
    case ReadBlock:
    case IdentifyProgrammer: packet = {3, command, 0}; break;
    default: return {};
  }
  // The length and the check byte are set here for every packet, whatever the initialisers held.
  // The check covers every byte but the last.
  packet[0] = static_cast<std::uint8_t>(packet.size());
  packet.back() = SumCheckByte(std::span(packet).first(packet.size() - 1));
  return packet;
}

int ReplyLength(std::uint8_t command) { return command == ReadBlock ? 19 : 3; }

bool ReplyCheckPasses(std::span<const std::uint8_t> reply) {
  if (reply.empty()) return false;
  return reply.back() == SumCheckByte(reply.first(reply.size() - 1));
}

bool IsProgrammerIdentity(std::span<const std::uint8_t> reply) {
  if (reply.size() < kIdentityMinLength) return false;
  return (reply[2] == 8 && reply[4] == 'U' && reply[6] == 'S') || (reply[1] == 8 && reply[2] == 'U');
}

bool IsEndOfFile(std::span<const std::uint8_t> reply) { return !reply.empty() && reply[0] == 3; }

const ImageSignature* FindSignature(std::uint8_t first, std::uint8_t second) {
  for (const ImageSignature& s : kSignatures)
    if (static_cast<std::uint8_t>(s.first) == first && static_cast<std::uint8_t>(s.second) == second) return &s;
  return nullptr;
}

std::optional<std::size_t> SignatureOffset(bool writtenImage, int panelType) {
  // A file read for import carries its signature at index 0 whatever its type. A written image
  // carries it at 1 only when its type is in the table.
  if (!writtenImage) return 0;
  for (const ImageSignature& s : kSignatures)
    if (s.panelType == panelType) return 1;
  return std::nullopt;
}

bool SignatureRefused(std::span<const std::uint8_t> image, int panelType) {
  const std::optional<std::size_t> at = SignatureOffset(true, panelType);
  if (!at) return false;
  // A missing or zero character is refused. Characters outside the table pass here.
  if (*at + 1 >= image.size() || image[*at] == 0 || image[*at + 1] == 0) return true;
  const ImageSignature* s = FindSignature(image[*at], image[*at + 1]);
  return s && s->panelType != panelType;
}

ReadReply ParseReadReply(std::span<const std::uint8_t> reply, std::optional<std::size_t> signatureAt) {
  ReadReply r;
  if (reply.size() != kReadReplyLength || !ReplyCheckPasses(reply)) return r;
  r.checked = true;
  r.endOfFile = IsEndOfFile(reply);
  if (r.endOfFile) return r;
  r.block = reply.subspan(2, kBlockSize);
  if (!signatureAt) return r;
  // Both characters must fit inside the block, or the signature counts as empty.
  if (*signatureAt + 1 < r.block.size()) {
    const std::uint8_t a = r.block[*signatureAt], b = r.block[*signatureAt + 1];
    r.emptySignature = a == 0 || b == 0;
    if (!r.emptySignature) r.signature = FindSignature(a, b);
  } else {
    r.emptySignature = true;
  }
  return r;
}

}  // namespace vx::programmer
