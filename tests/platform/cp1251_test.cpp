/*
 * Tests a CP1251 codec in both directions, mostly by comparing results against expected values
 * built without it. Whole-table round trips and checks at chosen table positions cover the
 * mapping. Malformed or unmappable UTF-8 is checked to become '?', and a sweep over every Unicode
 * scalar value confirms the encoder gives exactly one byte per character. Hex and Utf8 are helpers
 * that make failures readable and build UTF-8 input independently of the code under test.
 */
#include "platform/text/cp1251.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace vx::text {
namespace {

// Renders bytes as spaced uppercase hex, e.g. "a\xC0" gives "61 C0 ", so a failed comparison shows
// which byte differs instead of unprintable text.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char buf[4];
    // The cast to unsigned char matters: where char is signed, a byte above 0x7F would reach %02X
    // as a negative int and print as a wide value instead of two digits.
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

// UTF-8 form of any scalar value, written out independently of the codec.
std::string Utf8(char32_t cp) {
  std::string s;
  // The value range picks the sequence length; e.g. U+0410 is below 0x800, so it takes two bytes:
  // 0xC0|(0x410>>6) = 0xD0 and 0x80|(0x410&0x3F) = 0x90.
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Reached only for values from 0x10000 up; the sweep stops at 0x10FFFF, so the lead byte never
    // exceeds 0xF4.
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(Cp1251Test, EveryAssignedByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    // 0x98 is the one byte with no character; it has its own test, which leaves 255 bytes here.
    if (b == 0x98) continue;
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(byte);
    SCOPED_TRACE("byte " + Hex(byte) + "-> " + Hex(utf8));
    // Only bytes below 0x80 may decode to a single UTF-8 byte; every assigned upper-half byte must
    // expand to a multibyte sequence.
    EXPECT_EQ(utf8.size() == 1, b < 0x80);
    EXPECT_EQ(Utf8ToCp1251(utf8), byte);
    all += byte;
  }
  ASSERT_EQ(all.size(), 255u);
  // Converting the whole run at once checks that long mixed input gives the same result as
  // byte-by-byte conversion.
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251Test, EmptyInputGivesEmptyOutput) {
  EXPECT_EQ(Utf8ToCp1251(""), "");
  EXPECT_EQ(Cp1251ToUtf8(""), "");
}

TEST(Cp1251Test, UnassignedByteDecodesToReplacementCharacter) {
  // Decoding yields U+FFFD and carries on with the following bytes, as the second case shows with
  // 0xC0 decoded normally after it.
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
  EXPECT_EQ(Cp1251ToUtf8("a\x98\xC0"), "a\xEF\xBF\xBD\xD0\x90");
  // U+FFFD is not a CP1251 character, so it does not come back as 0x98.
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8("\x98")), "?");
}

TEST(Cp1251Test, TableAtItsIrregularPlaces) {
  struct Case {
    unsigned char byte;
    const char* utf8;
    const char* name;
  };
  const Case cases[] = {
      {0x80, "Ђ", "DJE"},
      {0x82, "‚", "single low quote"},
      {0x88, "€", "euro"},
      {0x8A, "Љ", "LJE"},
      {0x99, "™", "trade mark"},
      {0xA0, "\xC2\xA0", "no-break space"},
      {0xA5, "Ґ", "GHE with upturn"},
      {0xA8, "Ё", "IO"},
      {0xAD, "\xC2\xAD", "soft hyphen"},
      {0xB4, "ґ", "ghe with upturn"},
      {0xB8, "ё", "io"},
      {0xB9, "№", "numero"},
      {0xBF, "ї", "yi"},
      {0xC0, "А", "A"},
      {0xDF, "Я", "YA"},
      {0xE0, "а", "a"},
      {0xFF, "я", "ya"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(Cp1251ToUtf8(byte), c.utf8);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), byte);
  }
}

TEST(Cp1251Test, RussianSentenceBothWays) {
  const std::string utf8 = "Съешь же ещё этих мягких французских булок, да выпей чаю. № 5 — «Ёлка»…";
  const std::string cp1251 =
      "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 "
      "\xEC\xFF\xE3\xEA\xE8\xF5 \xF4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 "
      "\xE1\xF3\xEB\xEE\xEA, \xE4\xE0 \xE2\xFB\xEF\xE5\xE9 \xF7\xE0\xFE. "
      "\xB9 5 \x97 \xAB\xA8\xEB\xEA\xE0\xBB\x85";
  // Comparing hex forms makes a mismatch point at the differing byte rather than at garbled text.
  EXPECT_EQ(Hex(Utf8ToCp1251(utf8)), Hex(cp1251));
  EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
}

TEST(Cp1251Test, EmbeddedNulPassesThrough) {
  // Built with explicit lengths because a literal would end at the NUL; the NUL must pass through
  // unchanged in both directions.
  const std::string cp1251("a\0\xC0", 3);
  const std::string utf8("a\0\xD0\x90", 4);
  EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
  EXPECT_EQ(Utf8ToCp1251(utf8), cp1251);
}

TEST(Cp1251Test, BadInputBecomesQuestionMarks) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::string_view cp1251;
  };
  using namespace std::string_view_literals;
  // After a broken sequence, conversion resumes at the byte that broke it, so a following lead
  // byte starts a fresh character; a five-byte lead gives one '?' per byte, its continuation bytes
  // counted as stray.
  const Case cases[] = {
      // Characters CP1251 does not have: one '?' each, whatever their length.
      {"CJK", "中", "?"},
      {"CJK between Cyrillic", "Я中文я", "\xDF??\xFF"},
      {"emoji", "\xF0\x9F\x98\x80", "?"},
      {"Latin-1 letter", "é", "?"},
      {"C1 control U+0080", "\xC2\x80", "?"},
      {"U+0098 is not byte 0x98", "\xC2\x98", "?"},
      {"replacement character", "\xEF\xBF\xBD", "?"},
      {"Greek", "αβ", "??"},
      // Bytes that are not UTF-8 at all.
      {"stray continuation byte",
       "a\x80"
       "b",
       "a?b"},
      {"two stray continuation bytes", "\x80\xBF", "??"},
      {"byte 0xFF", "\xFF", "?"},
      {"byte 0xFE then letter",
       "\xFE"
       "A",
       "?A"},
      {"lone Cyrillic lead byte at end", "\xD0", "?"},
      {"lone lead byte then ASCII",
       "\xD0"
       "A",
       "?A"},
      {"lead byte then a whole character", "\xD0\xD0\x90", "?\xC0"},
      {"truncated three-byte sequence",
       "\xE4\xB8"
       "z",
       "?z"},
      {"truncated four-byte sequence at end", "\xF0\x9F\x98", "?"},
      {"truncated four-byte sequence then emoji", "\xF0\x9F\xF0\x9F\x98\x80", "??"},
      // Well-formed bit patterns with values UTF-8 forbids.
      {"overlong slash, two bytes", "\xC0\xAF", "?"},
      {"overlong NUL, two bytes", "\xC0\x80", "?"},
      {"overlong 0x7F", "\xC1\xBF", "?"},
      {"overlong, three bytes", "\xE0\x80\xAF", "?"},
      {"overlong Cyrillic A, three bytes", "\xE0\x84\x90", "?"},
      {"overlong, four bytes", "\xF0\x80\x80\xAF", "?"},
      {"high surrogate", "\xED\xA0\x80", "?"},
      {"low surrogate", "\xED\xBF\xBF", "?"},
      {"surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", "??"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "?"},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", "?????"},
      {"bad sequence inside text", "да\xC0\xAFнет", "\xE4\xE0?\xED\xE5\xF2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Utf8ToCp1251(c.utf8)), Hex(c.cp1251));
  }
}

// Over all of Unicode: each character becomes exactly one byte, and any byte
// other than '?' decodes back to that same character. Exactly 255 characters
// (ASCII, '?' included, and the 127 assigned upper-half bytes) have a byte.
TEST(Cp1251Test, EveryCharacterMapsToItsOwnByteOrQuestionMark) {
  int mapped = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values; Utf8 would write them as sequences the encoder rejects as
    // malformed.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8(cp);
    const std::string out = Utf8ToCp1251(utf8);
    ASSERT_EQ(out.size(), 1u) << "U+" << std::hex << static_cast<unsigned>(cp);
    // '?' is itself a mapped character, so a '?' output counts as unmapped only when the input was
    // something else.
    if (out != "?" || cp == U'?') {
      ASSERT_EQ(Cp1251ToUtf8(out), utf8) << "U+" << std::hex << static_cast<unsigned>(cp);
      ++mapped;
    }
  }
  EXPECT_EQ(mapped, 255);
}

}  // namespace
}  // namespace vx::text
