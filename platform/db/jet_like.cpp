// Jet's LIKE: '*' any run of characters, '?' one character, '#' one digit,
// [abc] [a-z] [!abc] a set; case-insensitive as the collation is. A pattern
// is compiled once per statement (kept as SQLite auxiliary data of the
// pattern argument) into tokens that each match exactly one character,
// plus '*'. Matching backtracks only to the last '*', which keeps it within
// O(pattern × text) for any pattern.
#include <utility>
#include <vector>

#include "platform/db/jet_internal.h"

namespace vx::db::jetfn {

namespace {

// Each token matches exactly one text character, except Star, which matches any run including the
// empty one; MatchLike handles Star itself and never passes it to TokenMatches.
struct LikeToken {
  enum class Kind : std::uint8_t { Star, One, Digit, Char, Set };
  Kind kind = Kind::Char;
  bool negate = false;
  char32_t ch = 0;                    // Char: the folded character
  // A half-open index range [first, last) into the pattern's ranges, so a set with no entries has
  // first == last.
  std::uint32_t first = 0, last = 0;  // Set: its ranges in LikePattern::ranges
};

struct LikePattern {
  std::vector<LikeToken> tokens;
  // Each entry holds sort weights rather than code points, so [а-я] follows the collation's order
  // and takes in ё, whose weight lies between е and ж.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // weights, inclusive
};

LikePattern CompileLike(std::string_view pattern) {
  const std::u32string p = ToU32(pattern);
  LikePattern out;
  out.tokens.reserve(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    LikeToken t;
    if (c == '*') {
      // Consecutive '*' collapse into one token, so "**a" compiles to Star, Char a; the matcher
      // never meets two stars in a row.
      if (!out.tokens.empty() && out.tokens.back().kind == LikeToken::Kind::Star) continue;
      t.kind = LikeToken::Kind::Star;
    } else if (c == '?') {
      t.kind = LikeToken::Kind::One;
    } else if (c == '#') {
      t.kind = LikeToken::Kind::Digit;
    } else if (c == '[' && p.find(U']', i + 1) != std::u32string::npos) {
      const std::size_t close = p.find(U']', i + 1);
      std::size_t j = i + 1;
      if (j < close && p[j] == '!') {
        t.negate = true;
        ++j;
      }
      t.kind = LikeToken::Kind::Set;
      t.first = static_cast<std::uint32_t>(out.ranges.size());
      while (j < close) {
        const std::uint32_t lo = Weight(Fold(p[j]));
        // A '-' counts as a range only with a character on each side inside the brackets: "[a-]"
        // gives the single entries 'a' and '-'.
        if (j + 2 < close && p[j + 1] == '-') {
          out.ranges.emplace_back(lo, Weight(Fold(p[j + 2])));
          j += 3;
        } else {
          out.ranges.emplace_back(lo, lo);
          ++j;
        }
      }
      t.last = static_cast<std::uint32_t>(out.ranges.size());
      i = close;
      // An empty set leaves no token for "[]", which matches nothing in the text; "[!]" becomes
      // One, any single character.
      if (t.first == t.last) {
        if (!t.negate) continue;  // "[]" stands for the empty text
        t.kind = LikeToken::Kind::One;
      }
    } else {
      t.kind = LikeToken::Kind::Char;
      t.ch = Fold(c);
    }
    out.tokens.push_back(t);
  }
  return out;
}

inline bool TokenMatches(const LikePattern& pat, const LikeToken& t, char32_t c) {
  switch (t.kind) {
    case LikeToken::Kind::One: return true;
    case LikeToken::Kind::Digit: return c >= '0' && c <= '9';
    case LikeToken::Kind::Char: return Fold(c) == t.ch;
    case LikeToken::Kind::Set: {
      const std::uint32_t w = Weight(Fold(c));
      bool in = false;
      for (std::uint32_t r = t.first; r < t.last && !in; ++r) {
        in = w >= pat.ranges[r].first && w <= pat.ranges[r].second;
      }
      // The XOR with negate turns [!abc] into "any character not in the set".
      return in != t.negate;
    }
    case LikeToken::Kind::Star: break;
  }
  return false;
}

// Greedy matching with a single backtrack point. For "a*b" on "axb": 'a' matches; Star records
// starPi=1 with starT at 'x'; 'b' fails on 'x'; starT moves past 'x' and matching resumes at token
// 2; 'b' matches; the text ends with pi == n, giving true.
bool MatchLike(const LikePattern& pat, std::string_view text) {
  const unsigned char* t = Bytes(text);
  const unsigned char* end = t + text.size();
  const std::size_t n = pat.tokens.size();
  std::size_t pi = 0;
  std::size_t starPi = n;  // none yet
  const unsigned char* starT = nullptr;
  while (t < end) {
    if (pi < n && pat.tokens[pi].kind == LikeToken::Kind::Star) {
      starPi = pi++;
      starT = t;
      continue;
    }
    if (pi < n) {
      const unsigned char* next = t;
      const char32_t c = Decode(next, end);
      if (TokenMatches(pat, pat.tokens[pi], c)) {
        t = next;
        ++pi;
        continue;
      }
    }
    // Without an earlier '*', a mismatch cannot be absorbed, so the text does not match.
    if (starPi == n) return false;
    Decode(starT, end);  // the last '*' takes one more character
    t = starT;
    pi = starPi + 1;
  }
  while (pi < n && pat.tokens[pi].kind == LikeToken::Kind::Star) ++pi;
  return pi == n;
}

void DeletePattern(void* p) { delete static_cast<LikePattern*>(p); }

void FnLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  // The compiled pattern is cached per statement in auxdata slot 0, which is tied to argument 0,
  // the pattern.
  auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
  if (pattern == nullptr) {
    pattern = new LikePattern(CompileLike(ValueText(argv[0])));
    sqlite3_set_auxdata(ctx, 0, pattern, DeletePattern);
    // sqlite3_set_auxdata may run DeletePattern at once, so the pointer is read back rather than
    // reused; a null result is reported as out of memory.
    pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (pattern == nullptr) return sqlite3_result_error_nomem(ctx);
  }
  const int type = TypeOf(argv[1]);
  // A text is matched in place; numbers and other values are first turned into their VB text by
  // ValueText.
  if (type == SQLITE_TEXT) {
    ResultBool(ctx, MatchLike(*pattern, RawText(argv[1])));
  } else {
    ResultBool(ctx, MatchLike(*pattern, ValueText(argv[1])));
  }
}

}  // namespace

std::span<const FunctionDef> LikeFunctions() {
  static const FunctionDef kFunctions[] = {
      {"like", 2, 2, Guarded<FnLike>},
  };
  return kFunctions;
}

}  // namespace vx::db::jetfn

namespace vx::db {

// Compiles the pattern on every call, with no caching as FnLike has.
bool JetLike(std::string_view pattern, std::string_view text) {
  return jetfn::MatchLike(jetfn::CompileLike(pattern), text);
}

}  // namespace vx::db
