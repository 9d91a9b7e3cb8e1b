// The Jet functions, called through SQL on the scratch database with the
// input's values bound as their arguments. An input is lines: the first
// names the function ("Format", "DateAdd", "Like" …), each further line is
// one argument whose first character gives its kind:
//   s<text>  i<whole number>  f<floating number>  d<date literal or OLE number>  n (Null)
// a line with another first character is a text as it stands. Also the text
// collation and Jet's LIKE, called directly, with their own rules checked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/scratch_database.h"
#include "platform/db/error.h"
#include "platform/db/jet_functions.h"
#include "platform/db/jet_sql.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

using namespace vx;

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

db::Value Argument(std::string_view line) {
  if (line.empty()) return db::Value(std::string());
  const std::string rest(line.substr(1));
  switch (line.front()) {
    case 's': return db::Value(rest);
    case 'i': return db::Value(static_cast<long long>(std::strtoll(rest.c_str(), nullptr, 10)));
    case 'f': return db::Value(std::strtod(rest.c_str(), nullptr));
    case 'd':
      if (auto d = db::ParseDateLiteral(rest)) return db::Value::Date(*d);
      return db::Value::Date(std::strtod(rest.c_str(), nullptr));
    case 'n': return db::Value();
    default: return db::Value(std::string(line));
  }
}

void CheckCollation(std::string_view a, std::string_view b) {
  if (db::CompareText(a, a) != 0 || Sign(db::CompareText(a, b)) != -Sign(db::CompareText(b, a))) {
    std::fprintf(stderr, "the text collation is not an order\n");
    std::abort();
  }
  (void)db::JetLike(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ScratchDatabase::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos <= input.size() && lines.size() < 8;) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    lines.push_back(input.substr(pos, end - pos));
    pos = end + 1;
  }
  if (lines.size() >= 3) CheckCollation(lines[1], lines[2]);

  const std::string_view name = lines.front();
  const bool like = name.size() == 4 && db::JetFunctionSqlName(name).empty() && (name[0] | 0x20) == 'l' &&
                    (name[1] | 0x20) == 'i' && (name[2] | 0x20) == 'k' && (name[3] | 0x20) == 'e';
  if (!like && db::JetFunctionSqlName(name).empty()) return 0;

  std::vector<db::Value> args;
  for (std::size_t i = 1; i < lines.size(); ++i) args.push_back(Argument(lines[i]));
  std::string sql;
  if (like) {
    if (args.size() != 2) return 0;
    sql = "SELECT (? Like ?) AS r";
  } else {
    sql = "SELECT " + std::string(name) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) sql += i ? ", ?" : "?";
    sql += ") AS r";
  }

  fuzz::ScratchDatabase& scratch = fuzz::ScratchDatabase::Get();
  db::Database& database = scratch.Begin();
  try {
    db::Recordset rs = database.OpenRecordset(sql, args);
    if (!rs.Eof()) (void)rs[0].ToText();
  } catch (const db::DbError&) {
  }
  scratch.End();
  return 0;
}
