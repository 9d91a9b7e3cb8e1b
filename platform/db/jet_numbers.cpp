// Conversion and arithmetic functions: Val, CLng, CInt, CByte, CDbl, CSng,
// CCur, CBool, CStr, Str, CDate, IsNumeric, IsDate, Hex, Oct, Int, Fix, Sgn
// and Round. Out-of-range results raise Overflow (6), texts that are no
// number Type mismatch (13), Null where a value is needed Invalid use of
// Null (94).
#include <cmath>
#include <limits>
#include <string>

#include "platform/db/jet_internal.h"

namespace vx::db::jetfn {

namespace {

// Bits is 4 for Hex and 3 for Oct. The value is rounded half to even to a 64-bit whole number. A
// negative value within Long range keeps only its low 32 bits: -1 gives "FFFFFFFF" and
// "37777777777". Below that range, all 64 bits are shown.
template <int Bits>
void FnRadix(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::int64_t v =
      ToWhole(NumArg(argv[0]), std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  std::uint64_t u = static_cast<std::uint64_t>(v);
  if (v < 0 && v >= kLongMin) u &= 0xFFFFFFFFu;  // a negative Long shows its 32 bits
  std::string out;
  // Digits are prepended, lowest first; the do-while writes "0" for zero.
  do {
    out.insert(out.begin(), "0123456789ABCDEF"[u & ((1u << Bits) - 1)]);
    u >>= Bits;
  } while (u != 0);
  ResultText(ctx, out);
}

void FnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  // A number argument is turned into text first and then read as Val reads a text.
  ResultNum(ctx, ValOf(ValueText(argv[0])));
}

// Lo and Hi set each target's range: CLng Long, CInt −32768..32767, CByte 0..255. ToWhole rounds
// half to even, so CInt(2.5) is 2 and CInt(3.5) is 4; a result outside the range raises Overflow.
template <std::int64_t Lo, std::int64_t Hi>
void FnWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_int64(ctx, ToWhole(NumArg(argv[0]), Lo, Hi));
}

void FnCDbl(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_double(ctx, NumArg(argv[0]).AsDouble()); }

// A magnitude beyond float's maximum raises Overflow. Otherwise the value is kept to 7 significant
// decimal digits but stored as a double, so 1/3 gives 0.3333333.
void FnCSng(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const double v = NumArg(argv[0]).AsDouble();
  if (std::fabs(v) > std::numeric_limits<float>::max()) Throw(err::Overflow);
  sqlite3_result_double(ctx, ToDouble(DecimalOf(v, 7)));
}

void FnCCur(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Rounded half to even to 4 decimals on the decimal digits, not on the binary double: 2.00005
  // gives 2.0000, and 2.00015 gives 2.0002.
  Decimal d = DecimalOf(NumArg(argv[0]));
  RoundDecimal(d, 4, true);
  sqlite3_result_double(ctx, ToDouble(d));
}

void FnCBool(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Unlike most functions here, Null is an error (94) rather than a Null result.
  if (IsNull(argv[0])) Throw(err::InvalidUseOfNull);
  ResultBool(ctx, Truth(argv[0]));
}

void FnCStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) Throw(err::InvalidUseOfNull);
  ResultText(ctx, ValueText(argv[0]));
}

void FnStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  const std::string s = NumText(*n, '.');
  // Zero and positive numbers get a leading space where a sign would stand: 5 gives " 5" and -5
  // gives "-5". The separator is always '.'.
  ResultText(ctx, n->IsNegative() ? s : " " + s);
}

void FnCDate(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_double(ctx, DateOf(argv[0])); }

void FnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (TypeOf(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return ResultBool(ctx, true);
    case SQLITE_TEXT: {
      bool numeric = false;
      // A parse that throws counts as "not numeric" instead of failing the query; Null and bytes
      // give False.
      try {
        numeric = ParseNumberText(RawText(argv[0])).has_value();
      } catch (const VbError&) {
        numeric = false;
      }
      return ResultBool(ctx, numeric);
    }
    default: return ResultBool(ctx, false);
  }
}

void FnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Only texts can count as dates; a number, even a valid OLE date, gives False.
  ResultBool(ctx, TypeOf(argv[0]) == SQLITE_TEXT && ParseDateText(RawText(argv[0])).has_value());
}

// Op decides the direction: Int floors and Fix truncates, so -2.5 gives -3 and -2. Integers pass
// through unchanged.
template <double (*Op)(double)>
void FnRoundWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  if (n->isInt) return sqlite3_result_int64(ctx, n->i);
  ResultWhole(ctx, Op(n->d));
}

double Floor(double v) { return std::floor(v); }

double Trunc(double v) { return std::trunc(v); }

void FnSgn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  // Gives -1, 0 or 1, or Null for Null.
  sqlite3_result_int(ctx, n->IsNegative() ? -1 : (n->IsZero() ? 0 : 1));
}

// Round(x[, digits]) half to even on the decimal digits of x.
void FnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  // The digits argument is checked before the Null test, so Round(Null, 30) still raises Invalid
  // procedure call (5).
  const std::int64_t digits = argc > 1 ? LongArg(argv[1]) : 0;
  if (digits < 0 || digits > 22) Throw(kInvalidCall);
  if (!n) return sqlite3_result_null(ctx);
  if (n->isInt) return sqlite3_result_int64(ctx, n->i);
  // Infinities and NaN have no decimal digits to round and are returned as they are.
  if (!std::isfinite(n->d)) return sqlite3_result_double(ctx, n->d);
  Decimal d = DecimalOf(n->d);
  RoundDecimal(d, static_cast<int>(digits), true);
  const double v = ToDouble(d);
  // With no decimals the result is whole and may come back as an integer: Round(2.5) gives 2,
  // while Round(0.125, 2) gives 0.12 as a double.
  if (digits == 0) return ResultWhole(ctx, v);
  sqlite3_result_double(ctx, v);
}

}  // namespace

std::span<const FunctionDef> NumberFunctions() {
  static const FunctionDef kFunctions[] = {
      {"jet_hex", 1, 1, Guarded<FnRadix<4>>},
      {"jet_oct", 1, 1, Guarded<FnRadix<3>>},
      {"jet_val", 1, 1, Guarded<FnVal>},
      {"jet_clng", 1, 1, Guarded<FnWhole<kLongMin, kLongMax>>},
      {"jet_cint", 1, 1, Guarded<FnWhole<-32768, 32767>>},
      {"jet_cbyte", 1, 1, Guarded<FnWhole<0, 255>>},
      {"jet_cdbl", 1, 1, Guarded<FnCDbl>},
      {"jet_csng", 1, 1, Guarded<FnCSng>},
      {"jet_ccur", 1, 1, Guarded<FnCCur>},
      {"jet_cbool", 1, 1, Guarded<FnCBool>},
      {"jet_cstr", 1, 1, Guarded<FnCStr>},
      {"jet_str", 1, 1, Guarded<FnStr>},
      {"jet_cdate", 1, 1, Guarded<FnCDate>},
      {"jet_cvdate", 1, 1, Guarded<FnCDate>},
      {"jet_isnumeric", 1, 1, Guarded<FnIsNumeric>},
      {"jet_isdate", 1, 1, Guarded<FnIsDate>},
      {"jet_int", 1, 1, Guarded<FnRoundWhole<Floor>>},
      {"jet_fix", 1, 1, Guarded<FnRoundWhole<Trunc>>},
      {"jet_sgn", 1, 1, Guarded<FnSgn>},
      {"jet_round", 1, 2, Guarded<FnRound>},
  };
  return kFunctions;
}

}  // namespace vx::db::jetfn

namespace vx::db {

void ResultOfVal(sqlite3_context* ctx, std::string_view text) {
  // Guarded like the registered functions, so a failure inside ValOf becomes this function's
  // error.
  jetfn::GuardedCall(ctx, [&] { jetfn::ResultNum(ctx, jetfn::ValOf(text)); });
}

void ResultFailure(sqlite3_context* ctx, int number, std::string_view text) {
  // Builds the message directly rather than through ErrorMessage, so any number and text the
  // caller gives are passed on as they are.
  const std::string message = std::string(kErrorPrefix) + std::to_string(number) + ":" + std::string(text);
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

}  // namespace vx::db
