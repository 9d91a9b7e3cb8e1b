// The translator's data definition: CREATE TABLE, CREATE [UNIQUE] INDEX,
// ALTER TABLE (ADD / DROP / ALTER COLUMN, ADD CONSTRAINT) and DROP INDEX ...
// ON. Jet column types become declared types that keep the Jet name and give
// SQLite the right affinity; Text(n) gets its length check and the JETTEXT
// collation, Yes/No its two normalising triggers; index names become
// "table.index", since Jet names indexes per table.
#include <charconv>
#include <string>

#include "platform/db/jet_functions.h"
#include "platform/db/jet_translator.h"

namespace vx::db::jetsql {

// A Yes/No column holds -1 or 0 only, as the engine stores it: any other
// value written into it is made -1 (non-zero) or 0 (zero or Null) by two
// triggers that fire only for such values.
std::string BitTriggerName(std::string_view table, std::string_view column, char kind) {
  return "vx_bit_" + std::string(table) + "_" + std::string(column) + "_" + kind;
}

std::vector<std::string> BitTriggers(std::string_view table, std::string_view column) {
  const std::string t = QuoteIdent(table), c = QuoteIdent(column);
  const std::string when = " WHEN NEW." + c + " IS NULL OR NEW." + c + " NOT IN (0, -1) BEGIN UPDATE " + t + " SET " +
                           c + " = CASE WHEN NEW." + c + " IS NULL OR NEW." + c +
                           " = 0 THEN 0 ELSE -1 END WHERE rowid = NEW.rowid; END";
  return {
      "CREATE TRIGGER " + QuoteIdent(BitTriggerName(table, column, 'i')) + " AFTER INSERT ON " + t + when,
      "CREATE TRIGGER " + QuoteIdent(BitTriggerName(table, column, 'u')) + " AFTER UPDATE OF " + c + " ON " + t + when};
}

JT LookupType(std::string_view upper) {
  struct Entry {
    std::string_view name;
    JT type;
  };
  static constexpr Entry kTypes[] = {
      {"COUNTER", JT::Counter},
      {"AUTOINCREMENT", JT::Counter},
      {"IDENTITY", JT::Counter},
      {"LONG", JT::Long},
      {"INTEGER", JT::Long},
      {"INT", JT::Long},
      {"INTEGER4", JT::Long},
      {"SHORT", JT::Short},
      {"SMALLINT", JT::Short},
      {"INTEGER2", JT::Short},
      {"BYTE", JT::Byte},
      {"TINYINT", JT::Byte},
      {"INTEGER1", JT::Byte},
      {"BIT", JT::Bit},
      {"YESNO", JT::Bit},
      {"LOGICAL", JT::Bit},
      {"LOGICAL1", JT::Bit},
      {"BOOLEAN", JT::Bit},
      {"TEXT", JT::Text},
      {"CHAR", JT::Text},
      {"VARCHAR", JT::Text},
      {"STRING", JT::Text},
      {"NCHAR", JT::Text},
      {"NVARCHAR", JT::Text},
      {"CHARACTER", JT::Text},
      {"ALPHANUMERIC", JT::Text},
      {"CHARACTER VARYING", JT::Text},
      {"NATIONAL CHAR", JT::Text},
      {"NATIONAL CHARACTER", JT::Text},
      {"NATIONAL CHAR VARYING", JT::Text},
      {"NATIONAL CHARACTER VARYING", JT::Text},
      {"MEMO", JT::Memo},
      {"LONGTEXT", JT::Memo},
      {"LONGCHAR", JT::Memo},
      {"NOTE", JT::Memo},
      {"NTEXT", JT::Memo},
      {"DATETIME", JT::DateTime},
      {"DATE", JT::DateTime},
      {"TIME", JT::DateTime},
      {"TIMESTAMP", JT::DateTime},
      {"DOUBLE", JT::Double},
      {"FLOAT", JT::Double},
      {"FLOAT8", JT::Double},
      {"NUMBER", JT::Double},
      {"NUMERIC", JT::Double},
      {"IEEEDOUBLE", JT::Double},
      {"DOUBLE PRECISION", JT::Double},
      {"DECIMAL", JT::Double},
      {"DEC", JT::Double},
      {"SINGLE", JT::Single},
      {"REAL", JT::Single},
      {"FLOAT4", JT::Single},
      {"IEEESINGLE", JT::Single},
      {"CURRENCY", JT::Currency},
      {"MONEY", JT::Currency},
      {"LONGBINARY", JT::LongBinary},
      {"OLEOBJECT", JT::LongBinary},
      {"GENERAL", JT::LongBinary},
      {"IMAGE", JT::LongBinary},
      {"BINARY", JT::Binary},
      {"VARBINARY", JT::Binary},
      {"BINARY VARYING", JT::Binary},
      {"BIT VARYING", JT::Binary},
      {"GUID", JT::Guid},
      {"UNIQUEIDENTIFIER", JT::Guid},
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

std::string Translator::NameDdl(size_t i) const {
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

std::string Translator::NameUnquoted(size_t i) const {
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

bool Translator::IsName(size_t i) const {
  return i != npos && (toks_[i].k == K::Word || toks_[i].k == K::Bracket || toks_[i].k == K::String);
}

std::string Translator::ColumnList(size_t open) const {
  size_t close = static_cast<size_t>(toks_[open].match);
  std::string r = "(";
  for (size_t i = open + 1; i < close; ++i) {
    const Tok& t = toks_[i];
    if (t.k == K::Word && !Is(Src(t), "ASC") && !Is(Src(t), "DESC"))
      r += NameDdl(i);
    else if (t.k == K::Space)
      r += ' ';
    else
      r += Src(t);
  }
  r += ')';
  return r;
}

std::vector<std::string> Translator::ColumnNames(size_t open) const {
  std::vector<std::string> names;
  size_t close = static_cast<size_t>(toks_[open].match);
  for (size_t i = open + 1; i < close; ++i)
    if (IsName(i) && !IsWord(i, "ASC") && !IsWord(i, "DESC")) names.push_back(NameUnquoted(i));
  return names;
}

bool Translator::SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string Translator::IndexName(std::string_view table, std::string_view index) {
  std::string n(table);
  n += '.';
  n += index;
  return QuoteIdent(n);
}

Translator::Column Translator::ParseColumn(size_t p, size_t end, bool& tableHasCounter) {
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

size_t Translator::SkipReferences(size_t refs, size_t end) {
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

std::string Translator::LiteralText(size_t i) const {
  const Tok& t = toks_[i];
  if (t.k == K::Word) {
    if (Is(Src(t), "TRUE")) return "-1";
    if (Is(Src(t), "FALSE")) return "0";
  }
  return std::string(Text(t));
}

std::string Translator::WriteColumn(const Column& c, bool counterKey, bool tableHasCounter) const {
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

std::vector<std::pair<size_t, size_t>> Translator::SplitList(size_t from, size_t to, int depth) const {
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

TranslatedSql Translator::CreateTable() {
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
        extra.push_back("CREATE UNIQUE INDEX " + IndexName(table, k.name.empty() ? "PrimaryKey" : k.name) + " ON " +
                        QuoteIdent(table) + " " + list);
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

TranslatedSql Translator::CreateIndex() {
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

TranslatedSql Translator::DropIndex() {
  // DROP INDEX n ON t
  if (sig_.size() != 5 || !IsName(sig_[2]) || !IsWord(sig_[3], "ON") || !IsName(sig_[4])) Fail();
  TranslatedSql r;
  r.statements.push_back("DROP INDEX " + IndexName(NameUnquoted(sig_[4]), NameUnquoted(sig_[2])));
  return r;
}

TranslatedSql Translator::AlterTable() {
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
        r.statements.push_back("DROP TRIGGER IF EXISTS " + QuoteIdent(BitTriggerName(table, NameUnquoted(a), kind)));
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

}  // namespace vx::db::jetsql

namespace vx::db {

std::string DeclaredTypeForJet(std::string_view jetType, int size) {
  using namespace jetsql;
  JT t = ParseTypeText(jetType, size);
  return DeclFor(t, size);
}

std::string JetColumnDefinition(std::string_view column, std::string_view jetType, int size) {
  using namespace jetsql;
  JT t = ParseTypeText(jetType, size);
  if (t == JT::Unknown) return {};
  return ColumnDef(column, t, size, true, true);
}

}  // namespace vx::db
