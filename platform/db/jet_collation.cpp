// Texts as characters: UTF-8 read and written character by character, case
// mapping (ASCII and Cyrillic here, the rest of Unicode through Qt), and the
// comparison behind the JETTEXT collation, which ignores case in every
// script and sorts ё right after е.
#include <string>

#include "platform/db/jet_internal.h"

namespace vx::db::jetfn {

// Encodes one code point as UTF-8; code points 0xDC80 to 0xDCFF stand for single raw bytes and go
// out as that byte alone (0xDCE9 gives 0xE9), so that branch must come before the three-byte one.
void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c >= 0xDC80 && c <= 0xDCFF) {
    out += static_cast<char>(c - 0xDC00);
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string ToU32(std::string_view s) {
  // A text never has more characters than bytes, so its byte count is enough room.
  std::u32string out;
  out.reserve(s.size());
  const unsigned char* p = Bytes(s);
  const unsigned char* end = p + s.size();
  while (p < end) out += Decode(p, end);
  return out;
}

std::int64_t CharCount(std::string_view s) {
  std::int64_t n = 0;
  const unsigned char* p = Bytes(s);
  const unsigned char* end = p + s.size();
  while (p < end) {
    // An ASCII byte is one character on its own; any other byte is passed over by Decode, which
    // moves p past the whole sequence.
    if (*p < 0x80) {
      ++p;
    } else {
      Decode(p, end);
    }
    ++n;
  }
  return n;
}

// Gives the byte offset where character n begins: 0 when n is 0 or less, and the text's size when
// n is past its end.
std::size_t OffsetOfChar(std::string_view s, std::int64_t n) {
  const unsigned char* begin = Bytes(s);
  const unsigned char* p = begin;
  const unsigned char* end = p + s.size();
  for (; n > 0 && p < end; --n) Decode(p, end);
  return static_cast<std::size_t>(p - begin);
}

char32_t ToUpper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  // Covers ѐ to џ, ё included, mapping each onto 0x400 to 0x40F (ё 0x451 becomes Ё 0x401).
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c >= 0x400 && c <= 0x42F) return c;
  // Escaped raw bytes are kept as they are rather than handed to Qt's case mapping.
  if (IsEscapedByte(c)) return c;
  return QChar::toUpper(c);
}

char32_t ToLower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x430 && c <= 0x45F) return c;
  if (IsEscapedByte(c)) return c;
  return QChar::toLower(c);
}

std::u32string Folded(std::string_view s) {
  std::u32string out = ToU32(s);
  for (char32_t& c : out) c = Fold(c);
  return out;
}

// The signature SQLite expects of a collation: the first argument is unused, and the lengths are
// in bytes.
int CollateJet(void*, int n1, const void* p1, int n2, const void* p2) {
  return CompareText(std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
                     std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)));
}

}  // namespace vx::db::jetfn

namespace vx::db {

int CompareText(std::string_view a, std::string_view b) {
  using namespace jetfn;
  const unsigned char* p = Bytes(a);
  const unsigned char* pe = p + a.size();
  const unsigned char* q = Bytes(b);
  const unsigned char* qe = q + b.size();
  while (p < pe && q < qe) {
    const unsigned x = *p, y = *q;
    // When both bytes are ASCII, only A to Z are lowered, so "ab" against "AB" gives 0.
    if ((x | y) < 0x80) {
      if (x != y) {
        const unsigned lx = x >= 'A' && x <= 'Z' ? x + 32 : x;
        const unsigned ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
        if (lx != ly) return lx < ly ? -1 : 1;
      }
      ++p, ++q;
      continue;
    }
    // Once either byte is not ASCII, a whole character is read from both sides; identical code
    // points skip the weighting.
    const char32_t cx = Decode(p, pe), cy = Decode(q, qe);
    if (cx == cy) continue;
    const std::uint32_t wx = Weight(Fold(cx)), wy = Weight(Fold(cy));
    if (wx != wy) return wx < wy ? -1 : 1;
  }
  // When one text is a prefix of the other, the longer one sorts after it: "ab" against "abc"
  // gives -1.
  if (p < pe) return 1;
  if (q < qe) return -1;
  return 0;
}

}  // namespace vx::db
