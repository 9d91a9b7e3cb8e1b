// The decoding of a read-back panel image into working records
// (import_records.h): signature, blocks, outputs, option bits, line entries
// and key entries. Every byte is read through Byte(), which refuses an
// offset outside the image, and the image is first checked to hold its
// type's whole layout, so a short or foreign image never reaches past its
// end.
#include <cstdio>
#include <string>
#include <tuple>

#include "image/import_records.h"

namespace vx::image {

namespace {

struct Signature {
  char first, second;
  std::int32_t panelType, version;
};
constexpr Signature kSignatures[] = {
    {'1', '6', 8, 0},  {'2', '4', 9, 0},  {'M', 'D', 10, 2}, {'M', '3', 10, 3}, {'C', '3', 13, 0},
    {'C', '5', 14, 0}, {'C', '6', 15, 0}, {'C', '8', 16, 0}, {'M', 'G', 22, 2},
};

// Option bit b (0..6) of the panel is this panel parameter; bit 7 is not read.
constexpr int kOptionParameter[] = {9, 8, 12, 17, 10, 13, 14};

// Type 10: lines 25..250 lie in 57 groups from byte 64, four entries (eight
// bytes) each but the last, which has two (lines 249 and 250).
constexpr int kFirstGroup = 64;
constexpr int kGroups = 57;
constexpr int kGroupEntries = 4;
constexpr int kLastGroupEntries = 2;

constexpr std::int32_t kKeyTypeOneMark = 126;

std::uint8_t Byte(std::span<const std::uint8_t> image, int at) {
  if (at < 0 || static_cast<std::size_t>(at) >= image.size())
    throw ImportRefused("byte " + std::to_string(at) + " lies beyond the image (" + std::to_string(image.size()) +
                        " bytes)");
  return image[static_cast<std::size_t>(at)];
}

// The blocks a panel type starts with (before any loop block).
void AddFixedBlocks(ImportedPanel& p) {
  switch (p.panelType) {
    case 8: p.blocks.push_back({0, 6, 1, 0}); break;
    case 9: p.blocks.push_back({0, 7, 1, 0}); break;
    case 10:
    case 22:
      p.blocks.push_back({0, 8, 1, 0});
      p.blocks.push_back({0, 9, 1, p.version == 3 ? 1 : 0});
      break;
    default: p.blocks.push_back({0, p.panelType, 1, 0}); break;
  }
}

// Types 10 and 22 carry the zone's partition number in bits 0-6 of byte B.
bool ZonesCarryPartitions(std::int32_t panelType) { return panelType == 10 || panelType == 22; }

void DecodeExtensionGroups(ImportedPanel& p, std::span<const std::uint8_t> image) {
  for (int g = 0; g < kGroups; ++g) {
    const int start = kFirstGroup + 8 * g;
    const int entries = g == kGroups - 1 ? kLastGroupEntries : kGroupEntries;
    bool any = false;
    for (int i = 0; i < 2 * entries; ++i) any = any || Byte(image, start + i) != 0;
    if (!any) continue;
    // A loop block is numbered by the lines it owns (block n: lines 21 + 4n
    // to 24 + 4n), as blocks made on a panel are; a group left empty leaves
    // its number free.
    p.blocks.push_back({0, 10, g + 1, 0});
    for (int i = 0; i < entries; ++i) DecodeZoneEntry(p, image, start + 2 * i);
  }
}

void DecodeKeys(ImportedPanel& p, std::span<const std::uint8_t> image) {
  const ImportLayout& l = p.layout;
  for (int e = l.keyTableStart; e <= l.keyTableLast - 7; e += l.keyEntrySize) {
    const std::uint8_t mark = Byte(image, e + 7);
    if (mark == 0) continue;
    ImportedKey key;
    key.number = (e - l.keyTableStart) / l.keyEntrySize + 1;
    key.identifier = "YY";
    for (int j = 6; j >= 0; --j) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(Byte(image, e + j)));
      key.identifier += hex;
    }
    if (mark == kKeyTypeOneMark) {
      key.keyType = 1;
    } else {
      key.keyType = 2;
      if (l.keyEntrySize == 8)
        key.partitionIndex = FindPartitionByNumber(p, mark, 0);
      else
        key.partitionIndex = FindPartitionByMask(p, {Byte(image, e + 8), Byte(image, e + 9), Byte(image, e + 10)});
    }
    p.keys.push_back(std::move(key));
  }
}

}  // namespace

std::uint8_t GetBits(std::uint8_t value, int firstBit, int bitCount) {
  if (firstBit < 0 || bitCount < 0 || firstBit + bitCount > 8) return 0;
  return static_cast<std::uint8_t>((value >> firstBit) & ((1u << bitCount) - 1u));
}

std::pair<std::int32_t, std::int32_t> ImportSignature(std::uint8_t first, std::uint8_t second) {
  for (const Signature& s : kSignatures)
    if (first == static_cast<std::uint8_t>(s.first) && second == static_cast<std::uint8_t>(s.second))
      return {s.panelType, s.version};
  return {0, 0};
}

ImportLayout LayoutOfType(std::int32_t panelType) {
  ImportLayout l;
  switch (panelType) {
    case 8:
    case 9:
      l.lastLineEntry = 14 + 2 * (panelType == 8 ? 16 : 24);
      l.outputModes = 64;
      l.outputs = 4;
      l.keyTableStart = 144;
      l.keyTableLast = 2191;
      l.keyEntrySize = 16;
      break;
    case 10:
    case 22:
      l.lastLineEntry = 14 + 2 * 24;
      l.outputModes = 516;
      l.outputs = 4;
      l.keyTableStart = 528;
      l.keyTableLast = 2527;
      l.keyEntrySize = 8;
      l.extensionGroups = panelType == 10;
      break;
    case 13:
    case 14:
    case 15:
    case 16: {
      static constexpr int kZones[] = {3, 5, 6, 8};
      l.lastLineEntry = 14 + 2 * kZones[panelType - 13];
      l.outputModes = 32;
      l.outputs = 2;
      l.keyTableStart = 144;
      l.keyTableLast = 1167;
      l.keyEntrySize = 16;
      break;
    }
    default: throw ImportRefused("panel type " + std::to_string(panelType) + " is not imported");
  }
  return l;
}

void DecodeZoneEntry(ImportedPanel& p, std::span<const std::uint8_t> image, int offset) {
  const std::uint8_t a = Byte(image, offset);
  const std::uint8_t b = Byte(image, offset + 1);
  ImportedZone z;
  z.number = (offset - (kFirstLineEntry - 2)) / 2;
  const int kind = GetBits(a, 4, 2);
  if (kind == 0) {
    z.zoneType = 2;
    z.parameters.emplace_back(400, GetBits(a, 0, 2));
  } else if (kind >= 2) {
    z.zoneType = 1;
    z.parameters.emplace_back(400, kind);
    z.parameters.emplace_back(401, GetBits(a, 0, 2));
    z.parameters.emplace_back(405, GetBits(a, 3, 1));
    z.parameters.emplace_back(406, GetBits(a, 2, 1));
  }
  z.parameters.emplace_back(410, GetBits(a, 6, 2));
  z.roundTheClock = GetBits(b, 7, 1) == 1;
  const bool mainZone = p.blocks.size() == 2;
  z.blockIndex = mainZone ? 1 : p.blocks.size();
  if (ZonesCarryPartitions(p.panelType)) {
    const int number = GetBits(b, 0, 7);
    if (number != 0) {
      z.partitionIndex = FindPartitionByNumber(p, number, z.blockIndex);
    } else if (p.panelType == 10) {
      z.zoneType = 4;
      if (mainZone) z.partitionIndex = FindPartitionByNumber(p, 1, 1);
    }
  }
  p.zones.push_back(std::move(z));
}

ImportedPanel DecodeReadBackImage(std::span<const std::uint8_t> image) {
  if (image.size() < 2) throw ImportRefused("the image has no signature");
  ImportedPanel p;
  std::tie(p.panelType, p.version) = ImportSignature(image[0], image[1]);
  if (p.panelType == 0) throw ImportRefused("the image's signature is not a panel type's");
  p.layout = LayoutOfType(p.panelType);
  if (image.size() <= static_cast<std::size_t>(p.layout.keyTableLast))
    throw ImportRefused("the image of panel type " + std::to_string(p.panelType) + " ends at byte " +
                        std::to_string(image.size()) + ", before its key table (up to byte " +
                        std::to_string(p.layout.keyTableLast) + ")");
  AddFixedBlocks(p);
  const std::uint8_t modes = Byte(image, p.layout.outputModes);
  for (int i = 1; i <= p.layout.outputs; ++i) p.outputs.push_back({0, 1, 1, i, GetBits(modes, 2 * (i - 1), 2)});
  const std::uint8_t options = Byte(image, p.layout.outputModes + 1);
  for (int bit = 0; bit < 7; ++bit) p.parameters.emplace_back(kOptionParameter[bit], GetBits(options, bit, 1));
  for (int a = kFirstLineEntry; a <= p.layout.lastLineEntry; a += 2) DecodeZoneEntry(p, image, a);
  if (p.layout.extensionGroups) {
    DecodeExtensionGroups(p, image);
    AssignZonesToBlockPartitions(p);
  }
  DecodeKeys(p, image);
  return p;
}

}  // namespace vx::image
