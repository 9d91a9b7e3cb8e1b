// The compressed section of compiled help files: LZX streams written here
// from the format's description (uncompressed, verbatim and aligned blocks,
// repeated offsets, call translation, frames and resets), streams the
// decoder must refuse, and help files made by an outside compiler.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextBrowser>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/cp1251.h"
#include "platform/ui/help.h"
#include "platform/ui/help_chm.h"
#include "support/print_qstring.h"

// Readable QStrings in failure messages.

namespace vx::ui {
namespace {

constexpr std::size_t kFrame = LzxDecoder::kFrameSize;

// The bits of one frame: each 16-bit little-endian word filled from its most
// significant bit down.
class BitWriter {
 public:
  void Put(std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) PutBit((value >> i) & 1);
  }
  // An uncompressed block's padding to the next word: 1 to 16 zero bits.
  void Pad() {
    if (count_ == 0) Put(0, 16);
    while (count_) PutBit(0);
  }
  void Raw(const QByteArray& bytes) { bytes_ += bytes; }
  QByteArray Finish() {
    while (count_) PutBit(0);
    return bytes_;
  }

 private:
  void PutBit(std::uint32_t bit) {
    word_ = (word_ << 1) | bit;
    if (++count_ == 16) {
      bytes_ += char(word_ & 0xFF);
      bytes_ += char(word_ >> 8);
      word_ = 0;
      count_ = 0;
    }
  }
  QByteArray bytes_;
  std::uint32_t word_ = 0;
  int count_ = 0;
};

// Canonical codes: shorter first, in symbol order within a length.
struct Code {
  std::vector<int> lengths;
  std::vector<std::uint32_t> codes;
  explicit Code(std::vector<int> l) : lengths(std::move(l)), codes(lengths.size()) {
    std::uint32_t next = 0;
    for (int len = 1; len <= 16; ++len) {
      for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] == len) codes[s] = next++;
      next <<= 1;
    }
  }
  void Put(BitWriter& w, int symbol) const {
    ASSERT_GT(lengths[symbol], 0) << "symbol " << symbol << " has no code";
    w.Put(codes[symbol], lengths[symbol]);
  }
};

// Twelve pretree codes of 4 bits and eight of 5: a complete set.
std::vector<int> PretreeLengths() {
  std::vector<int> l(20, 4);
  for (int i = 12; i < 20; ++i) l[i] = 5;
  return l;
}

// Entries past the end of a table of lengths that a run may go on into, as
// the decoder keeps them: a run starting at a table's last entry writes 50
// entries more at most.
constexpr int kSpareLengths = 64;

// Which tables of a block end with a run of zeros that goes on past their
// end.
struct Overrun {
  bool literals = false;  // into the match symbols' lengths, which the next part changes
  bool matches = false;   // past the main tree's end
  bool lengths = false;   // past the length tree's end
};

// The lengths of symbols first..last-1 as changes from `table` (what the
// decoder holds: the block before's lengths), through a pretree: runs of
// zeros (17, 18) and of one length (19) where they fit. `table` becomes
// what the decoder holds after them. With `overrun`, a tail of fewer than
// 51 zeros goes as one run of 51 zeros, on past `last`.
void PutLengths(BitWriter& w, std::vector<int>& table, const std::vector<int>& now, int first, int last,
                bool overrun = false) {
  const Code pre(PretreeLengths());
  for (int len : pre.lengths) w.Put(static_cast<std::uint32_t>(len), 4);
  for (int x = first; x < last;) {
    int same = 1;
    while (x + same < last && now[x + same] == now[x] && same < 51) ++same;
    if (overrun && now[x] == 0 && same == last - x) {
      pre.Put(w, 18);
      w.Put(31, 5);
      std::fill(table.begin() + x, table.begin() + x + 51, 0);
      x = last;
    } else if (now[x] == 0 && same >= 20) {
      pre.Put(w, 18);
      w.Put(static_cast<std::uint32_t>(same - 20), 5);
      std::fill(table.begin() + x, table.begin() + x + same, 0);
      x += same;
    } else if (now[x] == 0 && same >= 4) {
      const int run = std::min(same, 19);
      pre.Put(w, 17);
      w.Put(static_cast<std::uint32_t>(run - 4), 4);
      std::fill(table.begin() + x, table.begin() + x + run, 0);
      x += run;
    } else if (same >= 4) {
      const int run = std::min(same, 5);
      pre.Put(w, 19);
      w.Put(static_cast<std::uint32_t>(run - 4), 1);
      pre.Put(w, (table[x] - now[x] + 17) % 17);
      std::fill(table.begin() + x, table.begin() + x + run, now[x]);
      x += run;
    } else {
      pre.Put(w, (table[x] - now[x] + 17) % 17);
      table[x] = now[x];
      ++x;
    }
  }
}

// Position slots of a 64 KiB window: extra bits and base of each.
int ExtraBits(int slot) { return std::min(std::max(slot / 2 - 1, 0), 17); }
std::uint32_t SlotBase(int slot) {
  std::uint32_t base = 0;
  for (int i = 0; i < slot; ++i) base += 1u << ExtraBits(i);
  return base;
}
constexpr int kWindowBits = 16;
constexpr int kSlots = 32;
constexpr int kMainSymbols = 256 + kSlots * 8;

// Writes an LZX stream block by block and keeps what it must decode to.
class LzxWriter {
 public:
  QByteArray plain;                      // the window's bytes, as decoded before call translation
  std::vector<QByteArray> frames;        // each frame's compressed bytes
  std::uint32_t r0 = 1, r1 = 1, r2 = 1;  // the decoder's repeated offsets
  std::size_t resetAt = 0;               // where the stream was last reset

  void Reset(bool calls, std::uint32_t fileSize = 0) {
    resetAt = plain.size();
    mainTable_.assign(kMainSymbols + kSpareLengths, 0);
    lengthTable_.assign(249 + kSpareLengths, 0);
    r0 = r1 = r2 = 1;
    w_.Put(calls ? 1 : 0, 1);
    if (calls) {
      w_.Put(fileSize >> 16, 16);
      w_.Put(fileSize & 0xFFFF, 16);
    }
  }

  void Uncompressed(const QByteArray& bytes, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    Header(3, bytes.size());
    w_.Pad();
    QByteArray r;
    for (std::uint32_t v : {a, b, c})
      for (int i = 0; i < 4; ++i) r += char((v >> (8 * i)) & 0xFF);
    w_.Raw(r + bytes);
    if (bytes.size() & 1) w_.Raw(QByteArray(1, '\0'));
    r0 = a;
    r1 = b;
    r2 = c;
    plain += bytes;
  }

  // A verbatim (or, with aligned lengths, an aligned) block of `size` bytes
  // with these code lengths; its symbols follow with Literal and Match.
  void Block(std::uint32_t size, const std::vector<int>& main, const std::vector<int>& length,
             const std::vector<int>& aligned = {}, Overrun overrun = {}) {
    aligned_ = !aligned.empty();
    Header(aligned_ ? 2 : 1, size);
    if (aligned_)
      for (int len : aligned) w_.Put(static_cast<std::uint32_t>(len), 3);
    PutLengths(w_, mainTable_, main, 0, 256, overrun.literals);
    PutLengths(w_, mainTable_, main, 256, kMainSymbols, overrun.matches);
    PutLengths(w_, lengthTable_, length, 0, 249, overrun.lengths);
    main_ = std::make_unique<Code>(main);
    length_ = std::make_unique<Code>(length);
    alignedCode_ = std::make_unique<Code>(aligned_ ? aligned : std::vector<int>(8, 3));
  }

  void Literal(char c) {
    main_->Put(w_, static_cast<unsigned char>(c));
    plain += c;
    AtFrameEnd();
  }

  // A match by its slot: 0 to 2 repeat an offset, 3 and up carry one.
  void Match(int slot, std::uint32_t length, std::uint32_t offset = 0) {
    ASSERT_GE(length, 2u);
    ASSERT_LE(length, 257u);
    const std::uint32_t header = std::min<std::uint32_t>(length - 2, 7);
    main_->Put(w_, 256 + slot * 8 + static_cast<int>(header));
    if (header == 7) length_->Put(w_, static_cast<int>(length - 9));
    if (slot == 0) {
      offset = r0;
    } else if (slot == 1) {
      offset = r1;
      std::swap(r0, r1);
    } else if (slot == 2) {
      offset = r2;
      std::swap(r0, r2);
    } else {
      const int extra = ExtraBits(slot);
      const std::uint32_t rest = offset + 2 - SlotBase(slot);
      ASSERT_LT(rest, 1u << extra) << "offset " << offset << " is not in slot " << slot;
      if (aligned_ && extra >= 3) {
        w_.Put(rest >> 3, extra - 3);
        alignedCode_->Put(w_, static_cast<int>(rest & 7));
      } else {
        w_.Put(rest, extra);
      }
      r2 = r1;
      r1 = r0;
      r0 = offset;
    }
    // (A match reaching before the stream's start copies nothing known.)
    for (std::uint32_t i = 0; i < length; ++i)
      plain += offset <= plain.size() - resetAt ? plain[plain.size() - offset] : '\0';
    AtFrameEnd();
  }

  // Ends the frame's bits; the next symbols go to the next frame.
  void EndFrame() {
    frames.push_back(w_.Finish());
    w_ = BitWriter();
  }
  void Bits(std::uint32_t value, int n) { w_.Put(value, n); }

 private:
  // A frame's bits end where its 32 KiB do.
  void AtFrameEnd() {
    if (plain.size() % kFrame == 0) EndFrame();
  }
  void Header(int type, std::uint32_t size) {
    w_.Put(static_cast<std::uint32_t>(type), 3);
    w_.Put(size >> 8, 16);
    w_.Put(size & 0xFF, 8);
  }
  BitWriter w_;
  bool aligned_ = false;
  // The code lengths as the decoder holds them, spare entries included.
  std::vector<int> mainTable_ = std::vector<int>(kMainSymbols + kSpareLengths, 0),
                   lengthTable_ = std::vector<int>(249 + kSpareLengths, 0);
  std::unique_ptr<Code> main_, length_, alignedCode_;
};

// Literals 0..127 of 8 bits, no codes for 128..255, matches of 9 bits.
std::vector<int> HalfLiteralLengths() {
  std::vector<int> l(kMainSymbols, 9);
  for (int i = 0; i < 256; ++i) l[i] = i < 128 ? 8 : 0;
  return l;
}
// Every main symbol of 9 bits.
std::vector<int> FullLengths() { return std::vector<int>(kMainSymbols, 9); }
// Lengths 0..6 of 7 bits, the rest of 8.
std::vector<int> LengthLengths() {
  std::vector<int> l(249, 8);
  for (int i = 0; i < 7; ++i) l[i] = 7;
  return l;
}

QByteArray Decode(LzxDecoder& d, const QByteArray& in, std::size_t size, bool* ok) {
  QByteArray out(static_cast<qsizetype>(size), '\0');
  *ok = d.DecodeFrame(reinterpret_cast<const std::uint8_t*>(in.constData()), in.size(),
                      reinterpret_cast<std::uint8_t*>(out.data()), size);
  return out;
}

QByteArray Le32(std::uint32_t v) {
  QByteArray b;
  for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  return b;
}

// Symbols up to `end`: a little text, and matches of every kind of slot,
// long and short (up to `maxLength`), that copy from at least `keepOff` on
// and never cross a frame's end.
void Symbols(LzxWriter& w, std::size_t end, char first, std::size_t keepOff, std::uint32_t maxLength = 257) {
  int turn = 0;
  while (static_cast<std::size_t>(w.plain.size()) < end) {
    const std::size_t at = w.plain.size();
    const std::size_t boundary = (at / kFrame + 1) * kFrame;
    const std::size_t room = std::min(end, boundary) - at;
    const std::size_t base = std::max(w.resetAt, keepOff);
    const std::size_t behind = at > base ? at - base : 0;
    ++turn;
    const auto literal = [&] { w.Literal(static_cast<char>(first + turn % 26)); };
    const std::uint32_t length = 2 + static_cast<std::uint32_t>(turn * 37) % (maxLength - 1);
    if (length > room || turn % 3 == 0) {
      literal();
      continue;
    }
    const int kind = turn % 7;
    if (kind < 3) {
      const std::uint32_t offset = kind == 0 ? w.r0 : kind == 1 ? w.r1 : w.r2;
      if (offset > behind) {
        literal();
      } else {
        w.Match(kind, length);
      }
      continue;
    }
    // An offset in a slot from 3 to 24 (extra bits 0 to 11).
    const int slot = 3 + turn % 22;
    const std::uint32_t span = 1u << ExtraBits(slot);
    const std::uint32_t offset = SlotBase(slot) - 2 + static_cast<std::uint32_t>(turn * 7919) % span;
    if (offset > behind) {
      literal();
    } else {
      w.Match(slot, length, offset);
    }
  }
}

// A stream of three frames, two before a reset and a short one after: an
// uncompressed block with calls to translate, a verbatim block across the
// first frame's end, an aligned block to the reset, a verbatim block alone.
struct Stream {
  LzxWriter w;
  QByteArray expected;  // what the decoder gives: the calls translated back
  Stream() {
    constexpr std::uint32_t kFileSize = 100000;
    w.Reset(true, kFileSize);
    QByteArray raw;
    for (int i = 0; i < 999; ++i) raw += char((i * 13) & 0x7F);
    raw.replace(100, 5, "\xE8" + Le32(150));         // a call 50 bytes on, made absolute
    raw.replace(200, 5, "\xE8" + Le32(-150));        // a call back beyond the start
    raw.replace(300, 5, "\xE8" + Le32(0x7FFFFFFF));  // a target outside the file: as it is
    w.Uncompressed(raw, 7, 11, 13);
    w.Block(40000, HalfLiteralLengths(), LengthLengths());
    Symbols(w, 999 + 40000, 'a', 400);
    w.Block(2 * kFrame - 999 - 40000, FullLengths(), LengthLengths(), std::vector<int>(8, 3));
    Symbols(w, 2 * kFrame, 'A', 400);
    w.Reset(false);
    w.Block(3000, FullLengths(), LengthLengths());
    Symbols(w, 2 * kFrame + 3000, 'k', 0);
    w.EndFrame();
    expected = w.plain;
    expected.replace(101, 4, Le32(50));
    expected.replace(201, 4, Le32(kFileSize - 150));
  }
};

TEST(HelpLzx, EveryKindOfBlockDecodesAcrossFramesAndResets) {
  Stream s;
  ASSERT_EQ(s.w.plain.size(), qsizetype(2 * kFrame + 3000));
  ASSERT_EQ(s.w.frames.size(), 3u);
  LzxDecoder d(kWindowBits);
  bool ok = false;
  EXPECT_EQ(Decode(d, s.w.frames[0], kFrame, &ok), s.expected.left(kFrame));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Decode(d, s.w.frames[1], kFrame, &ok), s.expected.mid(kFrame, kFrame));
  EXPECT_TRUE(ok);
  d.Reset();
  EXPECT_EQ(Decode(d, s.w.frames[2], 3000, &ok), s.expected.mid(2 * kFrame));
  EXPECT_TRUE(ok);
  LzxDecoder fresh(kWindowBits);
  EXPECT_EQ(Decode(fresh, s.w.frames[2], 3000, &ok), s.expected.mid(2 * kFrame)) << "a reset point stands alone";
  EXPECT_TRUE(ok);
}

// Some compressors end a table of code lengths with a run of zeros longer
// than what is left of it. The run's lengths past the table's end belong to
// no tree; a run past the literals' end goes on into the match symbols'
// lengths, and the part that follows changes those.
TEST(HelpLzx, ARunOfLengthsPastTheEndOfItsTableIsAccepted) {
  // Literals 0..127 of 8 bits, match symbols of 9 bits but the last slot's,
  // lengths 0..247 of the length tree: each table ends with zeros.
  std::vector<int> main = HalfLiteralLengths();
  std::fill(main.end() - 8, main.end(), 0);
  std::vector<int> length = LengthLengths();
  length.back() = 0;
  struct Case {
    const char* name;
    Overrun overrun;
  };
  const Case cases[] = {
      {"past the length tree's end", {.lengths = true}},
      {"past the main tree's end", {.matches = true}},
      {"from the literals on into the match symbols", {.literals = true}},
      {"all three at once", {.literals = true, .matches = true, .lengths = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LzxWriter w;
    w.Reset(false);
    // A block before, so that the runs overwrite lengths that were not zero.
    w.Block(1000, FullLengths(), LengthLengths());
    Symbols(w, 1000, 'a', 0);
    w.Block(3000, main, length, {}, c.overrun);
    Symbols(w, 4000, 'A', 0, 256);
    w.EndFrame();
    ASSERT_EQ(w.frames.size(), 1u);
    LzxDecoder d(kWindowBits);
    bool ok = false;
    EXPECT_EQ(Decode(d, w.frames[0], 4000, &ok), w.plain);
    EXPECT_TRUE(ok);
  }
}

// Streams the decoder refuses, each before it writes a byte out of place.
TEST(HelpLzx, StreamsThatAreNoValidLzxAreRefused) {
  const Code pre(PretreeLengths());
  struct Case {
    const char* name;
    std::function<void(LzxWriter&)> write;
    std::size_t size;
  };
  const Case cases[] = {
      {"a block of an unknown type",
       [](LzxWriter& w) {
         w.Bits(0, 3);
         w.Bits(0, 16);
         w.Bits(100, 8);
       },
       100},
      {"a match reaching before the stream's start",
       [](LzxWriter& w) {
         w.Block(100, FullLengths(), LengthLengths());
         for (char c : {'a', 'b', 'c'}) w.Literal(c);
         w.Match(5, 5, 4);
       },
       100},
      {"a repeated offset reaching before the start",
       [](LzxWriter& w) {
         w.Block(100, FullLengths(), LengthLengths());
         w.Match(0, 3);
       },
       100},
      {"a match past the end of its block",
       [](LzxWriter& w) {
         w.Block(100, FullLengths(), LengthLengths());
         for (int i = 0; i < 98; ++i) w.Literal('x');
         w.Match(0, 3);
       },
       100},
      {"a match past the end of a whole frame",
       [](LzxWriter& w) {
         w.Block(kFrame + 100, FullLengths(), LengthLengths());
         for (std::size_t i = 0; i < kFrame - 2; ++i) w.Literal('x');
         w.Match(0, 5);
       },
       kFrame},
      {"code lengths that over-fill their tree",
       [&pre](LzxWriter& w) {
         w.Bits(1, 3);
         w.Bits(0, 16);
         w.Bits(100, 8);
         for (int len : pre.lengths) w.Bits(static_cast<std::uint32_t>(len), 4);
         for (int i = 0; i < 256; ++i) w.Bits(pre.codes[16], pre.lengths[16]);  // every literal of 1 bit
         for (int len : pre.lengths) w.Bits(static_cast<std::uint32_t>(len), 4);
         for (int i = 0; i < 256; ++i) w.Bits(pre.codes[0], pre.lengths[0]);
       },
       100},
      {"an over-full pretree",
       [](LzxWriter& w) {
         w.Bits(1, 3);
         w.Bits(0, 16);
         w.Bits(100, 8);
         for (int i = 0; i < 20; ++i) w.Bits(1, 4);
       },
       100},
      {"an uncompressed block longer than its bytes",
       [](LzxWriter& w) {
         w.Bits(3, 3);
         w.Bits(0, 16);
         w.Bits(100, 8);
       },
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LzxWriter w;
    w.Reset(false);
    c.write(w);
    w.EndFrame();
    LzxDecoder d(kWindowBits);
    bool ok = true;
    Decode(d, w.frames.back(), c.size, &ok);
    EXPECT_FALSE(ok);
  }

  // A stream whose bytes end early; and after a failure nothing decodes
  // until the next reset.
  Stream s;
  LzxDecoder d(kWindowBits);
  bool ok = true;
  Decode(d, s.w.frames[0].left(s.w.frames[0].size() / 2), kFrame, &ok);
  EXPECT_FALSE(ok) << "bytes that end inside a block";
  Decode(d, s.w.frames[1], kFrame, &ok);
  EXPECT_FALSE(ok) << "nothing after a failure";
  d.Reset();
  EXPECT_EQ(Decode(d, s.w.frames[0], kFrame, &ok), s.expected.left(kFrame));
  EXPECT_TRUE(ok) << "a reset starts afresh";

  for (int bits : {0, 14, 22, 32}) {
    LzxDecoder none(bits);
    Decode(none, s.w.frames[2], 3000, &ok);
    EXPECT_FALSE(ok) << "a window of 2^" << bits << " bytes";
  }
}

// ---- Help files of another compiler --------------------------------------
//
// tests/platform/data/lzx_help.chm was compiled by Free Pascal's chmcmd from
// the three files below (every file of it compressed, in six frames and
// three reset intervals); lzx_help_damaged.chm is the same file with the
// first two bytes of its fifth frame zeroed.

QByteArray Cp1251(const std::string& utf8) { return QByteArray::fromStdString(vx::text::Utf8ToCp1251(utf8)); }

QByteArray LongPage() {
  std::string page = "<html><body><p>Начало</p>\n";
  for (int n = 0; n < 3000; ++n)
    page += "<p>Строка " + std::to_string(n) + ": объект, прибор, зона " + std::to_string(n * n % 9973) + "</p>\n";
  return Cp1251(page + "</body></html>");
}
QByteArray ShortPage() { return Cp1251("<html><body><p>Объект</p><a href=\"outline_0.htm\">Начало</a></body></html>"); }
QByteArray Data() {
  QByteArray b;
  for (int i = 0; i < 50000; ++i) b += char(((i * 7919 >> 3) ^ i) & 0xFF);
  return b;
}
QString Fixture(const char* name) { return QStringLiteral(VX_SOURCE_DIR "/tests/platform/data/") + name; }

struct OtherCompiler : ::testing::Test {
  void TearDown() override {
    if (HelpWindow* w = CurrentHelpWindow()) delete w;
  }
};

TEST_F(OtherCompiler, ItsCompressedFilesReadWholeInAnyOrder) {
  const auto chm = OpenChmArchive(Fixture("lzx_help.chm"));
  ASSERT_NE(chm, nullptr);
  EXPECT_EQ(chm->DefaultPage(), "outline_0.htm");
  EXPECT_EQ(chm->Title(), "Справка АРМ");
  // Later frames first, then back to the start, then across a reset.
  EXPECT_EQ(chm->Read("/data.bin"), Data());
  EXPECT_EQ(chm->Read("/outline_0.htm"), LongPage());
  EXPECT_EQ(chm->Read("/outline_10.htm"), ShortPage());
  EXPECT_EQ(chm->Read("/DATA.BIN"), Data());
  EXPECT_EQ(chm->Read("/outline_0.htm"), LongPage());
}

TEST_F(OtherCompiler, F1ShowsItsPages) {
  HelpWindow* window = ShowHelpFile(nullptr, Fixture("lzx_help.chm"), "outline_10.htm");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Справка АРМ");
  EXPECT_TRUE(window->Browser()->toPlainText().contains("Объект"));
  EXPECT_TRUE(window->ShowPage(""));
  EXPECT_TRUE(window->Browser()->toPlainText().contains("Строка 2999: объект, прибор, зона"));
}

TEST_F(OtherCompiler, APageWhoseCompressedBytesAreDamagedIsReportedInTheWindow) {
  const QString file = Fixture("lzx_help_damaged.chm");
  HelpWindow* window = nullptr;
  EXPECT_NO_THROW(window = ShowHelpFile(nullptr, file, "outline_0.htm"));
  ASSERT_NE(window, nullptr) << "its directory is whole";
  EXPECT_EQ(window->CurrentPage(), "");
  EXPECT_EQ(window->Browser()->toPlainText(),
            "Страницу \"outline_0.htm\" не удается прочитать: файл справки \"" + file + "\" поврежден.");
  EXPECT_FALSE(window->ShowPage("outline_10.htm"));
  EXPECT_FALSE(window->ShowPage("outline_99.htm"));
  EXPECT_EQ(window->Browser()->toPlainText(),
            "Страница \"outline_99.htm\" не найдена в файле справки \"" + file + "\".");
  EXPECT_EQ(window->Archive().Read("/data.bin"), std::nullopt);
  EXPECT_EQ(window->Archive().Read("/$OBJINST")->size(), 2751) << "the frames before the damage still read";
}

// tests/platform/data/many_pages.chm was compiled by chmcmd from the 400
// pages that many_pages.py beside it writes (ManyPagesPage is its page()).
// Its directory fills three listing chunks and an index chunk, and its
// header names chunk 1 as the first listing chunk: chunk 0 holds "#SYSTEM"
// and the pages from "topics/page_000.htm" to "topics/page_154.htm".

constexpr int kManyPages = 400;

QString ManyPagesName(int n) { return QStringLiteral("/topics/page_%1.htm").arg(n, 3, 10, QLatin1Char('0')); }
QByteArray ManyPagesPage(int n) {
  char next[16];
  std::snprintf(next, sizeof next, "page_%03d.htm", (n + 1) % kManyPages);
  return Cp1251("<html><body><p>Страница " + std::to_string(n) + ": объект, прибор, зона " +
                std::to_string(n * n % 9973) + "</p><a href=\"" + next + "\">Далее</a></body></html>\n");
}

TEST_F(OtherCompiler, EveryListingChunkOfItsDirectoryIsRead) {
  auto device = std::make_unique<QFile>(Fixture("many_pages.chm"));
  ASSERT_TRUE(device->open(QIODevice::ReadOnly));
  const std::unique_ptr<ChmFile> chm = ChmFile::Open(std::move(device));
  ASSERT_NE(chm, nullptr);
  EXPECT_TRUE(chm->Holds("/#SYSTEM"));
  EXPECT_TRUE(chm->Holds("/$OBJINST"));
  EXPECT_TRUE(chm->Holds("::DataSpace/Storage/MSCompressed/Content"));
  EXPECT_EQ(chm->Names().size(), kManyPages + 15) << "each name once";
  EXPECT_EQ(chm->Names().first(), "/") << "in the directory's order, from chunk 0";
  // The last page first, then the rest from the start: every page whole.
  EXPECT_EQ(chm->Read(ManyPagesName(kManyPages - 1)), ManyPagesPage(kManyPages - 1));
  QStringList notFound, readWrong;
  for (int n = 0; n < kManyPages; ++n) {
    if (!chm->Holds(ManyPagesName(n))) notFound << ManyPagesName(n);
    if (chm->Read(ManyPagesName(n)) != ManyPagesPage(n)) readWrong << ManyPagesName(n);
  }
  EXPECT_TRUE(notFound.isEmpty()) << "not found: " << notFound.join(' ').toStdString();
  EXPECT_TRUE(readWrong.isEmpty()) << "read wrong: " << readWrong.join(' ').toStdString();

  const auto archive = OpenChmArchive(Fixture("many_pages.chm"));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->DefaultPage(), "topics/page_000.htm");
  EXPECT_EQ(archive->Title(), "Справка АРМ");
}

TEST_F(OtherCompiler, F1ShowsTheTitleStartPageAndEveryTopicOfALargeFile) {
  HelpWindow* window = ShowHelpFile(nullptr, Fixture("many_pages.chm"), "");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Справка АРМ");
  EXPECT_EQ(window->CurrentPage(), "/topics/page_000.htm");
  EXPECT_TRUE(window->Browser()->toPlainText().contains("Страница 0: объект"));
  for (int n : {1, 154, 155, 308, 309, 399}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(window->ShowPage(ManyPagesName(n).mid(1)));
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QString("Страница %1: объект").arg(n)));
  }
}

}  // namespace
}  // namespace vx::ui
