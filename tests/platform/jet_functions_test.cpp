/*
 * Tests the SQL functions, the text collation and the LIKE matching that RegisterJetFunctions adds
 * to an SQLite connection. A fixture opens a fresh in-memory database for each test, registers the
 * functions and evaluates expressions through Eval, which renders each value with its storage type
 * so case tables can compare plain strings. EvalMetered binds large texts as parameters and
 * records the peak allocation during a single step. Tests use it to check that results past
 * SQLITE_LIMIT_LENGTH are refused before they are built, and that results within the limit cost
 * about their size. CompareText and JetLike are checked directly, and also through the collation
 * named kTextCollation and the LIKE operator.
 */
#include "platform/db/jet_functions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_meter.h"
#include "support/sanitizers.h"

namespace vx::db {
namespace {

// A plain in-memory connection with the Jet functions registered. Eval runs
// "SELECT <expr>" and renders the one value with its type, so that a case
// table can say what type came back:
//   7      an integer          r2.5   a real
//   'abc'  a text              Null   a Null
//   E13    the engine error 13 raised through the "vxerr:" message
class JetFunctions : public ::testing::Test {
 protected:
  // Each test gets its own in-memory database, so tables named t in different tests never meet. An
  // ASSERT here stops the test before any statement runs on a null handle.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // Registration has to come before any prepare, because SQLite resolves function names when a
    // statement is prepared and reports unknown ones there.
    RegisterJetFunctions(db_);
  }
  // sqlite3_close refuses to close while statements remain unfinalized, so every helper below
  // finalizes its statement on all paths.
  void TearDown() override { sqlite3_close(db_); }

  // Runs one or more semicolon-separated statements; on failure the assertion prints the SQL and
  // SQLite's message.
  void Exec(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
  }

  // Every row of a query, its columns rendered as Eval renders them and
  // joined by '|'.
  std::vector<std::string> Rows(const std::string& sql) {
    // A failed prepare becomes a single row of text rather than a test failure, so a case table
    // can expect it like any other value.
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      rows.push_back("prepare failed: " + std::string(sqlite3_errmsg(db_)));
      return rows;
    }
    // rc outlives the loop so that a step ending in an error can be told apart from SQLITE_DONE.
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (c > 0) row += '|';
        row += Render(stmt, c);
      }
      rows.push_back(row);
    }
    // A step error is appended as the last row, so Eval, which takes back(), reports the error
    // instead of an earlier value. For example, jet_clng('abc') gives no row, and this turns its
    // message into "E13".
    if (rc != SQLITE_DONE) rows.push_back(ErrorText());
    sqlite3_finalize(stmt);
    return rows;
  }

  // A SELECT without FROM yields one row or an error, so "no row" shows only that the query
  // produced neither.
  std::string Eval(const std::string& expr) {
    const std::vector<std::string> rows = Rows("SELECT " + expr);
    return rows.empty() ? "no row" : rows.back();
  }

  // Decodes an error raised by the functions into "E" plus its number; any other message, such as
  // SQLite's own "string or blob too big", keeps its text behind "error: ".
  std::string ErrorText() {
    const std::string message = sqlite3_errmsg(db_);
    // rfind at position 0 is a prefix test: it matches only when the message starts with
    // kErrorPrefix.
    if (message.rfind(kErrorPrefix, 0) != 0) return "error: " + message;
    // Offset 6 is just past the prefix seen in the failure test ("vxerr:"). For "vxerr:13:" the
    // next colon is at 8, so substr(6, 2) gives "13". With no further colon, npos makes substr
    // take the rest of the message.
    const std::size_t colon = message.find(':', 6);
    return "E" + message.substr(6, colon - 6);
  }

  // Renders by storage type rather than declared type, so a real that is whole still shows as "r3"
  // and an integer as "3".
  static std::string Render(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(stmt, c));
      case SQLITE_FLOAT: {
        char buf[40];
        // %.15g keeps 15 significant digits, so a time fraction such as 11:45 shows as
        // r0.489583333333333 and trailing zeros are dropped.
        std::snprintf(buf, sizeof buf, "r%.15g", sqlite3_column_double(stmt, c));
        return buf;
      }
      case SQLITE_NULL: return "Null";
      // Every type not matched above, text included, is read through sqlite3_column_text and
      // quoted.
      default: return "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))) + "'";
    }
  }

  // "SELECT <expr>" with `texts` bound as {1}, {2} ...: each where it
  // stands, ended by its zero byte as the engine keeps a text it has read
  // (a function reads it without a copy), and not a constant (the engine
  // would call the function once ahead and copy its result into the row).
  // The value as Eval renders it, a text as its length; the bytes of a
  // text result; the most memory held at once while the statement ran.
  struct Metered {
    // Eval's rendering, except that a text result becomes "text of N bytes" so a megabyte value is
    // never copied into the report. On failure it holds the prepare, bind or step error.
    std::string value;
    // Set only for a text result; stays 0 for numbers, Null and errors, which the cost test relies
    // on.
    std::size_t resultBytes = 0;
    // Highest number of bytes AllocationMeter saw allocated at once while sqlite3_step ran.
    std::int64_t peakBytes = 0;
  };
  Metered EvalMetered(std::string expr, const std::vector<std::string>& texts) {
    // Marks are numbered from 1 to match SQLite's ?N parameters. The closing brace keeps {1} from
    // matching inside {10}.
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const std::string mark = "{" + std::to_string(k + 1) + "}";
      // random() IS NOT NULL is always true, so the CASE yields the bound text itself while
      // remaining a non-constant expression.
      const std::string arg = "CASE WHEN random() IS NOT NULL THEN ?" + std::to_string(k + 1) + " END";
      // The search restarts from the beginning after each replacement. The inserted text contains
      // no brace, so the loop ends once every copy of the mark is gone.
      for (std::size_t at = expr.find(mark); at != std::string::npos; at = expr.find(mark)) {
        expr.replace(at, mark.size(), arg);
      }
    }
    Metered m;
    sqlite3_stmt* stmt = nullptr;
    // If prepare fails, the meter never runs and peakBytes stays 0.
    if (sqlite3_prepare_v2(db_, ("SELECT " + expr).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      m.value = "prepare failed: " + std::string(sqlite3_errmsg(db_));
      return m;
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      // SQLITE_STATIC makes SQLite read the caller's strings in place. They stay alive until this
      // function returns, after finalize. Length -1 makes SQLite read up to the zero byte.
      if (sqlite3_bind_text(stmt, static_cast<int>(k + 1), texts[k].c_str(), -1, SQLITE_STATIC) != SQLITE_OK) {
        // A failed bind is only recorded; the non-empty value then skips the step below.
        m.value = "bind failed: " + std::string(sqlite3_errmsg(db_));
      }
    }
    if (m.value.empty()) {
      // The meter is created after prepare and binding, so its peak covers only the statement's
      // execution, and it goes out of scope at the end of this block.
      const vx::testing::AllocationMeter meter;
      const int rc = sqlite3_step(stmt);
      // The peak is read right after the step, before the result is inspected, so reading the
      // column adds nothing to it.
      m.peakBytes = meter.PeakBytes();
      if (rc != SQLITE_ROW) {
        m.value = ErrorText();
      } else if (sqlite3_column_type(stmt, 0) == SQLITE_TEXT) {
        // sqlite3_column_bytes counts the bytes of the UTF-8 text without its terminating zero,
        // which is what the cost bound is measured against.
        m.resultBytes = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
        m.value = "text of " + std::to_string(m.resultBytes) + " bytes";
      } else {
        m.value = Render(stmt, 0);
      }
    }
    sqlite3_finalize(stmt);
    return m;
  }

  // One row of a case table: an expression and its expected rendering from Eval.
  struct Case {
    const char* expr;
    const char* expected;
  };
  void ExpectAll(const std::vector<Case>& cases) {
    // EXPECT instead of ASSERT, so every failing case in a table is reported; the expression is
    // printed to identify the case.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
  }

  // Opened in SetUp and closed in TearDown; every test in the fixture works on this one
  // connection.
  sqlite3* db_ = nullptr;
};

// The text is the layer's own for the number, made when the error is raised.
TEST_F(JetFunctions, FailuresCarryTheEngineErrorNumber) {
  // Each expression fails only when the function runs, so prepare has to succeed and step must
  // return SQLITE_ERROR.
  const struct {
    const char* expr;
    const char* message;
  } cases[] = {
      {"jet_mid('abc', 0)", "vxerr:5:"},
      {"jet_cint(40000)", "vxerr:6:"},
      {"jet_clng('abc')", "vxerr:13:"},
      {"jet_clng(NULL)", "vxerr:94:"},
  };
  for (const auto& c : cases) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, (std::string("SELECT ") + c.expr).c_str(), -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ERROR) << c.expr;
    // EXPECT_STREQ compares the whole message, so it must end right after the colon that closes
    // the number.
    EXPECT_STREQ(sqlite3_errmsg(db_), c.message) << c.expr;
    sqlite3_finalize(stmt);
  }
}

// NULL arguments are skipped, but NULL comes back only when every argument is NULL. Numbers become
// text with a '.' decimal point, whole reals drop their ".0", and the exponent form starts below
// 0.0001, as with 1E-05.
TEST_F(JetFunctions, ConcatenationTreatsNullAsEmpty) {
  ExpectAll({
      {"jet_concat('a', NULL, 'b')", "'ab'"},
      {"jet_concat(NULL, NULL)", "Null"},
      {"jet_concat(NULL, '')", "''"},
      {"jet_concat('N', 5)", "'N5'"},
      {"jet_concat(2.5, '')", "'2.5'"},
      {"jet_concat(3.0, '')", "'3'"},
      {"jet_concat(0.1 + 0.2, '')", "'0.3'"},
      {"jet_concat(-1e20, '')", "'-1E+20'"},
      {"jet_concat(0.00001, '')", "'1E-05'"},
      {"jet_concat(0.0001, '')", "'0.0001'"},
      {"jet_concat(123456789012345.0, '')", "'123456789012345'"},
  });
}

// A NULL condition counts as false, and text such as '1' or 'True' converts to a truth value while
// 'abc' raises 13. Switch returns the value paired with the first true condition, Null when none
// is true, and raises 5 for an unpaired argument. True is reported as -1.
TEST_F(JetFunctions, ConditionsAndNullHandling) {
  ExpectAll({
      {"jet_iif(1, 'a', 'b')", "'a'"},
      {"jet_iif(0, 'a', 'b')", "'b'"},
      {"jet_iif(NULL, 'a', 'b')", "'b'"},
      {"jet_iif('1', 'a', 'b')", "'a'"},
      {"jet_iif('True', 'a', 'b')", "'a'"},
      {"jet_iif(2 > 1, 5, NULL)", "5"},
      {"jet_iif('abc', 1, 2)", "E13"},
      {"jet_switch(0, 'a', NULL, 'b', -1, 'c', 1, 'd')", "'c'"},
      {"jet_switch(0, 'a')", "Null"},
      {"jet_switch(1, 'a', 1)", "E5"},
      {"jet_isnull(NULL)", "-1"},
      {"jet_isnull('')", "0"},
      {"jet_nz(NULL)", "''"},
      {"jet_nz(NULL, 0)", "0"},
      {"jet_nz(5, 0)", "5"},
      {"jet_nz('', 'x')", "''"},
  });
}

// Output uses ',' as the decimal mark and a space between digit groups. Halves round away from
// zero (2.5 gives 3, 0.125 gives 0,13, 1.005 gives 1,01). A negative value that rounds to zero
// loses its sign. A trailing ',' divides by a thousand, so 1234567 gives 1235. ';' separates
// positive, negative, zero and Null sections. Text that is not numeric comes back unchanged, and
// named formats match regardless of case.
TEST_F(JetFunctions, FormatsNumbers) {
  ExpectAll({
      {"jet_format(7, '0000')", "'0007'"},
      {"jet_format(12345, '0000')", "'12345'"},
      {"jet_format('7', '0000')", "'0007'"},
      {"jet_format(7, '000')", "'007'"},
      {"jet_format(7.6, '0')", "'8'"},
      {"jet_format(2.5, '0')", "'3'"},
      {"jet_format(0, '#')", "''"},
      {"jet_format(0, '#,##0')", "'0'"},
      {"jet_format(999, '#,##0')", "'999'"},
      {"jet_format(1234, '#,##0')", "'1 234'"},
      {"jet_format(1234567.891, '#,##0.00')", "'1 234 567,89'"},
      {"jet_format(0.5, '0.00')", "'0,50'"},
      {"jet_format(0.125, '0.00')", "'0,13'"},
      {"jet_format(1.005, '0.00')", "'1,01'"},
      {"jet_format(-3.14159, '0.00')", "'-3,14'"},
      {"jet_format(-0.001, '0.00')", "'0,00'"},
      {"jet_format(5, '#.##')", "'5,'"},
      {"jet_format(12.5, '.00')", "'12,50'"},
      {"jet_format(0.256, '0.0%')", "'25,6%'"},
      {"jet_format(1234567, '0,')", "'1235'"},
      {"jet_format(1234.5, '0.00E+00')", "'1,23E+03'"},
      {"jet_format(0.000123, '0.0E-0')", "'1,2E-4'"},
      {"jet_format(9.999, '0.00E+00')", "'1,00E+01'"},
      {"jet_format(5551234, '000-00-00')", "'555-12-34'"},
      {"jet_format(-5, '0;(0)')", "'(5)'"},
      {"jet_format(5, '0;(0)')", "'5'"},
      {"jet_format(0, '0;(0);\"ноль\"')", "'ноль'"},
      {"jet_format(NULL, '0;0;0;\"пусто\"')", "'пусто'"},
      {"jet_format(3, '0\" шт.\"')", "'3 шт.'"},
      {"jet_format(NULL, '0000')", "Null"},
      {"jet_format(NULL)", "Null"},
      {"jet_format('abc', '0000')", "'abc'"},
      {"jet_format(7)", "'7'"},
      {"jet_format(2.5)", "'2,5'"},
      {"jet_format('x')", "'x'"},
      {"jet_format(1234.5, 'General Number')", "'1234,5'"},
      {"jet_format(1234.5, 'Fixed')", "'1234,50'"},
      {"jet_format(1234.5, 'standard')", "'1 234,50'"},
      {"jet_format(0.125, 'Percent')", "'12,50%'"},
      {"jet_format(1234.5, 'Scientific')", "'1,23E+03'"},
      {"jet_format(1234.5, 'Currency')", "'1 234,50 р.'"},
      {"jet_format(-1, 'Yes/No')", "'Yes'"},
      {"jet_format(0, 'Yes/No')", "'No'"},
  });
}

// A serial's whole part counts days and its fraction the time of day, so .75 is 18:00. 'mm' right
// after an hour field is read as minutes. A negative serial keeps its fraction as a positive time
// on its own day, so -1.25 is 06:00. A serial outside the date range raises 6, while text that is
// not a date passes through unchanged.
TEST_F(JetFunctions, FormatsDatesAndTimes) {
  // 40607 is 05.03.2011, a Saturday; the text form is read in day.month order.
  const std::string t = "'05.03.2011 09:05:07'";
  ExpectAll({
      {"jet_format(40607, 'dd\\.mm\\.yyyy')", "'05.03.2011'"},
      {"jet_format(CAST(40607 AS REAL), 'dd.mm.yyyy')", "'05.03.2011'"},
      {"jet_format(40607.5, 'dd/mm/yyyy')", "'05.03.2011'"},
      {"jet_format(40607.5, 'd.m.yy')", "'5.3.11'"},
      {"jet_format(40607.75, 'hh:mm')", "'18:00'"},
      {"jet_format(40607.75, 'HH:MM:SS')", "'18:00:00'"},
      {"jet_format(40607.75, 'hh:nn AM/PM')", "'06:00 PM'"},
      {"jet_format(40607, '\"Дата: \"dd.mm.yyyy')", "'Дата: 05.03.2011'"},
      {("jet_format(" + t + ", 'h:n:s')").c_str(), "'9:5:7'"},
      {("jet_format(" + t + ", 'hh:nn:ss')").c_str(), "'09:05:07'"},
      {("jet_format(" + t + ", 'h:mm')").c_str(), "'9:05'"},
      {("jet_format(" + t + ", 'mm:ss')").c_str(), "'05:07'"},
      {("jet_format(" + t + ", 'yyyy-mm-dd hh:nn')").c_str(), "'2011-03-05 09:05'"},
      {("jet_format(" + t + ", 'h:nn am/pm')").c_str(), "'9:05 am'"},
      {("jet_format(" + t + ", 'dd mmmm yyyy')").c_str(), "'05 Март 2011'"},
      {("jet_format(" + t + ", 'ddd, d mmm')").c_str(), "'Сб, 5 мар'"},
      {("jet_format(" + t + ", 'dddd')").c_str(), "'суббота'"},
      {("jet_format(" + t + ", 'q y w ww')").c_str(), "'1 64 7 10'"},
      {"jet_format(40607.5, 'General Date')", "'05.03.2011 12:00:00'"},
      {"jet_format(40607, 'General Date')", "'05.03.2011'"},
      {"jet_format(0.75, 'General Date')", "'18:00:00'"},
      {"jet_format(40607.5, 'c')", "'05.03.2011 12:00:00'"},
      {"jet_format(40607.375, 'Short Date')", "'05.03.2011'"},
      {"jet_format(40607.375, 'Long Time')", "'9:00:00'"},
      {"jet_format(40607.375, 'Short Time')", "'09:00'"},
      {"jet_format(40607.375, 'Long Date')", "'5 марта 2011 г.'"},
      {"jet_format(-1.25, 'dd.mm.yyyy hh:nn')", "'29.12.1899 06:00'"},
      {"jet_format(1e10, 'dd.mm.yyyy')", "E6"},
      {"jet_format('not a date', 'dd.mm.yyyy')", "'not a date'"},
  });
}

// '<' and '>' change case, and numbers are left as they are. '@' pads missing characters with
// spaces on the left, '!' moves that padding to the right, and '&' does not pad. Placeholders take
// the text's characters in order around literal characters such as '-'.
TEST_F(JetFunctions, FormatsTexts) {
  ExpectAll({
      {"jet_format('ABC', '<')", "'abc'"},
      {"jet_format('Петров', '>')", "'ПЕТРОВ'"},
      {"jet_format(12, '<')", "'12'"},
      {"jet_format('abc', '@@@@@')", "'  abc'"},
      {"jet_format('abc', '!@@@@@')", "'abc  '"},
      {"jet_format('abc', '&&&&&')", "'abc'"},
      {"jet_format('5551234', '@@@-@@@@')", "'555-1234'"},
  });
}

// Positions and lengths count UTF-8 characters, so 'Привет' has length 6 though it takes 12 bytes.
// Trim removes only spaces, so a tab stays. Instr and Replace compare without case unless the
// compare argument is 0, and ё never matches е. A NULL length or count raises 94, and a start or
// count out of range raises 5. Chr and Asc map through a single-byte character table, so code 200
// and 'И' correspond.
TEST_F(JetFunctions, TextFunctionsCountCharactersNotBytes) {
  ExpectAll({
      {"jet_trim('  a b  ')", "'a b'"},
      {"jet_ltrim('  a b  ')", "'a b  '"},
      {"jet_rtrim('  a b  ')", "'  a b'"},
      {"jet_trim(char(9) || 'a')", "'\ta'"},
      {"jet_trim(NULL)", "Null"},
      {"jet_left('Привет', 3)", "'При'"},
      {"jet_left('abc', 10)", "'abc'"},
      {"jet_left(12345, 2)", "'12'"},
      {"jet_left('abc', -1)", "E5"},
      {"jet_left(NULL, 2)", "Null"},
      {"jet_left('abc', NULL)", "E94"},
      {"jet_right('Привет', 2)", "'ет'"},
      {"jet_right('abc', 0)", "''"},
      {"jet_right('abc', 5)", "'abc'"},
      {"jet_mid('Привет', 2, 3)", "'рив'"},
      {"jet_mid('Привет', 4)", "'вет'"},
      {"jet_mid('abc', 5)", "''"},
      {"jet_mid('abc', 0)", "E5"},
      {"jet_mid('abc', 1, -1)", "E5"},
      {"jet_len('Привет')", "6"},
      {"jet_len(12345)", "5"},
      {"jet_len(2.5)", "3"},
      {"jet_len('')", "0"},
      {"jet_len(NULL)", "Null"},
      {"jet_instr('ПЕТРОВ', 'тр')", "3"},
      {"jet_instr(4, 'abcabc', 'B')", "5"},
      {"jet_instr('abc', 'x')", "0"},
      {"jet_instr('abc', '')", "1"},
      {"jet_instr(5, 'abc', 'c')", "0"},
      {"jet_instr('abc', NULL)", "Null"},
      {"jet_instr(NULL, 'a')", "Null"},
      {"jet_instr(0, 'abc', 'a')", "E5"},
      {"jet_instr(1, 'abc', 'B', 0)", "0"},
      {"jet_instr(1, 'abc', 'B', 1)", "2"},
      {"jet_instr('ёлка', 'е')", "0"},
      {"jet_ucase('ёлка über αβγ 5')", "'ЁЛКА ÜBER ΑΒΓ 5'"},
      {"jet_lcase('ПЕТРОВ Ё ЄЇ')", "'петров ё єї'"},
      {"jet_ucase(NULL)", "Null"},
      {"jet_space(3)", "'   '"},
      {"jet_space(-1)", "E5"},
      {"jet_string(3, 'ab')", "'aaa'"},
      {"jet_string(2, 'Ж')", "'ЖЖ'"},
      {"jet_string(2, 200)", "'ИИ'"},
      {"jet_string(2, '')", "E5"},
      {"jet_replace('aXbxc', 'x', '-')", "'a-b-c'"},
      {"jet_replace('Петров', 'ПЕТ', 'Вет')", "'Ветров'"},
      {"jet_replace('abc', '', 'z')", "'abc'"},
      {"jet_replace('aaa', 'a', 'b', 2)", "'bb'"},
      {"jet_replace('aaa', 'a', 'b', 1, 2)", "'bba'"},
      {"jet_replace('aXa', 'x', '-', 1, -1, 0)", "'aXa'"},
      {"jet_replace(NULL, 'a', 'b')", "Null"},
      {"jet_strcomp('abc', 'ABC')", "0"},
      {"jet_strcomp('a', 'b')", "-1"},
      {"jet_strcomp('ж', 'Ё')", "1"},
      {"jet_strcomp('abc', 'ABC', 0)", "1"},
      {"jet_strcomp(NULL, 'a')", "Null"},
      {"jet_hex(255)", "'FF'"},
      {"jet_hex(254.5)", "'FE'"},
      {"jet_hex(-1)", "'FFFFFFFF'"},
      {"jet_hex(NULL)", "Null"},
      {"jet_oct(8)", "'10'"},
      {"jet_chr(200)", "'И'"},
      {"jet_chr(65)", "'A'"},
      {"jet_chr(256)", "E5"},
      {"jet_asc('И')", "200"},
      {"jet_asc('Ёж')", "168"},
      {"jet_asc('€')", "136"},
      {"jet_asc('')", "E5"},
  });
}

// String and Space refuse a result longer than the connection's length
// limit (in bytes, whatever a character takes) as too big, and take one of
// just that length, for characters of one to four bytes.
TEST_F(JetFunctions, StringAndSpaceStopAtTheLengthLimit) {
  // Since every unit size from 1 to 4 divides 1200, each character size can fill the limit
  // exactly. For '€' (three bytes), 400 copies make 1200 bytes and 401 are refused.
  constexpr int kLimit = 1200;  // a multiple of 1, 2, 3 and 4
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kLimit);
  const std::string kTooBig = "error: string or blob too big";
  // The four units take one, two, three and four bytes in UTF-8.
  for (const char* unit : {"h", "Ж", "€", "😀"}) {
    const int size = static_cast<int>(std::string(unit).size());
    const std::string at = std::to_string(kLimit / size), past = std::to_string(kLimit / size + 1);
    SCOPED_TRACE(unit);
    EXPECT_EQ(Eval("jet_len(jet_string(" + at + ", '" + unit + "'))"), at);
    EXPECT_EQ(Eval("jet_len(jet_string(" + past + ", '" + unit + "'))"), kTooBig);
  }
  // Code 200 becomes a two-byte character in the result, so 600 copies fill the 1200 bytes and 601
  // do not fit.
  EXPECT_EQ(Eval("jet_len(jet_string(600, 200))"), "600") << "a code page character, two bytes in the text";
  EXPECT_EQ(Eval("jet_len(jet_string(601, 200))"), kTooBig);
  EXPECT_EQ(Eval("jet_len(jet_space(1200))"), "1200");
  EXPECT_EQ(Eval("jet_len(jet_space(1201))"), kTooBig);
  // A count of zero gives an empty text whatever the character.
  EXPECT_EQ(Eval("jet_string(0, '😀')"), "''");
}

// Every function whose result can be longer than its arguments takes a
// result of just the connection's length limit and refuses one a byte
// longer as too big: a text repeated, replaced, joined, formatted (a date's
// fields, the digits percent signs add, text placeholders), or mapped to
// another case (some letters take more bytes in the other). Those that
// never grow (Left, Right, Mid with any count) stay within their argument.
TEST_F(JetFunctions, EveryGrowingResultStopsAtTheLengthLimit) {
  constexpr int kLimit = 1200;
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kLimit);
  const std::string kTooBig = "error: string or blob too big";
  // The bytes of one general date, the field 'c' of a date format.
  const int dateLength = static_cast<int>(Eval("jet_format(45000.5, 'c')").size()) - 2;
  ASSERT_GT(dateLength, 10);
  const auto n = [](long v) { return std::to_string(v); };
  struct Case {
    std::string at, past;  // a result of the limit's length, and one longer
  };
  // Worked sizes: 600 'a' each replaced by 'bb' is 1200 bytes. 'A' matches 'a' without case, and
  // 'Жb' is three bytes, so 400 give 1200. With a count of 200, 200×2 + 800 = 1200. concat of 1198
  // bytes and "12" is 1200, and "123" is one more. Copies of 'c' fill whole dates, and the
  // leftover is filled with dashes. 'ȿ' takes two bytes and its upper case three, so 400
  // upper-cased give 1200.
  const std::vector<Case> cases = {
      {"jet_replace(jet_string(600, 'a'), 'a', 'bb')", "jet_replace(jet_string(601, 'a'), 'a', 'bb')"},
      {"jet_replace(jet_string(400, 'a'), 'A', 'Жb')", "jet_replace(jet_string(401, 'a'), 'A', 'Жb')"},
      {"jet_replace(jet_string(1000, 'a'), 'a', 'bb', 1, 200)",
       "jet_replace(jet_string(1000, 'a'), 'a', 'bb', 1, 201)"},
      {"jet_replace(jet_string(1200, 'a'), 'aa', 'bb', 1)",
       "jet_replace('x' || jet_string(1200, 'a'), 'a', 'bb', 1101)"},
      {"jet_concat(jet_string(600, 'a'), NULL, jet_string(600, 'b'))",
       "jet_concat(jet_string(600, 'a'), jet_string(601, 'b'))"},
      {"jet_concat(jet_string(1198, 'a'), 12)", "jet_concat(jet_string(1198, 'a'), 123)"},
      {"jet_format(45000.5, jet_string(" + n(kLimit / dateLength) + ", 'c') || jet_string(" + n(kLimit % dateLength) +
           ", '-'))",
       "jet_format(45000.5, jet_string(" + n(kLimit / dateLength) + ", 'c') || jet_string(" +
           n(kLimit % dateLength + 1) + ", '-'))"},
      {"jet_format(1, '0' || jet_string(399, '%') || '--')", "jet_format(1, '0' || jet_string(400, '%'))"},
      {"jet_format(0.5, jet_string(399, '%') || '---')", "jet_format(1, jet_string(700, '%'))"},
      {"jet_format('x', jet_string(1200, '@'))", "jet_format('x', jet_string(1201, '@'))"},
      {"jet_format(jet_string(400, 'ȿ'), '>')", "jet_format(jet_string(400, 'ȿ'), '>-')"},
      {"jet_format(jet_string(398, 'ȿ'), '>@@@@' || jet_string(6, '-'))",
       "jet_format(jet_string(398, 'ȿ'), '!>' || jet_string(405, '@'))"},
      {"jet_ucase(jet_string(400, 'ȿ'))", "jet_ucase(jet_string(401, 'ȿ'))"},
      {"jet_string(1200, 'h')", "jet_string(1201, 'h')"},
      {"jet_space(1200)", "jet_space(1201)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // length() of a BLOB counts bytes rather than characters. A refused result surfaces as the
    // engine's error text through Eval.
    const std::string at = Eval("length(CAST(" + c.at + " AS BLOB))");
    // The first 80 characters of the result itself are printed to show what came out when the
    // length is wrong.
    EXPECT_EQ(at, n(kLimit)) << Eval(c.at).substr(0, 80);
    EXPECT_EQ(Eval("length(CAST(" + c.past + " AS BLOB))"), kTooBig) << c.past;
  }
  // A count of 2147483647 must still give back only the 1200 bytes of the argument; nothing is
  // sized from the count.
  for (const char* expr :
       {"jet_left(jet_string(1200, 'a'), 2147483647)", "jet_right(jet_string(1200, 'a'), 2147483647)",
        "jet_mid(jet_string(1200, 'a'), 1, 2147483647)"}) {
    SCOPED_TRACE(expr);
    EXPECT_EQ(Eval(std::string("jet_len(") + expr + ")"), "1200");
  }
}

// A result past the length limit is refused before any of it is built,
// whatever would build it: a count, a replacement (by binary and by text
// comparison), a join, a format (a date's fields, the digits of percent
// signs, grouped digits, a text in another case), a case mapping. The limit
// is set low on the connection (a count alone keeps the engine's own, a
// gigabyte): at no time does the function hold anything near the limit,
// where building the result would have taken it past.
TEST_F(JetFunctions, GrowingResultsBuildNothingPastTheLengthLimit) {
  // The limit is 1 MiB, and each case asks for a result well past it. The peak must stay under an
  // eighth of the limit, 128 KiB.
  constexpr int kLimit = 1 << 20;
  // Repeats a piece count times; the multibyte pieces below make texts of a known number of
  // characters.
  const auto repeated = [](std::string_view piece, std::size_t count) {
    std::string s;
    for (std::size_t k = 0; k < count; ++k) s += piece;
    return s;
  };
  struct Case {
    std::string expr;
    std::vector<std::string> texts;  // ?1, ?2 ...
    // When true, the limit is set to INT_MAX, which SQLite lowers to its own compiled maximum;
    // only a count can ask for that much.
    bool enginesLimit = false;
  };
  // Sizes: kLimit/2 'a' each replaced by eight bytes is four times the limit. Each two-byte 'ж'
  // becomes four of them, twice the limit. The binary 'a' to 'bbb' case is 1.5 times the limit.
  // concat is one byte past. Three quarters of a limit in '0' placeholders after a separator grows
  // by its group separators. Upper-casing 'ȿ' and lower-casing 'Ⱥ' turn two bytes into three.
  const std::vector<Case> cases = {
      {"jet_string(2000000000, 'h')", {}, true},
      {"jet_string(2147483647, '😀')", {}, true},
      {"jet_string(2000000000, 200)", {}, true},
      {"jet_space(2000000000)", {}, true},
      {"jet_replace({1}, 'a', 'bbbbbbbb')", {std::string(kLimit / 2, 'a')}},
      {"jet_replace({1}, 'Ж', 'ЖЖЖЖ')", {repeated("ж", kLimit / 4)}},
      {"jet_replace({1}, 'a', {2}, 1, -1, 0)", {std::string(kLimit / 2, 'a'), "bbb"}},
      {"jet_concat({1}, {2})", {std::string(kLimit / 2 + 1, 'a'), std::string(kLimit / 2, 'b')}},
      {"jet_format(45000.5, {1})", {std::string(kLimit / 8, 'c')}},
      {"jet_format(46295, {1})", {std::string(kLimit / 2, 'm')}},
      {"jet_format(1, {1})", {"0" + std::string(kLimit / 3 + 1000, '%')}},
      {"jet_format(1, {1})", {"0," + std::string(kLimit * 3 / 4, '0')}},
      {"jet_format({1}, '>')", {repeated("ȿ", kLimit / 2)}},
      {"jet_ucase({1})", {repeated("ȿ", kLimit / 2)}},
      {"jet_lcase({1})", {repeated("Ⱥ", kLimit / 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    // The limit persists on the connection, so it is set again for every case.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, c.enginesLimit ? std::numeric_limits<int>::max() : kLimit);
    const Metered m = EvalMetered(c.expr, c.texts);
    EXPECT_EQ(m.value, "error: string or blob too big");
    EXPECT_LT(m.peakBytes, kLimit / 8);
  }
}

// A result within the limit costs about its size: the function reads its
// arguments where they are and writes the result once, into the engine's
// memory, which takes it as it is. At its peak it holds the result and at
// most half as much again (a result grown piece by piece); a function that
// cuts a text holds its piece, one that counts or searches nothing of size.
TEST_F(JetFunctions, ResultsCostAboutTheirSize) {
  // VX_ADDRESS_SANITIZER comes from support/sanitizers.h and is true in an AddressSanitizer build.
  if (VX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's realloc always moves a block, holding the old and the new at once: its peak "
                    "is not the program's (the refusals above are checked under it too)";
  constexpr std::size_t kSize = 1 << 20;
  // Appends whole pieces while they fit, so the text stays within the given number of bytes and
  // never ends inside a multibyte character.
  const auto repeated = [](std::string_view piece, std::size_t bytes) {
    std::string s;
    while (s.size() + piece.size() <= bytes) s += piece;
    return s;
  };
  const std::string a(kSize, 'a');
  const std::string words = repeated("Прибор 12: ключ Иванова заблокирован. Zone 7, зона семь. ", kSize);
  struct Case {
    std::string expr;
    std::vector<std::string> texts;
  };
  // No length limit is set here, so the engine's default applies and every result stays well below
  // it. The search, length and comparison cases return numbers, so for them resultBytes is 0 and
  // only the slack remains.
  const std::vector<Case> cases = {
      {"jet_replace({1}, 'a', 'b')", {a}},
      {"jet_replace({1}, 'a', 'bb', 1, -1, 0)", {std::string(kSize / 2, 'a')}},
      {"jet_replace({1}, 'КЛЮЧ', 'ключ доступа')", {words}},
      {"jet_concat({1}, {2})", {std::string(kSize / 2, 'a'), std::string(kSize / 2, 'b')}},
      {"jet_string({1}, 'a')", {std::to_string(kSize)}},
      {"jet_space({1})", {std::to_string(kSize)}},
      {"jet_ucase({1})", {words}},
      {"jet_lcase({1})", {words}},
      {"jet_format(46295.75, {1})", {repeated("dd.mm.yyyy hh:nn:ss ", kSize)}},
      {"jet_format({1}, '>')", {words}},
      {"jet_format({1}, '!@@@@')", {words}},
      {"jet_mid({1}, 2)", {words}},
      {"jet_left({1}, 100000)", {words}},
      {"jet_trim({1})", {" " + words + " "}},
      {"jet_instr({1}, 'ЗОНА ДВА')", {words}},
      {"jet_len({1})", {words}},
      {"jet_strcomp({1}, {2})", {words, words}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    const Metered m = EvalMetered(c.expr, c.texts);
    ASSERT_EQ(m.value.rfind("error", 0), std::string::npos) << m.value;
    // The bound is 1.5 times the result plus 64 KiB of slack. For a 1 MiB replace result that is
    // 1572864 + 65536 bytes; for a numeric result it is only the 64 KiB.
    EXPECT_LE(m.peakBytes, static_cast<std::int64_t>(m.resultBytes + m.resultBytes / 2 + (64 << 10)))
        << "a result of " << m.resultBytes << " bytes";
  }
  // The results themselves.
  EXPECT_EQ(EvalMetered("jet_len(jet_replace({1}, 'A', 'bc'))", {a}).value, std::to_string(2 * kSize));
  // 1048576 is kSize (1 << 20), so the replaced text must equal a string built directly.
  EXPECT_EQ(EvalMetered("jet_replace({1}, 'a', 'b') = jet_string(1048576, 'b')", {a}).value, "1");
  // A text longer than the four placeholders comes back unchanged.
  EXPECT_EQ(EvalMetered("jet_format({1}, '!@@@@') = {1}", {words}).value, "1");
}

// Val reads digits while skipping spaces, stops at the first other character and treats ',' as an
// end; &H and &O prefixes read hex and octal, with &HFFFF as -1. The C-conversions accept ',' as
// the decimal mark and round halves to even (2.5 gives 2, 3.5 gives 4). A result outside the
// type's range raises 6, and NULL raises 94. Str puts a space before a non-negative number. CStr
// writes 2.5 with a '.', unlike Format.
TEST_F(JetFunctions, Conversions) {
  ExpectAll({
      {"jet_val('  1 2 3abc')", "123"},
      {"jet_val('12.5kg')", "r12.5"},
      {"jet_val('-1.5e2')", "-150"},
      {"jet_val('1,5')", "1"},
      {"jet_val('&H1F')", "31"},
      {"jet_val('&HFFFF')", "-1"},
      {"jet_val('&O17')", "15"},
      {"jet_val('abc')", "0"},
      {"jet_val('')", "0"},
      {"jet_val(NULL)", "Null"},
      {"jet_clng(2.5)", "2"},
      {"jet_clng(3.5)", "4"},
      {"jet_clng(-2.5)", "-2"},
      {"jet_clng('12')", "12"},
      {"jet_clng(' 12,7 ')", "13"},
      {"jet_clng('&H10')", "16"},
      {"jet_clng(2147483647.4)", "2147483647"},
      {"jet_clng(2147483648)", "E6"},
      {"jet_clng('abc')", "E13"},
      {"jet_clng(NULL)", "E94"},
      {"jet_cint(-32768)", "-32768"},
      {"jet_cint(32767.5)", "E6"},
      {"jet_cbyte(255)", "255"},
      {"jet_cbyte(255.5)", "E6"},
      {"jet_cbyte(-1)", "E6"},
      {"jet_cdbl('2,5')", "r2.5"},
      {"jet_cdbl('2.5')", "r2.5"},
      {"jet_cdbl(3)", "r3"},
      {"jet_cdbl('x')", "E13"},
      {"jet_cdbl(NULL)", "E94"},
      {"jet_cbool(5)", "-1"},
      {"jet_cbool(0)", "0"},
      {"jet_cbool('True')", "-1"},
      {"jet_cbool('x')", "E13"},
      {"jet_cbool(NULL)", "E94"},
      {"jet_cstr(5)", "'5'"},
      {"jet_cstr(2.5)", "'2.5'"},
      {"jet_cstr(NULL)", "E94"},
      {"jet_str(5)", "' 5'"},
      {"jet_str(-5)", "'-5'"},
      {"jet_str(2.5)", "' 2.5'"},
      {"jet_str(NULL)", "Null"},
      {"jet_cdate('05.03.2011')", "r40607"},
      {"jet_cdate('05.03.2011 12:00')", "r40607.5"},
      {"jet_cdate(40607)", "r40607"},
      {"jet_cdate('x')", "E13"},
      {"jet_cdate(NULL)", "E94"},
      {"jet_isnumeric('12,5')", "-1"},
      {"jet_isnumeric(' 12 ')", "-1"},
      {"jet_isnumeric(5)", "-1"},
      {"jet_isnumeric('12a')", "0"},
      {"jet_isnumeric('')", "0"},
      {"jet_isnumeric(NULL)", "0"},
      {"jet_isdate('05.03.2011')", "-1"},
      {"jet_isdate('31.02.2011')", "0"},
  });
}

// Weekday counts from Sunday as 1 by default, so Saturday 40607 is 7; with first day 2 it is 6.
// Week 'ww' restarts at 1 on serial 42005, while the day before is in week 53. An unknown interval
// raises 5.
TEST_F(JetFunctions, DateParts) {
  ExpectAll({
      {"jet_year(40607.5)", "2011"},
      {"jet_month(40607.5)", "3"},
      {"jet_day(40607.5)", "5"},
      {"jet_hour(40607.75)", "18"},
      {"jet_minute('05.03.2011 09:05:07')", "5"},
      {"jet_second('05.03.2011 09:05:07')", "7"},
      {"jet_weekday(40607)", "7"},
      {"jet_weekday(40607, 2)", "6"},
      {"jet_year(NULL)", "Null"},
      {"jet_year('abc')", "E13"},
      {"jet_datepart('yyyy', 40607)", "2011"},
      {"jet_datepart('q', 40607)", "1"},
      {"jet_datepart('y', 40607)", "64"},
      {"jet_datepart('w', 40607)", "7"},
      {"jet_datepart('ww', 40607)", "10"},
      {"jet_datepart('ww', 42005)", "1"},
      {"jet_datepart('ww', 42004)", "53"},
      {"jet_datepart('h', 40607.75)", "18"},
      {"jet_datepart('x', 40607)", "E5"},
      {"jet_datevalue(40607.75)", "r40607"},
      {"jet_timevalue(40607.75)", "r0.75"},
  });
}

// Out-of-range parts carry over: month 13 is January of the next year, day 0 is the last day of
// the previous month, and day -1 the day before that. Years 15 and 99 fall in different centuries,
// and year 10000 raises 5. Minutes -15 at 12:00 give 11:45.
TEST_F(JetFunctions, DateSerialAndTimeSerialCarryOver) {
  ExpectAll({
      {"jet_dateserial(2011, 3, 5)", "r40607"},
      {"jet_dateserial(2014, 13, 1)", "r42005"},
      {"jet_dateserial(2015, 3, 0)", "r42063"},
      {"jet_dateserial(2015, 1, -1)", "r42003"},
      {"jet_dateserial(15, 1, 1)", "r42005"},
      {"jet_dateserial(99, 1, 1)", "r36161"},
      {"jet_dateserial(10000, 1, 1)", "E5"},
      {"jet_dateserial(NULL, 1, 1)", "Null"},
      {"jet_timeserial(18, 0, 0)", "r0.75"},
      {"jet_timeserial(12, -15, 0)", "r0.489583333333333"},
      {"jet_timeserial(0, 90, 0)", "r0.0625"},
  });
}

// DateAdd clamps to the last day of the target month. DateDiff counts boundaries crossed, not
// whole periods: 23:00 to 01:00 the next day is one day and two hours, and 'ww' counts week starts
// crossed while 'w' counts whole seven-day steps.
TEST_F(JetFunctions, DateArithmetic) {
  ExpectAll({
      {"jet_dateadd('m', 1, 42035)", "r42063"},     // 31.01.2015 + 1 month: 28.02
      {"jet_dateadd('yyyy', 1, 45351)", "r45716"},  // 29.02.2024 + 1 year: 28.02.2025
      {"jet_dateadd('q', 1, 42035)", "r42124"},
      {"jet_dateadd('d', 1, 42005.75)", "r42006.75"},
      {"jet_dateadd('ww', 2, 42005)", "r42019"},
      {"jet_dateadd('s', 30, 42005)", "r42005.0003472222"},
      {"jet_dateadd('h', -1, 0)", "r-1.95833333333333"},  // 29.12.1899 23:00
      {"jet_dateadd('yyyy', 8000, 42005)", "E5"},
      {"jet_dateadd('x', 1, 0)", "E5"},
      {"jet_dateadd('d', 1, NULL)", "Null"},
      // Boundaries crossed, not whole periods elapsed.
      {"jet_datediff('d', 42005 + 23.0/24, 42006 + 1.0/24)", "1"},
      {"jet_datediff('h', 42005 + 23.0/24, 42006 + 1.0/24)", "2"},
      {"jet_datediff('d', 42006, 42005)", "-1"},
      {"jet_datediff('yyyy', 42004, 42005)", "1"},
      {"jet_datediff('m', 42035, 42036)", "1"},
      {"jet_datediff('q', 42005, 42124)", "1"},
      {"jet_datediff('ww', 42005, 42008)", "1"},  // Thursday to Sunday
      {"jet_datediff('w', 42005, 42008)", "0"},
      {"jet_datediff('w', 42005, 42012)", "1"},
      {"jet_datediff('n', jet_timeserial(10, 0, 59), jet_timeserial(10, 1, 0))", "1"},
      {"jet_datediff('s', jet_timeserial(10, 0, 59), jet_timeserial(10, 1, 0))", "1"},
      {"jet_datediff('d', -1.75, 0.25)", "1"},
      {"jet_datediff('d', NULL, 0)", "Null"},
  });
}

// All three are read in one statement, so the date part of jet_now() must match jet_date(). The
// last column only checks that the clock gives a serial later than 42005.
TEST_F(JetFunctions, NowDateAndTimeAgree) {
  // Rows renders each column of the one row and joins them with '|', so true comparisons show as
  // 1|1|1.
  const std::vector<std::string> rows = Rows(
      "SELECT jet_date() = CAST(jet_now() AS INTEGER), jet_time() >= 0 AND jet_time() < 1, "
      "jet_date() > 42005");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], "1|1|1");
}

// Int rounds down and Fix toward zero. Round sends halves to even (2.5 gives 2, 1.25 gives 1.2),
// and an integer with digits stays an integer. Negative digits raise 5.
TEST_F(JetFunctions, ArithmeticRounding) {
  ExpectAll({
      {"jet_int(-2.5)", "-3"},
      {"jet_int(2.7)", "2"},
      {"jet_int('3,7')", "3"},
      {"jet_int(5)", "5"},
      {"jet_int(NULL)", "Null"},
      {"jet_fix(-2.5)", "-2"},
      {"jet_sgn(-3)", "-1"},
      {"jet_sgn(0)", "0"},
      {"jet_sgn(2.5)", "1"},
      {"jet_round(2.5)", "2"},
      {"jet_round(3.5)", "4"},
      {"jet_round(-2.5)", "-2"},
      {"jet_round(1.25, 1)", "r1.2"},
      {"jet_round(1.35, 1)", "r1.4"},
      {"jet_round(1.2567, 2)", "r1.26"},
      {"jet_round(7, 2)", "7"},
      {"jet_round(2.5, -1)", "E5"},
      {"jet_round(NULL)", "Null"},
  });
}

// NULL counts as a row value: once the last row inserted is NULL, Last returns Null. An empty set
// gives Null for both.
TEST_F(JetFunctions, FirstAndLastKeepTheFirstAndLastRowsValue) {
  Exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a'), (NULL), ('c');");
  EXPECT_EQ(Rows("SELECT jet_first(v), jet_last(v) FROM t")[0], "'a'|'c'");
  Exec("INSERT INTO t VALUES (NULL)");
  EXPECT_EQ(Rows("SELECT jet_first(v), jet_last(v) FROM t")[0], "'a'|Null");
  EXPECT_EQ(Rows("SELECT jet_first(v), jet_last(v) FROM t WHERE 0")[0], "Null|Null");
}

// SQLite accepts only deterministic functions in an index expression. Each
// jet_now/jet_date/jet_time index is refused, so the name i2 is free again for the next function.
TEST_F(JetFunctions, OnlyNowDateAndTimeAreNonDeterministic) {
  Exec("CREATE TABLE t (name TEXT)");
  EXPECT_EQ(sqlite3_exec(db_, "CREATE INDEX i1 ON t (jet_ucase(name))", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const char* fn : {"jet_now()", "jet_date()", "jet_time()"}) {
    const std::string sql = std::string("CREATE INDEX i2 ON t (") + fn + ")";
    EXPECT_NE(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << fn;
  }
}

// -- Collation.

TEST(JetCollation, CompareText) {
  // Only the sign is compared, and each pair is also checked reversed, so the order has to be
  // antisymmetric. Case is ignored for Latin, Cyrillic and Greek, ё sorts between е and ж, Latin
  // sorts before Cyrillic, and bytes that are not UTF-8 still compare.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"ПЕТРОВ", "петров", 0}, {"Ёлка", "ёлка", 0}, {"a", "A", 0},      {"ΑΒΓ", "αβγ", 0},
      {"Über", "über", 0},     {"е", "ё", -1},  // ё sorts right after е ...
      {"ё", "ж", -1},                           // ... and before ж
      {"я", "ё", 1},           {"Ель", "ёж", -1},   {"abc", "ABD", -1}, {"ab", "a", 1},
      {"", "a", -1},           {"", "", 0},         {"Z", "а", -1},  // Latin before Cyrillic
      {"b", "Ё", -1},          {"\xff", "\xfe", 1},                  // bytes that are not UTF-8 still order
  };
  for (const auto& c : cases) {
    const int got = CompareText(c.a, c.b);
    const int reverse = CompareText(c.b, c.a);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

// The column's collation drives ORDER BY, DISTINCT, = and GROUP BY alike. The three spellings of
// Петров are equal, while Пётров stays distinct, which gives two groups.
TEST_F(JetFunctions, CollationOrdersGroupsAndMatchesWithoutCase) {
  Exec(std::string("CREATE TABLE t (name TEXT COLLATE ") + kTextCollation + ")");
  Exec(
      "INSERT INTO t VALUES ('жук'), ('Ёж'), ('Ель'), ('яма'), ('ёлка'), ('apple'), ('Zebra'), ('Ангел'), "
      "('ещё')");
  std::string order;
  for (const std::string& row : Rows("SELECT name FROM t ORDER BY name")) order += row + " ";
  EXPECT_EQ(order, "'apple' 'Zebra' 'Ангел' 'Ель' 'ещё' 'Ёж' 'ёлка' 'жук' 'яма' ");

  Exec("DELETE FROM t; INSERT INTO t VALUES ('Петров'), ('ПЕТРОВ'), ('петров'), ('Пётров')");
  EXPECT_EQ(Rows("SELECT count(DISTINCT name) FROM t")[0], "2");
  EXPECT_EQ(Rows("SELECT count(*) FROM t WHERE name = 'пЕТРОВ'")[0], "3");
  EXPECT_EQ(Rows("SELECT count(*) FROM (SELECT name FROM t GROUP BY name)")[0], "2");
}

// -- LIKE.

struct LikeCase {
  const char* pattern;
  const char* text;
  bool match;
};

// Shared by the direct JetLike test and the LIKE operator test, so both paths must agree. '*'
// matches any run, '?' one character (multibyte included), '#' one digit, and brackets a set or
// range without case, with '!' negating it. A '[' without a closing bracket is taken literally,
// and '[]' matches nothing. A Cyrillic range does not take ё in by code order.
const LikeCase kLikeCases[] = {
    {"*Parametr061*", "xxParametr061yy", true},
    {"*parametr061*", "PARAMETR061", true},
    {"*Parametr061*", "Parametr06", false},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"a?c", "aЖc", true},
    {"#", "5", true},
    {"#", "a", false},
    {"##", "12", true},
    {"[a-c]x", "Bx", true},
    {"[!a-c]x", "bx", false},
    {"[!a-c]x", "dx", true},
    {"[abc]", "C", true},
    {"[*]x", "*x", true},
    {"[*]x", "ax", false},
    {"[?]", "?", true},
    {"[#]", "#", true},
    {"[а-я]*", "Ёлка", true},
    {"[а-е]", "ё", false},
    {"Петр*", "ПЕТРОВ", true},
    {"*ов", "Петров", true},
    {"П*в", "Петров", true},
    {"П*р", "Петров", false},
    {"*", "", true},
    {"", "", true},
    {"", "a", false},
    {"?", "", false},
    {"a[]b", "ab", true},
    {"[abc", "[abc", true},
    {"*a*b*c*", "xaybzc", true},
    {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    {"е", "ё", false},
};

// JetLike is called with pattern first and text second.
TEST(JetLikeMatch, Wildcards) {
  for (const LikeCase& c : kLikeCases) {
    EXPECT_EQ(JetLike(c.pattern, c.text), c.match) << c.pattern << " on " << c.text;
  }
}

// Sixty stars over 20000 characters would take exponentially many backtracking paths. The test
// finishes in reasonable time only if matching grows polynomially, and it has to find the match
// once the final 'b' is present.
TEST(JetLikeMatch, ManyStarsOnALongTextStayPolynomial) {
  std::string pattern;
  for (int k = 0; k < 60; ++k) pattern += "*a";
  pattern += "*b";
  const std::string text(20000, 'a');
  EXPECT_FALSE(JetLike(pattern, text));
  EXPECT_TRUE(JetLike(pattern, text + "b"));
}

// Pattern and text are bound as parameters and the column uses kTextCollation, so the LIKE
// operator must give the same answers as JetLike for every shared case.
TEST_F(JetFunctions, LikeOperatorUsesJetWildcards) {
  Exec(std::string("CREATE TABLE t (v TEXT COLLATE ") + kTextCollation + ")");
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?)", -1, &insert, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT count(*) FROM t WHERE v LIKE ?", -1, &query, nullptr), SQLITE_OK);
  for (const LikeCase& c : kLikeCases) {
    // The table is emptied between cases, so count(*) reports this case's match as 1 or 0.
    sqlite3_exec(db_, "DELETE FROM t", nullptr, nullptr, nullptr);
    sqlite3_bind_text(insert, 1, c.text, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // Reset lets the same prepared insert run again; the next bind replaces its parameter.
    sqlite3_reset(insert);
    sqlite3_bind_text(query, 1, c.pattern, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(query, 0), c.match ? 1 : 0) << c.pattern << " on " << c.text;
    sqlite3_reset(query);
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(query);

  // LIKE gives -1 or 0 and Null when either side is NULL. Numbers are matched as text, and '%' is
  // an ordinary character, not a wildcard.
  ExpectAll({
      {"'abc' LIKE 'a*'", "-1"},
      {"'a*' LIKE 'abc'", "0"},
      {"'abc' NOT LIKE 'a*'", "0"},
      {"123 LIKE '1#3'", "-1"},
      {"NULL LIKE 'a'", "Null"},
      {"'a' LIKE NULL", "Null"},
      {"'a%' LIKE 'a%'", "-1"},
      {"'ab' LIKE 'a%'", "0"},
  });
}

}  // namespace
}  // namespace vx::db
