// The text functions: Trim, Left, Right, Mid, Len, InStr, UCase, LCase,
// Space, String, Replace, StrComp, Chr, ChrW, Asc, AscW. Lengths and
// positions count characters, not bytes; Chr and Asc speak code page 1251
// as the program's texts did, ChrW and AscW Unicode.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/jet_internal.h"
#include "platform/text/cp1251.h"

namespace vx::db::jetfn {

namespace {

template <bool Left, bool Right>
void FnTrim(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string s = ValueText(argv[0]);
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
  const std::string s = ValueText(argv[0]);
  ResultText(ctx, std::string_view(s).substr(0, OffsetOfChar(s, n)));
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t n = LengthArg(argv[1]);
  const std::string s = ValueText(argv[0]);
  const std::int64_t count = CharCount(s);
  ResultText(ctx, n >= count ? std::string_view(s) : std::string_view(s).substr(OffsetOfChar(s, count - n)));
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t start = LongArg(argv[1]);
  if (start < 1) Throw(kInvalidCall);
  const std::string s = ValueText(argv[0]);
  const std::size_t from = OffsetOfChar(s, start - 1);
  std::string_view rest = std::string_view(s).substr(from);
  if (argc > 2 && !IsNull(argv[2])) rest = rest.substr(0, OffsetOfChar(rest, LengthArg(argv[2])));
  ResultText(ctx, rest);
}

void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, CharCount(ValueText(argv[0])));
}

// Compare mode of InStr, Replace and StrComp: 0 binary, 1 text (also the
// default, as the database's own comparison is by text).
bool TextCompareArg(int argc, sqlite3_value** argv, int index) {
  if (argc <= index) return true;
  const std::int64_t mode = LongArg(argv[index]);
  if (mode < -1 || mode > 2) Throw(kInvalidCall);
  return mode != 0;
}

std::u32string SearchForm(std::string_view s, bool text) { return text ? Folded(s) : ToU32(s); }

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
  const std::u32string hay = SearchForm(ValueText(argv[first]), text);
  const std::u32string needle = SearchForm(ValueText(argv[first + 1]), text);
  const auto length = static_cast<std::int64_t>(hay.size());
  if (start > length) return sqlite3_result_int(ctx, 0);
  if (needle.empty()) return sqlite3_result_int64(ctx, start);
  const std::size_t at = hay.find(needle, static_cast<std::size_t>(start - 1));
  sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
}

template <char32_t (*Map)(char32_t)>
void FnCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, MapCase<Map>(ValueText(argv[0])));
}

// `count` copies of `unit` as the result. A result longer than the
// connection's length limit is refused as too big before it is built: the
// count alone may ask for gigabytes.
void ResultRepeated(sqlite3_context* ctx, std::int64_t count, std::string_view unit) {
  const std::size_t limit = LengthLimit(ctx);
  if (count > 0 && unit.size() > limit / static_cast<std::uint64_t>(count)) ThrowTooBig();
  if (unit.size() == 1) return ResultText(ctx, std::string(static_cast<std::size_t>(count), unit.front()));
  std::string out;
  out.reserve(unit.size() * static_cast<std::size_t>(count));
  for (std::int64_t k = 0; k < count; ++k) out += unit;
  ResultText(ctx, out);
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

// Replace(s, find, with[, start[, count[, compare]]]) as VB: the result
// starts at `start`; count -1 replaces every occurrence. The occurrences
// are counted first: a result longer than the length limit is refused
// before it is built (a short text replaced by a long one everywhere may
// ask for gigabytes).
void FnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (IsNull(argv[1]) || IsNull(argv[2])) Throw(err::InvalidUseOfNull);
  const std::int64_t start = argc > 3 ? LongArg(argv[3]) : 1;
  const std::int64_t count = argc > 4 ? LongArg(argv[4]) : -1;
  if (start < 1 || count < -1) Throw(kInvalidCall);
  const bool text = TextCompareArg(argc, argv, 5);
  const std::u32string all = ToU32(ValueText(argv[0]));
  if (start > static_cast<std::int64_t>(all.size())) return ResultText(ctx, "");
  const std::u32string source = all.substr(static_cast<std::size_t>(start - 1));
  const std::u32string find = SearchForm(ValueText(argv[1]), text);
  const std::u32string with = ToU32(ValueText(argv[2]));
  if (find.empty() || count == 0) return ResultText(ctx, FromU32(source));
  std::u32string hay = source;
  if (text) {
    for (char32_t& c : hay) c = Fold(c);
  }
  const std::string withText = FromU32(with);
  // The occurrences, each one as the text it takes out of the source.
  const auto occurrences = [&](auto&& each) {
    std::size_t pos = 0;
    for (std::int64_t done = 0; count < 0 || done < count; ++done) {
      const std::size_t at = hay.find(find, pos);
      if (at == std::u32string::npos) break;
      each(pos, at);
      pos = at + find.size();
    }
    return pos;
  };
  std::uint64_t length = Utf8Length(source);
  occurrences([&](std::size_t, std::size_t at) {
    length = length - Utf8Length(std::u32string_view(source).substr(at, find.size())) + withText.size();
  });
  CheckLength(length, LengthLimit(ctx));
  std::string out;
  out.reserve(static_cast<std::size_t>(length));
  const std::size_t rest = occurrences([&](std::size_t pos, std::size_t at) {
    for (std::size_t k = pos; k < at; ++k) Append(out, source[k]);
    out += withText;
  });
  for (std::size_t k = rest; k < source.size(); ++k) Append(out, source[k]);
  ResultText(ctx, out);
}

void FnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  const bool text = TextCompareArg(argc, argv, 2);
  const std::string a = ValueText(argv[0]), b = ValueText(argv[1]);
  const int c = text ? CompareText(a, b) : a.compare(b);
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

std::string_view FirstChar(const std::string& s) {
  if (s.empty()) Throw(kInvalidCall);
  return std::string_view(s).substr(0, OffsetOfChar(s, 1));
}

void FnAsc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::string s = ValueText(argv[0]);
  const std::string code = text::Utf8ToCp1251(FirstChar(s));
  sqlite3_result_int(ctx, code.empty() ? 63 : static_cast<unsigned char>(code[0]));
}

void FnAscW(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::string s = ValueText(argv[0]);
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
      {"jet_ucase", 1, 1, Guarded<FnCase<ToUpper>>},
      {"jet_lcase", 1, 1, Guarded<FnCase<ToLower>>},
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
