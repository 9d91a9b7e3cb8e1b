#pragma once
// How a panel image lies in a Touch Memory key: the key's capacity from its
// family, the image length of each panel type written onto a key, and the
// 32-byte pages the writers produce.
//
// Panel types 8 and above: page p < N = L/24 holds a packet of 25 data
// bytes (image bytes 24p..24p+23 and the byte p+1); the last page N holds
// the t = L mod 24 remaining image bytes and the byte 0. A packet is its
// length byte, its data and the inverted CRC-16 seeded with the page number
// (onewire::EncodePacket).
//
// Panel types 1 to 7: through the 1-Wire adapter one packet on page 0 of
// the first 8 × (image byte 8) + 16 image bytes; through the USB reader a
// block [n][image][CRC] (n > 255: [255][n mod 255][image][CRC]) cut into
// 32-byte pages, the last page padded with zeros.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::keys {

using Bytes = std::vector<std::uint8_t>;

// The key's memory in bytes by the last character of its identifier
// (the family code's low digit): "6" 512, "8" 125, "A" 2044, "C" 8188,
// anything else 0.
int KeyCapacity(const std::string& identifier);

struct KeyPacket {
  int page = 0;
  Bytes data;
};

// The packets the 1-Wire writer writes for an image of `length` bytes (the
// export size) of a panel type. Empty when the image is shorter than it
// must be, or (types 1-7) when its packet does not fit one page.
std::vector<KeyPacket> TouchMemoryPackets(const Bytes& image, int length, int panelType);

// The pages the USB reader writes, 32 bytes each. Panel types 8 and above:
// the packets of the first `length` image bytes (the export size; the
// builder's buffer holds one byte more, which no key receives), empty when
// the image is shorter. Types 1 to 7: the block of the whole buffer. Empty
// for an empty image.
Bytes UsbPageBuffer(const Bytes& image, int length, int panelType);

// Reads back what a key holds for a panel type of 8 and above: the image
// from the packets of `pages` (page p's 32 bytes at offset 32·p); nothing
// when a packet is missing or broken or its trailing byte is wrong.
std::optional<Bytes> ImageFromPages(const Bytes& pages, int panelType, int length);

}  // namespace vx::keys
