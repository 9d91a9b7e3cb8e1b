#pragma once
// The decoding of a panel image read back through the USB programmer into
// the working records of a new panel: pure code over the image's bytes, no
// database, no window, no file (panel_import.h writes the records).
//
// A read-back image has its two signature characters at bytes 0 and 1:
//   "16" type 8, "24" type 9, "MD" type 10 version 2, "M3" type 10 version
//   3, "MG" type 22 version 2, "C3" "C5" "C6" "C8" types 13 to 16.
// Types 10 and 22 are laid out as the fixed image (line table from byte
// 16, output modes at 516, option bits at 517, key entries of 8 bytes from
// 528 to 2527); the others as their export rules lay them out (line table
// from 16, output modes and option bits at 64/65 or 32/33, key entries of
// 16 bytes from 144 to 2191 or 1167).
//
// Lists are positions from 1: a block or partition index of 0 means none,
// index i is element i - 1 of its vector.
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vx::image {

// Packed parameters decoded for a record: (parameter number, value), in the
// order they were decoded; the record's image is its class's new-record
// image with these written in.
using DecodedParameters = std::vector<std::pair<int, int>>;

struct ImportedBlock {
  std::int32_t code = 0;  // КОД_БЛОКА once written
  std::int32_t blockType = 0;
  std::int32_t number = 0;
  std::int32_t version = 0;
};

struct ImportedOutput {
  std::int32_t code = 0;
  std::int32_t outputType = 1;
  std::size_t blockIndex = 1;
  std::int32_t number = 0;
  std::int32_t mode = 0;  // 0..3, also parameter 509
};

struct ImportedPartition {
  std::int32_t code = 0;
  std::int32_t partitionType = 1;
  std::size_t blockIndex = 1;
  std::int32_t number = 0;
  std::array<std::uint8_t, 3> zoneMask{};  // zero unless made from a key's mask
};

struct ImportedZone {
  std::int32_t code = 0;
  std::int32_t zoneType = 0;  // 1 security, 2 fire, 4 disabled, 0 none
  std::size_t blockIndex = 0;
  std::size_t partitionIndex = 0;
  std::int32_t number = 0;  // the line: 1..24 main, 25..250 loop blocks
  bool roundTheClock = false;
  DecodedParameters parameters;  // 400, 401, 405, 406, 410 as decoded
};

struct ImportedKey {
  std::int32_t code = 0;
  std::int32_t keyType = 0;  // 1 (entry byte 7 = 126) or 2
  std::size_t partitionIndex = 0;
  std::int32_t number = 0;  // the entry's position in the key table
  std::string identifier;   // "YY" and the seven identifier bytes, highest first
};

// Where a panel type keeps what the import reads.
struct ImportLayout {
  int lastLineEntry = 0;  // byte A of the last main line entry
  int outputModes = 0;    // the output modes byte; the option bits follow it
  int outputs = 0;
  int keyTableStart = 0;
  int keyTableLast = 0;          // the last byte of the key table area
  int keyEntrySize = 0;          // 16 or 8
  bool extensionGroups = false;  // type 10: lines 25..250 in groups from byte 64
};

struct ImportedPanel {
  std::int32_t code = 0;  // КОД_ПРИБОРА once written
  std::int32_t panelType = 0;
  std::int32_t version = 0;
  ImportLayout layout;
  DecodedParameters parameters;  // the option bits as panel parameters
  std::vector<ImportedBlock> blocks;
  std::vector<ImportedOutput> outputs;
  std::vector<ImportedPartition> partitions;
  std::vector<ImportedZone> zones;
  std::vector<ImportedKey> keys;
};

// Why an image cannot be imported (a bad signature, an image too short for
// its type's layout, a key mask naming a zone the image does not have, too
// many partitions). Nothing has been written when it is raised.
struct ImportRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The first byte of a line entry; byte 16 is line 1.
inline constexpr int kFirstLineEntry = 16;
// The most partitions the searches take: a search that starts with more in
// the list refuses the image.
inline constexpr std::size_t kMaxImportedPartitions = 255;

// Bits first .. first + count - 1 of `value`, shifted down to bit 0.
std::uint8_t GetBits(std::uint8_t value, int firstBit, int bitCount);

// The panel type and version of a signature; {0, 0} when the pair is not
// an importable image's.
std::pair<std::int32_t, std::int32_t> ImportSignature(std::uint8_t first, std::uint8_t second);

// The layout of an importable panel type (8, 9, 10, 13..16, 22).
ImportLayout LayoutOfType(std::int32_t panelType);

// The whole decoding: signature, blocks, outputs, option bits, zones (with
// the type-10 loop blocks and partitions), keys and their partitions.
// Raises ImportRefused for an image that is not importable; reads no byte
// outside `image`.
ImportedPanel DecodeReadBackImage(std::span<const std::uint8_t> image);

// Appends one zone decoded from the line entry at `offset` (byte A) and
// offset + 1 (byte B) to the last block appended (block 1 while the panel
// has only its main block and display unit). The caller has checked that
// both bytes lie in the image.
void DecodeZoneEntry(ImportedPanel& panel, std::span<const std::uint8_t> image, int offset);

// ------------------------------------------------------------- partitions

// The first partition numbered `number` (whatever its block); else, for a
// number other than 0, a new partition of that number on `blockIndex` (block
// 1 for 0). 0 for number 0 when there is none.
std::size_t FindPartitionByNumber(ImportedPanel& panel, int number, std::size_t blockIndex);

// The first partition made from the same three mask bytes, else a new one
// on block 1 numbered by its position; every zone the mask names (bit l of
// byte f: zone position 8f + l + 1) moves into it. A mask naming a zone
// beyond those decoded refuses the image.
std::size_t FindPartitionByMask(ImportedPanel& panel, const std::array<std::uint8_t, 3>& mask);

// Type 10: each zone still without a partition joins the first partition of
// its own block, or a new one numbered its position + 100.
void AssignZonesToBlockPartitions(ImportedPanel& panel);

// Just before writing: a panel without partitions gets partition 1 on block
// 1; each zone without a partition joins the first one and, when the panel
// has keys, is disabled (zone type 4).
void SettleRemainingZones(ImportedPanel& panel);

}  // namespace vx::image
