#include "keys/reader_frames.h"

namespace vx::keys {

std::string HexText(const std::uint8_t* data, std::size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0F]);
  }
  return out;
}

std::string RomCodeText(const onewire::Rom& rom) {
  std::string out;
  for (int i = 7; i >= 0; --i) out += HexText(&rom[static_cast<std::size_t>(i)], 1);
  return out;
}

std::string KeyMatchPart(const std::string& identifier) {
  return identifier.size() <= 14 ? identifier : identifier.substr(identifier.size() - 14);
}

std::uint8_t ProximityCheck(const std::uint8_t* frame) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < 8; ++i) sum += frame[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

ProximityFrame ParseProximityFrame(const std::uint8_t* frame) {
  ProximityFrame out;
  if (ProximityCheck(frame) != frame[8]) {
    out.kind = ProximityFrameKind::BadCheck;
    return out;
  }
  const char a = static_cast<char>(frame[1]);
  const char b = static_cast<char>(frame[2]);
  if (a == 'C' && b == 'D') {
    out.kind = ProximityFrameKind::Card;
    out.identifier = "XX00" + HexText(frame + 3, 5) + "01";
  } else if ((a == 'S' && b == 'T') || (a == 'P' && b == 'O')) {
    out.kind = ProximityFrameKind::Status;
  }
  return out;
}

std::optional<std::string> KeypadCode(const std::uint8_t* bytes4to7) {
  const std::string text = HexText(bytes4to7, 4);
  std::string code;
  for (auto it = text.rbegin(); it != text.rend() && *it >= '0' && *it <= '9'; ++it) code.push_back(*it);
  if (code.empty()) return std::nullopt;
  const std::size_t first = code.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : code.substr(first);
}

UsbFrame ParseUsbReaderFrame(const std::uint8_t* frame) {
  UsbFrame out;
  switch (frame[0]) {
    case 1:
    case 5: {
      out.kind = UsbFrameKind::TouchMemory;
      for (int i = 8; i >= 1; --i) out.identifier += HexText(frame + i, 1);
      break;
    }
    case 2:
    case 3:
      out.kind = UsbFrameKind::Card;
      out.identifier = "XX00" + HexText(frame + 3, 5) + "01";
      break;
    case 4: {
      out.kind = UsbFrameKind::Keypad;
      if (auto code = KeypadCode(frame + 4))
        out.identifier = *code;
      else
        out.keypadRefused = true;
      break;
    }
    default: break;
  }
  return out;
}

void SetFrameCrc(Bytes& frame) {
  if (frame.size() < 2) return;
  frame.back() = onewire::Crc8(frame.data() + 1, frame.size() - 2, 0);
}

Bytes UsbCommandFrame(UsbCommand command, std::uint8_t page, const Bytes& pages) {
  Bytes frame;
  switch (command) {
    case UsbCommand::Detect: frame = {0x98, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}; break;
    case UsbCommand::WriteStart: frame = {0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0}; break;
    case UsbCommand::WriteEnd: frame = {0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}; break;
    case UsbCommand::WritePage: {
      frame.assign(35, 0);
      frame[0] = 0xA1;
      frame[1] = page;
      const std::size_t offset = static_cast<std::size_t>(page) * 32;
      for (std::size_t i = 0; i < 32 && offset + i < pages.size(); ++i) frame[2 + i] = pages[offset + i];
      break;
    }
  }
  SetFrameCrc(frame);
  return frame;
}

bool UsbReplyAccepted(UsbCommand command, const Bytes& reply) {
  if (reply.size() != kReaderFrameSize) return false;
  switch (command) {
    case UsbCommand::Detect:
      return reply[0] == 0x98 && reply[1] == 0xFF && reply[2] == 0xFF && reply[3] == 0xFF && reply[4] == 0xFF &&
             reply[5] == 0xFF && reply[6] == 0xFF && reply[7] == 0x00;
    case UsbCommand::WriteStart: return reply[7] == 0x00;
    case UsbCommand::WriteEnd: return reply[7] == 0xFF;
    case UsbCommand::WritePage: return reply[7] == 0x01;
  }
  return false;
}

}  // namespace vx::keys
