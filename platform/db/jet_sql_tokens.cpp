// The translator's tokenizer: the text is cut into tokens once. String
// literals, bracketed names, date literals (#m/d/yyyy h:n:s#, turned into OLE
// date numbers here) and the program's placeholders are whole tokens, so
// nothing inside them is ever touched; each parenthesis knows its partner
// and its depth. An unclosed string, bracket, parenthesis or date literal,
// or parentheses nested too deep, fail with 3075.
#include <cstring>
#include <string>

#include "platform/db/jet_translator.h"
#include "platform/db/ole_date.h"

namespace vx::db::jetsql {

// Offsets are stored as 32-bit values. match stays -1 until a partner parenthesis links it, and
// conv starts empty.
void Translator::Push(K k, size_t b, size_t e, int depth) {
  toks_.push_back(Tok{k, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e), -1, depth, {}});
}

void Translator::Tokenize() {
  const size_t n = s_.size();
  toks_.reserve(n / 3 + 4);
  std::vector<size_t> stack;
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s_[i]);
    // depth is the number of '(' still open. A ')' takes the depth after the pop, so it equals its
    // partner's.
    const int depth = static_cast<int>(stack.size());
    if (c == 0 || c == '`') Fail();
    if (IsSpace(c)) {
      size_t j = i + 1;
      while (j < n && IsSpace(static_cast<unsigned char>(s_[j]))) ++j;
      Push(K::Space, i, j, depth);
      i = j;
    } else if (c == '\'' || c == '"') {
      size_t j = i + 1;
      for (;;) {
        if (j >= n) Fail();
        if (s_[j] == 0) Fail();
        if (static_cast<unsigned char>(s_[j]) == c) {
          // A doubled quote character escapes itself, so 'it''s' stays one token.
          if (j + 1 < n && static_cast<unsigned char>(s_[j + 1]) == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      Push(K::String, i, j + 1, depth);
      if (c == '"') {  // Jet's "text" is a string literal
        std::string& v = toks_.back().conv;
        v.reserve(j - i + 2);
        v.push_back('\'');
        for (size_t k = i + 1; k < j; ++k) {
          char ch = s_[k];
          if (ch == '"')
            ++k;  // "" stands for one "
          else if (ch == '\'')
            v.push_back('\'');
          v.push_back(ch);
        }
        v.push_back('\'');
      }
      i = j + 1;
    } else if (c == '[') {
      size_t j = s_.find(']', i + 1);
      if (j == std::string_view::npos) Fail();
      if (std::memchr(s_.data() + i, 0, j - i)) Fail();
      Push(K::Bracket, i, j + 1, depth);
      i = j + 1;
    } else if (c == '#') {
      size_t j = s_.find('#', i + 1);
      if (j == std::string_view::npos) Fail();
      // Only the text between the two #s is parsed. conv then holds the number as text, and the
      // literal's source is kept as the token's span.
      std::optional<double> d = ParseDateLiteral(s_.substr(i + 1, j - i - 1));
      if (!d) Fail();
      Push(K::Date, i, j + 1, depth);
      toks_.back().conv = FormatDouble(*d);
      i = j + 1;
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(s_[i + 1])))) {
      size_t j = i;
      while (j < n && IsDigit(static_cast<unsigned char>(s_[j]))) ++j;
      if (j < n && s_[j] == '.') {
        ++j;
        while (j < n && IsDigit(static_cast<unsigned char>(s_[j]))) ++j;
      }
      if (j < n && (s_[j] == 'e' || s_[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (s_[k] == '+' || s_[k] == '-')) ++k;
        if (k < n && IsDigit(static_cast<unsigned char>(s_[k]))) {
          while (k < n && IsDigit(static_cast<unsigned char>(s_[k]))) ++k;
          j = k;
        }
      }
      Push(K::Number, i, j, depth);
      i = j;
    } else if (IsIdentStart(c)) {
      size_t j = i + 1;
      while (j < n && IsIdentChar(static_cast<unsigned char>(s_[j]))) ++j;
      if (j < n && s_[j] == '$') ++j;  // Left$, Mid$, Trim$ ...
      Push(K::Word, i, j, depth);
      i = j;
    } else if (c == '?') {
      size_t j = i + 1;
      while (j < n && IsIdentChar(static_cast<unsigned char>(s_[j]))) ++j;
      Push(K::Param, i, j, depth);
      i = j;
    } else if (c == '(') {
      // kMaxDepth bounds the nesting, and also the recursion Level makes per group.
      if (stack.size() >= kMaxDepth) Fail();
      stack.push_back(toks_.size());
      Push(K::LParen, i, i + 1, depth);
      ++i;
    } else if (c == ')') {
      if (stack.empty()) Fail();
      size_t open = stack.back();
      stack.pop_back();
      Push(K::RParen, i, i + 1, static_cast<int>(stack.size()));
      // Partners are linked in both directions, so Level can jump from '(' to ')'.
      toks_[open].match = static_cast<std::int32_t>(toks_.size() - 1);
      toks_.back().match = static_cast<std::int32_t>(open);
      ++i;
    } else if (c == ',') {
      Push(K::Comma, i, i + 1, depth);
      ++i;
    } else if (c == '.') {
      Push(K::Dot, i, i + 1, depth);
      ++i;
    } else if (c == ';') {
      // The end of the statement: only blanks and semicolons may follow.
      for (size_t j = i + 1; j < n; ++j) {
        unsigned char d = static_cast<unsigned char>(s_[j]);
        if (!IsSpace(d) && d != ';') Raise(err::TooManyStatements);
      }
      // No token is pushed for the semicolon, so later passes never see one.
      break;
    } else {
      size_t j = i + 1;
      if (j < n) {
        char d = s_[j];
        // Only <=, <>, >= and != are two-character operators. Anything else is one character, so
        // >> becomes two tokens.
        if ((c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=') || (c == '!' && d == '=')) ++j;
      }
      Push(K::Op, i, j, depth);
      i = j;
    }
  }
  // An unclosed parenthesis fails the statement.
  if (!stack.empty()) Fail();
}

}  // namespace vx::db::jetsql
