#include "platform/text/cp1251.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vx::text {
namespace {

// Bytes 0x00-0x7F are ASCII. This is the upper half: the code point of each
// byte 0x80-0xFF. 0 marks 0x98, the one byte Windows leaves unassigned.
constexpr std::array<char32_t, 128> kUpperHalf = {
    // 0x80
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,
    // 0x90
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x0000,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,
    // 0xA0
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,
    // 0xB0
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,
    // 0xC0-0xFF: А..я, U+0410..U+044F in order.
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
};

constexpr char32_t kReplacement = 0xFFFD;

// The UTF-8 form of each upper-half byte, ready to copy.
struct Utf8Char {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

constexpr Utf8Char EncodeUtf8(char32_t cp) {
  Utf8Char out;
  if (cp < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 2;
  } else {
    out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 3;
  }
  return out;
}

constexpr std::array<Utf8Char, 128> kUpperHalfUtf8 = [] {
  std::array<Utf8Char, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = EncodeUtf8(kUpperHalf[i] != 0 ? kUpperHalf[i] : kReplacement);
  }
  return table;
}();

// The reverse direction. Every non-ASCII character CP1251 has lies in one of
// three short runs of code points, each given a direct lookup table; 0 in a
// table means "not in CP1251".
template <char32_t First, char32_t Last>
struct ReverseRange {
  static constexpr char32_t kFirst = First;
  static constexpr char32_t kLast = Last;
  std::array<std::uint8_t, Last - First + 1> bytes{};
};

template <char32_t First, char32_t Last>
constexpr ReverseRange<First, Last> MakeReverseRange() {
  ReverseRange<First, Last> range;
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    const char32_t cp = kUpperHalf[i];
    if (cp >= First && cp <= Last) {
      range.bytes[cp - First] = static_cast<std::uint8_t>(0x80 + i);
    }
  }
  return range;
}

constexpr auto kLatin1Run = MakeReverseRange<0x00A0, 0x00BB>();
constexpr auto kCyrillicRun = MakeReverseRange<0x0401, 0x0491>();
constexpr auto kPunctuationRun = MakeReverseRange<0x2013, 0x2122>();

// Every upper-half character must land in one of the runs above.
constexpr bool AllCharactersCovered() {
  for (char32_t cp : kUpperHalf) {
    if (cp == 0) continue;
    const bool covered = (cp >= kLatin1Run.kFirst && cp <= kLatin1Run.kLast) ||
                         (cp >= kCyrillicRun.kFirst && cp <= kCyrillicRun.kLast) ||
                         (cp >= kPunctuationRun.kFirst && cp <= kPunctuationRun.kLast);
    if (!covered) return false;
  }
  return true;
}
static_assert(AllCharactersCovered());

template <typename Range>
inline std::uint8_t Lookup(const Range& range, char32_t cp) {
  return (cp >= range.kFirst && cp <= range.kLast) ? range.bytes[cp - range.kFirst] : 0;
}

// The CP1251 byte of a non-ASCII code point, or '?' when CP1251 lacks it.
inline char ToCp1251(char32_t cp) {
  std::uint8_t b = 0;
  if (cp < 0x0400) {
    b = Lookup(kLatin1Run, cp);
  } else if (cp < 0x2000) {
    b = Lookup(kCyrillicRun, cp);
  } else {
    b = Lookup(kPunctuationRun, cp);
  }
  return b != 0 ? static_cast<char>(b) : '?';
}

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Invalid input is read a whole bad sequence at a time: the lead byte says how
// long the sequence should be, and it takes the continuation bytes that follow,
// up to that length. If the lead byte is impossible, a continuation byte is
// missing, or the value is overlong, a surrogate or past U+10FFFF, the bytes
// taken so far become a single '?' and decoding goes on with the next byte.
std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out(utf8.size(), '\0');  // never longer than the input
  char* dst = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();

  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      *dst++ = static_cast<char>(lead);
      ++p;
      continue;
    }

    std::size_t length = 0;
    char32_t cp = 0;
    char32_t smallest = 0;  // below this the form is overlong
    if (lead >= 0xC0 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
      smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
      smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      length = 4;
      cp = lead & 0x07;
      smallest = 0x10000;
    } else {
      // A stray continuation byte or a lead byte UTF-8 never uses.
      *dst++ = '?';
      ++p;
      continue;
    }

    std::size_t taken = 1;
    while (taken < length && p + taken < end && IsContinuation(p[taken])) {
      cp = (cp << 6) | (p[taken] & 0x3F);
      ++taken;
    }
    p += taken;

    const bool valid = taken == length && cp >= smallest && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    *dst++ = valid ? ToCp1251(cp) : '?';
  }

  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out(cp1251.size() * 3, '\0');  // at most three bytes per byte
  char* dst = out.data();
  for (const char ch : cp1251) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      *dst++ = ch;
    } else {
      const Utf8Char& u = kUpperHalfUtf8[b - 0x80];
      dst[0] = u.bytes[0];
      dst[1] = u.bytes[1];
      dst[2] = u.bytes[2];
      dst += u.size;
    }
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace vx::text
