#pragma once
// The Jet functions, the Unicode case-insensitive text collation and Jet's
// LIKE, registered on an SQLite connection.
#include <string_view>

struct sqlite3;
struct sqlite3_context;

namespace vx::db {

// Name of the collation given to every text column: compares texts as Jet
// does, ignoring case in every script (Cyrillic included). Cyrillic sorts in
// alphabet order with ё right after е (ё is not equal to е); other
// characters in code point order of their case-folded form.
inline constexpr const char* kTextCollation = "JETTEXT";

// A function that fails with an engine error sets the SQLite error message
// "vxerr:<number>:<text>", e.g. "vxerr:13:Type mismatch"; the database
// layer turns such a message into DbError(number, text).
inline constexpr const char* kErrorPrefix = "vxerr:";

// Registers, on one connection:
//  - every function named by JetFunctionSqlName ("jet_iif", "jet_format" ...)
//    plus "jet_concat" (the '&' operator: Null counts as the empty text, the
//    result is Null only when every operand is Null);
//  - the aggregates jet_first and jet_last;
//  - the collation kTextCollation;
//  - like(pattern, text) with Jet's wildcards: '*' any run, '?' one
//    character, '#' one digit, [abc] [a-z] [!abc] a set; case-insensitive.
void RegisterJetFunctions(sqlite3* db);

// Sets the result of an application's SQL function to what jet_val gives
// for `text` (a number; a failure as jet_val reports it), for a function
// that hands Val a text it holds without a second call.
void ResultOfVal(sqlite3_context* ctx, std::string_view text);

// Fails an application's SQL function with the error `number` and `text`
// (the kErrorPrefix message above): the statement raises DbError(number,
// text).
void ResultFailure(sqlite3_context* ctx, int number, std::string_view text);

// Compare two UTF-8 texts the way the collation does: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
// Jet's LIKE on UTF-8 texts.
bool JetLike(std::string_view pattern, std::string_view text);

}  // namespace vx::db
