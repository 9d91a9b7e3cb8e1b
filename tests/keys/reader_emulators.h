#pragma once
// Emulators of the two serial key readers on pseudo-terminals, written from
// the readers' frame descriptions:
//   - the proximity reader sends a 9-byte frame when a card is presented:
//     byte 0 anything, bytes 1-2 "CD" (card), "ST" or "PO" (status), bytes
//     3-7 the card code, byte 8 the sum of bytes 0-7 modulo 256;
//   - the USB reader answers 9-byte commands (98 detect, A0 write start or
//     end by byte 7) and 35-byte page writes (A1, page, 32 bytes, CRC-8 of
//     bytes 1-33) with 9-byte replies whose byte 7 is the acknowledgement,
//     and sends 9-byte frames for keys, cards and keypad codes. Told the
//     length L of the image a key is to hold, it takes a page only when the
//     page holds the packet the key's layout puts there: a length byte m
//     (25 on pages below L/24, L mod 24 + 1 on page L/24, no page beyond),
//     m bytes, and the 1-Wire CRC-16 of bytes 0..m started from the page
//     number, inverted, low byte first.
// Both can misbehave on request: a wrong check byte, a frame cut short, a
// page refused a number of times, the reader unplugged after some pages.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/serial/pseudo_terminal.h"

namespace vx::keys::testing {

using Bytes = std::vector<std::uint8_t>;

// The 1-Wire CRC-8 as the reader computes it: reflected polynomial 0x8C.
inline std::uint8_t ReaderCrc8(const std::uint8_t* data, std::size_t size) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
  }
  return crc;
}

// The 1-Wire CRC-16 (x^16 + x^15 + x^2 + 1, bits taken lowest first) from a
// seed.
inline std::uint16_t ReaderCrc16(const std::uint8_t* data, std::size_t size, std::uint16_t seed) {
  std::uint16_t crc = seed;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

class ProximityReaderEmulator {
 public:
  const std::string& DevicePath() const { return line_.DevicePath(); }

  static Bytes Frame(char a, char b, const Bytes& code, bool badCheck = false) {
    Bytes f = {0x02, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
    f.insert(f.end(), code.begin(), code.end());
    f.resize(8, 0);
    unsigned sum = 0;
    for (auto x : f) sum += x;
    f.push_back(static_cast<std::uint8_t>((sum + (badCheck ? 1 : 0)) & 0xFF));
    return f;
  }
  void PresentCard(const Bytes& code, bool badCheck = false) { line_.Write(Frame('C', 'D', code, badCheck)); }
  void Send(const Bytes& bytes) { line_.Write(bytes); }

 private:
  serial::PseudoTerminal line_;
};

class UsbReaderEmulator {
 public:
  UsbReaderEmulator() : thread_([this] { Run(); }) {}
  ~UsbReaderEmulator() {
    stop_ = true;
    thread_.join();
  }
  const std::string& DevicePath() const { return line_.DevicePath(); }

  // Frames the reader sends when something is presented to it.
  void PresentTouchMemory(const Bytes& romInLineOrder) {
    Bytes f = {1};
    f.insert(f.end(), romInLineOrder.begin(), romInLineOrder.end());
    Write(f);
  }
  void PresentCard(const Bytes& code) { Write({2, 0, 0, code[0], code[1], code[2], code[3], code[4], 0}); }
  void PresentKeypad(const Bytes& bytes4to7) {
    Write({4, 0, 0, 0, bytes4to7[0], bytes4to7[1], bytes4to7[2], bytes4to7[3], 0});
  }
  void Send(const Bytes& bytes) { Write(bytes); }

  // Misbehaviour.
  void RefusePage(int page, int times) {
    std::lock_guard lock(mutex_);
    refusals_[page] = times;
  }
  void UnplugAfterPages(int pages) { unplugAfter_ = pages; }
  void AnswerDetectWithTenBytes(bool on) { tenByteDetect_ = on; }
  // The image length the key is written for; 0 takes any page as it comes.
  void ExpectImage(int length) { imageLength_ = length; }
  void Silent(bool on) { silent_ = on; }

  // What was written.
  std::map<int, Bytes> Pages() const {
    std::lock_guard lock(mutex_);
    return pages_;
  }
  int Starts() const { return starts_; }
  int Ends() const { return ends_; }
  int PageAttempts() const { return attempts_; }
  int BadCrcFrames() const { return badCrc_; }
  int BadPackets() const { return badPackets_; }

 private:
  void Write(const Bytes& bytes) {
    std::lock_guard lock(writeMutex_);
    line_.Write(bytes);
  }

  // Whether a page's 32 bytes hold the packet the key's layout puts on it.
  bool PacketFits(int page, const std::uint8_t* bytes) const {
    const int length = imageLength_;
    if (length <= 0) return true;
    const int full = length / 24;
    if (page > full) return false;
    const int m = bytes[0];
    if (m != (page < full ? 25 : length % 24 + 1) || m + 3 > 32) return false;
    const std::uint16_t crc = static_cast<std::uint16_t>(
        ~ReaderCrc16(bytes, static_cast<std::size_t>(m) + 1, static_cast<std::uint16_t>(page)));
    return bytes[m + 1] == (crc & 0xFF) && bytes[m + 2] == (crc >> 8);
  }

  void Reply(std::uint8_t command, std::uint8_t ack) {
    if (silent_ || unplugged_) return;
    Bytes r = {command, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, ack, 0x5A};
    Write(r);
  }

  void Run() {
    Bytes pending;
    while (!stop_) {
      const Bytes got = line_.Read(std::chrono::milliseconds(10));
      pending.insert(pending.end(), got.begin(), got.end());
      while (!pending.empty()) {
        const std::uint8_t command = pending[0];
        const std::size_t need = command == 0xA1 ? 35 : 9;
        if (pending.size() < need) break;
        Bytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(need));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(need));
        if (ReaderCrc8(frame.data() + 1, need - 2) != frame[need - 1]) {
          ++badCrc_;
          continue;
        }
        Handle(frame);
      }
    }
  }

  void Handle(const Bytes& frame) {
    switch (frame[0]) {
      case 0x98:
        if (unplugged_ || silent_) return;
        if (tenByteDetect_) {
          Write({0x98, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x11, 0x22});
        } else {
          Reply(0x98, 0x00);
        }
        return;
      case 0xA0:
        (frame[7] == 0x00 ? starts_ : ends_)++;
        Reply(0xA0, frame[7]);
        return;
      case 0xA1: {
        ++attempts_;
        if (unplugged_) return;
        const int page = frame[1];
        if (!PacketFits(page, frame.data() + 2)) {
          ++badPackets_;
          Reply(0xA1, 0x00);
          return;
        }
        {
          std::lock_guard lock(mutex_);
          auto it = refusals_.find(page);
          if (it != refusals_.end() && it->second > 0) {
            --it->second;
            Reply(0xA1, 0x00);
            return;
          }
          pages_[page] = Bytes(frame.begin() + 2, frame.begin() + 34);
        }
        Reply(0xA1, 0x01);
        if (unplugAfter_ >= 0 && static_cast<int>(Pages().size()) >= unplugAfter_) unplugged_ = true;
        return;
      }
      default: return;
    }
  }

  serial::PseudoTerminal line_;
  mutable std::mutex mutex_;
  std::mutex writeMutex_;
  std::map<int, Bytes> pages_;
  std::map<int, int> refusals_;
  std::atomic<int> unplugAfter_{-1};
  std::atomic<bool> unplugged_{false};
  std::atomic<bool> tenByteDetect_{false};
  std::atomic<bool> silent_{false};
  std::atomic<int> starts_{0};
  std::atomic<int> ends_{0};
  std::atomic<int> attempts_{0};
  std::atomic<int> badCrc_{0};
  std::atomic<int> badPackets_{0};
  std::atomic<int> imageLength_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::keys::testing
