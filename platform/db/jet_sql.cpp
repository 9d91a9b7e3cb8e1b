// Translation of Jet SQL into SQLite SQL.
//
// The text is cut into tokens once (string literals, bracketed names and
// date literals are whole tokens, so nothing inside them is ever touched),
// then written out again level by level (a level is the text between a
// pair of parentheses). On its way out each level is cut into segments at
// the operators and keywords that bind looser than Jet's '&' (commas,
// comparisons, AND, LIKE, FROM ...); a segment with '&' in it becomes one
// jet_concat(...) call. Data definition statements have their own small
// parser (Jet types, key constraints, per-table index names).
#include "platform/db/jet_sql.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/db/error.h"
#include "platform/db/jet_functions.h"
#include "platform/db/ole_date.h"

namespace vx::db {

namespace {

// ---------------------------------------------------------------- helpers

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case-insensitive comparison with an upper-case word.
bool Is(std::string_view s, std::string_view upperWord) {
  if (s.size() != upperWord.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (Upper(s[i]) != upperWord[i]) return false;
  return true;
}

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }

// Appends `t`, never letting the junction read as the start of a comment.
void Append(std::string& out, std::string_view t) {
  if (t.empty()) return;
  if (!out.empty()) {
    char a = out.back(), b = t.front();
    if ((a == '-' && b == '-') || (a == '/' && b == '*')) out.push_back(' ');
  }
  out.append(t);
}

// "name" with inner double quotes doubled.
std::string QuoteIdent(std::string_view name) {
  std::string r;
  r.reserve(name.size() + 2);
  r.push_back('"');
  for (char c : name) {
    if (c == '"') r.push_back('"');
    r.push_back(c);
  }
  r.push_back('"');
  return r;
}

// A Yes/No column holds -1 or 0 only, as the engine stores it: any other
// value written into it is made -1 (non-zero) or 0 (zero or Null) by two
// triggers that fire only for such values.
std::string BitTriggerName(std::string_view table, std::string_view column, char kind) {
  return QuoteIdent("vx_bit_" + std::string(table) + "_" + std::string(column) + "_" + kind);
}

std::vector<std::string> BitTriggers(std::string_view table, std::string_view column) {
  const std::string t = QuoteIdent(table), c = QuoteIdent(column);
  const std::string when = " WHEN NEW." + c + " IS NULL OR NEW." + c + " NOT IN (0, -1) BEGIN UPDATE " + t +
                           " SET " + c + " = CASE WHEN NEW." + c + " IS NULL OR NEW." + c +
                           " = 0 THEN 0 ELSE -1 END WHERE rowid = NEW.rowid; END";
  return {"CREATE TRIGGER " + BitTriggerName(table, column, 'i') + " AFTER INSERT ON " + t + when,
          "CREATE TRIGGER " + BitTriggerName(table, column, 'u') + " AFTER UPDATE OF " + c + " ON " + t + when};
}

std::string_view Unbracket(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
  return name;
}

// Shortest text that reads back as the same double, always with a point.
std::string FormatDouble(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

bool IsSqliteKeyword(std::string_view w) {
  return sqlite3_keyword_check(w.data(), static_cast<int>(w.size())) != 0;
}

// Words after which '&' stops looking for its operand (they bind looser
// than '&' or begin another clause).
bool IsBoundaryKeyword(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "SELECT", "FROM",   "WHERE",  "AS",     "ON",      "AND",         "OR",        "NOT",     "XOR",
      "EQV",    "IMP",    "THEN",   "ELSE",   "WHEN",    "CASE",        "END",       "ORDER",   "GROUP",
      "BY",     "HAVING", "SET",    "VALUES", "INTO",    "JOIN",        "INNER",     "LEFT",    "RIGHT",
      "OUTER",  "FULL",   "CROSS",  "UNION",  "ALL",     "LIKE",        "IS",        "IN",      "BETWEEN",
      "ASC",    "DESC",   "DISTINCT", "DISTINCTROW", "TOP", "PERCENT",  "EXISTS",    "ANY",     "SOME",
      "INSERT", "UPDATE", "DELETE", "LIMIT",  "TRANSFORM", "PIVOT",     "PARAMETERS", "WITH",   "ESCAPE",
      "OWNERACCESS", "OPTION"};
  for (auto k : kWords)
    if (Is(w, k)) return true;
  return false;
}

// SQLite keywords that Jet statements use as keywords: never quoted.
bool IsJetGrammarWord(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "SELECT", "FROM",  "WHERE",  "AS",     "ON",     "AND",   "OR",    "NOT",      "IS",    "NULL",
      "IN",     "LIKE",  "BETWEEN", "EXISTS", "INSERT", "INTO",  "VALUES", "UPDATE", "SET",   "DELETE",
      "DISTINCT", "ALL", "ORDER",  "GROUP",  "BY",     "HAVING", "ASC",  "DESC",     "UNION", "JOIN",
      "INNER",  "LEFT",  "RIGHT",  "OUTER",  "FULL",   "CROSS", "CASE",  "WHEN",     "THEN",  "ELSE",
      "END",    "ESCAPE", "WITH",  "TRUE",   "FALSE"};
  for (auto k : kWords)
    if (Is(w, k)) return true;
  return false;
}

bool IsAggregate(std::string_view w) {
  static constexpr std::string_view kWords[] = {"COUNT", "SUM",   "MIN", "MAX",  "AVG",
                                                "FIRST", "LAST",  "STDEV", "STDEVP", "VAR", "VARP"};
  for (auto k : kWords)
    if (Is(w, k)) return true;
  return false;
}

// ------------------------------------------------------------ Jet types

enum class JT { Unknown, Counter, Long, Short, Byte, Bit, Text, Memo, DateTime, Double, Single, Currency,
                LongBinary, Binary, Guid };

// `upper` is an upper-case type name, words separated by one blank.
JT LookupType(std::string_view upper) {
  struct Entry {
    std::string_view name;
    JT type;
  };
  static constexpr Entry kTypes[] = {
      {"COUNTER", JT::Counter},         {"AUTOINCREMENT", JT::Counter},   {"IDENTITY", JT::Counter},
      {"LONG", JT::Long},               {"INTEGER", JT::Long},            {"INT", JT::Long},
      {"INTEGER4", JT::Long},           {"SHORT", JT::Short},             {"SMALLINT", JT::Short},
      {"INTEGER2", JT::Short},          {"BYTE", JT::Byte},               {"TINYINT", JT::Byte},
      {"INTEGER1", JT::Byte},           {"BIT", JT::Bit},                 {"YESNO", JT::Bit},
      {"LOGICAL", JT::Bit},             {"LOGICAL1", JT::Bit},            {"BOOLEAN", JT::Bit},
      {"TEXT", JT::Text},               {"CHAR", JT::Text},               {"VARCHAR", JT::Text},
      {"STRING", JT::Text},             {"NCHAR", JT::Text},              {"NVARCHAR", JT::Text},
      {"CHARACTER", JT::Text},          {"ALPHANUMERIC", JT::Text},       {"CHARACTER VARYING", JT::Text},
      {"NATIONAL CHAR", JT::Text},      {"NATIONAL CHARACTER", JT::Text}, {"NATIONAL CHAR VARYING", JT::Text},
      {"NATIONAL CHARACTER VARYING", JT::Text},
      {"MEMO", JT::Memo},               {"LONGTEXT", JT::Memo},           {"LONGCHAR", JT::Memo},
      {"NOTE", JT::Memo},               {"NTEXT", JT::Memo},
      {"DATETIME", JT::DateTime},       {"DATE", JT::DateTime},           {"TIME", JT::DateTime},
      {"TIMESTAMP", JT::DateTime},
      {"DOUBLE", JT::Double},           {"FLOAT", JT::Double},            {"FLOAT8", JT::Double},
      {"NUMBER", JT::Double},           {"NUMERIC", JT::Double},          {"IEEEDOUBLE", JT::Double},
      {"DOUBLE PRECISION", JT::Double}, {"DECIMAL", JT::Double},          {"DEC", JT::Double},
      {"SINGLE", JT::Single},           {"REAL", JT::Single},             {"FLOAT4", JT::Single},
      {"IEEESINGLE", JT::Single},
      {"CURRENCY", JT::Currency},       {"MONEY", JT::Currency},
      {"LONGBINARY", JT::LongBinary},   {"OLEOBJECT", JT::LongBinary},    {"GENERAL", JT::LongBinary},
      {"IMAGE", JT::LongBinary},
      {"BINARY", JT::Binary},           {"VARBINARY", JT::Binary},        {"BINARY VARYING", JT::Binary},
      {"BIT VARYING", JT::Binary},
      {"GUID", JT::Guid},               {"UNIQUEIDENTIFIER", JT::Guid},
  };
  for (const auto& e : kTypes)
    if (e.name == upper) return e.type;
  return JT::Unknown;
}

int DefaultSize(JT t, int size) {
  if (size > 0) return size;
  if (t == JT::Text) return 255;
  if (t == JT::Binary) return 510;
  return size;
}

std::string DeclFor(JT t, int size) {
  switch (t) {
    case JT::Counter: return "INTEGER";
    case JT::Long: return "LONG INTEGER";
    case JT::Short: return "SHORT INTEGER";
    case JT::Byte: return "BYTE INTEGER";
    case JT::Bit: return "BIT INTEGER";
    case JT::Text: return "TEXT(" + std::to_string(DefaultSize(t, size)) + ")";
    case JT::Memo: return std::string("MEMO TEXT COLLATE ") + kTextCollation;
    case JT::DateTime: return "DATETIME REAL";
    case JT::Double: return "DOUBLE";
    case JT::Single: return "SINGLE REAL";
    case JT::Currency: return "CURRENCY REAL";
    case JT::LongBinary: return "LONGBINARY BLOB";
    case JT::Binary: return "BINARY(" + std::to_string(DefaultSize(t, size)) + ") BLOB";
    case JT::Guid: return "GUID BLOB";
    case JT::Unknown: break;
  }
  return {};
}

// Declared type plus the constraints that belong to the type.
std::string ColumnDef(std::string_view column, JT t, int size, bool withBitDefault, bool withCounterKey) {
  std::string r = DeclFor(t, size);
  switch (t) {
    case JT::Counter:
      if (withCounterKey) r += " PRIMARY KEY AUTOINCREMENT";
      break;
    case JT::Bit:
      if (withBitDefault) r += " DEFAULT 0";
      break;
    case JT::Text:
      r += " COLLATE ";
      r += kTextCollation;
      r += " CHECK(length(";
      r += QuoteIdent(column);
      r += ")<=";
      r += std::to_string(DefaultSize(t, size));
      r += ")";
      break;
    default: break;
  }
  return r;
}

// Splits "Text (25)" into the normalised name "TEXT" and the size 25.
JT ParseTypeText(std::string_view text, int& size) {
  std::string norm;
  size_t i = 0;
  for (; i < text.size() && text[i] != '('; ++i) {
    char c = text[i];
    if (IsSpace(static_cast<unsigned char>(c))) {
      if (!norm.empty() && norm.back() != ' ') norm.push_back(' ');
    } else {
      norm.push_back(Upper(c));
    }
  }
  while (!norm.empty() && norm.back() == ' ') norm.pop_back();
  if (i < text.size()) {  // "(n)" or "(n, m)"
    size_t j = i + 1;
    while (j < text.size() && IsSpace(static_cast<unsigned char>(text[j]))) ++j;
    int n = 0;
    auto r = std::from_chars(text.data() + j, text.data() + text.size(), n);
    if (r.ec == std::errc() && n > 0) size = n;
  }
  return LookupType(norm);
}

// ---------------------------------------------------------------- tokens

enum class K : std::uint8_t { Space, Word, Bracket, String, Number, Date, Param, LParen, RParen, Comma, Semi, Dot, Op };

struct Tok {
  K k;
  std::uint32_t b, e;   // bytes [b, e) of the source
  std::int32_t match;   // the partner of a parenthesis
  std::int32_t depth;   // parenthesis depth (a parenthesis has the depth outside it)
  std::string conv;     // replacement text ("..." strings, date literals)
};

// Items of one level on their way out.
struct Item {
  enum Kind : std::uint8_t { Space, Atom, Call, Group, Dot, Op, Amp, Boundary } k = Atom;
  char op = 0;  // Op: + - * / \ ^ M (Mod), or 'x' for any other operator
  bool isSelect = false;
  bool owned = false;
  std::string_view sv;
  std::string own;
  std::string_view text() const { return owned ? std::string_view(own) : sv; }
};

class Translator {
 public:
  explicit Translator(std::string_view s) : s_(s) {}

  TranslatedSql Run() {
    Tokenize();
    sig_.reserve(toks_.size());
    for (size_t i = 0; i < toks_.size(); ++i)
      if (toks_[i].k != K::Space) sig_.push_back(i);
    if (sig_.empty()) Fail();

    const Tok& f = toks_[sig_[0]];
    // A bare table or query name.
    if (sig_.size() == 1 && (f.k == K::Bracket || (f.k == K::Word && !IsBoundaryKeyword(Src(f))))) {
      std::string_view name = Src(f);
      std::string written = f.k == K::Word && IsSqliteKeyword(name) ? "[" + std::string(name) + "]" : std::string(name);
      TranslatedSql r;
      r.statements.push_back("SELECT * FROM " + written);
      r.returnsRows = true;
      r.singleTable = std::string(Unbracket(name));
      r.rowidSelect = "SELECT " + QuoteIdent(Unbracket(name)) + ".rowid AS \"__vx_rowid\", * FROM " + written;
      return r;
    }
    if (f.k == K::Word) {
      std::string_view w = Src(f);
      if (Is(w, "CREATE")) {
        size_t n = SigWordAt(1);
        if (n != npos && Is(Src(toks_[n]), "TABLE")) return CreateTable();
        if (n != npos && (Is(Src(toks_[n]), "INDEX") || Is(Src(toks_[n]), "UNIQUE"))) return CreateIndex();
      } else if (Is(w, "ALTER")) {
        size_t n = SigWordAt(1);
        if (n != npos && Is(Src(toks_[n]), "TABLE")) return AlterTable();
      } else if (Is(w, "DROP")) {
        size_t n = SigWordAt(1);
        if (n != npos && Is(Src(toks_[n]), "INDEX")) return DropIndex();
      }
    }
    return General();
  }

 private:
  static constexpr size_t npos = static_cast<size_t>(-1);
  static constexpr size_t kMaxDepth = 256;  // parentheses nested deeper are refused

  [[noreturn]] void Fail() const { Raise(err::SyntaxError, std::string(s_)); }

  std::string_view Src(const Tok& t) const { return s_.substr(t.b, t.e - t.b); }
  std::string_view Text(const Tok& t) const { return t.conv.empty() ? Src(t) : std::string_view(t.conv); }
  bool IsWord(size_t i, std::string_view upper) const {
    return i != npos && i < toks_.size() && toks_[i].k == K::Word && Is(Src(toks_[i]), upper);
  }
  bool IsOp(size_t i, std::string_view op) const {
    return i != npos && i < toks_.size() && toks_[i].k == K::Op && Src(toks_[i]) == op;
  }
  // Token index of the n-th significant token when it is a word.
  size_t SigWordAt(size_t n) const {
    if (n >= sig_.size()) return npos;
    return toks_[sig_[n]].k == K::Word ? sig_[n] : npos;
  }
  size_t NextSig(size_t i, size_t end) const {
    for (size_t j = i + 1; j < end; ++j)
      if (toks_[j].k != K::Space) return j;
    return npos;
  }
  size_t NextSig(size_t i) const { return NextSig(i, toks_.size()); }
  size_t PrevSig(size_t i) const {
    while (i > 0) {
      --i;
      if (toks_[i].k != K::Space) return i;
    }
    return npos;
  }

  // ------------------------------------------------------------ tokenizer

  void Push(K k, size_t b, size_t e, int depth) {
    toks_.push_back(Tok{k, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e), -1, depth, {}});
  }

  void Tokenize() {
    const size_t n = s_.size();
    toks_.reserve(n / 3 + 4);
    std::vector<size_t> stack;
    size_t i = 0;
    while (i < n) {
      unsigned char c = static_cast<unsigned char>(s_[i]);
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
            if (ch == '"') ++k;  // "" stands for one "
            else if (ch == '\'') v.push_back('\'');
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
        if (stack.size() >= kMaxDepth) Fail();
        stack.push_back(toks_.size());
        Push(K::LParen, i, i + 1, depth);
        ++i;
      } else if (c == ')') {
        if (stack.empty()) Fail();
        size_t open = stack.back();
        stack.pop_back();
        Push(K::RParen, i, i + 1, static_cast<int>(stack.size()));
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
        break;
      } else {
        size_t j = i + 1;
        if (j < n) {
          char d = s_[j];
          if ((c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=') || (c == '!' && d == '=')) ++j;
        }
        Push(K::Op, i, j, depth);
        i = j;
      }
    }
    if (!stack.empty()) Fail();
  }

  // -------------------------------------------------------- general path

  TranslatedSql General() {
    skip_.assign(toks_.size(), 0);
    const size_t first = sig_[0];
    const Tok& f = toks_[first];
    TranslatedSql r;
    bool isSelect = f.k == K::Word && Is(Src(f), "SELECT");
    if (isSelect) {
      r.returnsRows = true;
    } else if (f.k == K::LParen) {
      size_t j = first;
      while (j != npos && toks_[j].k == K::LParen) j = NextSig(j);
      r.returnsRows = IsWord(j, "SELECT");
    }
    dml_ = isSelect || f.k == K::LParen ||
           (f.k == K::Word && (Is(Src(f), "INSERT") || Is(Src(f), "UPDATE") || Is(Src(f), "DELETE")));

    if (IsWord(first, "DELETE")) FixDelete(first);
    if (IsWord(first, "UPDATE")) FixUpdateTargets(first);

    std::string out;
    out.reserve(s_.size() + s_.size() / 4 + 16);
    size_t selectPos = npos;
    Level(first, toks_.size(), out, &selectPos);
    while (!out.empty() && IsSpace(static_cast<unsigned char>(out.back()))) out.pop_back();

    if (isSelect && selectPos != npos) {
      std::string alias;
      std::string table = SingleTable(first, alias);
      if (!table.empty()) {
        std::string prefix = alias.empty() ? QuoteIdent(table) : alias;
        r.rowidSelect.reserve(out.size() + prefix.size() + 32);
        r.rowidSelect.append(out, 0, selectPos);
        r.rowidSelect += ' ';
        r.rowidSelect += prefix;
        r.rowidSelect += ".rowid AS \"__vx_rowid\",";
        if (selectPos < out.size() && !IsSpace(static_cast<unsigned char>(out[selectPos]))) r.rowidSelect += ' ';
        r.rowidSelect.append(out, selectPos, std::string::npos);
        r.singleTable = std::move(table);
      }
    }
    r.statements.push_back(std::move(out));
    return r;
  }

  void SkipWithSpace(size_t from, size_t to) {  // [from, to] and the blanks after
    for (size_t k = from; k <= to; ++k) skip_[k] = 1;
    for (size_t k = to + 1; k < toks_.size() && toks_[k].k == K::Space; ++k) skip_[k] = 1;
  }

  // DELETE * FROM t, DELETE t.* FROM t  ->  DELETE FROM t
  void FixDelete(size_t del) {
    size_t a = NextSig(del);
    if (IsOp(a, "*")) {
      SkipWithSpace(a, a);
      return;
    }
    if (a != npos && (toks_[a].k == K::Word || toks_[a].k == K::Bracket) && !IsWord(a, "FROM")) {
      size_t d = NextSig(a);
      if (d != npos && toks_[d].k == K::Dot) {
        size_t st = NextSig(d);
        if (IsOp(st, "*")) SkipWithSpace(a, st);
      }
    }
  }

  // UPDATE t SET t.c = …  ->  UPDATE t SET c = … (SQLite takes no qualifier there)
  void FixUpdateTargets(size_t upd) {
    size_t set = npos;
    for (size_t i = upd + 1; i < toks_.size(); ++i)
      if (toks_[i].depth == 0 && IsWord(i, "SET")) {
        set = i;
        break;
      }
    if (set == npos) return;
    size_t p = NextSig(set);
    while (p != npos) {
      if (toks_[p].k == K::Word || toks_[p].k == K::Bracket) {
        size_t d = NextSig(p);
        if (d != npos && toks_[d].k == K::Dot) {
          size_t c = NextSig(d);
          size_t eq = c == npos ? npos : NextSig(c);
          if (c != npos && (toks_[c].k == K::Word || toks_[c].k == K::Bracket) && IsOp(eq, "=")) {
            for (size_t k = p; k <= d; ++k) skip_[k] = 1;
            for (size_t k = d + 1; k < c; ++k) skip_[k] = 1;
          }
        }
      }
      // On to the next assignment.
      size_t q = p;
      size_t next = npos;
      for (; q < toks_.size(); ++q) {
        if (toks_[q].depth != 0) continue;
        if (toks_[q].k == K::Comma) {
          next = NextSig(q);
          break;
        }
        if (IsWord(q, "WHERE")) break;
      }
      p = next;
    }
  }

  // The table of a simple one-table SELECT, or "".
  std::string SingleTable(size_t select, std::string& alias) {
    size_t from = npos;
    for (size_t i = select + 1; i < toks_.size(); ++i) {
      const Tok& t = toks_[i];
      if (t.k != K::Word) continue;
      std::string_view w = Src(t);
      if (t.depth == 0) {
        if (Is(w, "FROM")) {
          from = i;
          break;
        }
        if (Is(w, "DISTINCT") || Is(w, "UNION") || Is(w, "INTO")) return {};
      }
      if (IsAggregate(w)) {
        size_t n = NextSig(i);
        size_t p = PrevSig(i);
        if (n != npos && toks_[n].k == K::LParen && !(p != npos && toks_[p].k == K::Dot)) return {};
      }
    }
    if (from == npos) return {};
    size_t t = NextSig(from);
    if (t == npos || (toks_[t].k != K::Word && toks_[t].k != K::Bracket)) return {};
    if (toks_[t].k == K::Word && IsBoundaryKeyword(Src(toks_[t]))) return {};
    size_t n = NextSig(t);
    if (n != npos && toks_[n].k == K::Dot) return {};
    auto isClause = [&](size_t i) {
      return IsWord(i, "WHERE") || IsWord(i, "ORDER") || IsWord(i, "GROUP") || IsWord(i, "HAVING") ||
             IsWord(i, "UNION") || IsWord(i, "INNER") || IsWord(i, "LEFT") || IsWord(i, "RIGHT") ||
             IsWord(i, "JOIN") || IsWord(i, "OUTER") || IsWord(i, "FULL") || IsWord(i, "CROSS") ||
             IsWord(i, "WITH");
    };
    size_t after = n;
    if (IsWord(n, "AS")) {
      size_t a = NextSig(n);
      if (a == npos || (toks_[a].k != K::Word && toks_[a].k != K::Bracket)) return {};
      alias = AliasText(a);
      after = NextSig(a);
    } else if (n != npos && (toks_[n].k == K::Word || toks_[n].k == K::Bracket) && !isClause(n)) {
      alias = AliasText(n);
      after = NextSig(n);
    }
    // Nothing but WHERE / ORDER BY may follow at the top level.
    for (size_t i = after; i != npos && i < toks_.size(); ++i) {
      const Tok& k = toks_[i];
      if (k.depth != 0) continue;
      if (k.k == K::Comma && i == after) return {};
      if (k.k == K::Word) {
        std::string_view w = Src(k);
        if (Is(w, "JOIN") || Is(w, "GROUP") || Is(w, "HAVING") || Is(w, "UNION") || Is(w, "INNER") ||
            Is(w, "OUTER") || Is(w, "CROSS")) {
          // LEFT / RIGHT as functions are not joins; JOIN itself decides.
          return {};
        }
      }
    }
    if (after != npos && !(IsWord(after, "WHERE") || IsWord(after, "ORDER"))) return {};
    return std::string(Unbracket(Src(toks_[t])));
  }

  std::string AliasText(size_t i) const {
    std::string_view w = Src(toks_[i]);
    if (toks_[i].k == K::Word && !IsJetGrammarWord(w) && IsSqliteKeyword(w)) return "[" + std::string(w) + "]";
    return std::string(w);
  }

  // Writes the tokens [b, e) of one parenthesis level.
  void Level(size_t b, size_t e, std::string& out, size_t* selectPos) {
    std::vector<Item> items;
    items.reserve(e - b);
    std::string limit;
    for (size_t i = b; i < e; ++i) {
      if (skip_[i]) continue;
      const Tok& t = toks_[i];
      Item it;
      switch (t.k) {
        case K::Space:
          it.k = Item::Space;
          it.sv = Src(t);
          break;
        case K::LParen: {
          size_t j = static_cast<size_t>(t.match);
          it.k = Item::Group;
          it.owned = true;
          it.own.reserve(t.e < toks_[j].b ? toks_[j].b - t.e + 16 : 16);
          it.own.push_back('(');
          Level(i + 1, j, it.own, nullptr);
          Append(it.own, ")");
          i = j;
          break;
        }
        case K::RParen:  // cannot happen: groups are taken whole
          Fail();
        case K::Word:
          WordItem(i, e, it, limit);
          if (it.k == Item::Space && it.sv.empty()) continue;  // dropped word
          break;
        case K::Bracket:
        case K::String:
        case K::Number:
        case K::Date:
        case K::Param:
          it.k = Item::Atom;
          it.sv = Text(t);
          break;
        case K::Comma:
          it.k = Item::Boundary;
          it.sv = Src(t);
          break;
        case K::Semi:
          Fail();
        case K::Dot:
          it.k = Item::Dot;
          it.sv = Src(t);
          break;
        case K::Op: {
          std::string_view o = Src(t);
          it.sv = o;
          if (o == "&") {
            it.k = Item::Amp;
          } else if (o == "=" || o == "<" || o == ">" || o == "<=" || o == ">=" || o == "<>" || o == "!=") {
            it.k = Item::Boundary;
          } else {
            it.k = Item::Op;
            char c = o[0];
            if (o.size() == 1 && (c == '+' || c == '-' || c == '*' || c == '/' || c == '\\' || c == '^')) {
              it.op = c;
              if (c == '/') it.sv = "*1.0/";
              if (c == '\\') it.sv = "/";
            } else {
              it.op = 'x';
            }
          }
          break;
        }
      }
      items.push_back(std::move(it));
    }

    const size_t levelStart = out.size();
    // Segments: runs between boundaries and between juxtaposed operands.
    size_t segStart = 0;
    bool lastEndsOperand = false, lastIsCall = false;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      if (it.k == Item::Space) continue;
      if (it.k == Item::Boundary) {
        Flush(items, segStart, i, out);
        Append(out, it.text());
        if (it.isSelect && selectPos && *selectPos == npos) *selectPos = out.size();
        segStart = i + 1;
        lastEndsOperand = lastIsCall = false;
        continue;
      }
      bool startsOperand = it.k == Item::Atom || it.k == Item::Call || it.k == Item::Group;
      if (startsOperand && lastEndsOperand && !(it.k == Item::Group && lastIsCall)) {
        Flush(items, segStart, i, out);
        segStart = i;
      }
      lastEndsOperand = it.k == Item::Atom || it.k == Item::Group;
      lastIsCall = it.k == Item::Call;
    }
    Flush(items, segStart, items.size(), out);

    if (!limit.empty()) {
      size_t end = out.size();
      while (end > levelStart && IsSpace(static_cast<unsigned char>(out[end - 1]))) --end;
      out.insert(end, " LIMIT " + limit);
    }
  }

  void WordItem(size_t i, size_t e, Item& it, std::string& limit) {
    const Tok& t = toks_[i];
    std::string_view w = Src(t);
    size_t prev = PrevSig(i);
    size_t next = NextSig(i, e);
    bool afterDot = prev != npos && toks_[prev].k == K::Dot;
    bool beforeParen = next != npos && toks_[next].k == K::LParen;
    it.sv = w;
    if (afterDot) {
      it.k = Item::Atom;
      QuoteIfReserved(it);
      return;
    }
    if (Is(w, "MOD")) {
      it.k = Item::Op;
      it.op = 'M';
      it.sv = "%";
      return;
    }
    if (Is(w, "SELECT")) {
      it.k = Item::Boundary;
      it.isSelect = true;
      TakeTop(i, e, limit);
      return;
    }
    if (beforeParen) {
      bool fn = Is(w, "LEFT") || Is(w, "RIGHT") || Is(w, "ASC");
      if (!fn && IsBoundaryKeyword(w)) {
        it.k = Item::Boundary;
        return;
      }
      it.k = Item::Call;
      bool tableName = prev != npos && (IsWord(prev, "INTO") || IsWord(prev, "FROM") || IsWord(prev, "JOIN") ||
                                        IsWord(prev, "UPDATE") || IsWord(prev, "TABLE"));
      if (!tableName) {
        std::string fnName = JetFunctionSqlName(w.back() == '$' ? w.substr(0, w.size() - 1) : w);
        if (!fnName.empty()) {
          it.owned = true;
          it.own = std::move(fnName);
          return;
        }
      }
      if (tableName) QuoteIfReserved(it);
      return;
    }
    if (Is(w, "TRUE")) {
      it.k = Item::Atom;
      it.sv = "-1";
      return;
    }
    if (Is(w, "FALSE")) {
      it.k = Item::Atom;
      it.sv = "0";
      return;
    }
    if (Is(w, "NOW") && !IsWord(prev, "AS")) {  // Jet's Now needs no parentheses
      it.k = Item::Atom;
      it.sv = "jet_now()";
      return;
    }
    if (Is(w, "DISTINCTROW")) {
      SkipWithSpace(i, i);
      it.k = Item::Space;
      it.sv = {};
      return;
    }
    if (IsBoundaryKeyword(w)) {
      it.k = Item::Boundary;
      return;
    }
    it.k = Item::Atom;
    QuoteIfReserved(it);
  }

  // SELECT [DISTINCT|ALL|DISTINCTROW] TOP n: TOP n goes, LIMIT n comes at the end of the level.
  void TakeTop(size_t select, size_t e, std::string& limit) {
    size_t j = NextSig(select, e);
    if (IsWord(j, "DISTINCT") || IsWord(j, "ALL") || IsWord(j, "DISTINCTROW")) j = NextSig(j, e);
    if (!IsWord(j, "TOP")) return;
    size_t n = NextSig(j, e);
    if (n == npos || toks_[n].k != K::Number) Fail();
    if (IsWord(NextSig(n, e), "PERCENT")) Raise(err::Unsupported);
    if (limit.empty()) limit = std::string(Src(toks_[n]));
    SkipWithSpace(j, n);
  }

  void QuoteIfReserved(Item& it) const {
    if (!dml_) return;
    std::string_view w = it.text();
    if (IsJetGrammarWord(w) || !IsSqliteKeyword(w)) return;
    std::string q;
    q.reserve(w.size() + 2);
    q.push_back('[');
    q.append(w);
    q.push_back(']');
    it.own = std::move(q);
    it.owned = true;
  }

  // Writes items [a, b): as they are, or with '&' turned into jet_concat.
  void Flush(const std::vector<Item>& items, size_t a, size_t b, std::string& out) {
    bool amp = false, special = false;
    for (size_t i = a; i < b; ++i) {
      if (items[i].k == Item::Amp) amp = true;
      if (items[i].k == Item::Op && (items[i].op == '\\' || items[i].op == '^' || items[i].op == 'M'))
        special = true;
    }
    if (!amp && !special) {
      for (size_t i = a; i < b; ++i) Append(out, items[i].text());
      return;
    }
    size_t x = a, y = b;
    while (x < y && items[x].k == Item::Space) Append(out, items[x++].text());
    size_t trail = y;
    while (trail > x && items[trail - 1].k == Item::Space) --trail;
    if (!amp) {
      std::string part = RenderPart(items, x, trail);
      Append(out, part);
    } else {
      std::string call = "jet_concat(";
      size_t p = x;
      bool firstPart = true;
      for (size_t i = x; i <= trail; ++i) {
        if (i == trail || items[i].k == Item::Amp) {
          std::string part = RenderPart(items, p, i);
          if (part.empty()) Fail();
          if (!firstPart) call += ", ";
          Append(call, part);
          firstPart = false;
          p = i + 1;
        }
      }
      call += ')';
      Append(out, call);
    }
    for (size_t i = trail; i < y; ++i) Append(out, items[i].text());
  }

  // One operand of '&' (or a whole segment with \, Mod or ^).
  std::string RenderPart(const std::vector<Item>& items, size_t a, size_t b) {
    while (a < b && items[a].k == Item::Space) ++a;
    while (b > a && items[b - 1].k == Item::Space) --b;
    bool special = false;
    for (size_t i = a; i < b; ++i)
      if (items[i].k == Item::Op && (items[i].op == '\\' || items[i].op == '^' || items[i].op == 'M'))
        special = true;
    std::string r;
    if (special) {
      ExprParser p{items, a, b};
      std::optional<std::string> s = p.Parse();
      if (s) return std::move(*s);
    }
    for (size_t i = a; i < b; ++i) Append(r, items[i].text());
    return r;
  }

  // Precedence parser for arithmetic with Jet's levels:
  // ^  >  unary -  >  * /  >  \  >  Mod  >  + -
  struct ExprParser {
    const std::vector<Item>& items;
    size_t pos, end;
    struct Node {
      std::string s;
      int prec;  // on the SQLite side: 1 + -, 2 * / %, 3 operand
    };
    bool failed = false;

    std::optional<std::string> Parse() {
      Skip();
      Node n = Bin(1);
      Skip();
      if (failed || pos != end) return std::nullopt;
      return std::move(n.s);
    }
    void Skip() {
      while (pos < end && items[pos].k == Item::Space) ++pos;
    }
    char PeekOp() {
      Skip();
      if (pos < end && items[pos].k == Item::Op) return items[pos].op;
      return 0;
    }
    static std::string Paren(const Node& n, bool need) {
      if (!need) return n.s;
      std::string r = "(";
      Append(r, n.s);
      r += ')';
      return r;
    }
    static std::string Cat3(std::string a, std::string_view op, std::string_view b) {
      Append(a, op);
      Append(a, b);
      return a;
    }
    Node Primary() {
      Skip();
      std::string r;
      while (pos < end && items[pos].k != Item::Op) {
        if (items[pos].k != Item::Space) Append(r, items[pos].text());
        ++pos;
      }
      if (r.empty()) failed = true;
      return {std::move(r), 3};
    }
    Node Unary() {
      std::string signs;
      for (char op = PeekOp(); op == '-' || op == '+'; op = PeekOp()) {
        signs.push_back(op);
        ++pos;
      }
      if (signs.empty()) return Pow();
      Node x = Pow();
      std::string r;
      for (char c : signs) Append(r, std::string_view(&c, 1));
      Append(r, Paren(x, x.prec < 3));
      return {std::move(r), 3};
    }
    Node Pow() {
      Node l = Primary();
      while (!failed && PeekOp() == '^') {
        ++pos;
        Node r;
        char op = PeekOp();
        if (op == '-' || op == '+') {
          ++pos;
          Node x = Primary();
          r.s = std::string(1, op);
          Append(r.s, x.s);
          r.prec = 3;
        } else {
          r = Primary();
        }
        l = {Cat3(Cat3("pow(", l.s, ", "), r.s, ")"), 3};
      }
      return l;
    }
    Node Bin(int level) {
      if (level == 5) return Unary();
      Node l = Bin(level + 1);
      for (;;) {
        if (failed) return l;
        char op = PeekOp();
        bool mine = (level == 1 && (op == '+' || op == '-')) || (level == 2 && op == 'M') ||
                    (level == 3 && op == '\\') || (level == 4 && (op == '*' || op == '/'));
        if (!mine) return l;
        ++pos;
        Node r = Bin(level + 1);
        switch (op) {
          case '+':
          case '-': l = {Cat3(l.s, std::string_view(&op, 1), Paren(r, r.prec <= 1)), 1}; break;
          case '*': l = {Cat3(Paren(l, l.prec < 2), "*", Paren(r, r.prec <= 2)), 2}; break;
          case '/': l = {Cat3(Paren(l, l.prec < 2), "*1.0/", Paren(r, r.prec <= 2)), 2}; break;
          case 'M': l = {Cat3(Paren(l, l.prec < 2), " % ", Paren(r, r.prec <= 2)), 2}; break;
          case '\\':
            l = {Cat3(Cat3("CAST(ROUND(", l.s, ") AS INTEGER)/CAST(ROUND("), r.s, ") AS INTEGER)"), 2};
            break;
        }
      }
    }
  };

  // ---------------------------------------------------------------- DDL

  struct Column {
    std::string written;  // the name as SQLite gets it
    std::string name;     // without brackets
    JT type = JT::Unknown;
    int size = 0;
    bool notNull = false;
    bool explicitDefault = false;
    bool primaryKey = false;
    std::string pkConstraintName;
    std::string tail;  // NOT NULL, DEFAULT …, UNIQUE … as written out
  };

  // A name token as SQLite gets it: brackets kept, SQLite keywords bracketed.
  std::string NameDdl(size_t i) const {
    const Tok& t = toks_[i];
    std::string_view w = Src(t);
    if (t.k == K::Word && IsSqliteKeyword(w)) return "[" + std::string(w) + "]";
    if (t.k == K::Word || t.k == K::Bracket) return std::string(w);
    if (t.k == K::String) {  // 'name' or "name": a name in this place
      std::string_view v = Text(t);
      return QuoteIdent(v.substr(1, v.size() - 2));
    }
    Fail();
  }
  std::string NameUnquoted(size_t i) const {
    const Tok& t = toks_[i];
    if (t.k == K::Word) return std::string(Src(t));
    if (t.k == K::Bracket) return std::string(Unbracket(Src(t)));
    if (t.k == K::String) {
      std::string_view v = Text(t);
      std::string r;
      for (size_t k = 1; k + 1 < v.size(); ++k) {
        r.push_back(v[k]);
        if (v[k] == '\'') ++k;
      }
      return r;
    }
    Fail();
  }
  bool IsName(size_t i) const {
    return i != npos && (toks_[i].k == K::Word || toks_[i].k == K::Bracket || toks_[i].k == K::String);
  }

  // A column list "(a, b DESC)" with names quoted where SQLite needs it.
  std::string ColumnList(size_t open) const {
    size_t close = static_cast<size_t>(toks_[open].match);
    std::string r = "(";
    for (size_t i = open + 1; i < close; ++i) {
      const Tok& t = toks_[i];
      if (t.k == K::Word && !Is(Src(t), "ASC") && !Is(Src(t), "DESC")) r += NameDdl(i);
      else if (t.k == K::Space) r += ' ';
      else r += Src(t);
    }
    r += ')';
    return r;
  }
  std::vector<std::string> ColumnNames(size_t open) const {
    std::vector<std::string> names;
    size_t close = static_cast<size_t>(toks_[open].match);
    for (size_t i = open + 1; i < close; ++i)
      if (IsName(i) && !IsWord(i, "ASC") && !IsWord(i, "DESC")) names.push_back(NameUnquoted(i));
    return names;
  }

  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
  }

  static std::string IndexName(std::string_view table, std::string_view index) {
    std::string n(table);
    n += '.';
    n += index;
    return QuoteIdent(n);
  }

  // Reads a column definition from the significant tokens in [p, end).
  Column ParseColumn(size_t p, size_t end, bool& tableHasCounter) {
    Column c;
    if (!IsName(p)) Fail();
    c.written = NameDdl(p);
    c.name = NameUnquoted(p);
    size_t q = NextSig(p, end);
    if (q == npos || toks_[q].k != K::Word) Fail();
    std::string phrase;
    for (char ch : Src(toks_[q])) phrase.push_back(Upper(ch));
    JT type = LookupType(phrase);
    size_t last = q;
    for (int extra = 0; extra < 2; ++extra) {
      size_t n = NextSig(last, end);
      if (n == npos || toks_[n].k != K::Word) break;
      std::string longer = phrase + " ";
      for (char ch : Src(toks_[n])) longer.push_back(Upper(ch));
      JT t2 = LookupType(longer);
      if (t2 == JT::Unknown) break;
      phrase = std::move(longer);
      type = t2;
      last = n;
    }
    if (type == JT::Unknown) Fail();
    c.type = type;
    if (type == JT::Counter) tableHasCounter = true;
    q = NextSig(last, end);
    if (q != npos && toks_[q].k == K::LParen) {  // (size) or (precision, scale) or (seed, step)
      size_t close = static_cast<size_t>(toks_[q].match);
      size_t n = NextSig(q, close);
      if (n != npos && toks_[n].k == K::Number && (type == JT::Text || type == JT::Binary)) {
        int v = 0;
        std::string_view d = Src(toks_[n]);
        auto r = std::from_chars(d.data(), d.data() + d.size(), v);
        if (r.ec != std::errc() || v <= 0) Fail();
        c.size = v;
      }
      q = NextSig(close, end);
    }
    std::string pendingConstraint;
    while (q != npos) {
      const Tok& t = toks_[q];
      if (t.k != K::Word) Fail();
      std::string_view w = Src(t);
      if (Is(w, "NOT")) {
        size_t n = NextSig(q, end);
        if (!IsWord(n, "NULL")) Fail();
        c.notNull = true;
        q = NextSig(n, end);
      } else if (Is(w, "NULL")) {
        q = NextSig(q, end);
      } else if (Is(w, "DEFAULT")) {
        size_t v = NextSig(q, end);
        if (v == npos) Fail();
        std::string value;
        if (IsOp(v, "-") || IsOp(v, "+")) {
          value += Src(toks_[v]);
          v = NextSig(v, end);
          if (v == npos) Fail();
        }
        const Tok& vt = toks_[v];
        if (vt.k == K::LParen) {
          size_t close = static_cast<size_t>(vt.match);
          value += Src(vt);
          for (size_t k = v + 1; k <= close; ++k) value += LiteralText(k);
          v = close;
        } else {
          value += LiteralText(v);
        }
        c.tail += " DEFAULT ";
        c.tail += value;
        c.explicitDefault = true;
        q = NextSig(v, end);
      } else if (Is(w, "CONSTRAINT")) {
        size_t n = NextSig(q, end);
        if (!IsName(n)) Fail();
        pendingConstraint = NameUnquoted(n);
        q = NextSig(n, end);
        continue;
      } else if (Is(w, "PRIMARY")) {
        size_t n = NextSig(q, end);
        if (!IsWord(n, "KEY")) Fail();
        c.primaryKey = true;
        c.pkConstraintName = pendingConstraint;
        q = NextSig(n, end);
      } else if (Is(w, "UNIQUE")) {
        if (!pendingConstraint.empty()) c.tail += " CONSTRAINT " + QuoteIdent(pendingConstraint);
        c.tail += " UNIQUE";
        q = NextSig(q, end);
      } else if (Is(w, "REFERENCES")) {
        // A relation is made with ALTER TABLE … ADD CONSTRAINT; a column's
        // REFERENCES is refused rather than dropped silently.
        Raise(err::Unsupported, c.name);
      } else if (Is(w, "WITH")) {  // WITH COMPRESSION
        size_t n = NextSig(q, end);
        if (!IsWord(n, "COMPRESSION") && !IsWord(n, "COMP")) Fail();
        q = NextSig(n, end);
      } else {
        Fail();
      }
      pendingConstraint.clear();
    }
    return c;
  }

  // REFERENCES t [(c, …)] [ON DELETE|UPDATE CASCADE|SET NULL|NO ACTION …]: returns what follows.
  size_t SkipReferences(size_t refs, size_t end) {
    size_t q = NextSig(refs, end);
    if (!IsName(q)) Fail();
    q = NextSig(q, end);
    if (q != npos && toks_[q].k == K::LParen) q = NextSig(static_cast<size_t>(toks_[q].match), end);
    while (IsWord(q, "ON")) {
      size_t a = NextSig(q, end);  // DELETE / UPDATE
      size_t b = NextSig(a, end);  // CASCADE / SET / NO
      if (a == npos || b == npos) Fail();
      q = NextSig(b, end);
      if ((IsWord(b, "SET") || IsWord(b, "NO")) && q != npos) q = NextSig(q, end);  // NULL / ACTION
    }
    return q;
  }

  std::string LiteralText(size_t i) const {
    const Tok& t = toks_[i];
    if (t.k == K::Word) {
      if (Is(Src(t), "TRUE")) return "-1";
      if (Is(Src(t), "FALSE")) return "0";
    }
    return std::string(Text(t));
  }

  std::string WriteColumn(const Column& c, bool counterKey, bool tableHasCounter) const {
    std::string r = c.written;
    r += ' ';
    r += ColumnDef(c.name, c.type, c.size, !c.explicitDefault, counterKey);
    bool pkHere = c.primaryKey && c.type != JT::Counter && !tableHasCounter;
    if (c.notNull || pkHere) r += " NOT NULL";
    r += c.tail;
    if (c.primaryKey && c.type != JT::Counter) {
      if (tableHasCounter) {
        r += " UNIQUE";
      } else {
        if (!c.pkConstraintName.empty()) r += " CONSTRAINT " + QuoteIdent(c.pkConstraintName);
        r += " PRIMARY KEY";
      }
    }
    return r;
  }

  // Splits the significant content of a group at its top-level commas.
  std::vector<std::pair<size_t, size_t>> SplitList(size_t from, size_t to, int depth) const {
    std::vector<std::pair<size_t, size_t>> parts;
    size_t a = from;
    for (size_t i = from; i <= to; ++i) {
      if (i == to || (toks_[i].k == K::Comma && toks_[i].depth == depth)) {
        size_t first = a;
        while (first < i && toks_[first].k == K::Space) ++first;
        if (first == i) Fail();
        parts.emplace_back(first, i);
        a = i + 1;
      }
    }
    return parts;
  }

  TranslatedSql CreateTable() {
    TranslatedSql r;
    size_t nameTok = sig_.size() > 2 ? sig_[2] : npos;
    if (!IsName(nameTok)) Fail();
    std::string tableWritten = NameDdl(nameTok);
    std::string table = NameUnquoted(nameTok);
    size_t open = NextSig(nameTok);
    if (open == npos || toks_[open].k != K::LParen) Fail();
    size_t close = static_cast<size_t>(toks_[open].match);
    if (NextSig(close) != npos) Fail();

    struct KeyDef {
      bool primary;
      std::string name;
      size_t open;
    };
    std::vector<Column> cols;
    std::vector<KeyDef> keys;
    std::vector<std::string> checks;
    bool hasCounter = false;
    for (auto [a, b] : SplitList(open + 1, close, toks_[open].depth + 1)) {
      size_t p = a;
      std::string cname;
      if (IsWord(p, "CONSTRAINT")) {
        size_t n = NextSig(p, b);
        if (!IsName(n)) Fail();
        cname = NameUnquoted(n);
        p = NextSig(n, b);
        if (p == npos) Fail();
      }
      if (IsWord(p, "PRIMARY") || IsWord(p, "UNIQUE")) {
        bool primary = IsWord(p, "PRIMARY");
        size_t g = NextSig(p, b);
        if (primary) {
          if (!IsWord(g, "KEY")) Fail();
          g = NextSig(g, b);
        }
        if (g == npos || toks_[g].k != K::LParen) Fail();
        if (NextSig(static_cast<size_t>(toks_[g].match), b) != npos) Fail();
        keys.push_back({primary, cname, g});
      } else if (IsWord(p, "FOREIGN")) {
        size_t k = NextSig(p, b);
        if (!IsWord(k, "KEY")) Fail();
        size_t g = NextSig(k, b);
        if (g == npos || toks_[g].k != K::LParen) Fail();
        size_t refs = NextSig(static_cast<size_t>(toks_[g].match), b);
        if (!IsWord(refs, "REFERENCES")) Fail();
        if (SkipReferences(refs, b) != npos) Fail();
        // A relation is made with ALTER TABLE … ADD CONSTRAINT once both
        // tables exist; never dropped silently.
        Raise(err::Unsupported, cname);
      } else if (IsWord(p, "CHECK")) {
        size_t g = NextSig(p, b);
        if (g == npos || toks_[g].k != K::LParen) Fail();
        std::string ck = "CHECK";
        for (size_t k = g; k <= static_cast<size_t>(toks_[g].match); ++k) ck += LiteralText(k);
        checks.push_back(std::move(ck));
      } else if (cname.empty()) {
        cols.push_back(ParseColumn(p, b, hasCounter));
      } else {
        Fail();
      }
    }
    if (cols.empty()) Fail();

    const Column* counter = nullptr;
    for (const auto& c : cols)
      if (c.type == JT::Counter) {
        counter = &c;
        break;
      }
    std::vector<std::string> tableConstraints;
    std::vector<std::string> extra;
    int unnamed = 0;
    for (const auto& k : keys) {
      std::vector<std::string> names = ColumnNames(k.open);
      std::string list = ColumnList(k.open);
      if (k.primary) {
        if (counter && names.size() == 1 && SameName(names[0], counter->name)) continue;
        if (counter) {
          extra.push_back("CREATE UNIQUE INDEX " + IndexName(table, k.name.empty() ? "PrimaryKey" : k.name) +
                          " ON " + QuoteIdent(table) + " " + list);
          continue;
        }
        for (auto& c : cols)
          for (const auto& n : names)
            if (SameName(c.name, n)) c.notNull = true;
        std::string tc;
        if (!k.name.empty()) tc = "CONSTRAINT " + QuoteIdent(k.name) + " ";
        tc += "PRIMARY KEY " + list;
        tableConstraints.push_back(std::move(tc));
      } else {
        std::string n = k.name.empty() ? "Index" + std::to_string(++unnamed) : k.name;
        extra.push_back("CREATE UNIQUE INDEX " + IndexName(table, n) + " ON " + QuoteIdent(table) + " " + list);
      }
    }

    std::string sql = "CREATE TABLE " + tableWritten + " (";
    bool firstDef = true;
    for (const auto& c : cols) {
      if (!firstDef) sql += ", ";
      firstDef = false;
      sql += WriteColumn(c, &c == counter, counter != nullptr);
    }
    for (const auto& t : tableConstraints) sql += ", " + t;
    for (const auto& t : checks) sql += ", " + t;
    sql += ')';
    r.statements.push_back(std::move(sql));
    for (auto& x : extra) r.statements.push_back(std::move(x));
    for (const auto& c : cols)
      if (c.type == JT::Bit)
        for (auto& trigger : BitTriggers(table, c.name)) r.statements.push_back(std::move(trigger));
    return r;
  }

  TranslatedSql CreateIndex() {
    TranslatedSql r;
    size_t p = 1;
    bool unique = false;
    if (IsWord(sig_[p], "UNIQUE")) {
      unique = true;
      ++p;
    }
    if (p >= sig_.size() || !IsWord(sig_[p], "INDEX")) Fail();
    if (p + 3 >= sig_.size()) Fail();
    size_t nameTok = sig_[p + 1];
    if (!IsName(nameTok) || !IsWord(sig_[p + 2], "ON") || !IsName(sig_[p + 3])) Fail();
    size_t tableTok = sig_[p + 3];
    size_t g = NextSig(tableTok);
    if (g == npos || toks_[g].k != K::LParen) Fail();
    size_t q = NextSig(static_cast<size_t>(toks_[g].match));
    if (IsWord(q, "WITH")) {
      q = NextSig(q);
      while (q != npos) {
        if (IsWord(q, "PRIMARY")) {
          unique = true;
          q = NextSig(q);
        } else if (IsWord(q, "DISALLOW") || IsWord(q, "IGNORE")) {
          q = NextSig(q);
          if (!IsWord(q, "NULL")) Fail();
          q = NextSig(q);
        } else {
          Fail();
        }
      }
    } else if (q != npos) {
      Fail();
    }
    std::string sql = unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    sql += IndexName(NameUnquoted(tableTok), NameUnquoted(nameTok));
    sql += " ON ";
    sql += NameDdl(tableTok);
    sql += ' ';
    sql += ColumnList(g);
    r.statements.push_back(std::move(sql));
    return r;
  }

  TranslatedSql DropIndex() {
    // DROP INDEX n ON t
    if (sig_.size() != 5 || !IsName(sig_[2]) || !IsWord(sig_[3], "ON") || !IsName(sig_[4])) Fail();
    TranslatedSql r;
    r.statements.push_back("DROP INDEX " + IndexName(NameUnquoted(sig_[4]), NameUnquoted(sig_[2])));
    return r;
  }

  TranslatedSql AlterTable() {
    TranslatedSql r;
    if (sig_.size() < 4 || !IsName(sig_[2])) Fail();
    size_t tableTok = sig_[2];
    std::string tableWritten = NameDdl(tableTok);
    std::string table = NameUnquoted(tableTok);
    size_t action = sig_[3];
    const size_t end = toks_.size();
    if (IsWord(action, "ADD")) {
      size_t p = NextSig(action);
      if (p == npos) Fail();
      if (IsWord(p, "CONSTRAINT") || IsWord(p, "PRIMARY") || IsWord(p, "UNIQUE") || IsWord(p, "FOREIGN")) {
        std::string cname;
        if (IsWord(p, "CONSTRAINT")) {
          size_t n = NextSig(p);
          if (!IsName(n)) Fail();
          cname = NameUnquoted(n);
          p = NextSig(n);
        }
        if (IsWord(p, "FOREIGN")) {  // a relation, made by the database
          size_t k = NextSig(p);
          size_t g = NextSig(k);
          if (!IsWord(k, "KEY") || g == npos || toks_[g].k != K::LParen) Fail();
          size_t refs = NextSig(static_cast<size_t>(toks_[g].match));
          if (!IsWord(refs, "REFERENCES") || SkipReferences(refs, end) != npos) Fail();
          size_t primaryTok = NextSig(refs);
          size_t keyList = NextSig(primaryTok);
          std::vector<std::string> fields = ColumnNames(g);
          std::vector<std::string> keys =
              (keyList != npos && toks_[keyList].k == K::LParen) ? ColumnNames(keyList) : fields;
          if (fields.size() != 1 || keys.size() != 1 || cname.empty()) Raise(err::Unsupported, cname);
          TranslatedSql::ForeignKey fk;
          fk.name = cname;
          fk.table = NameUnquoted(primaryTok);
          fk.foreignTable = table;
          fk.field = keys[0];
          fk.foreignField = fields[0];
          for (size_t q = refs; q != npos; q = NextSig(q)) {
            if (!IsWord(q, "ON")) continue;
            size_t what = NextSig(q), how = NextSig(what);
            if (!IsWord(how, "CASCADE")) continue;
            if (IsWord(what, "DELETE")) fk.deleteCascade = true;
            if (IsWord(what, "UPDATE")) fk.updateCascade = true;
          }
          r.foreignKey = fk;
          return r;
        }
        bool primary = IsWord(p, "PRIMARY");
        if (!primary && !IsWord(p, "UNIQUE")) Fail();
        size_t g = NextSig(p);
        if (primary) {
          if (!IsWord(g, "KEY")) Fail();
          g = NextSig(g);
        }
        if (g == npos || toks_[g].k != K::LParen) Fail();
        if (NextSig(static_cast<size_t>(toks_[g].match)) != npos) Fail();
        if (cname.empty()) cname = primary ? "PrimaryKey" : "Index1";
        r.statements.push_back("CREATE UNIQUE INDEX " + IndexName(table, cname) + " ON " + tableWritten + " " +
                               ColumnList(g));
        return r;
      }
      if (IsWord(p, "COLUMN")) p = NextSig(p);
      if (p == npos) Fail();
      bool hasCounter = false;
      for (auto [a, b] : SplitList(p, end, 0)) {
        Column c = ParseColumn(a, b, hasCounter);
        r.statements.push_back("ALTER TABLE " + tableWritten + " ADD COLUMN " + WriteColumn(c, true, false));
        if (c.type == JT::Bit)
          for (auto& trigger : BitTriggers(table, c.name)) r.statements.push_back(std::move(trigger));
      }
      return r;
    }
    if (IsWord(action, "DROP")) {
      size_t p = NextSig(action);
      if (IsWord(p, "CONSTRAINT")) {
        size_t n = NextSig(p);
        if (!IsName(n) || NextSig(n) != npos) Fail();
        r.statements.push_back("DROP INDEX " + IndexName(table, NameUnquoted(n)));
        return r;
      }
      if (IsWord(p, "COLUMN")) p = NextSig(p);
      if (p == npos) Fail();
      for (auto [a, b] : SplitList(p, end, 0)) {
        if (!IsName(a) || NextSig(a, b) != npos) Fail();
        for (char kind : {'i', 'u'})
          r.statements.push_back("DROP TRIGGER IF EXISTS " + BitTriggerName(table, NameUnquoted(a), kind));
        r.statements.push_back("ALTER TABLE " + tableWritten + " DROP COLUMN " + NameDdl(a));
      }
      return r;
    }
    if (IsWord(action, "ALTER")) {
      size_t p = NextSig(action);
      if (IsWord(p, "COLUMN")) p = NextSig(p);
      if (p == npos) Fail();
      auto parts = SplitList(p, end, 0);
      if (parts.size() != 1) Fail();
      bool hasCounter = false;
      Column c = ParseColumn(parts[0].first, parts[0].second, hasCounter);
      if (c.type == JT::Counter) Raise(err::Unsupported);
      r.alterColumn = TranslatedSql::AlterColumn{table, c.name, WriteColumn(c, false, false)};
      return r;
    }
    Fail();
  }

  std::string_view s_;
  std::vector<Tok> toks_;
  std::vector<size_t> sig_;
  std::vector<std::uint8_t> skip_;
  bool dml_ = false;
};

}  // namespace

TranslatedSql TranslateJetSql(std::string_view jet) { return Translator(jet).Run(); }

std::string JetFunctionSqlName(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "IIF",      "SWITCH",     "ISNULL",     "NZ",      "FORMAT",    "TRIM",      "LTRIM",  "RTRIM",
      "LEFT",     "RIGHT",      "MID",        "LEN",     "INSTR",     "UCASE",     "LCASE",  "VAL",
      "CLNG",     "CINT",       "CBYTE",      "CSTR",    "CDBL",      "CBOOL",     "CDATE",  "STR",
      "NOW",      "DATE",       "TIME",       "DATEDIFF", "DATEADD",  "DATEPART",  "DATESERIAL",
      "TIMESERIAL", "YEAR",     "MONTH",      "DAY",     "HOUR",      "MINUTE",    "SECOND", "WEEKDAY",
      "INT",      "FIX",        "SGN",        "CHR",     "ASC",       "SPACE",     "REPLACE", "STRING",
      "STRCOMP",  "HEX",        "ROUND",      "ISNUMERIC", "FIRST",   "LAST",      "CSNG",   "CCUR",
      "CVDATE",   "ISDATE",     "DATEVALUE",  "TIMEVALUE", "MONTHNAME", "WEEKDAYNAME", "OCT", "CHRW",
      "ASCW"};
  for (auto k : kNames) {
    if (Is(name, k)) {
      std::string r = "jet_";
      r.reserve(4 + name.size());
      for (char c : name) r.push_back(Lower(c));
      return r;
    }
  }
  return {};
}

std::string DeclaredTypeForJet(std::string_view jetType, int size) {
  JT t = ParseTypeText(jetType, size);
  return DeclFor(t, size);
}

std::string JetColumnDefinition(std::string_view column, std::string_view jetType, int size) {
  JT t = ParseTypeText(jetType, size);
  if (t == JT::Unknown) return {};
  return ColumnDef(column, t, size, true, true);
}

std::string QuoteText(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 2);
  r.push_back('\'');
  for (char c : text) {
    if (c == '\'') r.push_back('\'');
    r.push_back(c);
  }
  r.push_back('\'');
  return r;
}

}  // namespace vx::db
