// The text functions: Trim, Left, Right, Mid, Len, InStr, UCase, LCase,
// Space, String, Replace, StrComp, Chr, ChrW, Asc, AscW. Lengths and
// positions count characters, not bytes; Chr and Asc speak code page 1251
// as the program's texts did, ChrW and AscW Unicode.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/jet_internal.h"
#include "platform/text/cp1251.h"

namespace vx::db::jetfn {

namespace {

template <bool Left, bool Right>
void FnTrim(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const ArgText s(argv[0]);
  std::string_view v = s;
  while (Left && !v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (Right && !v.empty() && v.back() == ' ') v.remove_suffix(1);
  ResultText(ctx, v);
}

std::int64_t LengthArg(sqlite3_value* v) {
  const std::int64_t n = LongArg(v);
  if (n < 0) Throw(kInvalidCall);
  return n;
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t n = LengthArg(argv[1]);
  const ArgText s(argv[0]);
  ResultText(ctx, s.view().substr(0, OffsetOfChar(s, n)));
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t n = LengthArg(argv[1]);
  const ArgText s(argv[0]);
  const std::int64_t count = CharCount(s);
  ResultText(ctx, n >= count ? s.view() : s.view().substr(OffsetOfChar(s, count - n)));
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t start = LongArg(argv[1]);
  if (start < 1) Throw(kInvalidCall);
  const ArgText s(argv[0]);
  const std::size_t from = OffsetOfChar(s, start - 1);
  std::string_view rest = s.view().substr(from);
  if (argc > 2 && !IsNull(argv[2])) rest = rest.substr(0, OffsetOfChar(rest, LengthArg(argv[2])));
  ResultText(ctx, rest);
}

void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, CharCount(ArgText(argv[0])));
}

// Compare mode of InStr, Replace and StrComp: 0 binary, 1 text (also the
// default, as the database's own comparison is by text).
bool TextCompareArg(int argc, sqlite3_value** argv, int index) {
  if (argc <= index) return true;
  const std::int64_t mode = LongArg(argv[index]);
  if (mode < -1 || mode > 2) Throw(kInvalidCall);
  return mode != 0;
}

// -- Searching, for InStr and Replace. A text is read character by
// character as Decode reads it (folded for a text comparison), never copied
// whole; what is searched for is held as characters. Occurrences are found
// leftmost first, the next one after the end of the last (Knuth-Morris-Pratt:
// each character of the text is looked at a bounded number of times).

inline char32_t FoldAscii(char32_t c) { return c - 'A' < 26u ? c + 32 : c; }

class Needle {
 public:
  Needle(std::string_view find, bool text)
      : text_(text), chars_(text ? Folded(find) : ToU32(find)), back_(chars_.size(), 0) {
    for (std::size_t i = 1, k = 0; i < chars_.size(); ++i) {
      while (k > 0 && chars_[i] != chars_[k]) k = back_[k - 1];
      if (chars_[i] == chars_[k]) ++k;
      back_[i] = k;
    }
    // An ASCII byte stands only for itself (or its other case in a text
    // comparison); any other byte may begin a character that folds to
    // anything.
    if (!chars_.empty() && chars_.front() < 0x80) {
      firstAscii_ = true;
      begins_[0] = begins_[1] = static_cast<unsigned char>(chars_.front());
      if (text && begins_[0] - 'a' < 26u) begins_[1] = static_cast<unsigned char>(begins_[0] - 32);
    }
  }

  std::size_t size() const { return chars_.size(); }
  bool empty() const { return chars_.empty(); }
  char32_t first() const { return chars_.front(); }

  // A character of the text as compared (folded for a text comparison),
  // where the next one begins, and whether Append writes it as it stands
  // (it writes an over-long form, or a lone byte spelled as a character,
  // shorter).
  struct Read {
    char32_t c;
    const unsigned char* next;
    bool asWritten;
  };
  char32_t ReadAscii(unsigned char b) const { return text_ ? FoldAscii(b) : b; }
  Read ReadBeyondAscii(const unsigned char* p, const unsigned char* end) const {
    const unsigned char* from = p;
    const char32_t c = Decode(p, end);
    return {text_ ? Fold(c) : c, p, AppendedLength(c) == static_cast<std::size_t>(p - from)};
  }

  // Passes over the ASCII bytes that cannot begin an occurrence.
  const unsigned char* Skip(const unsigned char* p, const unsigned char* end) const {
    if (!firstAscii_) {
      while (p < end && *p < 0x80) ++p;
    } else {
      while (p < end && *p < 0x80 && *p != begins_[0] && *p != begins_[1]) ++p;
    }
    return p;
  }

  // The characters matched once `c` follows `matched` of them (less than
  // all).
  std::size_t Step(std::size_t matched, char32_t c) const {
    while (matched > 0 && chars_[matched] != c) matched = back_[matched - 1];
    return chars_[matched] == c ? matched + 1 : 0;
  }

 private:
  bool text_;
  std::u32string chars_;
  std::vector<std::uint32_t> back_;  // the longest proper border of each prefix
  bool firstAscii_ = false;
  unsigned char begins_[2] = {};  // the ASCII bytes that may begin an occurrence
};

// Writes source bytes as Append writes their characters: the bytes of
// characters it writes as they stand are copied in runs.
template <class Out>
void PutAsWritten(const unsigned char* p, const unsigned char* end, Out& out) {
  const unsigned char* run = p;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const unsigned char* from = p;
    const char32_t c = Decode(p, end);
    if (AppendedLength(c) == static_cast<std::size_t>(p - from)) continue;
    out.Put(std::string_view(reinterpret_cast<const char*>(run), static_cast<std::size_t>(from - run)));
    out.PutChar(c);
    run = p;
  }
  out.Put(std::string_view(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run)));
}

void FnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::int64_t start = 1;
  int first = 0;
  if (argc >= 3) {
    start = LongArg(argv[0]);
    if (start < 1) Throw(kInvalidCall);
    first = 1;
  }
  const bool text = TextCompareArg(argc, argv, 3);
  if (IsNull(argv[first]) || IsNull(argv[first + 1])) return sqlite3_result_null(ctx);
  const ArgText hay(argv[first]);
  const std::size_t from = OffsetOfChar(hay, start - 1);
  // Fewer characters than the start: nothing found.
  if (from == hay.size()) return sqlite3_result_int(ctx, 0);
  const Needle needle(ArgText(argv[first + 1]), text);
  if (needle.empty()) return sqlite3_result_int64(ctx, start);
  const unsigned char* p = Bytes(hay) + from;
  const unsigned char* const end = Bytes(hay) + hay.size();
  std::int64_t index = start - 1;  // of the character at p
  std::size_t matched = 0;
  while (p < end) {
    if (matched == 0) {
      const unsigned char* skipped = needle.Skip(p, end);
      index += skipped - p;
      p = skipped;
      if (p == end) break;
    }
    char32_t c = 0;
    if (*p < 0x80) {
      c = needle.ReadAscii(*p++);
    } else {
      const Needle::Read read = needle.ReadBeyondAscii(p, end);
      c = read.c;
      p = read.next;
    }
    matched = needle.Step(matched, c);
    ++index;
    if (matched == needle.size()) {
      return sqlite3_result_int64(ctx, index - static_cast<std::int64_t>(needle.size()) + 1);
    }
  }
  sqlite3_result_int(ctx, 0);
}

// Every character of `s` mapped by ToUpper (or ToLower) and written as
// Append writes it; ASCII letters are mapped here, a run at a time.
template <bool Upper, class Out>
void PutCase(std::string_view s, Out& out) {
  const unsigned char* p = Bytes(s);
  const unsigned char* end = p + s.size();
  char mapped[256];
  while (p < end) {
    std::size_t n = 0;
    for (; p < end && *p < 0x80 && n < sizeof mapped; ++p, ++n) {
      const unsigned char c = *p;
      const bool other = Upper ? c - 'a' < 26u : c - 'A' < 26u;
      mapped[n] = static_cast<char>(other ? (Upper ? c - 32 : c + 32) : c);
    }
    out.Put(std::string_view(mapped, n));
    if (p < end && *p >= 0x80) {
      const char32_t c = Decode(p, end);
      out.PutChar(Upper ? ToUpper(c) : ToLower(c));
    }
  }
}

// UCase and LCase. A character may take more bytes in the other case (twice
// its own at most: an ASCII letter or a lone byte keeps its one), so the
// result of a text longer than half the length limit is counted first.
template <bool Upper>
void FnCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const ArgText s(argv[0]);
  const std::size_t limit = LengthLimit(ctx);
  OutText out;
  if (s.size() > limit / 2) {
    TextLength length(limit);
    PutCase<Upper>(s, length);
    out.Reserve(length.bytes());
  } else {
    out.Reserve(s.size());
  }
  PutCase<Upper>(s, out);
  out.SetResult(ctx);
}

// `count` copies of `unit` as the result. A result longer than the
// connection's length limit is refused as too big before it is built: the
// count alone may ask for gigabytes.
void ResultRepeated(sqlite3_context* ctx, std::int64_t count, std::string_view unit) {
  const std::size_t limit = LengthLimit(ctx);
  if (count > 0 && unit.size() > limit / static_cast<std::uint64_t>(count)) ThrowTooBig();
  const auto n = static_cast<std::size_t>(count);
  OutText out;
  out.Reserve(unit.size() * n);
  if (unit.size() == 1) {
    out.PutFill(n, unit.front());
  } else {
    for (std::size_t k = 0; k < n; ++k) out.Put(unit);
  }
  out.SetResult(ctx);
}

void FnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) { ResultRepeated(ctx, LengthArg(argv[0]), " "); }

std::string Cp1251Char(std::int64_t code) {
  if (code < 0 || code > 255) Throw(kInvalidCall);
  return text::Cp1251ToUtf8(std::string(1, static_cast<char>(code)));
}

void FnString(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::int64_t n = LengthArg(argv[0]);
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  std::string unit;
  if (TypeOf(argv[1]) == SQLITE_TEXT) {
    const std::string_view s = RawText(argv[1]);
    if (s.empty()) Throw(kInvalidCall);
    unit = std::string(s.substr(0, OffsetOfChar(s, 1)));
  } else {
    unit = Cp1251Char(FloorMod(LongArg(argv[1]), 256));
  }
  ResultRepeated(ctx, n, unit);
}

// Writes the source from `kept` to `to`: copied as it stands up to `odd`,
// the first character in it that Append writes otherwise (null: none).
template <class Out>
inline void PutKept(const unsigned char* kept, const unsigned char* to, const unsigned char* odd, Out& out) {
  if (odd == nullptr || odd >= to) {
    if (to > kept) out.Put(std::string_view(reinterpret_cast<const char*>(kept), static_cast<std::size_t>(to - kept)));
    return;
  }
  out.Put(std::string_view(reinterpret_cast<const char*>(kept), static_cast<std::size_t>(odd - kept)));
  PutAsWritten(odd, to, out);
}

// A replacement as Replace writes it, into an OutText or a TextLength: the
// source's characters as Append writes them, each occurrence of the needle
// (up to `count` of them; -1 every one) replaced by `with`.
template <class Out>
void PutReplaced(std::string_view source, const Needle& needle, std::int64_t count, std::string_view with, Out& out) {
  const unsigned char* const begin = Bytes(source);
  const unsigned char* const end = begin + source.size();
  const std::size_t m = needle.size();
  const char32_t first = needle.first();
  // Where each of the last m characters began, from the source's start (a
  // ring; a text is shorter than 2 GB): an occurrence begins at the oldest
  // once the m-th of its characters is read. One character needs none.
  std::vector<std::uint32_t> starts(m > 1 ? m : 0);
  std::size_t slot = 0, matched = 0;
  const unsigned char* p = begin;
  const unsigned char* kept = begin;   // the source not yet written from here
  const unsigned char* odd = nullptr;  // the first character from `kept` Append writes otherwise
  std::int64_t left = count;
  const bool oneByte = with.size() == 1;
  const char withByte = oneByte ? with.front() : '\0';
  while (p < end && left != 0) {
    if (matched == 0) {
      p = needle.Skip(p, end);
      if (p == end) break;
    }
    const unsigned char* from = p;  // of the occurrence, once one ends here
    char32_t c = 0;
    if (*p < 0x80) {
      c = needle.ReadAscii(*p++);
    } else {
      const Needle::Read read = needle.ReadBeyondAscii(p, end);
      if (!read.asWritten && odd == nullptr) odd = from;
      c = read.c;
      p = read.next;
    }
    if (m == 1) {
      if (c != first) continue;
    } else {
      starts[slot] = static_cast<std::uint32_t>(from - begin);
      if (++slot == m) slot = 0;
      matched = needle.Step(matched, c);
      if (matched < m) continue;
      matched = 0;
      from = begin + starts[slot];
    }
    PutKept(kept, from, odd, out);
    if (oneByte) {
      out.Put(withByte);
    } else {
      out.Put(with);
    }
    kept = p;
    odd = nullptr;
    if (left > 0) --left;
  }
  // The rest: read up to where the search stopped, then not at all.
  PutKept(kept, p, odd, out);
  PutAsWritten(p, end, out);
}

// Replace(s, find, with[, start[, count[, compare]]]) as VB: the result
// starts at `start`; count -1 replaces every occurrence. The source is read
// in place, and the result written once: where it may pass the length
// limit (the replacement longer than what it replaces), its bytes are
// counted first and a result past the limit is refused before it is built.
void FnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (IsNull(argv[1]) || IsNull(argv[2])) Throw(err::InvalidUseOfNull);
  const std::int64_t start = argc > 3 ? LongArg(argv[3]) : 1;
  const std::int64_t count = argc > 4 ? LongArg(argv[4]) : -1;
  if (start < 1 || count < -1) Throw(kInvalidCall);
  const bool text = TextCompareArg(argc, argv, 5);
  const ArgText all(argv[0]);
  const std::size_t from = OffsetOfChar(all, start - 1);
  // Fewer characters than the start: nothing.
  if (from == all.size()) return ResultText(ctx, "");
  const std::string_view source = all.view().substr(from);
  const Needle needle(ArgText(argv[1]), text);
  const std::size_t limit = LengthLimit(ctx);
  OutText out;
  if (needle.empty() || count == 0) {
    out.Reserve(source.size());
    PutAsWritten(Bytes(source), Bytes(source) + source.size(), out);
    return out.SetResult(ctx);
  }
  std::string with;
  {
    const ArgText withArg(argv[2]);
    struct {
      std::string& s;
      void Put(std::string_view t) { s += t; }
      void PutChar(char32_t c) { Append(s, c); }
    } withOut{with};
    PutAsWritten(Bytes(withArg), Bytes(withArg) + withArg.size(), withOut);
  }
  // Each occurrence takes a byte at least per character out of the source;
  // the result's bytes are at most the source's plus what each occurrence
  // may add.
  const std::uint64_t m = needle.size();
  std::uint64_t bound = source.size();
  if (with.size() > m) {
    const std::uint64_t most = count < 0 ? source.size() / m : std::min<std::uint64_t>(count, source.size() / m);
    bound += most * (with.size() - m);
  }
  if (bound > limit) {
    TextLength length(limit);
    PutReplaced(source, needle, count, with, length);
    out.Reserve(length.bytes());
  } else {
    out.Reserve(std::min<std::uint64_t>(bound, source.size() + with.size()));
  }
  PutReplaced(source, needle, count, with, out);
  out.SetResult(ctx);
}

void FnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  const bool text = TextCompareArg(argc, argv, 2);
  const ArgText a(argv[0]), b(argv[1]);
  const int c = text ? CompareText(a, b) : a.view().compare(b.view());
  sqlite3_result_int(ctx, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

void FnChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, Cp1251Char(LongArg(argv[0])));
}

void FnChrW(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::int64_t code = LongArg(argv[0]);
  if (code < -32768 || code > 65535) Throw(kInvalidCall);
  if (code < 0) code += 65536;
  std::string out;
  Append(out, static_cast<char32_t>(code));
  ResultText(ctx, out);
}

std::string_view FirstChar(std::string_view s) {
  if (s.empty()) Throw(kInvalidCall);
  return s.substr(0, OffsetOfChar(s, 1));
}

void FnAsc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const ArgText s(argv[0]);
  const std::string code = text::Utf8ToCp1251(FirstChar(s));
  sqlite3_result_int(ctx, code.empty() ? 63 : static_cast<unsigned char>(code[0]));
}

void FnAscW(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const ArgText s(argv[0]);
  const std::string_view first = FirstChar(s);
  const unsigned char* p = Bytes(first);
  sqlite3_result_int64(ctx, static_cast<std::int64_t>(Decode(p, p + first.size())));
}

}  // namespace

std::span<const FunctionDef> TextFunctions() {
  static const FunctionDef kFunctions[] = {
      {"jet_trim", 1, 1, Guarded<FnTrim<true, true>>},
      {"jet_ltrim", 1, 1, Guarded<FnTrim<true, false>>},
      {"jet_rtrim", 1, 1, Guarded<FnTrim<false, true>>},
      {"jet_left", 2, 2, Guarded<FnLeft>},
      {"jet_right", 2, 2, Guarded<FnRight>},
      {"jet_mid", 2, 3, Guarded<FnMid>},
      {"jet_len", 1, 1, Guarded<FnLen>},
      {"jet_instr", 2, 4, Guarded<FnInStr>},
      {"jet_ucase", 1, 1, Guarded<FnCase<true>>},
      {"jet_lcase", 1, 1, Guarded<FnCase<false>>},
      {"jet_space", 1, 1, Guarded<FnSpace>},
      {"jet_string", 2, 2, Guarded<FnString>},
      {"jet_replace", 3, 6, Guarded<FnReplace>},
      {"jet_strcomp", 2, 3, Guarded<FnStrComp>},
      {"jet_chr", 1, 1, Guarded<FnChr>},
      {"jet_chrw", 1, 1, Guarded<FnChrW>},
      {"jet_asc", 1, 1, Guarded<FnAsc>},
      {"jet_ascw", 1, 1, Guarded<FnAscW>},
  };
  return kFunctions;
}

}  // namespace vx::db::jetfn
