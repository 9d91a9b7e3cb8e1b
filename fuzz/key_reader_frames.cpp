// What the key readers send: proximity frames, USB reader frames (keys,
// cards, keypad codes) and the packets read back from a key's pages. The
// first input byte picks the parser. An identifier is always one of the
// forms the key table stores; a packet that decodes encodes back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "keys/key_image.h"
#include "keys/reader_frames.h"
#include "platform/onewire/one_wire.h"

namespace k = vx::keys;

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "key reader frames: %s\n", what);
  std::abort();
}

bool Hex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

void CheckCard(const std::string& id) {
  if (id.size() != 16 || id.rfind("XX00", 0) != 0 || id.substr(14) != "01" || !Hex(id.substr(4)))
    Fail("a card identifier out of form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t pick = data[0] % 3;
  const std::uint8_t* body = data + 1;
  const std::size_t n = size - 1;
  if (pick == 0 && n >= 9) {
    const k::ProximityFrame f = k::ParseProximityFrame(body);
    if (f.kind == k::ProximityFrameKind::Card) CheckCard(f.identifier);
    if (f.kind != k::ProximityFrameKind::BadCheck && k::ProximityCheck(body) != body[8])
      Fail("a bad check let through");
  } else if (pick == 1 && n >= 9) {
    const k::UsbFrame f = k::ParseUsbReaderFrame(body);
    switch (f.kind) {
      case k::UsbFrameKind::TouchMemory:
        if (f.identifier.size() != 16 || !Hex(f.identifier)) Fail("a key identifier out of form");
        break;
      case k::UsbFrameKind::Card: CheckCard(f.identifier); break;
      case k::UsbFrameKind::Keypad:
        if (f.keypadRefused != f.identifier.empty()) Fail("a keypad code neither given nor refused");
        for (char c : f.identifier)
          if (c < '0' || c > '9') Fail("a keypad code with a non-digit");
        if (f.identifier.size() > 1 && f.identifier[0] == '0') Fail("a keypad code with a leading zero");
        if (f.identifier.size() > 8) Fail("a keypad code longer than its 8 digits");
        break;
      case k::UsbFrameKind::Other:
        if (!f.identifier.empty()) Fail("an identifier from a frame of no kind");
        break;
    }
  } else if (pick == 2) {
    const vx::onewire::Bytes page(body, body + n);
    const int pageNumber = n > 0 ? body[0] : 0;
    if (const auto decoded = vx::onewire::DecodePacket(pageNumber, page)) {
      const auto again = vx::onewire::EncodePacket(pageNumber, decoded->data(), decoded->size());
      if (again.size() > page.size() || !std::equal(again.begin(), again.end(), page.begin()))
        Fail("a packet that does not encode back");
    }
    (void)k::ImageFromPages(page, 10, 24 * (n / 32));
  }
  return 0;
}
