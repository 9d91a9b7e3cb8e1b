// The Jet SQL translator: the texts it writes, and that they run on a plain
// SQLite connection (with stand-ins for the jet_ functions and the JETTEXT
// collation, which are not this module's business).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/jet_sql.h"
#include "platform/db/ole_date.h"

namespace vx::db {
namespace {

// ------------------------------------------------------------ helpers

std::string One(std::string_view jet) {
  // Translates and expects exactly one output statement. When the translation is empty, an empty
  // string comes back, so the caller's comparison fails instead of indexing past the end of the
  // vector. The Jet text is streamed into the failure message to show which input broke.
  TranslatedSql t = TranslateJetSql(jet);
  EXPECT_EQ(t.statements.size(), 1u) << jet;
  return t.statements.empty() ? std::string() : t.statements[0];
}

// The main statement of a translation that also keeps Yes/No columns to
// -1 and 0: the CREATE or ALTER itself, without its trigger statements.
std::string Main(std::string_view jet) {
  // Returns the first statement that starts with neither CREATE TRIGGER nor DROP TRIGGER.
  // rfind(prefix, 0) can match only at position 0, so it is a prefix test. The test is case
  // sensitive and matches only upper-case trigger statements.
  TranslatedSql t = TranslateJetSql(jet);
  for (const auto& s : t.statements)
    if (s.rfind("CREATE TRIGGER", 0) != 0 && s.rfind("DROP TRIGGER", 0) != 0) return s;
  // No statement other than a trigger statement came out. The test is marked failed but keeps
  // running, and the empty result makes the caller's comparison fail as well.
  ADD_FAILURE() << jet;
  return {};
}

// Returns the DbError number the translator throws, or 0 when the text translates without one. The
// translation result is thrown away, and an exception of any other type is not caught here and
// reaches gtest.
int ErrorOf(std::string_view jet) {
  try {
    TranslateJetSql(jet);
  } catch (const DbError& e) {
    return e.Number();
  }
  return 0;
}

// Lower-case Jet function names the translator renames to jet_ plus the name. JetFunctionSqlName
// is checked against every entry, and Db registers a SQLite function under each jet_ name so
// translated calls can be prepared. first and last are registered as aggregates, so they take step
// and final callbacks.
const char* const kJetFunctions[] = {
    "iif",      "switch",  "isnull",   "nz",         "format",     "trim",      "ltrim", "rtrim", "left",
    "right",    "mid",     "len",      "instr",      "ucase",      "lcase",     "val",   "clng",  "cint",
    "cbyte",    "cstr",    "cdbl",     "cbool",      "cdate",      "str",       "now",   "date",  "time",
    "datediff", "dateadd", "datepart", "dateserial", "timeserial", "year",      "month", "day",   "hour",
    "minute",   "second",  "weekday",  "int",        "fix",        "sgn",       "chr",   "asc",   "space",
    "replace",  "string",  "strcomp",  "hex",        "round",      "isnumeric", "first", "last"};

// Stand-ins: every jet_ function gives Null, but for jet_concat (the Jet '&'),
// jet_left and jet_now, which the tests below run.
void StubNull(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }
// Joins the text of its non-Null arguments, so 'a' & Null & 1+2 & 'b' gives a3b. It returns Null
// only when every argument is Null or none is given. Numbers arrive as text because
// sqlite3_value_text converts them, and SQLITE_TRANSIENT makes SQLite copy r before r is
// destroyed.
void StubConcat(sqlite3_context* c, int n, sqlite3_value** v) {
  std::string r;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    // A Null operand adds nothing and does not count as a value.
    if (sqlite3_value_type(v[i]) == SQLITE_NULL) continue;
    any = true;
    r += reinterpret_cast<const char*>(sqlite3_value_text(v[i]));
  }
  // any is still false when n is 0 or every argument was Null.
  if (!any)
    sqlite3_result_null(c);
  else
    sqlite3_result_text(c, r.c_str(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}
// Keeps the first n bytes of the first argument, n read as an integer from the second. The length
// given to sqlite3_result_text counts bytes, and the tests that run it use ASCII text: left('xyz',
// 1+1) gives xy.
void StubLeft(sqlite3_context* c, int, sqlite3_value** v) {
  std::string s = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
  sqlite3_result_text(c, s.c_str(), std::min<int>(static_cast<int>(s.size()), sqlite3_value_int(v[1])),
                      SQLITE_TRANSIENT);
}
// Returns a fixed double, so a translated Now() gives the same value on every call.
void StubNow(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_double(c, 45000.5); }
// Callbacks for jet_first and jet_last. The step ignores its rows and the final always gives Null,
// which is enough for aggregates to prepare and run.
void StubAggStep(sqlite3_context*, int, sqlite3_value**) {}
void StubAggFinal(sqlite3_context* c) { sqlite3_result_null(c); }
// Compares the common prefix byte by byte with memcmp. When that prefix is equal, the shorter text
// sorts first, and n1 - n2 gives the negative, zero or positive result SQLite expects from a
// collation. Registered as JETTEXT so the COLLATE JETTEXT clauses in translated DDL resolve.
int BinaryCollation(void*, int n1, const void* a, int n2, const void* b) {
  int r = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
  return r != 0 ? r : n1 - n2;
}

// Owns one in-memory SQLite connection with the JETTEXT collation and every jet_ function
// registered before any test statement runs. Copying is deleted because the destructor closes the
// handle, and a copy would close the same handle a second time.
class Db {
 public:
  Db() {
    // A failed open is recorded as a test failure, but construction goes on, and later statements
    // then report their own errors.
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    sqlite3_create_collation(db_, "JETTEXT", SQLITE_UTF8, nullptr, BinaryCollation);
    // first and last are one-argument aggregates, left and now get working two- and zero-argument
    // callbacks, and every other name gets argument count -1. SQLite accepts any number of
    // arguments for -1, and those functions return Null.
    for (const char* f : kJetFunctions) {
      std::string name = std::string("jet_") + f;
      if (name == "jet_first" || name == "jet_last")
        sqlite3_create_function(db_, name.c_str(), 1, SQLITE_UTF8, nullptr, nullptr, StubAggStep, StubAggFinal);
      else if (name == "jet_left")
        sqlite3_create_function(db_, name.c_str(), 2, SQLITE_UTF8, nullptr, StubLeft, nullptr, nullptr);
      else if (name == "jet_now")
        sqlite3_create_function(db_, name.c_str(), 0, SQLITE_UTF8, nullptr, StubNow, nullptr, nullptr);
      else
        sqlite3_create_function(db_, name.c_str(), -1, SQLITE_UTF8, nullptr, StubNull, nullptr, nullptr);
    }
    // jet_concat is not in kJetFunctions, so it is added on its own with any number of arguments.
    // A chain of '&' becomes one call with as many arguments as it has operands.
    sqlite3_create_function(db_, "jet_concat", -1, SQLITE_UTF8, nullptr, StubConcat, nullptr, nullptr);
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Prepares one SQLite statement; "" when fine, else SQLite's message.
  std::string PrepareError(const std::string& sql, bool run) {
    // sqlite3_prepare_v3 compiles only the first statement and points tail at the rest. Any
    // non-space character left in tail means the text held a second statement, which is reported
    // rather than skipped. When run is true, the statement is stepped to the end and its rows are
    // discarded.
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), 0, &st, &tail);
    // A prepare failure returns at once, since no statement exists to finalize.
    if (rc != SQLITE_OK) return sqlite3_errmsg(db_);
    // SQLITE_OK with a null statement means the text held only whitespace or comments.
    if (!st) return "empty statement";
    std::string err;
    for (const char* p = tail; *p; ++p)
      if (!std::isspace(static_cast<unsigned char>(*p))) err = "text after the statement";
    // A statement with trailing text is finalized without being stepped, so nothing runs at all.
    if (err.empty() && run) {
      // Steps until SQLite stops giving rows. SQLITE_DONE is success, and anything else, such as a
      // failed CHECK or a unique index violation, is reported with SQLite's message.
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) err = sqlite3_errmsg(db_);
    }
    // Reached on every path after a successful prepare, including the trailing-text and run-error
    // cases, so the statement is always released.
    sqlite3_finalize(st);
    return err;
  }

  // Translates and runs a Jet statement; "" on success.
  std::string Run(std::string_view jet) {
    // Translates the text, then prepares and runs each produced statement in order and stops at
    // the first failure. A translation error comes back as "DbError " plus its number, so callers
    // can tell it from a SQLite message. Statements before a failing one have already taken
    // effect, since no transaction wraps them.
    TranslatedSql t;
    try {
      t = TranslateJetSql(jet);
    } catch (const DbError& e) {
      return "DbError " + std::to_string(e.Number());
    }
    // The order matters: a CREATE TABLE comes before the unique indexes built from its
    // constraints, which name that table.
    for (const auto& s : t.statements) {
      std::string e = PrepareError(s, true);
      if (!e.empty()) return e + " in: " + s;
    }
    return {};
  }
  std::string Prepare(std::string_view jet) {
    // Same as Run but only prepares. Texts are checked against the schema, so an unknown table,
    // column or function shows up without any row being changed.
    TranslatedSql t;
    try {
      t = TranslateJetSql(jet);
    } catch (const DbError& e) {
      return "DbError " + std::to_string(e.Number());
    }
    for (const auto& s : t.statements) {
      std::string e = PrepareError(s, false);
      if (!e.empty()) return e + " in: " + s;
    }
    return {};
  }

  // The first column of the first row of a translated SELECT, as text.
  std::string Value(std::string_view jet) {
    // Expects one statement and returns, through Raw, its first row's first column as text. A
    // DbError from the translation is not caught here and reaches gtest as an exception.
    TranslatedSql t = TranslateJetSql(jet);
    EXPECT_EQ(t.statements.size(), 1u);
    return Raw(t.statements[0]);
  }
  std::string Raw(const std::string& sql) {
    // Runs SQLite text untranslated and steps only the first row. sqlite3_column_text renders
    // numbers as text, so a REAL 2.0 reads "2.0". A Null column reads "<null>", no row reads "<no
    // row>", and a prepare failure reads "error: " plus SQLite's message.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return "error: " + std::string(sqlite3_errmsg(db_));
    std::string r = "<no row>";
    if (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* v = sqlite3_column_text(st, 0);
      r = v ? reinterpret_cast<const char*>(v) : "<null>";
    }
    sqlite3_finalize(st);
    return r;
  }
  std::string DeclType(const std::string& table, const std::string& column) {
    std::string sql = "SELECT type FROM pragma_table_info(" + QuoteText(table) + ") WHERE name=" + QuoteText(column);
    return Raw(sql);
  }

 private:
  // Opened in the constructor and closed in the destructor; every helper uses this one connection.
  sqlite3* db_ = nullptr;
};

// ------------------------------------------------------------ quoting

TEST(JetSqlQuoteText, DoublesQuotes) {
  // Wraps the text in single quotes and doubles each single quote inside it. Double quotes and
  // non-ASCII text pass through unchanged.
  EXPECT_EQ(QuoteText(""), "''");
  EXPECT_EQ(QuoteText("abc"), "'abc'");
  EXPECT_EQ(QuoteText("it's"), "'it''s'");
  // Two quotes become four inside the outer pair, six characters in all.
  EXPECT_EQ(QuoteText("''"), "''''''");
  EXPECT_EQ(QuoteText("Зона \"1\""), "'Зона \"1\"'");
}

// Text that closes a literal early and appends a DELETE must be stored as plain data when it goes
// through QuoteText, and refused when it is spliced in raw.
TEST(JetSqlQuoteText, TypedTextCannotSmuggleAStatement) {
  Db db;
  ASSERT_EQ(db.Run("CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА COUNTER, НАИМЕНОВАНИЕ TEXT(100))"), "");
  // The text ends the literal with ', ends the statement with ;, and turns the rest of the line
  // into a comment with --.
  const std::string typed = "x'); DELETE FROM ОБЪЕКТ; --";
  ASSERT_EQ(db.Run("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('first')"), "");
  std::string jet = "INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (" + QuoteText(typed) + ")";
  // Once quoted, the ';' and '--' sit inside one literal, so the translator sees a single
  // statement.
  TranslatedSql t = TranslateJetSql(jet);
  ASSERT_EQ(t.statements.size(), 1u);
  ASSERT_EQ(db.Run(jet), "");
  // Both inserts landed and nothing was deleted: the first row plus the typed one.
  EXPECT_EQ(db.Raw("SELECT count(*) FROM ОБЪЕКТ"), "2");
  // The COUNTER column numbers rows from 1, so the typed text is row 2 and comes back byte for
  // byte.
  EXPECT_EQ(db.Raw("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=2"), typed);
  // In a WHERE clause as well.
  EXPECT_EQ(db.Value("SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ=" + QuoteText(typed)), "1");
  // The same text put in without the helper is refused, not run.
  EXPECT_EQ(ErrorOf("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('" + typed + "')"), err::TooManyStatements);
}

// ------------------------------------------------------------ names and types

TEST(JetSqlFunctions, JetFunctionSqlName) {
  // Every listed name maps to its jet_ form, whatever the case of the input, as the mixed-case
  // checks show. SQL aggregates and built-ins such as Count or Abs, unknown names, the empty name,
  // an already renamed name and a longer name sharing a prefix all give "", and the call is left
  // as written.
  for (const char* f : kJetFunctions) EXPECT_EQ(JetFunctionSqlName(f), std::string("jet_") + f) << f;
  EXPECT_EQ(JetFunctionSqlName("IIf"), "jet_iif");
  EXPECT_EQ(JetFunctionSqlName("UCASE"), "jet_ucase");
  EXPECT_EQ(JetFunctionSqlName("DateDiff"), "jet_datediff");
  for (const char* f : {"Count", "Sum", "Max", "Min", "Avg", "Abs", "Foo", "", "jet_iif", "IIfx"})
    EXPECT_EQ(JetFunctionSqlName(f), "") << f;
}

TEST(JetSqlTypes, DeclaredTypeForJet) {
  // Type names are matched case-insensitively. The first word of each result keeps the Jet type,
  // and SQLite's affinity rules read the rest: INT gives INTEGER, TEXT gives TEXT, BLOB gives
  // BLOB, and REAL or DOUBLE gives REAL affinity. Counters get exactly INTEGER, the only spelling
  // SQLite accepts for a rowid alias.
  EXPECT_EQ(DeclaredTypeForJet("Counter", 0), "INTEGER");
  EXPECT_EQ(DeclaredTypeForJet("AUTOINCREMENT", 0), "INTEGER");
  EXPECT_EQ(DeclaredTypeForJet("identity", 0), "INTEGER");
  for (const char* t : {"Long", "Integer", "INT", "Integer4"}) EXPECT_EQ(DeclaredTypeForJet(t, 0), "LONG INTEGER") << t;
  for (const char* t : {"Short", "SmallInt", "Integer2"}) EXPECT_EQ(DeclaredTypeForJet(t, 0), "SHORT INTEGER") << t;
  for (const char* t : {"Byte", "TinyInt", "Integer1"}) EXPECT_EQ(DeclaredTypeForJet(t, 0), "BYTE INTEGER") << t;
  for (const char* t : {"Bit", "YesNo", "Logical", "Logical1", "Boolean"})
    EXPECT_EQ(DeclaredTypeForJet(t, 0), "BIT INTEGER") << t;
  // The size can come as the second argument or inside the name, with or without a space before
  // the parenthesis. TEXT with no size gets 255.
  EXPECT_EQ(DeclaredTypeForJet("Text", 25), "TEXT(25)");
  EXPECT_EQ(DeclaredTypeForJet("Text(25)", 0), "TEXT(25)");
  EXPECT_EQ(DeclaredTypeForJet("text (20)", 0), "TEXT(20)");
  EXPECT_EQ(DeclaredTypeForJet("TEXT", 0), "TEXT(255)");
  for (const char* t : {"Char(10)", "VarChar(10)", "String(10)", "NChar(10)", "NVarChar(10)"})
    EXPECT_EQ(DeclaredTypeForJet(t, 0), "TEXT(10)") << t;
  // Memo types carry COLLATE JETTEXT inside the declared type. Sized text types get the collation
  // from JetColumnDefinition instead.
  for (const char* t : {"Memo", "LongText", "LongChar", "Note"})
    EXPECT_EQ(DeclaredTypeForJet(t, 0), "MEMO TEXT COLLATE JETTEXT") << t;
  for (const char* t : {"Datetime", "Date", "Time", "Timestamp"})
    EXPECT_EQ(DeclaredTypeForJet(t, 0), "DATETIME REAL") << t;
  for (const char* t : {"Double", "Float", "Float8", "Number", "Numeric"})
    EXPECT_EQ(DeclaredTypeForJet(t, 0), "DOUBLE") << t;
  for (const char* t : {"Single", "Real", "Float4", "IEEESingle"})
    EXPECT_EQ(DeclaredTypeForJet(t, 0), "SINGLE REAL") << t;
  EXPECT_EQ(DeclaredTypeForJet("Currency", 0), "CURRENCY REAL");
  EXPECT_EQ(DeclaredTypeForJet("Money", 0), "CURRENCY REAL");
  for (const char* t : {"LongBinary", "OLEObject", "General", "Image"})
    EXPECT_EQ(DeclaredTypeForJet(t, 0), "LONGBINARY BLOB") << t;
  // A binary size works the same way as a text size: from the argument or from inside the name.
  EXPECT_EQ(DeclaredTypeForJet("Binary", 16), "BINARY(16) BLOB");
  EXPECT_EQ(DeclaredTypeForJet("VarBinary(8)", 0), "BINARY(8) BLOB");
  EXPECT_EQ(DeclaredTypeForJet("GUID", 0), "GUID BLOB");
  // An unknown name, SQLite's own Blob among them, and the empty name give "". As the "Whatever"
  // cases further down show, an empty result makes CREATE TABLE and ALTER TABLE fail with
  // SyntaxError.
  EXPECT_EQ(DeclaredTypeForJet("Blob", 0), "");
  EXPECT_EQ(DeclaredTypeForJet("", 0), "");
}

TEST(JetSqlTypes, JetColumnDefinition) {
  // Adds per-column clauses to the declared type. A counter becomes the rowid alias with
  // AUTOINCREMENT, and a Yes/No column defaults to 0. A text column gets JETTEXT collation and a
  // CHECK that length() stays within its size, 255 when none is given.
  EXPECT_EQ(JetColumnDefinition("ID", "Counter", 0), "INTEGER PRIMARY KEY AUTOINCREMENT");
  EXPECT_EQ(JetColumnDefinition("F", "YesNo", 0), "BIT INTEGER DEFAULT 0");
  EXPECT_EQ(JetColumnDefinition("Имя", "Text", 25), "TEXT(25) COLLATE JETTEXT CHECK(length(\"Имя\")<=25)");
  // Inside the CHECK, the column name is double-quoted with inner double quotes doubled, so a"b
  // becomes "a""b".
  EXPECT_EQ(JetColumnDefinition("a\"b", "Text", 0), "TEXT(255) COLLATE JETTEXT CHECK(length(\"a\"\"b\")<=255)");
  EXPECT_EQ(JetColumnDefinition("L", "Long", 0), "LONG INTEGER");
  // An unknown type gives "" here as well.
  EXPECT_EQ(JetColumnDefinition("L", "Whatever", 0), "");
}

// ------------------------------------------------------------ tokens

TEST(JetSqlTokens, StringsAndBracketsAreUntouched) {
  // Inside a quoted string or a bracketed name nothing is rewritten: no &, comment marker, date
  // literal, parameter, ';' or function name. The output equals the input.
  EXPECT_EQ(One("SELECT 'True & False -- /* #1/1/2000# ?0102 ; Left(' FROM [a & b]"),
            "SELECT 'True & False -- /* #1/1/2000# ?0102 ; Left(' FROM [a & b]");
  EXPECT_EQ(One("SELECT 'it''s' AS x"), "SELECT 'it''s' AS x");
  // Brackets stay brackets, since SQLite also accepts [name] as identifier quoting, and Cyrillic
  // names pass unchanged.
  EXPECT_EQ(One("SELECT [ВЫХОД].[КОД_УСТРОЙСТВА] FROM [ВЫХОД]"), "SELECT [ВЫХОД].[КОД_УСТРОЙСТВА] FROM [ВЫХОД]");
  EXPECT_EQ(One("SELECT * FROM [Р-К] WHERE [Р-К].КОД_КЛЮЧА=5"), "SELECT * FROM [Р-К] WHERE [Р-К].КОД_КЛЮЧА=5");
}

TEST(JetSqlTokens, DoubleQuotedTextIsAStringLiteral) {
  // Jet reads double-quoted text as a string, so it is rewritten as a single-quoted literal. A
  // doubled double quote becomes one, and each single quote inside is doubled.
  EXPECT_EQ(One("SELECT \"abc\""), "SELECT 'abc'");
  EXPECT_EQ(One("SELECT \"it's\""), "SELECT 'it''s'");
  EXPECT_EQ(One("SELECT \"say \"\"hi\"\"\""), "SELECT 'say \"hi\"'");
  // In one statement, the trailing ';' is dropped, DateDiff and the bare-parenthesis Now get jet_
  // names, and "s" becomes 's'.
  EXPECT_EQ(One("SELECT Min(ID) FROM TMAC WHERE (DateDiff(\"s\",DateTime,Now())>60 and Status=0);"),
            "SELECT Min(ID) FROM TMAC WHERE (jet_datediff('s',DateTime,jet_now())>60 and Status=0)");
  Db db;
  // Run for real: SQLite returns the text it's "x", so the rewritten literal keeps both kinds of
  // quote.
  EXPECT_EQ(db.Value("SELECT \"it's \"\"x\"\"\""), "it's \"x\"");
}

TEST(JetSqlTokens, PlaceholdersAndMarkersStay) {
  // Bare, numbered and named parameters pass through unchanged, so the caller's bindings still
  // line up.
  EXPECT_EQ(One("SELECT * FROM ЗОНА WHERE КОД_БЛОКА=?1900 AND x=?Parametr061 AND y=?"),
            "SELECT * FROM ЗОНА WHERE КОД_БЛОКА=?1900 AND x=?Parametr061 AND y=?");
  EXPECT_EQ(One("UPDATE t SET a=?, b=? WHERE c=?"), "UPDATE t SET a=?, b=? WHERE c=?");
}

TEST(JetSqlTokens, NoCommentIsEverWritten) {
  EXPECT_EQ(One("SELECT 5--1"), "SELECT 5- -1");
  EXPECT_EQ(One("SELECT 5 - -1"), "SELECT 5 - -1");
  EXPECT_EQ(One("SELECT x-True FROM t"), "SELECT x- -1 FROM t");
  // #12/29/1899# is one day before the OLE date epoch, so its value is -1.0, and the leading minus
  // is kept apart from it.
  EXPECT_EQ(One("SELECT -#12/29/1899#"), "SELECT - -1.0");  // a negative date
  // Only the absence of comment openers in the output is checked, not its exact text.
  std::string s = One("SELECT 4/*2*/2");
  EXPECT_EQ(s.find("--"), std::string::npos);
  EXPECT_EQ(s.find("/*"), std::string::npos) << s;
  Db db;
  // 5 minus -1 evaluates to 6 in SQLite, so the expression survived intact.
  EXPECT_EQ(db.Value("SELECT 5--1"), "6");
}

TEST(JetSqlTokens, TrueAndFalse) {
  // A standalone True or False becomes -1 or 0, in any case. After a dot, before a parenthesis, as
  // part of a longer name or inside quotes, it stays as written.
  EXPECT_EQ(One("UPDATE PCNDB SET Convert=True"), "UPDATE PCNDB SET Convert=-1");
  EXPECT_EQ(One("SELECT * FROM t WHERE a=false or b=TRUE"), "SELECT * FROM t WHERE a=0 or b=-1");
  EXPECT_EQ(One("SELECT t.True, True(1), TrueValue FROM t"), "SELECT t.True, True(1), TrueValue FROM t");
  EXPECT_EQ(One("SELECT 'True'"), "SELECT 'True'");
  Db db;
  // Without translation SQLite would read TRUE as 1; the translated text gives Jet's -1.
  EXPECT_EQ(db.Value("SELECT True"), "-1");
  EXPECT_EQ(db.Value("SELECT False"), "0");
}

// ------------------------------------------------------------ errors

TEST(JetSqlErrors, OneStatementOnly) {
  // A ';' followed by anything but whitespace or more ';' is refused with TooManyStatements. A
  // trailing ';', empty statements after it, and a ';' inside a string literal are accepted.
  EXPECT_EQ(ErrorOf("SELECT 1; SELECT 2"), err::TooManyStatements);
  EXPECT_EQ(ErrorOf("DELETE FROM t; DROP TABLE t"), err::TooManyStatements);
  EXPECT_EQ(ErrorOf("SELECT 1;x"), err::TooManyStatements);
  EXPECT_EQ(ErrorOf("SELECT 1;"), 0);
  // Stray ';' with spaces and CR/LF after the statement all count as nothing.
  EXPECT_EQ(ErrorOf("SELECT 1;  ;\r\n "), 0);
  EXPECT_EQ(ErrorOf("SELECT ';' FROM t WHERE a=';'"), 0);
  // The trailing ';' is dropped from the output.
  EXPECT_EQ(One("UPDATE ТИП_БЛОКА SET НАИМЕНОВАНИЕ='БР' WHERE КОД_ТБ=12;"),
            "UPDATE ТИП_БЛОКА SET НАИМЕНОВАНИЕ='БР' WHERE КОД_ТБ=12");
  EXPECT_EQ(One("SELECT * FROM COM;"), "SELECT * FROM COM");
}

TEST(JetSqlErrors, MalformedTexts) {
  // Each of these is a SyntaxError: an unclosed string, double-quoted string, bracket or date
  // literal; a parenthesis with no match; a date that does not parse; an empty text or one of only
  // ';'; and a backquote.
  EXPECT_EQ(ErrorOf("SELECT 'abc"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT \"abc"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT [abc FROM t"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT (1 FROM t"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT 1) FROM t"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT * FROM t WHERE d<#1/1/2015"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT * FROM t WHERE d<#not a date#"), err::SyntaxError);
  EXPECT_EQ(ErrorOf(""), err::SyntaxError);
  EXPECT_EQ(ErrorOf(" ; "), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT `x` FROM t"), err::SyntaxError);
  // The string_view holds 14 bytes, including the NUL. Giving the length keeps the NUL and what
  // follows, so the translator sees the NUL instead of stopping at it.
  EXPECT_EQ(ErrorOf(std::string_view("SELECT 1\0 OR 1", 14)), err::SyntaxError);
  // Nesting 300 deep is refused and 100 deep is accepted, so a depth limit lies somewhere between
  // the two; the exact bound is not tested.
  EXPECT_EQ(ErrorOf("SELECT " + std::string(300, '(') + "1" + std::string(300, ')')), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT " + std::string(100, '(') + "1" + std::string(100, ')')), 0);
  // The description quotes the offending text. When nothing is thrown, no check runs here; the
  // ErrorOf case above covers that.
  try {
    TranslateJetSql("SELECT 'abc");
  } catch (const DbError& e) {
    EXPECT_NE(e.Description().find("SELECT 'abc"), std::string::npos) << e.Description();
  }
}

// ------------------------------------------------------------ dates

TEST(JetSqlDates, LiteralsBecomeOleDates) {
  // A month/day/year literal becomes its OLE date number. 1/1/2015 is day 42005, and 1/31/2015 is
  // day 42035, 30 days later, plus 86399/86400 of a day for 23:59:59. The output is read back with
  // strtod to check the exact characters of the first value and the numeric value of the second.
  std::string s = One("SELECT * FROM Journal WHERE E BETWEEN #1/1/2015 0:0:0# AND #1/31/2015 23:59:59#");
  const std::string head = "SELECT * FROM Journal WHERE E BETWEEN ";
  ASSERT_EQ(s.compare(0, head.size(), head), 0) << s;
  const char* p = s.c_str() + head.size();
  char* endp = nullptr;
  double a = std::strtod(p, &endp);
  // Midnight is written with a trailing .0, which SQLite reads as a real literal rather than an
  // integer.
  EXPECT_EQ(std::string(p, static_cast<const char*>(endp)), "42005.0");
  ASSERT_EQ(std::string(endp, 5), " AND ");
  double b = std::strtod(endp + 5, &endp);
  // strtod must use up the rest of the text: nothing follows the second date.
  EXPECT_EQ(*endp, '\0');
  EXPECT_DOUBLE_EQ(a, 42005.0);
  EXPECT_NEAR(b, 42035.0 + 86399.0 / 86400.0, 1e-9);
  // Written with every digit: it reads back as the very same double.
  std::optional<double> exact = ParseDateLiteral("1/31/2015 23:59:59");
  // ParseDateLiteral takes the text between the # marks. Its result must equal the strtod reading
  // exactly, which holds only when the literal was written with enough digits to round-trip.
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(b, *exact);
}

TEST(JetSqlDates, InsertWithDateRuns) {
  // A date literal inserted into a DATETIME column is stored as a REAL, and a BETWEEN from the
  // day's first second to its last finds it. #6/5/2024# is midnight, so the row at 23:59:59 is not
  // below it.
  Db db;
  ASSERT_EQ(db.Run("CREATE TABLE TMPJK (ID COUNTER, DT DATETIME, Ev TEXT, Block TEXT, Part TEXT, Inp TEXT, "
                   "DKey TEXT, Pers TEXT, Obj TEXT, Comment TEXT)"),
            "");
  ASSERT_EQ(db.Run("INSERT INTO TMPJK(DT,Ev,Block,Part,Inp,DKey,Pers,Obj,Comment) "
                   "VALUES(#6/5/2024 23:59:59#,'a','b','c','d','e','f','g','h')"),
            "");
  EXPECT_EQ(db.Value("SELECT Count(*) FROM TMPJK WHERE DT BETWEEN #6/5/2024 0:0:0# AND #6/5/2024 23:59:59#"), "1");
  EXPECT_EQ(db.Value("SELECT Count(*) FROM TMPJK WHERE DT < #6/5/2024#"), "0");
  EXPECT_EQ(db.Value("SELECT typeof(DT) FROM TMPJK"), "real");
}

// ------------------------------------------------------------ functions

TEST(JetSqlFunctions, CallsAreRenamed) {
  // Only listed names directly followed by '(' are renamed. Count and Max are SQLite's own
  // aggregates and stay as written, and LEFT and RIGHT stay when they start a join.
  EXPECT_EQ(
      One("SELECT Right(ИДЕНТИФИКАТОР,14), left(x,1), Mid(x, 2), IIf(a, b, c), Count(*), Max(x) FROM t"),
      "SELECT jet_right(ИДЕНТИФИКАТОР,14), jet_left(x,1), jet_mid(x, 2), jet_iif(a, b, c), Count(*), Max(x) FROM t");
  EXPECT_EQ(One("SELECT * FROM a LEFT JOIN b ON a.x=b.x RIGHT JOIN c ON c.y=b.y"),
            "SELECT * FROM a LEFT JOIN b ON a.x=b.x RIGHT JOIN c ON c.y=b.y");
  // Renaming reaches nested calls, and the =True inside the IIf becomes =-1 in the same pass.
  EXPECT_EQ(One("SELECT iif(isnull(Max(НОМЕР_КЛЮЧА))=True,256,Max(НОМЕР_КЛЮЧА)+1) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=3"),
            "SELECT jet_iif(jet_isnull(Max(НОМЕР_КЛЮЧА))=-1,256,Max(НОМЕР_КЛЮЧА)+1) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=3");
  // A space between the name and '(' still makes a call, and the space is kept in the output.
  EXPECT_EQ(One("SELECT Format (x, '0000') FROM t"), "SELECT jet_format (x, '0000') FROM t");
  // A name after a dot, or a table before its column list, is not a call.
  EXPECT_EQ(One("SELECT t.Left, t.Format(1) FROM t"), "SELECT t.Left, t.Format(1) FROM t");
  // A table name after INTO is not a call, even with a parenthesis after it, while Len inside
  // VALUES is.
  EXPECT_EQ(One("INSERT INTO Format(a) VALUES(Len('x'))"), "INSERT INTO Format(a) VALUES(jet_len('x'))");
  // Jet's Now needs no parentheses.
  EXPECT_EQ(One("UPDATE ПРИБОР SET ВРЕМЯ_ВЫГРУЗКИ=Now, ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=1"),
            "UPDATE ПРИБОР SET ВРЕМЯ_ВЫГРУЗКИ=jet_now(), ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=1");
  // Now after AS is an alias and stays; only the call before it is renamed.
  EXPECT_EQ(One("SELECT Now() AS Now"), "SELECT jet_now() AS Now");
  // Asc before '(' is the function; ASC after ORDER BY is the sort keyword and stays.
  EXPECT_EQ(One("SELECT Asc('A'), x FROM t ORDER BY x ASC"), "SELECT jet_asc('A'), x FROM t ORDER BY x ASC");
  // The $ suffix of the string forms is dropped, so Left$ and Trim$ map to the same jet_ names as
  // Left and Trim.
  EXPECT_EQ(One("SELECT Left$(a, 2), Trim$(b) FROM t"), "SELECT jet_left(a, 2), jet_trim(b) FROM t");
}

TEST(JetSqlFunctions, SqliteKeywordsUsedAsNamesAreBracketed) {
  // Names SQLite treats as keywords, such as Query, Index and Table, are bracketed wherever they
  // stand as column names, also after a table and a dot.
  EXPECT_EQ(One("SELECT Query,Index FROM FormControls WHERE FormID=1"),
            "SELECT [Query],[Index] FROM FormControls WHERE FormID=1");
  EXPECT_EQ(One("UPDATE FormControls SET Index=3 WHERE FormID=1"), "UPDATE FormControls SET [Index]=3 WHERE FormID=1");
  EXPECT_EQ(One("SELECT Table FROM Class WHERE ClassID=1"), "SELECT [Table] FROM Class WHERE ClassID=1");
  EXPECT_EQ(One("SELECT Class.Table FROM Class"), "SELECT Class.[Table] FROM Class");
  // Replace followed by '(' is a Jet call, so it is renamed rather than bracketed.
  EXPECT_EQ(One("SELECT Replace(a,'x','y') FROM t"), "SELECT jet_replace(a,'x','y') FROM t");
}

// ------------------------------------------------------------ operators

TEST(JetSqlOperators, Concatenation) {
  // Each run of operands joined by & becomes one jet_concat call with one argument per operand. &
  // binds looser than arithmetic and unary minus, so 'a' & 1+2 keeps 1+2 as one argument. It binds
  // tighter than comparisons, LIKE, IS NULL, BETWEEN, IN list commas and NOT.
  EXPECT_EQ(One("SELECT 'Зона ' & НОМЕР_ЗОНЫ & ' ' & НАИМЕНОВАНИЕ AS N FROM ЗОНА WHERE x = 'a' & 'b'"),
            "SELECT jet_concat('Зона ', НОМЕР_ЗОНЫ, ' ', НАИМЕНОВАНИЕ) AS N FROM ЗОНА WHERE x = jet_concat('a', 'b')");
  EXPECT_EQ(One("SELECT 'a' & 1+2"), "SELECT jet_concat('a', 1+2)");
  EXPECT_EQ(One("SELECT a&b, c FROM t"), "SELECT jet_concat(a, b), c FROM t");
  EXPECT_EQ(One("SELECT IIf(x, 'a' & y, 'b') FROM t"), "SELECT jet_iif(x, jet_concat('a', y), 'b') FROM t");
  // NOT applies to the whole LIKE comparison, whose two sides are separate jet_concat calls.
  EXPECT_EQ(One("SELECT * FROM t WHERE NOT a & b LIKE 'x' & '*' AND c=1"),
            "SELECT * FROM t WHERE NOT jet_concat(a, b) LIKE jet_concat('x', '*') AND c=1");
  EXPECT_EQ(One("SELECT -a & b * 2 FROM t"), "SELECT jet_concat(-a, b * 2) FROM t");
  // A chain in parentheses becomes its own call, keeps its parentheses, and becomes one argument
  // of the outer call.
  EXPECT_EQ(One("SELECT (a & b) & c FROM t"), "SELECT jet_concat((jet_concat(a, b)), c) FROM t");
  EXPECT_EQ(
      One("SELECT Ucase(left(ФАМИЛИЯ,1)) & LCase(Mid(ФАМИЛИЯ,2)) & ' ' & Ucase(left(ИМЯ,1)) as Сотрудник FROM КЛЮЧИ"),
      "SELECT jet_concat(jet_ucase(jet_left(ФАМИЛИЯ,1)), jet_lcase(jet_mid(ФАМИЛИЯ,2)), ' ', "
      "jet_ucase(jet_left(ИМЯ,1))) as Сотрудник FROM КЛЮЧИ");
  EXPECT_EQ(
      One("SELECT Distinct '№' & НОМЕР_РАЗДЕЛА & ' ' & РАЗДЕЛ.НАИМЕНОВАНИЕ AS Раздел, РАЗДЕЛ.КОД_РАЗДЕЛА  FROM РАЗДЕЛ"),
      "SELECT Distinct jet_concat('№', НОМЕР_РАЗДЕЛА, ' ', РАЗДЕЛ.НАИМЕНОВАНИЕ) AS Раздел, РАЗДЕЛ.КОД_РАЗДЕЛА  FROM "
      "РАЗДЕЛ");
  // A chain ends before IS NULL and BETWEEN, and each element of an IN list is converted on its
  // own.
  EXPECT_EQ(One("SELECT a & b IS NULL, c & d BETWEEN 1 AND 2, x IN (a & b, c) FROM t"),
            "SELECT jet_concat(a, b) IS NULL, jet_concat(c, d) BETWEEN 1 AND 2, x IN (jet_concat(a, b), c) FROM t");
  // An & with no operand on one side is a syntax error.
  EXPECT_EQ(ErrorOf("SELECT & a"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("SELECT a & FROM t"), err::SyntaxError);
  Db db;
  // The Null operand adds nothing, 1+2 is 3, and the parts join to a3b.
  EXPECT_EQ(db.Value("SELECT 'a' & Null & 1+2 & 'b'"), "a3b");
  // The chain is the left side of =: 'Ab' joined with the first two letters of xyz equals 'Abxy',
  // which SQLite reports as 1.
  EXPECT_EQ(db.Value("SELECT 'Ab' & left('xyz', 1+1) = 'Abxy'"), "1");
}

TEST(JetSqlOperators, Division) {
  // Jet's / always divides as reals, so the translator multiplies the left operand by 1.0 to keep
  // SQLite from doing integer division: 7/2 is 3.5, not 3. In a*b/c the factor goes after the
  // whole left side, because * and / share precedence and group left to right.
  EXPECT_EQ(One("SELECT 7/2"), "SELECT 7*1.0/2");
  EXPECT_EQ(One("SELECT a*b/c FROM t"), "SELECT a*b*1.0/c FROM t");
  Db db;
  EXPECT_EQ(db.Value("SELECT 7/2"), "3.5");
  EXPECT_EQ(db.Value("SELECT 1/4*2"), "0.5");
  // 12/2/3: 12*1.0/2 is 6.0, then 6.0 divided by 3 gives the real 2.0, printed with its .0.
  EXPECT_EQ(db.Value("SELECT 12/2/3"), "2.0");
  EXPECT_EQ(db.Value("SELECT 7 Mod 3"), "1");
  // -7 Mod 3 is -1: the sign follows the dividend. Mod binds between * and +, so 10 Mod 2*3 is 10
  // Mod 6 = 4 and 1 + 10 Mod 4 is 1 + 2 = 3.
  EXPECT_EQ(db.Value("SELECT -7 Mod 3"), "-1");
  EXPECT_EQ(db.Value("SELECT 10 Mod 2*3"), "4");    // Mod binds looser than *
  EXPECT_EQ(db.Value("SELECT 1 + 10 Mod 4"), "3");  // and tighter than +
  // Backslash is integer division with its operands rounded first, so 7.6\2 is 8\2 = 4. It binds
  // looser than *, so 10\3*2 is 10\6 = 1, and tighter than +, so 1+10\3 is 1+3 = 4.
  EXPECT_EQ(db.Value("SELECT 7\\2"), "3");
  EXPECT_EQ(db.Value("SELECT 7.6\\2"), "4");   // operands rounded first
  EXPECT_EQ(db.Value("SELECT 10\\3*2"), "1");  // \ binds looser than *
  EXPECT_EQ(db.Value("SELECT 1+10\\3"), "4");
  // Inside an & chain, the integer division stays one argument: 'n', 3 and 'x' join to n3x.
  EXPECT_EQ(db.Value("SELECT 'n' & 7\\2 & 'x'"), "n3x");
  // The two minus signs are a double negation, giving 7\2 = 3, and must not turn into a comment.
  EXPECT_EQ(db.Value("SELECT 7\\--2"), "3");
  // ^ groups left to right, so (2^3)^2 is 64. It binds tighter than unary minus, so -2^2 is -(4).
  // Both results are reals.
  EXPECT_EQ(db.Value("SELECT 2^3^2"), "64.0");  // left to right, as in Jet
  EXPECT_EQ(db.Value("SELECT -2^2"), "-4.0");
}

// ------------------------------------------------------------ statement forms

TEST(JetSqlStatements, DeleteForms) {
  // Jet's DELETE * and DELETE t.* lose their star list, including a bracketed table before .*, and
  // the keywords keep the case they were written in.
  EXPECT_EQ(One("DELETE * FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА = 0 And КОД_ТИПА_РАЗДЕЛА = 2"),
            "DELETE FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА = 0 And КОД_ТИПА_РАЗДЕЛА = 2");
  EXPECT_EQ(One("Delete * From TmpR"), "Delete From TmpR");
  EXPECT_EQ(One("DELETE t.* FROM t WHERE a=1"), "DELETE FROM t WHERE a=1");
  EXPECT_EQ(One("DELETE [Р-К].* FROM [Р-К] WHERE КОД_КЛЮЧА=1"), "DELETE FROM [Р-К] WHERE КОД_КЛЮЧА=1");
  EXPECT_EQ(One("DELETE FROM t"), "DELETE FROM t");
  // A DELETE produces no rows.
  EXPECT_FALSE(TranslateJetSql("DELETE * FROM t").returnsRows);
}

TEST(JetSqlStatements, UpdateTargetsLoseTheirTable) {
  // On the left of SET the table prefix is dropped, bracketed or not, since SQLite allows only a
  // bare column name there. On the right of = and in WHERE, qualified names stay.
  EXPECT_EQ(One("UPDATE COM SET COM.COM=3"), "UPDATE COM SET COM=3");
  EXPECT_EQ(One("UPDATE КЛЮЧИ SET КЛЮЧИ.ИДЕНТИФИКАТОР='1', [КЛЮЧИ].[A]=КЛЮЧИ.B WHERE КЛЮЧИ.КОД_КЛЮЧА=1"),
            "UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='1', [A]=КЛЮЧИ.B WHERE КЛЮЧИ.КОД_КЛЮЧА=1");
}

TEST(JetSqlStatements, DistinctRowAndTop) {
  // DISTINCTROW is dropped. TOP n leaves the select list and becomes LIMIT n at the end of that
  // same SELECT, after ORDER BY. In a subquery the LIMIT goes before the closing parenthesis.
  EXPECT_EQ(One("SELECT DISTINCTROW a FROM t"), "SELECT a FROM t");
  EXPECT_EQ(One("SELECT TOP 1 E FROM Journal ORDER BY E"), "SELECT E FROM Journal ORDER BY E LIMIT 1");
  // The leading space of the input is not kept.
  EXPECT_EQ(One(" SELECT TOP 1 * FROM Journal  WHERE D=7 AND InStr(F,'C021')>0  ORDER BY A DESC"),
            "SELECT * FROM Journal  WHERE D=7 AND jet_instr(F,'C021')>0  ORDER BY A DESC LIMIT 1");
  EXPECT_EQ(One("SELECT DISTINCT TOP 5 a FROM t"), "SELECT DISTINCT a FROM t LIMIT 5");
  EXPECT_EQ(One("SELECT * FROM t WHERE x IN (SELECT TOP 2 y FROM u ORDER BY y DESC) ORDER BY x"),
            "SELECT * FROM t WHERE x IN (SELECT y FROM u ORDER BY y DESC LIMIT 2) ORDER BY x");
  // The trailing ';' is dropped before LIMIT is added, so LIMIT ends up inside the statement.
  EXPECT_EQ(One("SELECT TOP 3 a FROM t;"), "SELECT a FROM t LIMIT 3");
  // TOP n PERCENT has no LIMIT form and is Unsupported.
  EXPECT_EQ(ErrorOf("SELECT TOP 10 PERCENT a FROM t"), err::Unsupported);
  Db db;
  ASSERT_EQ(db.Run("CREATE TABLE Journal (A COUNTER, E LONG)"), "");
  // Inserts E = 10, 9, 8, 7 and 6, so the smallest, 6, comes first in ascending order.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(db.Run("INSERT INTO Journal (E) VALUES (" + std::to_string(10 - i) + ")"), "");
  EXPECT_EQ(db.Value("SELECT TOP 1 E FROM Journal ORDER BY E"), "6");
  // LIMIT inside the FROM subquery caps it at 2 of the 5 rows.
  EXPECT_EQ(db.Value("SELECT Count(*) FROM (SELECT TOP 2 E FROM Journal)"), "2");
}

TEST(JetSqlStatements, ReturnsRows) {
  // returnsRows is true for a SELECT, also one wrapped in parentheses or starting a UNION. INSERT
  // ... SELECT, UPDATE and CREATE are false even when they contain a SELECT.
  EXPECT_TRUE(TranslateJetSql("SELECT 1").returnsRows);
  EXPECT_TRUE(TranslateJetSql("select * from t").returnsRows);
  EXPECT_TRUE(TranslateJetSql("(SELECT a FROM t) UNION (SELECT b FROM u)").returnsRows);
  EXPECT_TRUE(TranslateJetSql("((SELECT a FROM t))").returnsRows);
  EXPECT_FALSE(TranslateJetSql("INSERT INTO t SELECT a FROM u").returnsRows);
  EXPECT_FALSE(TranslateJetSql("UPDATE t SET a=1").returnsRows);
  EXPECT_FALSE(TranslateJetSql("CREATE TABLE t (a LONG)").returnsRows);
}

TEST(JetSqlStatements, BareNameIsATable) {
  // A text that is only a table name, bracketed or not, and possibly padded with spaces and ';',
  // is read as a SELECT * of that table.
  for (const char* name : {"Tables", "[Р-К]", "Tree1", "ATmpClasses", " Tree1 ;"}) {
    TranslatedSql t = TranslateJetSql(name);
    ASSERT_EQ(t.statements.size(), 1u);
    EXPECT_TRUE(t.returnsRows);
  }
  EXPECT_EQ(One("Tables"), "SELECT * FROM Tables");
  EXPECT_EQ(One("[Р-К]"), "SELECT * FROM [Р-К]");
  // A name that is a SQLite keyword, such as Index, gets brackets in the generated SELECT.
  EXPECT_EQ(One("Index"), "SELECT * FROM [Index]");
  TranslatedSql t = TranslateJetSql("[Р-К]");
  // singleTable holds the name without brackets. rowidSelect double-quotes the name to qualify
  // rowid and puts it first, under the alias __vx_rowid, ahead of the original select list.
  EXPECT_EQ(t.singleTable, "Р-К");
  EXPECT_EQ(t.rowidSelect, "SELECT \"Р-К\".rowid AS \"__vx_rowid\", * FROM [Р-К]");
}

TEST(JetSqlStatements, SingleTableAndRowidSelect) {
  // singleTable and rowidSelect are set for a plain SELECT from one table; a subquery in WHERE
  // does not prevent it. Because the rowid comes first, it is always column 0 of rowidSelect.
  TranslatedSql t = TranslateJetSql("SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1");
  EXPECT_EQ(t.singleTable, "ОБЪЕКТ");
  EXPECT_EQ(t.rowidSelect, "SELECT \"ОБЪЕКТ\".rowid AS \"__vx_rowid\", * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1");

  // With an alias, with or without AS, rowid is qualified by the alias instead of the table name,
  // while singleTable still holds the table.
  t = TranslateJetSql("SELECT o.* FROM ОБЪЕКТ AS o ORDER BY o.НАИМЕНОВАНИЕ");
  EXPECT_EQ(t.singleTable, "ОБЪЕКТ");
  EXPECT_EQ(t.rowidSelect, "SELECT o.rowid AS \"__vx_rowid\", o.* FROM ОБЪЕКТ AS o ORDER BY o.НАИМЕНОВАНИЕ");
  t = TranslateJetSql("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ o WHERE o.КОД_ОБЪЕКТА=2");
  EXPECT_EQ(t.rowidSelect, "SELECT o.rowid AS \"__vx_rowid\", НАИМЕНОВАНИЕ FROM ОБЪЕКТ o WHERE o.КОД_ОБЪЕКТА=2");

  // TOP becomes LIMIT in rowidSelect too.
  t = TranslateJetSql("SELECT TOP 1 * FROM [Р-К] WHERE КОД_КЛЮЧА=1 ORDER BY КОД_РАЗДЕЛА");
  EXPECT_EQ(t.singleTable, "Р-К");
  EXPECT_EQ(t.rowidSelect,
            "SELECT \"Р-К\".rowid AS \"__vx_rowid\", * FROM [Р-К] WHERE КОД_КЛЮЧА=1 ORDER BY КОД_РАЗДЕЛА LIMIT 1");
  t = TranslateJetSql("SELECT * FROM t WHERE a IN (SELECT Max(b) FROM u GROUP BY c)");
  EXPECT_EQ(t.singleTable, "t");

  // Each text here gives an empty singleTable and rowidSelect: a join of any kind or a comma list,
  // GROUP BY, DISTINCT, UNION, an aggregate (also inside IIf, and First), a derived table, no
  // table at all, or a statement that is not a SELECT.
  for (const char* notOne :
       {"SELECT * FROM a INNER JOIN b ON a.x=b.x", "SELECT * FROM a, b", "SELECT a FROM t GROUP BY a",
        "SELECT DISTINCT a FROM t", "SELECT a FROM t UNION SELECT b FROM u", "SELECT Count(*) FROM t",
        "SELECT iif(isnull(Max(a))=True,1,Max(a)+1) FROM t", "SELECT * FROM (SELECT * FROM t)",
        "SELECT * FROM a LEFT JOIN b ON a.x=b.x", "SELECT 1", "SELECT * FROM (a LEFT JOIN b ON a.x=b.x)",
        "SELECT First(a) FROM t", "UPDATE t SET a=1", "SELECT a FROM t AS x, u"}) {
    t = TranslateJetSql(notOne);
    EXPECT_EQ(t.singleTable, "") << notOne;
    EXPECT_EQ(t.rowidSelect, "") << notOne;
  }

  Db db;
  ASSERT_EQ(db.Run("CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА COUNTER, НАИМЕНОВАНИЕ TEXT(50))"), "");
  ASSERT_EQ(db.Run("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (7, 'x')"), "");
  t = TranslateJetSql("SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=7");
  // Raw reads column 0, the rowid. A COUNTER column is the rowid alias, so the 7 inserted
  // explicitly shows up as the rowid.
  EXPECT_EQ(db.Raw(t.rowidSelect), "7");
  t = TranslateJetSql("SELECT o.НАИМЕНОВАНИЕ FROM ОБЪЕКТ o");
  // Here the rowid is taken as o.rowid through the alias.
  EXPECT_EQ(db.Raw(t.rowidSelect), "7");
}

// ------------------------------------------------------------ DDL

TEST(JetSqlDdl, CreateTable) {
  // A primary key constraint naming the counter column disappears, because the counter already
  // became INTEGER PRIMARY KEY AUTOINCREMENT. SQLite rejects a table with two primary keys.
  TranslatedSql t = TranslateJetSql(
      "Create table ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА Counter, ТАЙМАУТ Long, НАИМЕНОВАНИЕ Text(25), ЛИМИТ Long, "
      "Constraint КОД_ТИПА_УСТРОЙСТВА Primary key (КОД_ТИПА_УСТРОЙСТВА))");
  ASSERT_EQ(t.statements.size(), 1u);
  EXPECT_EQ(t.statements[0],
            "CREATE TABLE ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА INTEGER PRIMARY KEY AUTOINCREMENT, ТАЙМАУТ LONG INTEGER, "
            "НАИМЕНОВАНИЕ TEXT(25) COLLATE JETTEXT CHECK(length(\"НАИМЕНОВАНИЕ\")<=25), ЛИМИТ LONG INTEGER)");
  EXPECT_FALSE(t.returnsRows);

  EXPECT_EQ(One("CREATE TABLE [Р-К] (КОД_РАЗДЕЛА LONG, КОД_КЛЮЧА LONG)"),
            "CREATE TABLE [Р-К] (КОД_РАЗДЕЛА LONG INTEGER, КОД_КЛЮЧА LONG INTEGER)");
  EXPECT_EQ(
      One("CREATE TABLE ПОРОГ (IDThreshold COUNTER, IDZone LONG, Num LONG)"),
      "CREATE TABLE ПОРОГ (IDThreshold INTEGER PRIMARY KEY AUTOINCREMENT, IDZone LONG INTEGER, Num LONG INTEGER)");
  // Main skips any trigger statements. Yes/No columns get DEFAULT 0 placed before their own NOT
  // NULL, and each type maps as in DeclaredTypeForJet.
  EXPECT_EQ(Main("CREATE TABLE t (a Bit, b YesNo NOT NULL, c Memo, d Datetime, e Double, f Single, g Currency, "
                 "h LongBinary, i Binary(4), j GUID, k Byte, l Short, m TEXT, n Text (20))"),
            "CREATE TABLE t (a BIT INTEGER DEFAULT 0, b BIT INTEGER DEFAULT 0 NOT NULL, c MEMO TEXT COLLATE JETTEXT, "
            "d DATETIME REAL, e DOUBLE, f SINGLE REAL, g CURRENCY REAL, h LONGBINARY BLOB, i BINARY(4) BLOB, "
            "j GUID BLOB, k BYTE INTEGER, l SHORT INTEGER, m TEXT(255) COLLATE JETTEXT CHECK(length(\"m\")<=255), "
            "n TEXT(20) COLLATE JETTEXT CHECK(length(\"n\")<=20))");
  // Modifiers that stay, and a key on a column that is not a counter.
  EXPECT_EQ(Main("CREATE TABLE t (a Long NOT NULL DEFAULT 5, b Text(5) DEFAULT \"x\", c Bit DEFAULT True, "
                 "CONSTRAINT pk PRIMARY KEY (a, b))"),
            "CREATE TABLE t (a LONG INTEGER NOT NULL DEFAULT 5, "
            "b TEXT(5) COLLATE JETTEXT CHECK(length(\"b\")<=5) NOT NULL DEFAULT 'x', c BIT INTEGER DEFAULT -1, "
            "CONSTRAINT \"pk\" PRIMARY KEY (a, b))");
  // Primary key columns get NOT NULL added, as Text b did in the composite key above, a DEFAULT
  // "x" became 'x' and DEFAULT True became -1. Constraint names are double-quoted, and UNIQUE on a
  // column stays inline.
  EXPECT_EQ(One("CREATE TABLE t (a Long CONSTRAINT pk PRIMARY KEY, b Long UNIQUE)"),
            "CREATE TABLE t (a LONG INTEGER NOT NULL CONSTRAINT \"pk\" PRIMARY KEY, b LONG INTEGER UNIQUE)");
  // Unique constraints become indexes named per table; a foreign key inside
  // CREATE TABLE is refused, never dropped silently.
  EXPECT_EQ(ErrorOf("CREATE TABLE t (id COUNTER, p Long REFERENCES u (x))"), err::Unsupported);
  // A foreign key is refused both as a column clause and as a table constraint.
  EXPECT_EQ(ErrorOf("CREATE TABLE t (p Long, CONSTRAINT fk FOREIGN KEY (p) REFERENCES u (x) ON DELETE CASCADE)"),
            err::Unsupported);
  // With a counter in the table, a primary key on another column cannot be SQLite's primary key.
  // It and the UNIQUE constraint each become a CREATE UNIQUE INDEX, emitted after the CREATE TABLE
  // and named table.constraint. The table prefix keeps equal constraint names on different tables
  // apart.
  t = TranslateJetSql(
      "CREATE TABLE t (id COUNTER, code Long, p Long, CONSTRAINT pk PRIMARY KEY (code), "
      "CONSTRAINT uq UNIQUE (p, code))");
  ASSERT_EQ(t.statements.size(), 3u);
  EXPECT_EQ(t.statements[0],
            "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, code LONG INTEGER, p LONG INTEGER)");
  EXPECT_EQ(t.statements[1], "CREATE UNIQUE INDEX \"t.pk\" ON \"t\" (code)");
  EXPECT_EQ(t.statements[2], "CREATE UNIQUE INDEX \"t.uq\" ON \"t\" (p, code)");
  // Names SQLite reserves are bracketed.
  EXPECT_EQ(One("CREATE TABLE FormControls (FormID Long, Index Long, Table Text(10))"),
            "CREATE TABLE FormControls (FormID LONG INTEGER, [Index] LONG INTEGER, "
            "[Table] TEXT(10) COLLATE JETTEXT CHECK(length(\"Table\")<=10))");
  // An unknown type, text after the column list, and an empty element after a comma are all syntax
  // errors.
  EXPECT_EQ(ErrorOf("CREATE TABLE t (a Whatever)"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("CREATE TABLE t (a Long) x"), err::SyntaxError);
  EXPECT_EQ(ErrorOf("CREATE TABLE t (a Long,)"), err::SyntaxError);
}

// Runs the translated DDL. AUTOINCREMENT continues after the highest value used so far, so after
// the rows 1 and 10 the next automatic value is 11.
TEST(JetSqlDdl, CreateTableRunsAndEnforces) {
  Db db;
  ASSERT_EQ(db.Run("Create table [Р-З] (КОД_ЗАПИСИ Counter, КОД_ЗОНЫ Long, КОД_РАЗДЕЛА Long, "
                   "Constraint КОД_ЗАПИСИ Primary key (КОД_ЗАПИСИ))"),
            "");
  ASSERT_EQ(db.Run("Insert into [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) values (1, 2)"), "");
  ASSERT_EQ(db.Run("Insert into [Р-З] (КОД_ЗАПИСИ, КОД_ЗОНЫ, КОД_РАЗДЕЛА) values (10, 1, 2)"), "");
  ASSERT_EQ(db.Run("Insert into [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) values (3, 4)"), "");
  EXPECT_EQ(db.Value("SELECT Max(КОД_ЗАПИСИ) FROM [Р-З]"), "11");
  // The counter is declared plain INTEGER, the Long column LONG INTEGER.
  EXPECT_EQ(db.DeclType("Р-З", "КОД_ЗАПИСИ"), "INTEGER");
  EXPECT_EQ(db.DeclType("Р-З", "КОД_ЗОНЫ"), "LONG INTEGER");

  ASSERT_EQ(db.Run("CREATE TABLE t (n Text(3), b Bit, c Memo)"), "");
  EXPECT_EQ(db.Run("INSERT INTO t (n) VALUES ('abc')"), "");
  // The length CHECK rejects 4 characters in a TEXT(3) column.
  std::string e = db.Run("INSERT INTO t (n) VALUES ('abcd')");
  EXPECT_NE(e.find("CHECK constraint failed: length("), std::string::npos) << e;
  // SQLite's length() counts characters in text, so three Cyrillic letters pass even though they
  // take more than 3 bytes in UTF-8.
  EXPECT_EQ(db.Run("INSERT INTO t (n) VALUES ('где')"), "");  // characters, not bytes
  // The first row never set b, so its DEFAULT 0 shows.
  EXPECT_EQ(db.Value("SELECT b FROM t"), "0");
  EXPECT_EQ(db.DeclType("t", "n"), "TEXT(3)");
  EXPECT_EQ(db.DeclType("t", "c"), "MEMO TEXT");

  // A second key beside a counter becomes a unique index.
  ASSERT_EQ(db.Run("CREATE TABLE k (id COUNTER, code Long, CONSTRAINT code PRIMARY KEY (code))"), "");
  EXPECT_EQ(db.Run("INSERT INTO k (code) VALUES (1)"), "");
  EXPECT_NE(db.Run("INSERT INTO k (code) VALUES (1)"), "");
  EXPECT_EQ(db.Raw("SELECT count(*) FROM sqlite_master WHERE type='index' AND name='k.code'"), "1");
}

TEST(JetSqlDdl, Indexes) {
  // Jet index names belong to one table, SQLite's to the whole database, so every index is named
  // table.index on creation. DROP INDEX ... ON table maps to the same name. WITH PRIMARY makes the
  // index unique; WITH IGNORE NULL and WITH DISALLOW NULL are dropped.
  EXPECT_EQ(One("CREATE INDEX КОД_РАЗДЕЛА ON КЛЮЧИ (КОД_РАЗДЕЛА)"),
            "CREATE INDEX \"КЛЮЧИ.КОД_РАЗДЕЛА\" ON КЛЮЧИ (КОД_РАЗДЕЛА)");
  EXPECT_EQ(One("CREATE UNIQUE INDEX ix ON [Р-К] (КОД_РАЗДЕЛА ASC, КОД_КЛЮЧА DESC) WITH IGNORE NULL"),
            "CREATE UNIQUE INDEX \"Р-К.ix\" ON [Р-К] (КОД_РАЗДЕЛА ASC, КОД_КЛЮЧА DESC)");
  EXPECT_EQ(One("CREATE INDEX pk ON t (a) WITH PRIMARY"), "CREATE UNIQUE INDEX \"t.pk\" ON t (a)");
  EXPECT_EQ(One("CREATE INDEX ix ON t (a) WITH DISALLOW NULL"), "CREATE INDEX \"t.ix\" ON t (a)");
  EXPECT_EQ(One("DROP INDEX КОД_РАЗДЕЛА ON КЛЮЧИ"), "DROP INDEX \"КЛЮЧИ.КОД_РАЗДЕЛА\"");
  EXPECT_EQ(One("DROP TABLE TMPJK"), "DROP TABLE TMPJK");
  // The same index name on two tables.
  Db db;
  // The table prefix lets both tables hold an index x, and each DROP removes its own.
  ASSERT_EQ(db.Run("CREATE TABLE a (x Long)"), "");
  ASSERT_EQ(db.Run("CREATE TABLE b (x Long)"), "");
  EXPECT_EQ(db.Run("CREATE INDEX x ON a (x)"), "");
  EXPECT_EQ(db.Run("CREATE INDEX x ON b (x)"), "");
  EXPECT_EQ(db.Run("DROP INDEX x ON a"), "");
  EXPECT_EQ(db.Run("DROP INDEX x ON b"), "");
}

TEST(JetSqlDdl, AlterTable) {
  // ADD COLUMN uses the same type mapping as CREATE TABLE, and COLUMN is inserted when the Jet
  // text leaves it out.
  EXPECT_EQ(One("ALTER TABLE ПРИБОР ADD COLUMN ЗАДЕРЖКА_ОПОВЕЩЕНИЯ LONG"),
            "ALTER TABLE ПРИБОР ADD COLUMN ЗАДЕРЖКА_ОПОВЕЩЕНИЯ LONG INTEGER");
  EXPECT_EQ(One("ALTER TABLE РАЗДЕЛ ADD COLUMN CardCollector BYTE "),
            "ALTER TABLE РАЗДЕЛ ADD COLUMN CardCollector BYTE INTEGER");
  EXPECT_EQ(One("ALTER TABLE t ADD c Text(5)"),
            "ALTER TABLE t ADD COLUMN c TEXT(5) COLLATE JETTEXT CHECK(length(\"c\")<=5)");
  // A comma list of columns is split into one ALTER statement per column, in the order written,
  // since SQLite adds one column per statement.
  TranslatedSql t = TranslateJetSql("ALTER TABLE КЛЮЧИ ADD COLUMN AllowedDirection BYTE, RunCollector BYTE ");
  ASSERT_EQ(t.statements.size(), 2u);
  EXPECT_EQ(t.statements[0], "ALTER TABLE КЛЮЧИ ADD COLUMN AllowedDirection BYTE INTEGER");
  EXPECT_EQ(t.statements[1], "ALTER TABLE КЛЮЧИ ADD COLUMN RunCollector BYTE INTEGER");
  t = TranslateJetSql("Alter table ТИП_РАЗДЕЛА Add column УПРАВЛЕНИЕ Byte, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ Text (20)");
  ASSERT_EQ(t.statements.size(), 2u);
  EXPECT_EQ(t.statements[1],
            "ALTER TABLE ТИП_РАЗДЕЛА ADD COLUMN НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ TEXT(20) COLLATE JETTEXT "
            "CHECK(length(\"НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ\")<=20)");
  // DROP COLUMN is checked through Main, which skips any trigger statements, and COLUMN is
  // inserted when it is missing.
  EXPECT_EQ(Main("ALTER TABLE РАЗДЕЛ DROP COLUMN РОДИТЕЛЬ"), "ALTER TABLE РАЗДЕЛ DROP COLUMN РОДИТЕЛЬ");
  EXPECT_EQ(Main("ALTER TABLE t DROP x"), "ALTER TABLE t DROP COLUMN x");
  // ADD CONSTRAINT UNIQUE or PRIMARY KEY becomes a unique index named table.constraint, and DROP
  // CONSTRAINT drops that index.
  EXPECT_EQ(One("ALTER TABLE t ADD CONSTRAINT u1 UNIQUE (a, b)"), "CREATE UNIQUE INDEX \"t.u1\" ON t (a, b)");
  EXPECT_EQ(One("ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a)"), "CREATE UNIQUE INDEX \"t.pk\" ON t (a)");
  EXPECT_EQ(One("ALTER TABLE t DROP CONSTRAINT u1"), "DROP INDEX \"t.u1\"");
  {
    // A foreign key produces no SQL; its parts are returned in foreignKey instead. table and field
    // are the referenced side (u and b, brackets removed), while foreignTable and foreignField are
    // the altered table and its column (t and a). ON DELETE CASCADE sets only deleteCascade.
    auto fk = TranslateJetSql("ALTER TABLE t ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES [u] (b) ON DELETE CASCADE");
    EXPECT_TRUE(fk.statements.empty());
    ASSERT_TRUE(fk.foreignKey.has_value());
    EXPECT_EQ(fk.foreignKey->name, "fk");
    EXPECT_EQ(fk.foreignKey->table, "u");
    EXPECT_EQ(fk.foreignKey->foreignTable, "t");
    EXPECT_EQ(fk.foreignKey->field, "b");
    EXPECT_EQ(fk.foreignKey->foreignField, "a");
    EXPECT_TRUE(fk.foreignKey->deleteCascade);
    EXPECT_FALSE(fk.foreignKey->updateCascade);
  }
  // Changing a column's type is Unsupported.
  EXPECT_EQ(ErrorOf("ALTER TABLE t ALTER COLUMN a Counter"), err::Unsupported);
  EXPECT_EQ(ErrorOf("ALTER TABLE t ADD COLUMN a Whatever"), err::SyntaxError);
  Db db;
  ASSERT_EQ(db.Run("CREATE TABLE t (a Long)"), "");
  ASSERT_EQ(db.Run("INSERT INTO t (a) VALUES (1)"), "");
  // Two columns are added to a table that already has a row. The Bit column's DEFAULT 0 fills that
  // row, and the 2-character CHECK then rejects 'abc' in an UPDATE.
  ASSERT_EQ(db.Run("ALTER TABLE t ADD COLUMN b Text(2), c Bit"), "");
  EXPECT_EQ(db.Value("SELECT c FROM t"), "0");
  EXPECT_NE(db.Run("UPDATE t SET b='abc'"), "");
  // Dropping the column that carries the CHECK succeeds afterwards.
  EXPECT_EQ(db.Run("ALTER TABLE t DROP COLUMN b"), "");
}

// ------------------------------------------------------------ real texts

// The schema at version 201, as far as the upgrade chain touches it.
const char* const kSchema201[] = {
    "CREATE TABLE PCNDB (dbver LONG, Convert BIT)",
    "CREATE TABLE ПРИБОР (КОД_ПРИБОРА COUNTER, КОД_ОБЪЕКТА LONG, КОД_ТП LONG, НОМЕР_ПРИБОРА LONG, "
    "ИДЕНТИФИКАТОР TEXT(50), РЕЖИМ LONG, ДАННЫЕ LONGBINARY, ДАТА_ВВОДА DATETIME, ВРЕМЯ_ИЗМЕНЕНИЯ DATETIME, "
    "ВРЕМЯ_ВЫГРУЗКИ DATETIME, ЗАПИСЬ BYTE, РАСПИСАНИЕ LONGBINARY)",
    "CREATE TABLE БЛОК (КОД_БЛОКА COUNTER, КОД_ПРИБОРА LONG, КОД_ТБ LONG, НОМЕР_БЛОКА LONG)",
    "CREATE TABLE ВЫХОД (КОД_ВЫХОДА COUNTER, КОД_БЛОКА LONG, КОД_ПРИБОРА LONG, КОД_ТИПА_ВЫХОДА LONG, "
    "НОМЕР_ВЫХОДА LONG, ХАРАКТЕРИСТИКА TEXT(255), КОД_РЕЖИМА LONG)",
    "CREATE TABLE КЛЮЧИ (КОД_КЛЮЧА COUNTER, КОД_ОБЪЕКТА LONG, КОД_ПРИБОРА LONG, КОД_ПЕРСОНАЛА LONG, "
    "КОД_ТИПА_КЛЮЧА LONG, НОМЕР_КЛЮЧА LONG, ИДЕНТИФИКАТОР TEXT(50), БЛОКИРОВКА BIT, КОД_РАЗДЕЛА LONG)",
    "CREATE INDEX КОД_РАЗДЕЛА ON КЛЮЧИ (КОД_РАЗДЕЛА)",
    "CREATE TABLE РАЗДЕЛ (КОД_РАЗДЕЛА COUNTER, КОД_ОБЪЕКТА LONG, КОД_ПРИБОРА LONG, КОД_БЛОКА LONG, "
    "КОД_ТИПА_РАЗДЕЛА LONG, НОМЕР_РАЗДЕЛА LONG, НАИМЕНОВАНИЕ TEXT(50), РОДИТЕЛЬ LONG)",
    "CREATE TABLE ТИП_БЛОКА (КОД_ТБ LONG, КОД_ТП LONG, НАИМЕНОВАНИЕ TEXT(50), ЕМКОСТЬ_ЗОН LONG, "
    "ЕМКОСТЬ_РАЗДЕЛОВ LONG, ОБЯЗАТЕЛЬНЫЙ BIT, CONSTRAINT PrimaryKey PRIMARY KEY (КОД_ТБ))",
    "CREATE TABLE ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА LONG, НАИМЕНОВАНИЕ TEXT(50), CONSTRAINT PrimaryKey PRIMARY KEY "
    "(КОД_ТИПА_ВЫХОДА))",
    "CREATE TABLE ТИП_ПРИБОРА (КОД_ТП LONG, НАИМЕНОВАНИЕ TEXT(50), КОЛИЧЕСТВО_КЛЮЧЕЙ LONG, ArrayID LONG, "
    "CONSTRAINT PrimaryKey PRIMARY KEY (КОД_ТП))",
    "CREATE TABLE [Б-В] (КОД_ТБ LONG, КОД_ТИПА_ВЫХОДА LONG, КОЛИЧЕСТВО LONG, CONSTRAINT PrimaryKey PRIMARY KEY "
    "(КОД_ТБ, КОД_ТИПА_ВЫХОДА))",
    "CREATE TABLE ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА LONG, НАИМЕНОВАНИЕ TEXT(50), CONSTRAINT PrimaryKey PRIMARY KEY "
    "(КОД_ТИПА_РАЗДЕЛА))",
    "CREATE TABLE СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ LONG, ClassID LONG, НАИМЕНОВАНИЕ TEXT(50), ТРЕВОГА BIT, "
    "ВЕЛОРИТ LONG, МЕРКАН LONG, ОЛЬМИН LONG, ПЕЛЬТАН LONG, CONSTRAINT PrimaryKey PRIMARY KEY (КОД_СОБЫТИЯ))",
    "CREATE TABLE ЗОНА (КОД_ЗОНЫ COUNTER, КОД_ОБЪЕКТА LONG, КОД_ПРИБОРА LONG, КОД_БЛОКА LONG, КОД_ТЗ LONG, "
    "НОМЕР_ЗОНЫ LONG, КОД_РАЗДЕЛА LONG, КРУГЛОСУТОЧНАЯ BIT, ХАРАКТЕРИСТИКА TEXT(255), КОД_ПЦН LONG)",
    "CREATE TABLE ТИП_ЗОНЫ (КОД_ТЗ LONG, НАИМЕНОВАНИЕ TEXT(50))",
    "CREATE TABLE ТИП_РЕЖИМА (КОД_РЕЖИМА LONG, НАИМЕНОВАНИЕ TEXT(50))",
    "CREATE TABLE ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА LONG, НАИМЕНОВАНИЕ TEXT(50))",
    "CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА COUNTER, КОД_ТИПА_ОБЪЕКТА LONG, НОМЕР_ОБЪЕКТА LONG, НАИМЕНОВАНИЕ TEXT(50))",
    "CREATE TABLE ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА COUNTER, НАИМЕНОВАНИЕ TEXT(50))",
    "CREATE TABLE ПЕРСОНАЛ (КОД_ПЕРСОНАЛА COUNTER, КОД_ОБЪЕКТА LONG, КОД_ПОДРАЗДЕЛЕНИЯ LONG, КОД_ДОЛЖНОСТИ LONG, "
    "ФАМИЛИЯ TEXT(50), ИМЯ TEXT(50), ОТЧЕСТВО TEXT(50), ТЕЛЕФОН TEXT(50), АДРЕС TEXT(100))",
    "CREATE TABLE ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ COUNTER, НАИМЕНОВАНИЕ TEXT(50))",
    "CREATE TABLE ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ COUNTER, КОД_ОБЪЕКТА LONG, КОД_РОДИТЕЛЯ LONG, "
    "НАИМЕНОВАНИЕ TEXT(50))",
    "CREATE TABLE ПЦН (КОД_ПЦН COUNTER, КОД_БЛОКА LONG, НОМЕР_ПЦН LONG)",
    "CREATE TABLE СЧИТЫВАТЕЛЬ (КОД_СЧИТЫВАТЕЛЯ COUNTER, КОД_ОБЪЕКТА LONG, КОД_ПРИБОРА LONG, КОД_БЛОКА LONG, "
    "КОД_РАЗДЕЛА LONG, НОМЕР LONG, НАПРАВЛЕНИЕ LONG)",
    "CREATE TABLE НАСТРОЙКИ (UseSelvin BIT)",
    "CREATE TABLE МОДЕМ (КОД_ПРИБОРА LONG, ПРИОРИТЕТ LONG, КОД_ТИПА_МОДЕМА LONG)",
    "CREATE TABLE РАСПИСАНИЕ (ОТ LONG, ДО LONG)",
    "CREATE TABLE Class (ClassID LONG, ClassName TEXT(50), Rang LONG, Table TEXT(50), TableID TEXT(50), "
    "TableType TEXT(50), TableNumber TEXT(50))",
    "CREATE TABLE ClassesTree (TreeID LONG, NodeID LONG, ID TEXT(20), ClassID LONG, Number LONG, CLevel LONG, "
    "Kin LONG, Name TEXT(50), InitialCondition MEMO, Condition MEMO, Sorted MEMO, Description MEMO, "
    "Grouping MEMO, ChoiseHeader TEXT(50), ChoiseColor LONG, Selected BIT, Suspended BIT)",
    "CREATE TABLE ClassDependences (ClassID LONG, Kin LONG, Type LONG)",
    "CREATE TABLE FormControls (FormID LONG, ControlType LONG, DataType LONG, Query MEMO, Index LONG)",
    "CREATE TABLE Journal (A COUNTER, B LONG, C LONG, D LONG, E DATETIME, F TEXT(255), G TEXT(255), "
    "J TEXT(255))",
    "CREATE TABLE Operation (OperationID LONG, Name TEXT(50))",
    "CREATE TABLE TmpR (Ключ LONG, Раздел LONG, Владелец TEXT(50))",
    "CREATE TABLE COM (COM LONG)",
    "CREATE TABLE Users (Login TEXT(50))",
};

// The upgrade chain, U01 to U41 in the order of the sequence for versions 201 and
// 202 (the steps that are not one statement left out).
const char* const kUpgrade[] = {
    "ALTER TABLE ПРИБОР ADD COLUMN ЗАДЕРЖКА_ОПОВЕЩЕНИЯ LONG",
    "UPDATE ТИП_БЛОКА SET НАИМЕНОВАНИЕ='БР' WHERE КОД_ТБ=12;",
    "INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА,НАИМЕНОВАНИЕ) VALUES(9,'Реле')",
    "CREATE TABLE [Р-К] (КОД_РАЗДЕЛА LONG, КОД_КЛЮЧА LONG)",
    "ALTER TABLE БЛОК ADD COLUMN ХАРАКТЕРИСТИКА TEXT(255)",
    "ALTER TABLE ВЫХОД ADD COLUMN КОД_РАЗДЕЛА LONG",
    "UPDATE ВЫХОД SET КОД_РАЗДЕЛА=0",
    "INSERT INTO [Р-К](КОД_КЛЮЧА,КОД_РАЗДЕЛА) VALUES(1,2)",  // U08, one of its inserts
    "UPDATE КЛЮЧИ SET КОД_РАЗДЕЛА=0",
    "UPDATE РАЗДЕЛ SET РОДИТЕЛЬ=0",
    "DELETE * FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА = 0 And КОД_ТИПА_РАЗДЕЛА = 2",
    "ALTER TABLE РАЗДЕЛ DROP COLUMN РОДИТЕЛЬ",
    "DROP INDEX КОД_РАЗДЕЛА ON КЛЮЧИ",
    "ALTER TABLE КЛЮЧИ DROP COLUMN КОД_РАЗДЕЛА",
    "CREATE TABLE ПОРОГ (IDThreshold COUNTER, IDZone LONG, Num LONG, Val LONG, RelayUp LONG, EventUp LONG, "
    "RelayDown LONG, EventDown LONG)",
    "ALTER TABLE ПРИБОР ADD COLUMN ВЕРСИЯ LONG",
    "ALTER TABLE ВЫХОД ADD COLUMN ХАРАКТЕРИСТИКА_ЛК TEXT(25)",
    "ALTER TABLE ВЫХОД ADD COLUMN КОД_УСТРОЙСТВА LONG",
    "ALTER TABLE ВЫХОД ADD COLUMN ЛОКАЛЬНЫЙ_НОМЕР LONG",
    "UPDATE ПРИБОР SET ВЕРСИЯ=0",
    "UPDATE ПРИБОР SET ВЕРСИЯ=1 where КОД_ТП=11",
    "UPDATE ПРИБОР SET ВЕРСИЯ=3, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ=3",
    "UPDATE ПРИБОР SET ВЕРСИЯ=2, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ<>3",
    "ALTER TABLE БЛОК ADD COLUMN ВЕРСИЯ LONG",
    "UPDATE БЛОК SET ВЕРСИЯ=0",
    "UPDATE БЛОК SET ВЕРСИЯ=0 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where ВЕРСИЯ=2)",
    "UPDATE БЛОК SET ВЕРСИЯ=1 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where ВЕРСИЯ=3)",
    "UPDATE ПРИБОР SET ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=0",
    "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
    "values(70,5,'Включение реле',False,0,72,48,0)",
    "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
    "values(71,5,'Выключение реле',False,0,73,49,0)",
    "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
    "values(72,5,'Критическое значение параметра',True,0,0,23,0)",
    "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
    "values(73,5,'Параметр норма',False,0,0,23,0)",
    "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
    "values(48,2,'Неизвестный ключ',False,0,0,76,0)",
    "UPDATE PcnDB SET dbVer = 210",
    "ALTER TABLE РАЗДЕЛ ADD COLUMN CardCollector BYTE ",
    "UPDATE РАЗДЕЛ SET CardCollector=0",
    "ALTER TABLE КЛЮЧИ ADD COLUMN AllowedDirection BYTE, RunCollector BYTE ",
    "UPDATE КЛЮЧИ SET AllowedDirection=0, RunCollector=0",
};

// The reference-schema sync, its DDL and a sample of its rows.
const char* const kSync[] = {
    "Create table ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_РАЗДЕЛА Long)",
    "Create table ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА Counter, ТАЙМАУТ Long, НАИМЕНОВАНИЕ Text(25), ЛИМИТ Long, "
    "Constraint КОД_ТИПА_УСТРОЙСТВА Primary key (КОД_ТИПА_УСТРОЙСТВА))",
    "Create table ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ Counter, КОД_ТИПА_УСТРОЙСТВА Long, НОРМАЛЬНОЕ_СОСТОЯНИЕ Long,"
    "НАИМЕНОВАНИЕ Text(25), УПРАВЛЕНИЕ Byte, АВТОМАТИКА Byte, Constraint КОД_ТИПА_ФУНКЦИИ Primary key "
    "(КОД_ТИПА_ФУНКЦИИ))",
    "Create table ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ Counter, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ Long, "
    "ВЕРИФИКАЦИЯ Byte, НАИМЕНОВАНИЕ Text(25),КОМАНДА Text(25),СТАТУС Byte, Constraint КОД_ТИПА_СОСТОЯНИЯ Primary "
    "key (КОД_ТИПА_СОСТОЯНИЯ))",
    "Create table ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ Counter, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ Long, "
    "КОД_ТИПА_СОСТОЯНИЯ Long, ЛИНИЯ Long, СОСТОЯНИЕ Long, ТИП Long, ЗАВЕРШЕНИЕ Bit, ЗАДЕРЖКА Long, ДЛИТЕЛЬНОСТЬ "
    "Long, Constraint КОД_ТИПА_ДЕЙСТВИЯ Primary key (КОД_ТИПА_ДЕЙСТВИЯ))",
    "Create table ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ Counter, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ Long, "
    "КОД_ТИПА_СОСТОЯНИЯ Long, ФУНКЦИЯ Long, СОСТОЯНИЕ long, ТИП Byte, УСЛОВИЕ Byte, Constraint "
    "КОД_ТИПА_ЗАВИСИМОСТИ Primary key (КОД_ТИПА_ЗАВИСИМОСТИ))",
    "Create table УСТРОЙСТВО (КОД_УСТРОЙСТВА Counter, КОД_БЛОКА Long, НАИМЕНОВАНИЕ Text(25), НОМЕР_УСТРОЙСТВА "
    "Long, СОСТОЯНИЕ long, ВРЕМЯ_СОСТОЯНИЯ Datetime, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ПРИБОРА Long, УПРАВЛЕНИЕ Byte, "
    "ТАЙМАУТ Long, Constraint КОД_УСТРОЙСТВА Primary key (КОД_УСТРОЙСТВА))",
    "Create table ФУНКЦИЯ (КОД_ФУНКЦИИ Counter, КОД_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ Long, КОД_ТИПА_СОСТОЯНИЯ "
    "long, ВРЕМЯ_СОСТОЯНИЯ Datetime, Constraint КОД_ФУНКЦИИ Primary key (КОД_ФУНКЦИИ))",
    "Create table СИТУАЦИЯ (КОД_СИТУАЦИИ Counter, КОД_РАЗДЕЛА Long, КОД_СОБЫТИЯ Long, НОМЕР_СИТУАЦИИ Long, "
    "НАИМЕНОВАНИЕ Text(25), КОД_ПРИБОРА Long, КОД_ТИПА_РАЗДЕЛА long, УПРАВЛЕНИЕ Byte, Constraint КОД_СИТУАЦИИ "
    "Primary key (КОД_СИТУАЦИИ))",
    "Create table РЕАКЦИЯ (КОД_РЕАКЦИИ Counter, КОД_СИТУАЦИИ Long, КОД_ФУНКЦИИ Long, КОД_ТИПА_СОСТОЯНИЯ Long, "
    "ЗАДЕРЖКА Long, Constraint КОД_РЕАКЦИИ Primary key (КОД_РЕАКЦИИ))",
    "Alter table ТИП_РАЗДЕЛА Add column УПРАВЛЕНИЕ Byte, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ Text (20)",
    "Alter table УСТРОЙСТВО Add column Ignor Byte ",
    "Update УСТРОЙСТВО set Ignor = 0 where IsNull(Ignor) = true",
    "Create table [Р-З] (КОД_ЗАПИСИ Counter, КОД_ЗОНЫ Long, КОД_РАЗДЕЛА Long, Constraint КОД_ЗАПИСИ Primary key "
    "(КОД_ЗАПИСИ))",
    "Delete * from УСТРОЙСТВО where КОД_БЛОКА not in(Select КОД_БЛОКА from БЛОК)",
    "Delete * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА<1000",
    "Delete * from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ<1000",
    "Delete * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_СОСТОЯНИЯ<1000",
    "Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_ДЕЙСТВИЯ<1000",
    "Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_ЗАВИСИМОСТИ<1000",
    "Delete * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_УСТРОЙСТВА<1000",
    "Delete * from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА<1000",
    "Insert into ТИП_ПРИБОРА (КОД_ТП,НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) values (22,'Велорит-24 с БИУ "
    "TFT',250,4)",
    "Insert into ТИП_БЛОКА (КОД_ТБ,КОД_ТП,НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) values "
    "(22,22,'ЦБ',24,1,True)",
    "Insert into [Б-В] (КОД_ТБ,КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) values (22,1,4)",
    "Insert into ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА,НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) values "
    "(3,'Зона оповещения',1,'Оповещение')",
    "Insert into ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА,ТАЙМАУТ,НАИМЕНОВАНИЕ, ЛИМИТ) values (1,20,'Дентар',27)",
    "Insert into ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_РАЗДЕЛА) values (1,3)",
    "Insert into ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_УСТРОЙСТВА,НОРМАЛЬНОЕ_СОСТОЯНИЕ,НАИМЕНОВАНИЕ,УПРАВЛЕНИЕ,"
    "АВТОМАТИКА) values (1,1,1,'Оповещение',3,1)",
    "Insert into ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,ВЕРИФИКАЦИЯ,НАИМЕНОВАНИЕ,"
    "КОМАНДА,СТАТУС) values (5,1,2,1,'Блокирована','',2)",
    "Insert into ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_СОСТОЯНИЯ,ЛИНИЯ,"
    "СОСТОЯНИЕ,ТИП,ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) values (1,1,1,1,3,0,4,False,0,0)",
    "Insert into ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_СОСТОЯНИЯ,"
    "ФУНКЦИЯ,СОСТОЯНИЕ,ТИП,УСЛОВИЕ) values (1,1,1,2,2,5,1,0)",
};

// Texts of the program (fragments completed with a value) that must
// translate and prepare on the version-210 schema.
const char* const kProgramTexts[] = {
    "SELECT * FROM PcnDb",
    "SELECT * FROM PCNDB",
    "UPDATE PCNDB SET Convert=True",
    "SELECT '0','0' FROM PCNdb",
    "SELECT 0,0 FROM PCNdb",
    "SELECT * FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА = 2 AND РОДИТЕЛЬ=1",  // before U13 only: expected to fail
    "SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=5",
    "Select * from ПРИБОР",
    "SELECT * FROM ТИП_БЛОКА  WHERE ТИП_БЛОКА.КОД_ТП=8 AND ОБЯЗАТЕЛЬНЫЙ=True",
    "SELECT * FROM ТИП_ПРИБОРА WHERE КОД_ТП IN (8,9,10,11,13,14,15,16,17,22) ORDER BY КОД_ТП",
    "SELECT * FROM КЛЮЧИ WHERE НОМЕР_КЛЮЧА<255 and БЛОКИРОВКА= False AND КЛЮЧИ.КОД_ПРИБОРА=3",
    "SELECT * FROM МОДЕМ WHERE ПРИОРИТЕТ=0 AND КОД_ТИПА_МОДЕМА IN(3,4) AND КОД_ПРИБОРА=1",
    "SELECT * FROM РАЗДЕЛ RIGHT JOIN ЗОНА ON РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА ",
    "SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=4) ORDER BY "
    "НОМЕР_РАЗДЕЛА",
    "SELECT Count(*) FROM ПРИБОР WHERE IsNull(ДАТА_ВВОДА)=False AND ДАТА_ВВОДА<#1/1/2015 0:0:0#",
    "SELECT Count(*) FROM КЛЮЧИ WHERE Len(ИДЕНТИФИКАТОР)<14 AND ИДЕНТИФИКАТОР='0000000000AB'",
    "SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_ФУНКЦИИ IN (Select КОД_ФУНКЦИИ from ФУНКЦИЯ where КОД_УСТРОЙСТВА=3)",
    "SELECT Count(*) FROM Users WHERE Login='adm'",
    "SELECT DISTINCT КОД_ОБЪЕКТА FROM ЗОНА WHERE КОД_РАЗДЕЛА=2",
    "SELECT Distinct '№' & НОМЕР_РАЗДЕЛА & ' ' & РАЗДЕЛ.НАИМЕНОВАНИЕ AS Раздел, РАЗДЕЛ.КОД_РАЗДЕЛА  FROM РАЗДЕЛ   "
    "WHERE РАЗДЕЛ.КОД_ПРИБОРА=1 AND КОД_ТИПА_РАЗДЕЛА=1  ORDER BY РАЗДЕЛ.КОД_РАЗДЕЛА",
    "SELECT Distinct НОМЕР_КЛЮЧА, Ucase(left(ФАМИЛИЯ,1)) & LCase(Mid(ФАМИЛИЯ,2)) & ' ' & Ucase(left(ИМЯ,1)) & '. ' "
    "& Ucase(left(ОТЧЕСТВО,1)) as Сотрудник FROM КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON "
    "КЛЮЧИ.КОД_ПЕРСОНАЛА=ПЕРСОНАЛ.КОД_ПЕРСОНАЛА WHERE КЛЮЧИ.НОМЕР_КЛЮЧА>255 AND КЛЮЧИ.КОД_ПРИБОРА=1",
    "SELECT IIF((ВРЕМЯ_ВЫГРУЗКИ < ВРЕМЯ_ИЗМЕНЕНИЯ),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=1",
    "SELECT IIF((ВРЕМЯ_ВЫГРУЗКИ is NULL),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=1",
    "SELECT IIF(Count(*)>0,1,0) FROM ТИП_ДЕЙСТВИЯ Where ТИП=4 And КОД_ТИПА_СОСТОЯНИЯ=2",
    "SELECT IIF(ISNULL(MAX(НОМЕР_ОБЪЕКТА))=True,1,MAX(НОМЕР_ОБЪЕКТА)+1) FROM ОБЪЕКТ",
    "SELECT IIF(IsNull(Max(НОМЕР_РАЗДЕЛА))=True,1, Max(НОМЕР_РАЗДЕЛА)+1) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=1",
    "SELECT IIF(ВЕРСИЯ>=3,True,False) FROM ПРИБОР WHERE КОД_ПРИБОРА=1",
    "SELECT MAX(НОМЕР_ПРИБОРА)+1 FROM ПРИБОР",
    "SELECT Max(КОД_ПРИБОРА) as NewId FROM ПРИБОР",
    "SELECT Query,Index FROM FormControls WHERE (ControlType=3 OR ControlType=4) AND FormID=1",
    "UPDATE FormControls SET Index=2 WHERE FormID=1",
    "SELECT Switch(РЕЖИМ<3,'ТОЧКА ДОСТУПА №' & 5 & '',РЕЖИМ=3,'ШЛЮЗ',РЕЖИМ=4,'ПУНКТ ПРОХОДА',РЕЖИМ=5,'ТУРНИКЕТ') "
    "FROM ПРИБОР WHERE КОД_ПРИБОРА=1",
    "SELECT TOP 1 E FROM Journal ORDER BY E",
    " SELECT TOP 1 * FROM Journal  WHERE D=7 AND InStr(F,'C021')>0  AND InStr(G,'0001')>0  AND E<#6/5/2024 "
    "23:59:59# ORDER BY A DESC",
    "SELECT  \r\n Journal.E AS ДатаВремя,  \r\n Operation.Name AS Операция,  \r\n "
    "IIF(Class.ClassID<>0,Class.ClassName,'') AS Компонент,  \r\n Journal.G AS Описание,  \r\n Journal.J AS "
    "Комментарии  \r\n FROM (Journal  \r\n LEFT JOIN Operation ON Journal.B = Operation.OperationID)  \r\n LEFT "
    "JOIN Class ON Journal.D = Class.ClassID  \r\n WHERE ((Journal.E BETWEEN #6/5/2024 0:0:0# AND #6/5/2024 "
    "23:59:59#))\r\n AND ((Journal.B=1) OR (Journal.B=3))\r\n AND ((Journal.D=2 AND Journal.C=15) OR "
    "(InStr(F,'C0215')<>0)) ORDER BY Journal.A",
    "SELECT DISTINCT Format(DT,'dd\\.mm\\.yyyy')  FROM TMPJK",
    "SELECT Table FROM Class WHERE ClassID=1",
    "SELECT  Class.*,TreeID,NodeID,ID,Number,CLevel,Kin,Name,InitialCondition,Condition,Sorted,Description,Grouping,"
    "ChoiseHeader,ChoiseColor,Selected,Suspended FROM Class INNER JOIN ClassesTree ON Class.ClassID = "
    "ClassesTree.ClassID WHERE TreeID=1 ORDER BY Number",
    "SELECT  Class.*, TreeID, NodeID, ID, Number, CLevel, Kin, Name, '0' as InitialCondition,   Switch(Class.ClassID=1,"
    "'КОД_ОБЪЕКТА IN (SELECT DISTINCT КОД_ОБЪЕКТА FROM КЛЮЧИ WHERE right(ИДЕНТИФИКАТОР,14)=\"0000000000AB\")',"
    "Class.ClassID=3,'0') as Condition,  Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, "
    "IIF(Class.ClassId=7,True,False) as Selected  FROM Class INNER JOIN ClassesTree ON Class.ClassID = "
    "ClassesTree.ClassID  WHERE ClassesTree.TreeID =1 AND Class.ClassID IN (1,2,7,0)",
    "SELECT  ЗОНА.НОМЕР_ЗОНЫ as №, ТИП_ЗОНЫ.НАИМЕНОВАНИЕ as Тип, НОМЕР_РАЗДЕЛА as Раздел, IIf(КРУГЛОСУТОЧНАЯ = True, "
    "' + ', '') as Кругл,  ЗОНА.ХАРАКТЕРИСТИКА as Характеристика  FROM (ЗОНА LEFT JOIN РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА = "
    "РАЗДЕЛ.КОД_РАЗДЕЛА) LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ = ТИП_ЗОНЫ.КОД_ТЗ  Where ЗОНА.КОД_ТЗ<>3 AND "
    "ЗОНА.КОД_ПРИБОРА =1 ORDER BY НОМЕР_ЗОНЫ",
    "SELECT НОМЕР_КЛЮЧА as №, ТИП_КЛЮЧА.НАИМЕНОВАНИЕ as Тип, '' as Раздел,  IIf(БЛОКИРОВКА = True, 'Блокирован', "
    "'Нет') as Блокировкa,  ПЕРСОНАЛ.ФАМИЛИЯ & ' - ' & ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ & ' - ' & ПЕРСОНАЛ.ТЕЛЕФОН & ' - ' & "
    "ПЕРСОНАЛ.АДРЕС as Владелец, КЛЮЧИ.КОД_КЛЮЧА  FROM ((КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON ПЕРСОНАЛ.КОД_ПЕРСОНАЛА = "
    "КЛЮЧИ.КОД_ПЕРСОНАЛА)  LEFT JOIN ТИП_КЛЮЧА ON ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА = КЛЮЧИ.КОД_ТИПА_КЛЮЧА)  LEFT JOIN "
    "ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ  WHERE КЛЮЧИ.КОД_ПРИБОРА=1 ORDER BY НОМЕР_КЛЮЧА",
    "SELECT   ТИП_ВЫХОДА.НАИМЕНОВАНИЕ & ' ' &  ВЫХОД.НОМЕР_ВЫХОДА AS Выход,  "
    "IIF(ВЫХОД.КОД_ТИПА_ВЫХОДА=1,ТИП_РЕЖИМА.НАИМЕНОВАНИЕ,'') as Режим  FROM (ВЫХОД LEFT JOIN ТИП_ВЫХОДА ON "
    "ВЫХОД.КОД_ТИПА_ВЫХОДА = ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА) LEFT JOIN ТИП_РЕЖИМА ON "
    "ВЫХОД.КОД_РЕЖИМА=ТИП_РЕЖИМА.КОД_РЕЖИМА  Where КОД_ВЫХОДА IN (SELECT КОД_ВЫХОДА  FROM ПРИБОР, ВЫХОД  WHERE "
    "ПРИБОР.КОД_ПРИБОРА=1  AND ВЫХОД.КОД_ПРИБОРА=1) AND ВЫХОД.КОД_ТИПА_ВЫХОДА IN(1,9)  ORDER BY  "
    "ВЫХОД.КОД_ТИПА_ВЫХОДА , ВЫХОД.НОМЕР_ВЫХОДА",
    "SELECT  Format(НОМЕР_ВЫХОДА,'0000') & '  ' & ТИП_ВЫХОДА.НАИМЕНОВАНИЕ as Выход,  ВЫХОД.ХАРАКТЕРИСТИКА as "
    "Xарактеристика,  НОМЕР_ВЫХОДА  FROM ВЫХОД  LEFT JOIN ТИП_ВЫХОДА ON ВЫХОД.КОД_ТИПА_ВЫХОДА = "
    "ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА  WHERE ВЫХОД.КОД_БЛОКА=12",
    "Select УСТРОЙСТВО.КОД_УСТРОЙСТВА,УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА, УСТРОЙСТВО.УПРАВЛЕНИЕ, УСТРОЙСТВО.НАИМЕНОВАНИЕ, "
    "format(НОМЕР_ПРИБОРА,'0000') & ' Меркан' as Device,  format(НОМЕР_БЛОКА,'000') & ' ЛМТ4' as Block FROM "
    "(УСТРОЙСТВО LEFT JOIN ПРИБОР ON УСТРОЙСТВО.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА) LEFT JOIN БЛОК ON "
    "УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА",
    "SELECT iif(isnull(Max(НОМЕР_КЛЮЧА))=True,256,Max(НОМЕР_КЛЮЧА)+1) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=1",
    "SELECT БЛОК.*,ТИП_БЛОКА.НАИМЕНОВАНИЕ FROM БЛОК LEFT JOIN ТИП_БЛОКА ON БЛОК.КОД_ТБ=ТИП_БЛОКА.КОД_ТБ WHERE "
    "КОД_БЛОКА=1",
    "SELECT КЛЮЧИ.*, ПРИБОР.ВЕРСИЯ FROM КЛЮЧИ inner join ПРИБОР on ПРИБОР.КОД_ПРИБОРА=КЛЮЧИ.КОД_ПРИБОРА WHERE "
    "КЛЮЧИ.КОД_КЛЮЧА=1",
    "SELECT НАИМЕНОВАНИЕ, КОД_ДОЛЖНОСТИ,0,0,0,0,0,0,0 FROM ДОЛЖНОСТЬ ORDER BY НАИМЕНОВАНИЕ",
    "SELECT НОМЕР_ПЦН FROM ПЦН WHERE КОД_ПЦН IN (SELECT КОД_ПЦН FROM ЗОНА WHERE КОД_ЗОНЫ=1)",
    "SELECT ОБЪЕКТ.*, ТИП_ОБЪЕКТА.НАИМЕНОВАНИЕ as Тип FROM ОБЪЕКТ LEFT JOIN ТИП_ОБЪЕКТА ON "
    "ОБЪЕКТ.КОД_ТИПА_ОБЪЕКТА=ТИП_ОБЪЕКТА.КОД_ТИПА_ОБЪЕКТА WHERE КОД_ОБЪЕКТА=1",
    "SELECT ПРИБОР.КОД_ПРИБОРА,ПРИБОР.КОД_ОБЪЕКТА, ОБЪЕКТ.НАИМЕНОВАНИЕ, ПРИБОР.НОМЕР_ПРИБОРА, ОБЪЕКТ.НОМЕР_ОБЪЕКТА "
    "FROM ПРИБОР LEFT JOIN ОБЪЕКТ ON ПРИБОР.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА WHERE ИДЕНТИФИКАТОР='x'",
    "SELECT distinct ОТ,ДО FROM РАСПИСАНИЕ ORDER BY ОТ,ДО",
    "Select * from СОБЫТИЯ_СИСТЕМЫ where КОД_СОБЫТИЯ In (3,4,24,33) and КОД_СОБЫТИЯ Not In(Select КОД_СОБЫТИЯ from "
    "СИТУАЦИЯ where КОД_РАЗДЕЛА=1)",
    "Select * from ТИП_ДЕЙСТВИЯ WHERE ЗАВЕРШЕНИЕ=true and КОД_ТИПА_СОСТОЯНИЯ=1",
    "Select * from ФУНКЦИЯ left join ТИП_ФУНКЦИИ on ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ WHERE "
    "КОД_ФУНКЦИИ=1",
    "Select CardCollector from [Р-К] inner join РАЗДЕЛ on [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where "
    "[Р-К].КОД_КЛЮЧА=1",
    "Select IIF(Isnull(Max(КОД_ТИПА_ДЕЙСТВИЯ))=true,1,Max(КОД_ТИПА_ДЕЙСТВИЯ)+1) from ТИП_ДЕЙСТВИЯ",
    "Select Iif(IsNull(Max(КОД_РАЗДЕЛА))=True,0,Max(КОД_РАЗДЕЛА)) from РАЗДЕЛ ",
    "Select Max(ЛИМИТ) from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА In(Select КОД_ТИПА_УСТРОЙСТВА from "
    "ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=3)",
    "Select РАЗДЕЛ.* from [Р-З] left join РАЗДЕЛ on [Р-З].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where КОД_ЗОНЫ=1",
    "Select СИТУАЦИЯ.КОД_ТИПА_РАЗДЕЛА from (РЕАКЦИЯ left join СИТУАЦИЯ on "
    "СИТУАЦИЯ.КОД_СИТУАЦИИ=РЕАКЦИЯ.КОД_СИТУАЦИИ) left join ФУНКЦИЯ on РЕАКЦИЯ.КОД_ФУНКЦИИ=ФУНКЦИЯ.КОД_ФУНКЦИИ "
    "where ФУНКЦИЯ.КОД_УСТРОЙСТВА=1",
    "Select СЧИТЫВАТЕЛЬ.НОМЕР from ([Р-К] inner join РАЗДЕЛ on [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА) inner join "
    "СЧИТЫВАТЕЛЬ on СЧИТЫВАТЕЛЬ.КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where СЧИТЫВАТЕЛЬ.НАПРАВЛЕНИЕ=1 and "
    "[Р-К].КОД_КЛЮЧА=1",
    "Select ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ as FName, iif(len(ТИП_СОСТОЯНИЯ.КОМАНДА)=0,ТИП_СОСТОЯНИЯ.НАИМЕНОВАНИЕ,"
    "ТИП_СОСТОЯНИЯ.КОМАНДА) as CName, ТИП_ЗАВИСИМОСТИ.* FROM (ТИП_ЗАВИСИМОСТИ LEFT JOIN ТИП_ФУНКЦИИ ON "
    "ТИП_ЗАВИСИМОСТИ.ФУНКЦИЯ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) LEFT JOIN ТИП_СОСТОЯНИЯ ON "
    "ТИП_ЗАВИСИМОСТИ.СОСТОЯНИЕ=ТИП_СОСТОЯНИЯ.КОД_ТИПА_СОСТОЯНИЯ",
    "SELECT ID FROM ClassesTree WHERE CLevel IN(SELECT MIN(CLevel) FROM ClassesTree WHERE ClassId<>0)",
    "SELECT ClassDependences.*, Class.Rang FROM ClassDependences INNER JOIN Class ON ClassDependences.Kin = "
    "Class.ClassID WHERE ClassDependences.ClassID=1",
    "SELECT Ключ,Раздел,Владелец FROM TmpR ORDER BY Ключ",
    "Delete * From TmpR",
    "UPDATE COM SET COM.COM=1",
    "UPDATE ЗОНА SET ЗОНА.КОД_РАЗДЕЛА=1 WHERE КОД_ЗОНЫ=1",
    "UPDATE КЛЮЧИ SET КЛЮЧИ.ИДЕНТИФИКАТОР='0000' WHERE КОД_КЛЮЧА=1",
    "UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=True WHERE КОД_ТЗ=2 AND КОД_ПРИБОРА=1",
    "UPDATE ПРИБОР SET ВРЕМЯ_ВЫГРУЗКИ=Now, ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=1",
    "UPDATE ПРИБОР SET ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=1",
    "UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now WHERE КОД_ПРИБОРА=1",
    "Update ВЫХОД set КОД_УСТРОЙСТВА=0, ЛОКАЛЬНЫЙ_НОМЕР=0, ХАРАКТЕРИСТИКА='', ХАРАКТЕРИСТИКА_ЛК='' WHERE "
    "КОД_УСТРОЙСТВА=1",
    "Update ТИП_ДЕЙСТВИЯ set ЗАВЕРШЕНИЕ=False where КОД_ТИПА_СОСТОЯНИЯ=1",
    "Update УСТРОЙСТВО set Ignor = 0 where IsNull(Ignor) = true",
    "Insert into УСТРОЙСТВО (КОД_ПРИБОРА,КОД_БЛОКА,НАИМЕНОВАНИЕ,НОМЕР_УСТРОЙСТВА,СОСТОЯНИЕ,ВРЕМЯ_СОСТОЯНИЯ,"
    "КОД_ТИПА_УСТРОЙСТВА,ТАЙМАУТ, УПРАВЛЕНИЕ,Ignor) values (1,1,'',1,0,Now,1,20,0,0)",
    "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1,2)",
    "INSERT INTO ДОЛЖНОСТЬ(НАИМЕНОВАНИЕ) VALUES('Охранник')",
    "INSERT INTO ПОДРАЗДЕЛЕНИЕ(КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES(1,0,'Персонал')",
    "INSERT INTO ПОРОГ(IDZone, Num) VALUES(1,1)",
    "INSERT INTO СИТУАЦИЯ (КОД_РАЗДЕЛА,КОД_СОБЫТИЯ,НОМЕР_СИТУАЦИИ,НАИМЕНОВАНИЕ,КОД_ПРИБОРА,КОД_ТИПА_РАЗДЕЛА,"
    "УПРАВЛЕНИЕ) values (0,0,1,'x',1,3,0)",
    "DELETE * FROM [РЕАКЦИЯ] WHERE КОД_СИТУАЦИИ In(Select КОД_СИТУАЦИИ from СИТУАЦИЯ where КОД_РАЗДЕЛА=1)",
    "DELETE * from [РЕАКЦИЯ] where КОД_ФУНКЦИИ In(Select КОД_ФУНКЦИИ from [ФУНКЦИЯ] where КОД_УСТРОЙСТВА=1)",
    "DELETE * FROM [Р-З] WHERE КОД_ЗОНЫ=1",
    "Delete * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_УСТРОЙСТВА<1000",
    "SELECT Count(*) From ТИП_ДЕЙСТВИЯ WHERE ТИП=4 and КОД_ТИПА_ФУНКЦИИ=1",
    "Select Count(*) from УСТРОЙСТВО where КОД_ТИПА_УСТРОЙСТВА>1 and КОД_БЛОКА in(Select КОД_БЛОКА from БЛОК where "
    "КОД_ПРИБОРА=1)",
    "SELECT * FROM ПОРОГ WHERE IDZone=1",
    "SELECT ЗАДЕРЖКА FROM РЕАКЦИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ in(3) and КОД_ФУНКЦИИ In(Select КОД_ФУНКЦИИ from ФУНКЦИЯ "
    "where КОД_ТИПА_ФУНКЦИИ=1 and КОД_УСТРОЙСТВА=1)",
    "SELECT * FROM ЗОНА WHERE КОД_ЗОНЫ=?0400",
    "Tables2",  // a bare name: prepared when the table exists (below)
};

// Builds the old schema, seeds the rows the upgrade steps act on, runs the chain and checks what
// it changed. It then runs the sync twice and finally prepares every program text on the resulting
// schema.
TEST(JetSqlRealTexts, UpgradeChainAndSyncRun) {
  Db db;
  for (const char* s : kSchema201) ASSERT_EQ(db.Run(s), "") << s;
  // Convert is stored as 0 from False, and dbver starts at 201 for the version update to
  // overwrite.
  ASSERT_EQ(db.Run("INSERT INTO PCNDB (dbver, Convert) VALUES (201, False)"), "");
  ASSERT_EQ(db.Run("INSERT INTO ТИП_БЛОКА (КОД_ТБ, НАИМЕНОВАНИЕ) VALUES (12, 'old')"), "");
  // Two РАЗДЕЛ rows of type 2. The one numbered 0 is removed by the DELETE * step, leaving one.
  ASSERT_EQ(db.Run("INSERT INTO РАЗДЕЛ (НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (0, 2, 0)"), "");
  ASSERT_EQ(db.Run("INSERT INTO РАЗДЕЛ (НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (1, 2, 1)"), "");
  // A КЛЮЧИ row with КОД_РАЗДЕЛА 2, so the column the chain later drops holds data.
  ASSERT_EQ(db.Run("INSERT INTO КЛЮЧИ (НОМЕР_КЛЮЧА, КОД_РАЗДЕЛА) VALUES (1, 2)"), "");
  // A ПРИБОР row with КОД_ТП 10 and РЕЖИМ 3, the case the two version updates branch on.
  ASSERT_EQ(db.Run("INSERT INTO ПРИБОР (КОД_ТП, РЕЖИМ) VALUES (10, 3)"), "");
  // A БЛОК row of type 9 that points at that ПРИБОР row (id 1), for the updates with a subquery.
  ASSERT_EQ(db.Run("INSERT INTO БЛОК (КОД_ПРИБОРА, КОД_ТБ) VALUES (1, 9)"), "");
  // EXPECT rather than ASSERT, so every failing step is reported and the later steps still run.
  for (const char* s : kUpgrade) EXPECT_EQ(db.Run(s), "") << s;
  // The chain's last version update writes PcnDB and dbVer in other letter case. SQLite matches
  // ASCII names case-insensitively, so it reaches PCNDB.dbver.
  EXPECT_EQ(db.Raw("SELECT dbver FROM PCNDB"), "210");
  EXPECT_EQ(db.Raw("SELECT НАИМЕНОВАНИЕ FROM ТИП_БЛОКА WHERE КОД_ТБ=12"), "БР");
  // Only the row numbered 1 is left.
  EXPECT_EQ(db.Raw("SELECT count(*) FROM РАЗДЕЛ"), "1");
  // U23 gives version 3 and mode 0, and then U24 (mode <> 3) version 2: as written.
  EXPECT_EQ(db.Raw("SELECT ВЕРСИЯ || '/' || РЕЖИМ FROM ПРИБОР"), "2/0");
  // The БЛОК row is set to 0, set to 0 again by the version-2 subquery update, and missed by the
  // version-3 one, since no ПРИБОР row has version 3 at the end.
  EXPECT_EQ(db.Raw("SELECT ВЕРСИЯ FROM БЛОК"), "0");
  // True in an INSERT is stored as -1.
  EXPECT_EQ(db.Raw("SELECT ТРЕВОГА FROM СОБЫТИЯ_СИСТЕМЫ WHERE КОД_СОБЫТИЯ=72"), "-1");
  // || joins the two zeros written by the last update.
  EXPECT_EQ(db.Raw("SELECT AllowedDirection || RunCollector FROM КЛЮЧИ"), "00");
  EXPECT_EQ(db.DeclType("ПОРОГ", "IDThreshold"), "INTEGER");
  EXPECT_EQ(db.DeclType("ВЫХОД", "ХАРАКТЕРИСТИКА_ЛК"), "TEXT(25)");
  EXPECT_EQ(db.DeclType("РАЗДЕЛ", "CardCollector"), "BYTE INTEGER");
  // The statements that must fail once their work is done.
  EXPECT_NE(db.Run("ALTER TABLE РАЗДЕЛ ADD COLUMN CardCollector BYTE "), "");
  EXPECT_NE(db.Run("CREATE TABLE [Р-К] (КОД_РАЗДЕЛА LONG, КОД_КЛЮЧА LONG)"), "");

  // First sync on the upgraded schema: every statement must succeed.
  for (const char* s : kSync) EXPECT_EQ(db.Run(s), "") << s;
  // A second sync: every create and added column fails, the rows go in again.
  for (const char* s : kSync) {
    std::string e = db.Run(s);
    std::string_view v(s);
    // On the second pass, creates and ALTERs fail because their objects exist. The inserts into
    // ТИП_ПРИБОРА, ТИП_БЛОКА and [Б-В] hit their primary keys. The other inserts succeed because
    // the sync's deletes first clear rows with codes below 1000, and the deletes and updates
    // succeed as well.
    bool ddl = v.rfind("Create", 0) == 0 || v.rfind("Alter", 0) == 0 || v.rfind("Insert into ТИП_ПРИБОРА", 0) == 0 ||
               v.rfind("Insert into ТИП_БЛОКА", 0) == 0 || v.rfind("Insert into [Б-В]", 0) == 0;
    if (ddl)
      EXPECT_NE(e, "") << s;
    else
      EXPECT_EQ(e, "") << s;
  }
  // Only one ТИП_УСТРОЙСТВА row: the second pass deleted the first copy before inserting it again.
  EXPECT_EQ(db.Raw("SELECT count(*) FROM ТИП_УСТРОЙСТВА"), "1");
  EXPECT_EQ(db.DeclType("ТИП_ДЕЙСТВИЯ", "ЗАВЕРШЕНИЕ"), "BIT INTEGER");
  EXPECT_EQ(db.DeclType("УСТРОЙСТВО", "ВРЕМЯ_СОСТОЯНИЯ"), "DATETIME REAL");

  // The program's texts on the upgraded schema.
  ASSERT_EQ(db.Run("CREATE TABLE TMPJK (ID COUNTER, DT DATETIME, Ev TEXT, Block TEXT, Part TEXT, Inp TEXT, DKey "
                   "TEXT, Pers TEXT, Obj TEXT, Comment TEXT)"),
            "");
  // Tables2 exists only so the bare-name text in kProgramTexts has a table to read.
  ASSERT_EQ(db.Run("CREATE TABLE Tables2 (x LONG)"), "");
  // Texts are only prepared, so each is checked against the schema without changing any row.
  for (const char* s : kProgramTexts) {
    std::string_view v(s);
    std::string e = db.Prepare(s);
    // The one text that names РОДИТЕЛЬ must fail, since the upgrade dropped that column.
    if (v.find("РОДИТЕЛЬ") != std::string_view::npos) {
      EXPECT_NE(e, "") << s;  // the column is gone since U13
    } else if (v.find("?0400") != std::string_view::npos) {
      EXPECT_EQ(e, "") << s;  // a placeholder SQLite reads as a numbered parameter
    } else {
      EXPECT_EQ(e, "") << s;
    }
  }
  ASSERT_EQ(db.Run("DROP TABLE TMPJK"), "");
}

TEST(JetSqlRealTexts, RowsComeOutAsJetWouldGiveThem) {
  Db db;
  ASSERT_EQ(db.Run("CREATE TABLE ЗОНА (КОД_ЗОНЫ COUNTER, НОМЕР_ЗОНЫ LONG, НАИМЕНОВАНИЕ TEXT(50))"), "");
  // A double-quoted "Холл" is stored as a string, and row 2 gets a Null name.
  ASSERT_EQ(db.Run("INSERT INTO ЗОНА (НОМЕР_ЗОНЫ, НАИМЕНОВАНИЕ) VALUES (5, \"Холл\")"), "");
  ASSERT_EQ(db.Run("INSERT INTO ЗОНА (НОМЕР_ЗОНЫ, НАИМЕНОВАНИЕ) VALUES (6, Null)"), "");
  // Row 1 concatenates its number and name.
  EXPECT_EQ(db.Value("SELECT 'Зона ' & НОМЕР_ЗОНЫ & ' ' & НАИМЕНОВАНИЕ AS N FROM ЗОНА WHERE КОД_ЗОНЫ=1"),
            "Зона 5 Холл");
  // Concatenating the Null name of row 2 adds nothing, so the result ends in the space before it.
  EXPECT_EQ(db.Value("SELECT 'Зона ' & НОМЕР_ЗОНЫ & ' ' & НАИМЕНОВАНИЕ AS N FROM ЗОНА WHERE КОД_ЗОНЫ=2"), "Зона 6 ");
  EXPECT_EQ(db.Value("SELECT Count(*) FROM ЗОНА WHERE НАИМЕНОВАНИЕ = 'Хо' & 'лл'"), "1");
  // The integer column divided by 2 gives the real 2.5 through the 1.0 factor.
  EXPECT_EQ(db.Value("SELECT НОМЕР_ЗОНЫ / 2 FROM ЗОНА WHERE КОД_ЗОНЫ=1"), "2.5");
  // DELETE * removes the row numbered 5, leaving the other one.
  ASSERT_EQ(db.Run("DELETE * FROM ЗОНА WHERE НОМЕР_ЗОНЫ = 5"), "");
  EXPECT_EQ(db.Value("SELECT Count(*) FROM ЗОНА"), "1");
}

// ------------------------------------------------------------ speed

TEST(JetSqlSpeed, LongTextsTranslateInLinearTime) {
  // Builds a text with 20000 & links and a 20000-item IN list. Only the start of the output is
  // checked; the time is not measured, and the size alone makes slower-than-linear translation
  // show up as a long test run.
  std::string sql = "SELECT a";
  for (int i = 0; i < 20000; ++i) sql += " & 'x' & b" + std::to_string(i % 10);
  sql += " AS s FROM t WHERE c IN (";
  for (int i = 0; i < 20000; ++i) sql += (i ? "," : "") + std::to_string(i);
  sql += ")";
  TranslatedSql t = TranslateJetSql(sql);
  ASSERT_EQ(t.statements.size(), 1u);
  // All 40001 operands, a plus two per link, land in one jet_concat call at the start of the
  // SELECT.
  EXPECT_EQ(t.statements[0].rfind("SELECT jet_concat(a, 'x', b0", 0), 0u);
}

}  // namespace
}  // namespace vx::db
