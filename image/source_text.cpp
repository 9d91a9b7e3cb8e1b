/*
 * Splits a source query's text into tokens that carry their parenthesis depth and nested-query
 * depth, then matches that token list against a few query shapes. ReadRowQuery checks whether a
 * query can take an appended AND condition and records where its select list, first column and
 * FROM lie. ReadSingleRowRead and ReadTableRowsRead match fixed one-row read forms and return
 * their column, table and key names. ItemsBefore finds each parameter item and widens it to an
 * enclosing Val call. Every reader calls Tokens first and gives nothing when tokenizing fails.
 */
#include "image/source_text.h"

#include <algorithm>
#include <cctype>

namespace vx::image {

namespace {

// Searched for in the raw text; ItemsBefore reads the six digits right after it, so an item spans
// kItemLength characters from its start.
constexpr std::string_view kItem = "GetParametr";
constexpr std::size_t kItemLength = 17;  // "GetParametr" + 3 + 3 digits

// A lexical unit as the half-open range [begin, end) of the text. A Close token takes the depths
// outside the parenthesis it closes, so an Open and its Close share depth and subDepth.
struct Token {
  enum Kind { Word, Literal, Open, Close, Other } kind;
  std::size_t begin, end;
  int depth;     // parentheses around it
  int subDepth;  // nested queries around it
};

// Bytes at or above 0x80 count as word characters, so every byte of a UTF-8 encoded non-ASCII name
// stays in one word.
bool WordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Upper-cases only the text's bytes, so `word` must already be upper case, as every caller passes
// it. Only Word tokens match: a quoted or bracketed literal spelling a keyword never counts.
bool Is(std::string_view text, const Token& t, std::string_view word) {
  if (t.kind != Token::Word || t.end - t.begin != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[t.begin + i])) != word[i]) return false;
  return true;
}

// The tokens of a text; nothing when a literal or a parenthesis is left open
// or a parenthesis closes that was never opened.
std::optional<std::vector<Token>> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  std::vector<bool> frames;  // each open parenthesis: whether it holds a query
  bool fresh = false;        // the next token is the first inside a parenthesis
  // How many enclosing parentheses begin with SELECT; copied into each token.
  int subDepth = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    // Starts as a one-character Other token at the current depth; the branches below widen or
    // retype it.
    Token t{Token::Other, i, i + 1, static_cast<int>(frames.size()), subDepth};
    // Quoted strings, bracketed names and #...# literals run to their closing character: ']' for
    // '[', the same character for the rest.
    if (c == '\'' || c == '"' || c == '[' || c == '#') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      std::size_t j = i + 1;
      for (;; ++j) {
        // Reaching the end inside a literal makes the whole text unreadable.
        if (j >= text.size()) return std::nullopt;
        if (text[j] != close) continue;
        // A quote doubled inside a string stands for itself.
        if ((c == '\'' || c == '"') && j + 1 < text.size() && text[j + 1] == close) {
          // Skips the second quote, so 'a''b' is one literal of six bytes.
          ++j;
          continue;
        }
        break;
      }
      t.kind = Token::Literal;
      t.end = j + 1;
    } else if (WordChar(c)) {
      std::size_t j = i;
      while (j < text.size() && WordChar(static_cast<unsigned char>(text[j]))) ++j;
      t.kind = Token::Word;
      t.end = j;
    } else if (c == '(') {
      t.kind = Token::Open;
    } else if (c == ')') {
      // A ')' with no open parenthesis fails the reading.
      if (frames.empty()) return std::nullopt;
      // Closing a parenthesis that began with SELECT leaves one nested query.
      if (frames.back()) --subDepth;
      frames.pop_back();
      t.kind = Token::Close;
      t.depth = static_cast<int>(frames.size());
      t.subDepth = subDepth;
    }
    // Only the first token after '(' can mark it as a nested query: "(SELECT" does, "(x, SELECT"
    // does not. In "((SELECT" the inner '(' clears `fresh` and sets it again, so only the inner
    // frame is marked.
    if (fresh) {
      fresh = false;
      if (Is(text, t, "SELECT")) {
        // `fresh` is set only right after a push, so frames has a back here.
        frames.back() = true;
        ++subDepth;
        // The SELECT itself already counts as inside its nested query.
        t.subDepth = subDepth;
      }
    }
    // Pushed after the token is built, so the Open token keeps the depth outside it.
    if (t.kind == Token::Open) {
      frames.push_back(false);
      fresh = true;
    }
    tokens.push_back(t);
    // Literals and words skip their whole span; other tokens advance one byte.
    i = t.end;
  }
  // An unclosed parenthesis fails the reading.
  if (!frames.empty()) return std::nullopt;
  return tokens;
}

bool IsAggregate(std::string_view text, const Token& t) {
  for (std::string_view name : {"COUNT", "SUM", "AVG", "MIN", "MAX", "FIRST", "LAST", "STDEV", "STDEVP", "VAR", "VARP",
                                "TOTAL", "GROUP_CONCAT", "VX_ZONE_MASK"})
    if (Is(text, t, name)) return true;
  return false;
}

// Whether token i is the single character c.
bool IsChar(std::string_view text, const std::vector<Token>& t, std::size_t i, char c) {
  return i < t.size() && t[i].kind == Token::Other && text[t[i].begin] == c;
}

// Whether token i is a name: a word that is none of the keywords a read of
// a table's rows is made of.
bool IsName(std::string_view text, const std::vector<Token>& t, std::size_t i) {
  // Only bare words can be names; a bracketed name is a Literal and fails.
  if (i >= t.size() || t[i].kind != Token::Word) return false;
  for (std::string_view keyword : {"SELECT", "FROM", "WHERE", "DISTINCT", "DISTINCTROW", "TOP", "ALL", "LEFT", "RIGHT",
                                   "INNER", "OUTER", "JOIN", "ON", "AND", "OR", "NOT"})
    if (Is(text, t[i], keyword)) return false;
  return true;
}

// Whether tokens i and i + 1 are a placeholder "?CCSS" that ends the text.
bool PlaceholderEnds(std::string_view text, const std::vector<Token>& t, std::size_t i) {
  // The placeholder must be the last two tokens, with four digits touching the '?': "?0103"
  // passes, "? 0103" and "?103" do not.
  if (i + 2 != t.size() || !IsChar(text, t, i, '?') || t[i + 1].kind != Token::Word ||
      t[i + 1].end - t[i + 1].begin != 4 || t[i + 1].begin != t[i].end)
    return false;
  for (std::size_t c = t[i + 1].begin; c < t[i + 1].end; ++c)
    if (!std::isdigit(static_cast<unsigned char>(text[c]))) return false;
  return true;
}

}  // namespace

std::optional<RowQueryText> ReadRowQuery(std::string_view text) {
  const auto tokens = Tokens(text);
  // Fewer than two tokens cannot hold SELECT and the word checked after it.
  if (!tokens || tokens->size() < 2) return std::nullopt;
  const std::vector<Token>& t = *tokens;
  if (!Is(text, t[0], "SELECT")) return std::nullopt;
  for (std::string_view w : {"DISTINCT", "DISTINCTROW", "TOP", "ALL"})
    if (Is(text, t[1], w)) return std::nullopt;
  RowQueryText r;
  r.list = t[0].end;
  bool from = false;
  bool where = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    // Counts SELECT at every depth, nested queries included.
    if (Is(text, k, "SELECT")) ++r.selects;
    // An aggregate call outside nested queries is refused at any parenthesis depth, as in "SELECT
    // (COUNT(x))"; inside "(SELECT COUNT(*) ...)" its subDepth is 1 and it passes.
    if (k.subDepth == 0 && i + 1 < t.size() && t[i + 1].kind == Token::Open && IsAggregate(text, k))
      return std::nullopt;
    // Everything below looks only at the top level.
    if (k.depth != 0) continue;
    if (k.kind == Token::Other && text[k.begin] == ';') return std::nullopt;
    // Commas before FROM separate columns; the first one marks where the first column ends.
    if (k.kind == Token::Other && text[k.begin] == ',' && !from) {
      if (r.first == 0) r.first = k.begin;
      ++r.columns;
    }
    if (Is(text, k, "UNION") || Is(text, k, "INTO")) return std::nullopt;
    if (Is(text, k, "FROM")) {
      if (from) return std::nullopt;
      from = true;
      r.from = k.begin;
      // With no top-level comma, the first column ends at FROM.
      if (r.first == 0) r.first = k.begin;
    } else if (Is(text, k, "WHERE")) {
      // A WHERE before any FROM, or a second WHERE, refuses.
      if (!from || where) return std::nullopt;
      where = true;
    } else if (where) {
      // After WHERE these top-level words refuse: OR, XOR, EQV and IMP bind looser than AND, and
      // the rest would follow the condition.
      for (std::string_view w : {"OR", "XOR", "EQV", "IMP", "GROUP", "ORDER", "HAVING", "LIMIT"})
        if (Is(text, k, w)) return std::nullopt;
    }
  }
  if (!from || !where) return std::nullopt;
  // Commas plus one. For "SELECT a, b FROM t WHERE x=1": list 6, first 8, from 12, columns 2.
  ++r.columns;
  return r;
}

std::optional<SingleRowRead> ReadSingleRowRead(std::string_view text) {
  const auto tokens = Tokens(text);
  // Exactly nine tokens: SELECT, column, FROM, table, WHERE, key, '=', '?', digits.
  if (!tokens || tokens->size() != 9) return std::nullopt;
  const std::vector<Token>& t = *tokens;
  const auto word = [&](std::size_t i) { return std::string(text.substr(t[i].begin, t[i].end - t[i].begin)); };
  if (!Is(text, t[0], "SELECT") || !IsName(text, t, 1) || !Is(text, t[2], "FROM") || !IsName(text, t, 3) ||
      !Is(text, t[4], "WHERE") || !IsName(text, t, 5) || !IsChar(text, t, 6, '=') || !PlaceholderEnds(text, t, 7))
    return std::nullopt;
  return SingleRowRead{word(1), word(3), word(5)};
}

std::optional<SingleRowRead> ReadTableRowsRead(std::string_view text) {
  // The plain one-row form is tried first.
  if (auto single = ReadSingleRowRead(text)) return single;
  const auto tokens = Tokens(text);
  if (!tokens) return std::nullopt;
  const std::vector<Token>& t = *tokens;
  const auto word = [&](std::size_t i) { return std::string(text.substr(t[i].begin, t[i].end - t[i].begin)); };
  // SELECT table . column FROM table LEFT [OUTER] JOIN other ON ...
  if (t.size() < 12 || !Is(text, t[0], "SELECT") || !IsName(text, t, 1) || !IsChar(text, t, 2, '.') ||
      !IsName(text, t, 3) || !Is(text, t[4], "FROM") || !IsName(text, t, 5) || word(1) != word(5) ||
      !Is(text, t[6], "LEFT"))
    return std::nullopt;
  // i points after LEFT, and an optional OUTER moves it one on. The 12-token minimum keeps t[i +
  // 2] in range either way.
  std::size_t i = 7;
  if (Is(text, t[i], "OUTER")) ++i;
  if (!Is(text, t[i], "JOIN") || !IsName(text, t, i + 1) || !Is(text, t[i + 2], "ON")) return std::nullopt;
  // ... the condition, then WHERE table . key = ?CCSS and nothing else.
  std::size_t w = i + 3;
  // Scans the join condition up to the first top-level WHERE; a nested query, another JOIN or a
  // SELECT inside it refuses.
  for (; w < t.size() && !(t[w].depth == 0 && Is(text, t[w], "WHERE")); ++w)
    if (t[w].subDepth != 0 || Is(text, t[w], "JOIN") || Is(text, t[w], "SELECT")) return std::nullopt;
  // w == i + 3 means an empty condition. With no WHERE, w is t.size() and IsName's bound check
  // fails. The key must be qualified by the left table, as in "WHERE t.code=?0001".
  if (w == i + 3 || !IsName(text, t, w + 1) || word(w + 1) != word(5) || !IsChar(text, t, w + 2, '.') ||
      !IsName(text, t, w + 3) || !IsChar(text, t, w + 4, '=') || !PlaceholderEnds(text, t, w + 5))
    return std::nullopt;
  // The column comes from the qualified select list, the table from FROM and the key from the
  // WHERE.
  return SingleRowRead{word(3), word(5), word(w + 3)};
}

std::optional<std::vector<ItemAt>> ItemsBefore(std::string_view text, std::size_t end) {
  const auto tokens = Tokens(text);
  if (!tokens) return std::nullopt;
  std::vector<ItemAt> items;
  // Each search resumes past the previous item's 17 characters, so items never overlap.
  for (std::size_t g = text.find(kItem); g != std::string_view::npos; g = text.find(kItem, g + kItemLength)) {
    // An item reaching past `end` refuses the whole text, not just itself.
    if (g + kItemLength > end) return std::nullopt;
    // An item starting inside any literal refuses the whole text.
    for (const Token& t : *tokens)
      if (t.kind == Token::Literal && t.begin <= g && g < t.end) return std::nullopt;
    int digits[2] = {0, 0};
    for (int part = 0; part < 2; ++part)
      for (std::size_t i = 0; i < 3; ++i) {
        // The digits sit 11 to 13 and 14 to 16 characters after the item's start:
        // "GetParametr012345" gives parametrId 12 and classId 345.
        const unsigned char c = static_cast<unsigned char>(text[g + kItem.size() + 3 * part + i]);
        if (!std::isdigit(c)) return std::nullopt;
        digits[part] = digits[part] * 10 + (c - '0');
      }
    // By default an item replaces only its own characters.
    ItemAt item{g, digits[0], digits[1], g, g + kItemLength, false};
    // Val's whole argument: "Val ( item )", Val not a member of anything.
    const auto word = std::find_if(tokens->begin(), tokens->end(), [&](const Token& t) { return t.begin == g; });
    const std::size_t w = static_cast<std::size_t>(word - tokens->begin());
    // The item must be a whole word token rather than the start of a longer one, with '(' before
    // it, VAL before that and ')' right after it. A '.' or '!' before VAL marks a member and keeps
    // the item alone.
    if (word != tokens->end() && word->end == g + kItemLength && w >= 2 && w + 1 < tokens->size() &&
        (*tokens)[w - 1].kind == Token::Open && Is(text, (*tokens)[w - 2], "VAL") &&
        (*tokens)[w + 1].kind == Token::Close &&
        (w < 3 || !(IsChar(text, *tokens, w - 3, '.') || IsChar(text, *tokens, w - 3, '!')))) {
      // The replaced range widens from VAL through the closing parenthesis.
      item.begin = (*tokens)[w - 2].begin;
      item.end = (*tokens)[w + 1].end;
      item.inVal = true;
    }
    items.push_back(item);
  }
  return items;
}

}  // namespace vx::image
