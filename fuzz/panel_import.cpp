// An image read back through the USB programmer, decoded into the records
// of a new panel (image/import_decode.cpp, image/import_partitions.cpp,
// without the database write). Any bytes either decode or are refused with
// ImportRefused; a decoded panel refers only to blocks and partitions it has,
// its zones lie on lines 1..250 and its keys have whole identifiers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "image/import_records.h"

namespace im = vx::image;

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "panel import: %s\n", what);
  std::abort();
}

void Check(const im::ImportedPanel& p, bool settled) {
  if (im::ImportSignature(0, 0).first != 0) Fail("an empty signature is a type's");
  if (p.blocks.empty() || p.outputs.empty()) Fail("a panel without its fixed block or outputs");
  for (const im::ImportedZone& z : p.zones) {
    if (z.number < 1 || z.number > 250) Fail("a zone off the line table");
    if (z.blockIndex < 1 || z.blockIndex > p.blocks.size()) Fail("a zone on a block the panel has not");
    if (z.partitionIndex > p.partitions.size()) Fail("a zone in a partition the panel has not");
    if (settled && z.partitionIndex == 0) Fail("a zone left without a partition");
  }
  for (const im::ImportedPartition& r : p.partitions)
    if (r.blockIndex < 1 || r.blockIndex > p.blocks.size()) Fail("a partition on a block the panel has not");
  for (const im::ImportedKey& k : p.keys) {
    if (k.identifier.size() != 16) Fail("an identifier that is not 16 characters");
    if (k.partitionIndex > p.partitions.size()) Fail("a key in a partition the panel has not");
    if ((k.keyType == 1) != (k.partitionIndex == 0) && p.panelType != 10 && p.panelType != 22)
      Fail("a masked key without its partition");
  }
  if (p.keys.size() > 250) Fail("more keys than a key table holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  im::ImportedPanel panel;
  try {
    panel = im::DecodeReadBackImage(image);
  } catch (const im::ImportRefused&) {
    return 0;
  }
  if (im::ImportSignature(data[0], data[1]).first != panel.panelType) Fail("a type its signature does not name");
  Check(panel, false);
  im::SettleRemainingZones(panel);
  Check(panel, true);
  return 0;
}
