#pragma once
// The translator of Jet SQL into SQLite SQL, shared by its parts (private
// to the database layer): the character and keyword helpers, the Jet column
// types, the tokens, and the Translator itself, whose parts live in
//   jet_sql.cpp         the entry points and the choice of path
//   jet_sql_tokens.cpp  cutting the text into tokens
//   jet_sql_dml.cpp     queries and action statements, '&', TOP, DELETE *
//   jet_sql_ddl.cpp     CREATE TABLE / INDEX, ALTER TABLE, DROP INDEX
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/jet_sql.h"

namespace vx::db::jetsql {

// ---------------------------------------------------------------- helpers

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case-insensitive comparison with an upper-case word.
inline bool Is(std::string_view s, std::string_view upperWord) {
  if (s.size() != upperWord.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (Upper(s[i]) != upperWord[i]) return false;
  return true;
}

inline bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline bool IsIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

inline bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }

// Appends `t`, never letting the junction read as the start of a comment.
void Append(std::string& out, std::string_view t);

// "name" with inner double quotes doubled.
std::string QuoteIdent(std::string_view name);
// The two triggers that keep a Yes/No column -1 or 0, and the name of each
// ('i' after an insert, 'u' after an update of the column), unquoted.
std::vector<std::string> BitTriggers(std::string_view table, std::string_view column);
std::string BitTriggerName(std::string_view table, std::string_view column, char kind);

inline std::string_view Unbracket(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
  return name;
}

// Shortest text that reads back as the same double, always with a point.
std::string FormatDouble(double v);
bool IsSqliteKeyword(std::string_view w);

// Words after which '&' stops looking for its operand (they bind looser
// than '&' or begin another clause).
bool IsBoundaryKeyword(std::string_view w);

// SQLite keywords that Jet statements use as keywords: never quoted.
bool IsJetGrammarWord(std::string_view w);
bool IsAggregate(std::string_view w);

// ------------------------------------------------------------ Jet types (jet_sql_ddl.cpp)

enum class JT {
  Unknown,
  Counter,
  Long,
  Short,
  Byte,
  Bit,
  Text,
  Memo,
  DateTime,
  Double,
  Single,
  Currency,
  LongBinary,
  Binary,
  Guid
};

// `upper` is an upper-case type name, words separated by one blank.
JT LookupType(std::string_view upper);
int DefaultSize(JT t, int size);
std::string DeclFor(JT t, int size);

// Declared type plus the constraints that belong to the type.
std::string ColumnDef(std::string_view column, JT t, int size, bool withBitDefault, bool withCounterKey);

// Splits "Text (25)" into the normalised name "TEXT" and the size 25.
JT ParseTypeText(std::string_view text, int& size);

// ---------------------------------------------------------------- tokens

enum class K : std::uint8_t { Space, Word, Bracket, String, Number, Date, Param, LParen, RParen, Comma, Semi, Dot, Op };

struct Tok {
  K k;
  std::uint32_t b, e;  // bytes [b, e) of the source
  std::int32_t match;  // the partner of a parenthesis
  std::int32_t depth;  // parenthesis depth (a parenthesis has the depth outside it)
  std::string conv;    // replacement text ("..." strings, date literals)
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

  TranslatedSql Run();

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

  // ------------------------------------------------------------ tokenizer (jet_sql_tokens.cpp)

  void Push(K k, size_t b, size_t e, int depth);
  void Tokenize();

  // -------------------------------------------------------- general path (jet_sql_dml.cpp)

  TranslatedSql General();

  void SkipWithSpace(size_t from, size_t to);  // [from, to] and the blanks after

  // DELETE * FROM t, DELETE t.* FROM t  ->  DELETE FROM t
  void FixDelete(size_t del);

  // UPDATE t SET t.c = …  ->  UPDATE t SET c = … (SQLite takes no qualifier there)
  void FixUpdateTargets(size_t upd);

  // The table of a simple one-table SELECT, or "".
  std::string SingleTable(size_t select, std::string& alias);
  std::string AliasText(size_t i) const;

  // Writes the tokens [b, e) of one parenthesis level.
  void Level(size_t b, size_t e, std::string& out, size_t* selectPos);
  void WordItem(size_t i, size_t e, Item& it, std::string& limit);

  // SELECT [DISTINCT|ALL|DISTINCTROW] TOP n: TOP n goes, LIMIT n comes at the end of the level.
  void TakeTop(size_t select, size_t e, std::string& limit);
  void QuoteIfReserved(Item& it) const;

  // Writes items [a, b): as they are, or with '&' turned into jet_concat.
  void Flush(const std::vector<Item>& items, size_t a, size_t b, std::string& out);

  // One operand of '&' (or a whole segment with \, Mod or ^).
  std::string RenderPart(const std::vector<Item>& items, size_t a, size_t b);

  // ---------------------------------------------------------------- DDL (jet_sql_ddl.cpp)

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
  std::string NameDdl(size_t i) const;
  std::string NameUnquoted(size_t i) const;
  bool IsName(size_t i) const;

  // A column list "(a, b DESC)" with names quoted where SQLite needs it.
  std::string ColumnList(size_t open) const;
  std::vector<std::string> ColumnNames(size_t open) const;
  static bool SameName(std::string_view a, std::string_view b);
  static std::string IndexName(std::string_view table, std::string_view index);

  // Reads a column definition from the significant tokens in [p, end).
  Column ParseColumn(size_t p, size_t end, bool& tableHasCounter);

  // REFERENCES t [(c, …)] [ON DELETE|UPDATE CASCADE|SET NULL|NO ACTION …]: returns what follows.
  size_t SkipReferences(size_t refs, size_t end);
  std::string LiteralText(size_t i) const;
  std::string WriteColumn(const Column& c, bool counterKey, bool tableHasCounter) const;

  // Splits the significant content of a group at its top-level commas.
  std::vector<std::pair<size_t, size_t>> SplitList(size_t from, size_t to, int depth) const;
  TranslatedSql CreateTable();
  TranslatedSql CreateIndex();
  TranslatedSql DropIndex();
  TranslatedSql AlterTable();

  std::string_view s_;
  std::vector<Tok> toks_;
  std::vector<size_t> sig_;
  std::vector<std::uint8_t> skip_;
  bool dml_ = false;
};

}  // namespace vx::db::jetsql
