/*
 * Reads a compiled HTML help file from a seekable device and serves the files its directory lists.
 * ChmFile::Open checks the ITSF and ITSP headers and reads every listing chunk into a map keyed by
 * lower-case name. When any entry lies in section 1, it also builds the frame table of the
 * compressed section from the control data and the reset table. Read serves section 0 bytes
 * straight from the device through At, and section 1 bytes through Decompress, which joins frames
 * that Frame decodes with one LzxDecoder moving forward from a reset point, plus a small cache.
 * Every range check goes through Fits, so an offset plus a length is never summed where it could
 * overflow.
 */
#include "platform/ui/help_chm.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vx::ui {

namespace {

// ---- Little-endian fields --------------------------------------------------

std::uint32_t Le32(const QByteArray& b, qsizetype at) {
  // Byte at+3 is taken first and ends up most significant; for example, bytes 01 02 03 04 give
  // 0x04030201. The caller must have at least at+4 bytes.
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::uint64_t Le64(const QByteArray& b, qsizetype at) {
  // The low half is at `at` and the high half at `at+4`.
  return Le32(b, at) | (static_cast<std::uint64_t>(Le32(b, at + 4)) << 32);
}

// offset + length <= size, without overflow.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // Comparing offset with size first keeps size - offset from wrapping; for example, offset 10,
  // length 5, size 12 gives 5 <= 2, which is false.
  return offset <= size && length <= size - offset;
}

// ---- The file's layout -----------------------------------------------------

constexpr qsizetype kHeaderV2 = 0x58;  // ITSF header of version 2
constexpr qsizetype kHeaderV3 = 0x60;  // version 3 adds the content offset
constexpr qsizetype kDirectoryHeader = 0x54;
constexpr qsizetype kListingHeader = 0x14;
// The smallest chunk that has room for the listing header's fields read later, including the
// next-chunk field at 0x10.
constexpr std::uint64_t kMinChunk = kListingHeader + 2;
// Bounds each chunk read to 1 MiB.
constexpr std::uint64_t kMaxChunk = 1 << 20;
constexpr std::uint64_t kMaxControlData = 0x1000;
// The most bytes one LZX frame of 32 KiB may take compressed.
constexpr std::uint64_t kMaxCompressedFrame = LzxDecoder::kFrameSize + 6144;
// Decoded frames kept by Frame; when the cache is full, the oldest is dropped.
constexpr std::size_t kCachedFrames = 16;

// Looked up through Find, so their letter case in the directory does not matter.
const QString kContent = QStringLiteral("::DataSpace/Storage/MSCompressed/Content");
const QString kControlData = QStringLiteral("::DataSpace/Storage/MSCompressed/ControlData");
const QString kResetTable = QStringLiteral(
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable");

// An encoded integer of the directory: groups of seven bits, most
// significant first, the high bit set on all but the last. False when it
// runs past `end` or does not fit 64 bits.
bool ReadEncInt(const QByteArray& b, qsizetype& at, qsizetype end, std::uint64_t& value) {
  // For example, bytes 0x81 0x00 give (1 << 7) | 0 = 128. Ten bytes are enough, since ten groups
  // of seven bits cover 64 bits.
  value = 0;
  for (int i = 0; i < 10; ++i) {
    if (at >= end) return false;
    const auto byte = static_cast<unsigned char>(b[at++]);
    // Checked before the shift: a set bit among the top seven would be lost by shifting by 7.
    if (value >> 57) return false;
    value = (value << 7) | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// ---- LZX -------------------------------------------------------------------

constexpr int kMainChars = 256;
// Symbols of the length tree, added to 7 + kMinMatch when a match symbol's length field is 7.
constexpr int kLengthSymbols = 249;
constexpr int kAlignedSymbols = 8;
constexpr int kPretreeSymbols = 20;
constexpr int kMinMatch = 2;
// Values of the 3-bit block type; 0 and 4 to 7 are refused.
constexpr int kVerbatim = 1, kAligned = 2, kUncompressed = 3;

// Extra bits and base of each position slot.
struct Slots {
  // extra[i] is i/2 - 1 held within 0 to 17: slots 0 to 3 get 0, slots 4 and 5 get 1, and slot 36
  // and up get 17.
  std::uint8_t extra[51];
  std::uint32_t base[51];
  constexpr Slots() : extra(), base() {
    for (int i = 0; i < 51; ++i) extra[i] = static_cast<std::uint8_t>(std::min(std::max(i / 2 - 1, 0), 17));
    // base[i] sums the spans of the slots before it: base[1..6] are 1, 2, 3, 4, 6, 8. It is
    // computed at compile time.
    for (int i = 1; i < 51; ++i) base[i] = base[i - 1] + (1u << extra[i - 1]);
  }
};
constexpr Slots kSlots;

// The main tree then has 256 + 8 * slots symbols, for example 496 for 15 bits and 656 for 21. A 0
// leaves the decoder without a window.
int SlotsOfWindow(int bits) {
  switch (bits) {
    case 15: return 30;
    case 16: return 32;
    case 17: return 34;
    case 18: return 36;
    case 19: return 38;
    case 20: return 42;
    case 21: return 50;
    default: return 0;
  }
}

}  // namespace

// The frame's bit stream: 16-bit little-endian words, their bits taken from
// the most significant one down. Past the end it reads zeros, a few bytes
// of them at most, then it is spent.
class LzxDecoder::Bits {
 public:
  // Keeps only the pointer, so the bytes must outlive this reader.
  Bits(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // A 16-bit word is added only when fewer than n bits are left, so at most 31 bits are held. Bits
  // above count_ are stale and the mask drops them. Bytes 0x34 0x12 form the word 0x1234.
  std::uint32_t Read(int n) {  // n <= 16
    if (n == 0) return 0;
    if (count_ < n) {
      const std::uint32_t lo = Byte(pos_), hi = Byte(pos_ + 1);
      pos_ += 2;
      buffer_ = (buffer_ << 16) | (hi << 8) | lo;
      count_ += 16;
    }
    count_ -= n;
    return (buffer_ >> count_) & ((1u << n) - 1);
  }
  std::uint32_t ReadLong(int n) {  // n <= 32
    // The high bits come first in the stream; for example, n = 17 reads one bit and then 16.
    if (n <= 16) return Read(n);
    const std::uint32_t high = Read(n - 16);
    return (high << 16) | Read(16);
  }

  // Goes to the next 16-bit boundary for an uncompressed block: the rest of
  // the word begun, or a whole word when none is begun.
  void Align() {
    // When a word is begun, pos_ is already past it, so dropping buffer_ alone skips the rest of
    // that word.
    if (count_ == 0) pos_ += 2;
    count_ = 0;
    buffer_ = 0;
  }
  // Byte-wise reading (uncompressed blocks); the bit reader starts afresh at
  // the next Read.
  bool Take(std::uint8_t* to, std::size_t n) {
    // pos_ is compared first because zero-filled reads and Skip can take it past size_, and then
    // size_ - pos_ would wrap.
    if (pos_ > size_ || n > size_ - pos_) return false;
    if (n) std::memcpy(to, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // Used only for the padding byte after an odd-length uncompressed block.
  void Skip(std::size_t n) { pos_ += n; }
  bool Spent() const { return spent_; }

 private:
  // Up to four bytes past the end (two words) read as zeros without marking the reader spent; a
  // fifth byte marks it spent.
  std::uint32_t Byte(std::size_t at) {
    if (at < size_) return data_[at];
    if (at >= size_ + 4) spent_ = true;
    return 0;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint32_t buffer_ = 0;
  int count_ = 0;
  bool spent_ = false;
};

// Canonical Huffman codes: shorter codes first, within a length in the
// order of the symbols. An over-full set of lengths is refused; codes left
// unused by an incomplete one decode as no symbol.
bool LzxDecoder::Tree::Build(const std::uint8_t* lengths, int n) {
  // counts[0] is cleared afterwards, so symbols of length 0 take no code.
  std::fill(std::begin(counts), std::end(counts), 0);
  for (int s = 0; s < n; ++s) {
    if (lengths[s] > 16) return false;
    ++counts[lengths[s]];
  }
  counts[0] = 0;
  // left is the number of free codes of the current length. It starts at one empty code and
  // doubles with each length, minus the codes used. Lengths {1,1,1} give 2 - 3 = -1 and are
  // refused.
  int left = 1;
  for (int len = 1; len <= 16; ++len) {
    left = (left << 1) - counts[len];
    if (left < 0) return false;
  }
  std::uint16_t offsets[17] = {};
  // offsets[len] is where the symbols of that length start in `symbols`, after all the shorter
  // codes.
  for (int len = 1; len < 16; ++len) offsets[len + 1] = offsets[len] + counts[len];
  symbols.assign(n, 0);
  for (int s = 0; s < n; ++s)
    if (lengths[s]) symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
  return true;
}

int LzxDecoder::Tree::Decode(Bits& bits) const {
  // code holds the bits read so far, first is the first code of the current length, and index is
  // the number of symbols with shorter codes.
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= 16; ++len) {
    code |= static_cast<int>(bits.Read(1));
    const int count = counts[len];
    // For example, with lengths A=1, B=2, C=2, bit 0 gives A. Bits 1 1 give code 3, first 2, index
    // 1, so the symbol is symbols[1 + 1] = C.
    if (code - first < count) return symbols[index + code - first];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

LzxDecoder::LzxDecoder(int windowBits) {
  // For a valid window, this allocates 1 << windowBits bytes (32 KiB at 15 bits, 2 MiB at 21) and
  // resets.
  slots_ = SlotsOfWindow(windowBits);
  if (slots_ == 0) return;
  windowSize_ = 1u << windowBits;
  window_.assign(windowSize_, 0);
  Reset();
}

void LzxDecoder::Reset() {
  // failed_ is cleared only when the window is valid.
  failed_ = slots_ == 0;
  windowPos_ = 0;
  sinceReset_ = 0;
  // The three repeated offsets start at 1 after each reset.
  r0_ = r1_ = r2_ = 1;
  // Lengths are cleared because each block codes its lengths as changes to the ones before,
  // starting from zero after a reset.
  std::fill(std::begin(mainLengths_), std::end(mainLengths_), 0);
  std::fill(std::begin(lengthLengths_), std::end(lengthLengths_), 0);
  std::fill(std::begin(alignedLengths_), std::end(alignedLengths_), 0);
  blockType_ = 0;
  blockLength_ = blockRemaining_ = 0;
  // The next frame then reads the call-translation header bit again.
  headerRead_ = false;
  intelStarted_ = false;
  intelFileSize_ = 0;
  intelPos_ = 0;
  framesSinceReset_ = 0;
}

// The lengths of symbols first..last-1 of a tree, coded with a pretree as
// changes to their lengths in the block before. The last run may go on past
// `last`: it writes on into the entries that follow (past the main tree's
// literals, the match symbols' lengths that are read next; past a table's
// end, its spare entries, which no tree uses).
bool LzxDecoder::ReadLengths(Bits& bits, std::uint8_t* lengths, int first, int last) {
  // A run that reaches past `last` starts at last - 1 at the latest and is at most 51 long (symbol
  // 18: 31 + 20), so it ends at most 50 entries past the table.
  static_assert(20 + 31 - 1 <= kSpareLengths, "the longest run, from a table's last entry on");
  std::uint8_t pre[kPretreeSymbols];
  // Each block sends the 20 pretree lengths, 4 bits each, before every range of lengths.
  for (std::uint8_t& len : pre) len = static_cast<std::uint8_t>(bits.Read(4));
  Tree pretree;
  if (!pretree.Build(pre, kPretreeSymbols)) return false;
  for (int x = first; x < last;) {
    int z = pretree.Decode(bits);
    if (z < 0 || bits.Spent()) return false;
    if (z == 17 || z == 18) {
      // Symbol 17 clears 4 to 19 entries, and symbol 18 clears 20 to 51.
      const int run = z == 17 ? static_cast<int>(bits.Read(4)) + 4 : static_cast<int>(bits.Read(5)) + 20;
      std::fill(lengths + x, lengths + x + run, 0);
      x += run;
    } else if (z == 19) {
      // Symbol 19 sets 4 or 5 entries to one length: the first entry's old length changed by the
      // next pretree symbol.
      const int run = static_cast<int>(bits.Read(1)) + 4;
      z = pretree.Decode(bits);
      // Symbols 17 to 19 are not changes of a length, so they are refused here.
      if (z < 0 || z > 16) return false;
      // The new length is (old - z) mod 17; for example, old 3 and z 5 give (3 + 17 - 5) % 17 =
      // 15.
      const auto len = static_cast<std::uint8_t>((lengths[x] + 17 - z) % 17);
      std::fill(lengths + x, lengths + x + run, len);
      x += run;
    } else {
      lengths[x] = static_cast<std::uint8_t>((lengths[x] + 17 - z) % 17);
      ++x;
    }
  }
  return !bits.Spent();
}

bool LzxDecoder::ReadBlockHeader(Bits& bits) {
  // An uncompressed block of an odd length is followed by a padding byte.
  if (blockType_ == kUncompressed && (blockLength_ & 1)) bits.Skip(1);
  // A 3-bit type, then a 24-bit length read as 16 and 8 bits, because Read takes at most 16. For
  // example, 0x0001 then 0x00 gives 256.
  blockType_ = static_cast<int>(bits.Read(3));
  const std::uint32_t high = bits.Read(16);
  blockLength_ = blockRemaining_ = (high << 8) | bits.Read(8);
  const int mainSymbols = kMainChars + slots_ * 8;
  switch (blockType_) {
    case kAligned:
      // Eight aligned lengths of 3 bits each, then the same trees as a verbatim block.
      for (std::uint8_t& len : alignedLengths_) len = static_cast<std::uint8_t>(bits.Read(3));
      if (!aligned_.Build(alignedLengths_, kAlignedSymbols)) return false;
      [[fallthrough]];
    case kVerbatim:
      // Literals and match symbols are read as two ranges, each with its own pretree, then built
      // into one tree.
      if (!ReadLengths(bits, mainLengths_, 0, kMainChars) ||
          !ReadLengths(bits, mainLengths_, kMainChars, mainSymbols) || !main_.Build(mainLengths_, mainSymbols))
        return false;
      // Translation of calls begins once a block gives literal 0xE8 a code. It is not switched off
      // again until Reset.
      if (mainLengths_[0xE8] != 0) intelStarted_ = true;
      if (!ReadLengths(bits, lengthLengths_, 0, kLengthSymbols) || !length_.Build(lengthLengths_, kLengthSymbols))
        return false;
      break;
    case kUncompressed: {
      intelStarted_ = true;
      // After the alignment, the 12 bytes hold r0, r1 and r2 little-endian, and the block's bytes
      // follow byte-wise.
      bits.Align();
      std::uint8_t r[12];
      if (!bits.Take(r, sizeof r)) return false;
      auto le = [&r](int at) {
        return std::uint32_t(r[at]) | std::uint32_t(r[at + 1]) << 8 | std::uint32_t(r[at + 2]) << 16 |
               std::uint32_t(r[at + 3]) << 24;
      };
      r0_ = le(0);
      r1_ = le(4);
      r2_ = le(8);
      break;
    }
    default: return false;
  }
  return !bits.Spent();
}

// At least `run` bytes of a verbatim or aligned block, at most `room`: the
// last match may run past `run` only where the stream ends inside a frame
// (its last one), never past the block or the frame's 32 KiB.
bool LzxDecoder::DecodeRun(Bits& bits, std::uint32_t run, std::uint32_t room, std::uint32_t* produced) {
  // Frames start on 32 KiB boundaries and the window is a power of two of at least 32 KiB, so
  // limit never passes windowSize_. The mask is needed only for the source of a match.
  const std::uint32_t mask = windowSize_ - 1;
  const std::uint32_t start = windowPos_;
  const std::uint32_t end = windowPos_ + run, limit = windowPos_ + room;
  while (windowPos_ < end) {
    const int symbol = main_.Decode(bits);
    if (symbol < 0 || bits.Spent()) return false;
    if (symbol < kMainChars) {
      window_[windowPos_++] = static_cast<std::uint8_t>(symbol);
      ++sinceReset_;
      continue;
    }
    const int element = symbol - kMainChars;
    // element / 8 is the position slot and element % 8 the length field; for example, symbol 299
    // is slot 5 with length 3 + 2 = 5.
    const int slot = element >> 3;
    std::uint32_t length = element & 7;
    if (length == 7) {
      const int more = length_.Decode(bits);
      if (more < 0) return false;
      length += static_cast<std::uint32_t>(more);
    }
    length += kMinMatch;
    std::uint32_t offset;
    if (slot == 0) {
      // Slots 0 to 2 reuse a recent offset. Slots 1 and 2 swap theirs with r0, so the latest one
      // used is always r0.
      offset = r0_;
    } else if (slot == 1) {
      offset = r1_;
      r1_ = r0_;
      r0_ = offset;
    } else if (slot == 2) {
      offset = r2_;
      r2_ = r0_;
      r0_ = offset;
    } else {
      const int extra = kSlots.extra[slot];
      // For example, slot 3 (base 3, no extra bits) gives offset 1, and slot 5 (base 6, 1 extra
      // bit) gives 4 or 5.
      offset = kSlots.base[slot] - 2;
      // Aligned blocks send the top extra - 3 bits plainly and the low three bits through the
      // aligned tree; with extra == 3, no plain bits are read.
      if (blockType_ == kAligned && extra >= 3) {
        offset += bits.ReadLong(extra - 3) << 3;
        const int low = aligned_.Decode(bits);
        if (low < 0) return false;
        offset += static_cast<std::uint32_t>(low);
      } else {
        offset += bits.ReadLong(extra);
      }
      // A new offset pushes r0 and r1 down, and r2 drops out.
      r2_ = r1_;
      r1_ = r0_;
      r0_ = offset;
    }
    // run <= room and windowPos_ < end keep limit - windowPos_ from wrapping.
    if (length > limit - windowPos_) return false;
    // Only what this stream has put into the window since its reset.
    if (offset == 0 || offset > std::min<std::uint64_t>(sinceReset_, windowSize_)) return false;
    // The copy goes byte by byte, so a match may overlap its own output; for example, offset 1 and
    // length 4 after "a" gives "aaaa".
    std::uint32_t from = (windowPos_ - offset) & mask;
    for (std::uint32_t i = 0; i < length; ++i) window_[windowPos_++] = window_[from++ & mask];
    sinceReset_ += length;
  }
  *produced = windowPos_ - start;
  return !bits.Spent();
}

// Calls (0xE8) whose targets the compressor made absolute become relative
// again.
void LzxDecoder::TranslateCalls(std::uint8_t* out, std::size_t size) {
  const std::int64_t start = intelPos_;
  // intelPos_ advances even when nothing is translated, so positions stay counted from the reset.
  intelPos_ += static_cast<std::int64_t>(size);
  if (!intelStarted_ || intelFileSize_ == 0 || framesSinceReset_ >= 32768 || size <= 10) return;
  const std::int64_t fileSize = intelFileSize_;
  std::int64_t pos = start;
  // The last 10 bytes of each frame are left as they are.
  for (std::size_t i = 0; i + 10 < size;) {
    if (out[i++] != 0xE8) {
      ++pos;
      continue;
    }
    const auto absolute = static_cast<std::int32_t>(std::uint32_t(out[i]) | std::uint32_t(out[i + 1]) << 8 |
                                                    std::uint32_t(out[i + 2]) << 16 | std::uint32_t(out[i + 3]) << 24);
    // pos is the position of the E8 byte in the stream. For example, pos 100 and absolute 300 give
    // relative 200; absolute -50 with file size 1000 gives 950.
    if (absolute >= -pos && absolute < fileSize) {
      const std::int64_t relative = absolute >= 0 ? absolute - pos : absolute + fileSize;
      for (int k = 0; k < 4; ++k) out[i + k] = static_cast<std::uint8_t>((relative >> (8 * k)) & 0xFF);
    }
    i += 4;
    // Five positions cover the E8 byte and its four operand bytes.
    pos += 5;
  }
}

bool LzxDecoder::DecodeFrame(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize) {
  // windowPos_ must be on a frame boundary, so after a short frame any further call fails until
  // Reset.
  if (failed_ || outSize > kFrameSize || windowPos_ % kFrameSize != 0) return failed_ = true, false;
  const auto fail = [this] { return failed_ = true, false; };
  Bits bits(in, inSize);
  if (!headerRead_) {
    headerRead_ = true;
    // The first frame after a reset begins with one bit; when that bit is set, a 32-bit file size
    // for call translation follows as two 16-bit reads.
    if (bits.Read(1)) {
      const std::uint32_t high = bits.Read(16);
      intelFileSize_ = (high << 16) | bits.Read(16);
    }
  }
  const std::uint32_t frameStart = windowPos_;
  std::uint32_t left = static_cast<std::uint32_t>(outSize);
  while (left > 0) {
    // Blocks may span frames: blockRemaining_ and the trees carry over to the next call.
    if (blockRemaining_ == 0 && !ReadBlockHeader(bits)) return fail();
    const std::uint32_t run = std::min(blockRemaining_, left);
    std::uint32_t produced = run;
    if (blockType_ == kUncompressed) {
      // An uncompressed block is copied straight into the window, so later matches can refer to
      // it.
      if (!bits.Take(window_.data() + windowPos_, run)) return fail();
      windowPos_ += run;
      sinceReset_ += run;
    } else {
      const std::uint32_t frameRoom = static_cast<std::uint32_t>(kFrameSize) - (windowPos_ - frameStart);
      if (!DecodeRun(bits, run, std::min(blockRemaining_, frameRoom), &produced)) return fail();
    }
    blockRemaining_ -= produced;
    // The min keeps left from wrapping when the last match runs past it.
    left -= std::min(produced, left);
  }
  if (bits.Spent()) return fail();
  std::memcpy(out, window_.data() + frameStart, outSize);
  // Frames are aligned and the window is a multiple of a frame, so the window wraps exactly at a
  // frame's end.
  if (windowPos_ == windowSize_) windowPos_ = 0;
  // Translation runs on the copy only, so the window keeps untranslated bytes for later matches.
  TranslateCalls(out, outSize);
  ++framesSinceReset_;
  return true;
}

// ---- ChmFile ---------------------------------------------------------------

ChmFile::ChmFile(std::unique_ptr<QIODevice> device) : device_(std::move(device)) {}

ChmFile::~ChmFile() {
  // Also runs when Open refuses the file, since the refused ChmFile is destroyed.
  if (device_) device_->close();
}

std::unique_ptr<ChmFile> ChmFile::Open(std::unique_ptr<QIODevice> device) {
  // Seeking is needed because At reads at arbitrary offsets.
  if (!device || !device->isOpen() || !device->isReadable() || device->isSequential()) return nullptr;
  std::unique_ptr<ChmFile> file(new ChmFile(std::move(device)));
  try {
    // A failed allocation while reading a damaged directory refuses the file instead of throwing.
    if (!file->ReadDirectory()) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return file;
}

std::optional<QByteArray> ChmFile::At(std::uint64_t offset, std::uint64_t length) const {
  // size_ is the device size recorded by ReadDirectory before its first At.
  if (!Fits(offset, length, size_) || length > kMaxRead) return std::nullopt;
  if (length == 0) return QByteArray();
  if (!device_->seek(static_cast<qint64>(offset))) return std::nullopt;
  QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
  qsizetype got = 0;
  // read may return fewer bytes than asked; a result of 0 or -1 fails the whole read.
  while (got < bytes.size()) {
    const qint64 n = device_->read(bytes.data() + got, bytes.size() - got);
    if (n <= 0) return std::nullopt;
    got += n;
  }
  return bytes;
}

bool ChmFile::ReadDirectory() {
  const qint64 size = device_->size();
  if (size < kHeaderV2) return false;
  size_ = static_cast<std::uint64_t>(size);
  const std::optional<QByteArray> header = At(0, std::min<std::uint64_t>(size_, kHeaderV3));
  if (!header || !header->startsWith("ITSF")) return false;
  const std::uint32_t version = Le32(*header, 4);
  const std::uint32_t headerLength = Le32(*header, 8);
  if (version != 2 && version != 3) return false;
  const qsizetype need = version == 3 ? kHeaderV3 : kHeaderV2;
  if (header->size() < need || headerLength < need || headerLength > size_) return false;
  // The directory's offset and length are 64-bit fields at 0x48 and 0x50.
  const std::uint64_t dirOffset = Le64(*header, 0x48);
  const std::uint64_t dirLength = Le64(*header, 0x50);
  if (!Fits(dirOffset, dirLength, size_) || dirLength < kDirectoryHeader) return false;
  // Version 2 has no field for it, so the data starts right after the directory.
  dataOffset_ = version == 3 ? Le64(*header, 0x58) : dirOffset + dirLength;
  if (dataOffset_ > size_) return false;

  const std::optional<QByteArray> itsp = At(dirOffset, kDirectoryHeader);
  if (!itsp || !itsp->startsWith("ITSP")) return false;
  const std::uint64_t itspLength = Le32(*itsp, 8);
  const std::uint64_t chunkSize = Le32(*itsp, 0x10);
  const auto head = static_cast<std::int32_t>(Le32(*itsp, 0x20));
  const std::uint64_t chunkCount = Le32(*itsp, 0x2C);
  if (itspLength < kDirectoryHeader || itspLength > dirLength) return false;
  if (chunkSize < kMinChunk || chunkSize > kMaxChunk) return false;
  if (chunkCount == 0 || chunkCount > (dirLength - itspLength) / chunkSize) return false;
  if (head < 0 || static_cast<std::uint64_t>(head) >= chunkCount) return false;

  // Every listing chunk the directory holds, in order, each once; the index
  // chunks ("PMGI", a search tree over the same names) are passed over. The
  // header's first listing chunk is not read from: a compiler may name
  // chunk 1 there when its listing starts at chunk 0.
  for (std::uint64_t chunk = 0; chunk < chunkCount; ++chunk) {
    const std::optional<QByteArray> bytes = At(dirOffset + itspLength + chunk * chunkSize, chunkSize);
    if (!bytes) return false;
    if (bytes->startsWith("PMGI")) continue;
    std::int64_t next = -1;
    if (!ReadListingChunk(*bytes, &next)) return false;
    // A next chunk must be -1 or another chunk in range. It is only checked, since every chunk is
    // read in order anyway.
    if (next != -1 &&
        (next < 0 || static_cast<std::uint64_t>(next) >= chunkCount || static_cast<std::uint64_t>(next) == chunk))
      return false;
  }
  if (entries_.isEmpty()) return false;

  // Every file the directory gives lies inside its section.
  bool anyCompressed = false;
  for (const Entry& e : std::as_const(entries_)) {
    // Section 0 offsets count from dataOffset_, which was checked to be at most size_, so the
    // subtraction cannot wrap. Entries of other sections are kept, and Read gives nothing for
    // them.
    if (e.section == 0 && !Fits(e.offset, e.length, size_ - dataOffset_)) return false;
    if (e.section == 1) anyCompressed = true;
  }
  if (!anyCompressed) return true;
  if (!SetUpCompressed()) return false;
  for (const Entry& e : std::as_const(entries_))
    if (e.section == 1 && !Fits(e.offset, e.length, compressed_->length)) return false;
  return true;
}

// A listing chunk ("PMGL"): its entries (name, section, offset, length) up
// to where its free space begins, and the chunk that follows (-1: none).
bool ChmFile::ReadListingChunk(const QByteArray& chunk, std::int64_t* next) {
  if (!chunk.startsWith("PMGL")) return false;
  const std::uint64_t freeSpace = Le32(chunk, 4);
  if (freeSpace > static_cast<std::uint64_t>(chunk.size() - kListingHeader)) return false;
  *next = static_cast<std::int32_t>(Le32(chunk, 0x10));
  // Entries end where the free space at the chunk's end begins; the check above keeps end at or
  // past the header.
  const qsizetype end = chunk.size() - static_cast<qsizetype>(freeSpace);
  qsizetype at = kListingHeader;
  while (at < end) {
    std::uint64_t nameLength = 0;
    // The name must fit before `end`, so the name bytes are never read past the entries.
    if (!ReadEncInt(chunk, at, end, nameLength) || nameLength > static_cast<std::uint64_t>(end - at)) return false;
    const QString name = QString::fromUtf8(chunk.constData() + at, static_cast<qsizetype>(nameLength));
    at += static_cast<qsizetype>(nameLength);
    Entry e;
    if (!ReadEncInt(chunk, at, end, e.section) || !ReadEncInt(chunk, at, end, e.offset) ||
        !ReadEncInt(chunk, at, end, e.length))
      return false;
    // A name repeated in any letter case keeps its first entry, and names_ gets it only once, in
    // its first spelling.
    const QString key = name.toLower();
    if (!entries_.contains(key)) {
      entries_.insert(key, e);
      names_.append(name);
    }
  }
  return true;
}

// The compressed section: its content file, the LZX control data (window
// and reset interval) and the reset table (where each frame begins).
bool ChmFile::SetUpCompressed() {
  const Entry* content = Find(kContent);
  const Entry* control = Find(kControlData);
  const Entry* reset = Find(kResetTable);
  // All three must lie in section 0, since they are read with At.
  if (!content || !control || !reset || content->section || control->section || reset->section) return false;
  // The minimum lengths cover every field read below: 0x14 bytes of control data and 0x28 of reset
  // table.
  if (control->length < 0x18 || control->length > kMaxControlData || reset->length < 0x28) return false;
  const std::optional<QByteArray> c = At(dataOffset_ + control->offset, control->length);
  if (!c || c->mid(4, 4) != "LZXC") return false;
  std::uint64_t resetInterval = Le32(*c, 0x0C);
  std::uint64_t windowSize = Le32(*c, 0x10);
  // Version 2 gives the interval and the window in frames. For example, a window of 2 becomes
  // 65536 bytes, which is 16 window bits.
  if (Le32(*c, 8) == 2) {
    resetInterval *= LzxDecoder::kFrameSize;
    windowSize *= LzxDecoder::kFrameSize;
  }
  Compressed z;
  for (int bits = 15; bits <= 21; ++bits)
    if (windowSize == (std::uint64_t(1) << bits)) z.windowBits = bits;
  if (z.windowBits == 0 || resetInterval == 0 || resetInterval % LzxDecoder::kFrameSize) return false;
  // For example, an interval of 0x10000 bytes gives a reset every 2 frames.
  z.resetFrames = resetInterval / LzxDecoder::kFrameSize;

  const std::optional<QByteArray> r = At(dataOffset_ + reset->offset, reset->length);
  if (!r) return false;
  const std::uint64_t blockCount = Le32(*r, 4);
  const std::uint64_t entrySize = Le32(*r, 8);
  const std::uint64_t tableOffset = Le32(*r, 0x0C);
  z.length = Le64(*r, 0x10);
  const std::uint64_t compressedLength = Le64(*r, 0x18);
  const std::uint64_t frameSize = Le64(*r, 0x20);
  if (entrySize != 8 || frameSize != LzxDecoder::kFrameSize) return false;
  // blockCount is at most 2^32, so blockCount * 8 cannot overflow 64 bits.
  if (!Fits(tableOffset, blockCount * 8, static_cast<std::uint64_t>(r->size()))) return false;
  if (compressedLength > content->length) return false;
  // Rounds up: a length of 40000 gives 2 frames, the second holding 7232 bytes.
  const std::uint64_t frames = (z.length + LzxDecoder::kFrameSize - 1) / LzxDecoder::kFrameSize;
  if (frames > blockCount) return false;
  z.contentStart = dataOffset_ + content->offset;
  z.frameStarts.reserve(frames + 1);
  for (std::uint64_t i = 0; i <= frames; ++i) {
    const std::uint64_t start =
        i < blockCount ? Le64(*r, static_cast<qsizetype>(tableOffset + 8 * i)) : compressedLength;
    if (start > compressedLength) return false;
    if (i > 0) {
      const std::uint64_t before = z.frameStarts.back();
      // Starts must not decrease, and no frame may take more than kMaxCompressedFrame, which
      // bounds each read in Frame.
      if (start < before || start - before > kMaxCompressedFrame) return false;
    }
    z.frameStarts.push_back(start);
  }
  compressed_ = std::move(z);
  return true;
}

const ChmFile::Entry* ChmFile::Find(const QString& path) const {
  // The pointer stays valid because entries_ does not change after Open.
  const auto it = entries_.constFind(path.toLower());
  return it == entries_.constEnd() ? nullptr : &it.value();
}

bool ChmFile::Holds(const QString& path) const { return Find(path) != nullptr; }

std::optional<QByteArray> ChmFile::Read(const QString& path) const {
  const Entry* e = Find(path);
  if (!e || e->length > kMaxRead) return std::nullopt;
  try {
    // Offsets were checked against their sections when the file was opened.
    if (e->section == 0) return At(dataOffset_ + e->offset, e->length);
    if (e->section == 1 && compressed_) return Decompress(e->offset, e->length);
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

std::optional<QByteArray> ChmFile::Decompress(std::uint64_t offset, std::uint64_t length) const {
  QByteArray bytes;
  if (length == 0) return bytes;
  // The length is at most kMaxRead here, so the cast holds it.
  bytes.reserve(static_cast<qsizetype>(length));
  const std::uint64_t frameSize = LzxDecoder::kFrameSize;
  for (std::uint64_t at = offset; at < offset + length;) {
    // The pointer is valid only until the next Frame call, so its bytes are appended before the
    // loop asks for another.
    const QByteArray* frame = Frame(at / frameSize);
    const std::uint64_t within = at % frameSize;
    if (!frame || within >= static_cast<std::uint64_t>(frame->size())) return std::nullopt;
    // For example, offset 32760 and length 20 take 8 bytes from the end of frame 0 and then 12
    // from frame 1.
    const std::uint64_t n = std::min<std::uint64_t>(frame->size() - within, offset + length - at);
    bytes.append(frame->constData() + within, static_cast<qsizetype>(n));
    at += n;
  }
  return bytes;
}

// One decompressed frame: from the cache, or decoded from the decoder's
// place (or the frame's reset point) on.
const QByteArray* ChmFile::Frame(std::uint64_t frame) const {
  // A linear scan is enough for at most kCachedFrames entries.
  for (const auto& [index, bytes] : frames_)
    if (index == frame) return &bytes;
  const Compressed& z = *compressed_;
  const std::uint64_t frames = z.frameStarts.size() - 1;
  if (frame >= frames) return nullptr;
  // The frame's reset point; for example, with a reset every 2 frames, frame 5 is decoded from
  // frame 4.
  const std::uint64_t resetPoint = frame / z.resetFrames * z.resetFrames;
  if (!decoder_) decoder_ = std::make_unique<LzxDecoder>(z.windowBits);
  // The decoder can only go forward inside one reset span. For example, from next frame 3, frame 5
  // restarts at 4; from next frame 5, it goes on.
  if (decoderNext_ > frame || decoderNext_ < resetPoint) decoderNext_ = resetPoint;
  const QByteArray* result = nullptr;
  while (decoderNext_ <= frame) {
    const std::uint64_t i = decoderNext_;
    // A reset at every reset point, including the one it starts from.
    if (i % z.resetFrames == 0) decoder_->Reset();
    const std::uint64_t start = z.frameStarts[i], end = z.frameStarts[i + 1];
    const std::optional<QByteArray> in = At(z.contentStart + start, end - start);
    // Only the last frame is shorter than 32 KiB.
    const std::uint64_t outSize =
        std::min<std::uint64_t>(LzxDecoder::kFrameSize, z.length - i * LzxDecoder::kFrameSize);
    QByteArray out(static_cast<qsizetype>(outSize), Qt::Uninitialized);
    if (!in || !decoder_->DecodeFrame(reinterpret_cast<const std::uint8_t*>(in->constData()), in->size(),
                                      reinterpret_cast<std::uint8_t*>(out.data()), out.size())) {
      // decoderNext_ is set past every frame, so the next request starts from its reset point.
      decoderNext_ = frames;  // the next read starts again from a reset point
      decoder_->Reset();
      return nullptr;
    }
    ++decoderNext_;
    // Frames decoded on the way are cached too. A cached copy of the same frame is replaced, and
    // the oldest is dropped when the cache is full.
    const auto cached = std::find_if(frames_.begin(), frames_.end(), [i](const auto& f) { return f.first == i; });
    if (cached != frames_.end()) frames_.erase(cached);
    if (frames_.size() >= kCachedFrames) frames_.erase(frames_.begin());
    frames_.emplace_back(i, std::move(out));
    result = &frames_.back().second;
  }
  // The last frame decoded is the one asked for.
  return result;
}

}  // namespace vx::ui
