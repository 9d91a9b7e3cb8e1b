#pragma once
// Reading the text of a source query of the image rules (the Jet dialect)
// far enough to know whether it can be run once for every slot of an
// iterated part.
//
// The builder narrows an iterated part's source to the slot's row by
// appending " AND <table>.<field>=?" to it. The same rows come, in one
// statement for the whole panel, from "SELECT <table>.<field>, " followed
// by the source's select list and the rest of its text, grouped by that
// first column, when the appended condition can only narrow the source's
// own rows: a SELECT without DISTINCT or TOP, nothing aggregated outside
// the queries nested in it, one FROM and one WHERE at its top level, and a
// WHERE that is a chain of AND at its top (no OR, XOR, EQV or IMP there,
// which bind looser than AND) with nothing after it (GROUP BY, HAVING,
// ORDER BY, UNION).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::image {

struct RowQueryText {
  std::size_t list = 0;   // where the select list begins: just after SELECT
  std::size_t first = 0;  // where its first column ends: its first comma, or the FROM
  std::size_t from = 0;   // the FROM of the top level
  int selects = 0;        // SELECT keywords, those of nested queries included
  int columns = 0;        // columns of the select list (its top-level commas and one)
};

// The parts of a source query that takes the narrowing as above; nothing
// for any other text (or one this reading cannot follow: an unclosed
// literal or parenthesis, a second statement).
std::optional<RowQueryText> ReadRowQuery(std::string_view text);

// A source that reads one column of the row of a table whose key column
// holds the selection's code: "SELECT <column> FROM <table> WHERE
// <key>=?CCSS" and nothing else.
struct SingleRowRead {
  std::string column, table, key;
};
std::optional<SingleRowRead> ReadSingleRowRead(std::string_view text);
// A source that reads one column of the rows of a table whose key column
// holds the selection's code, each row of the table at least once and
// every row that repeats one with the table's own column: the form above,
// or "SELECT <table>.<column> FROM <table> LEFT JOIN <other> ON <condition>
// WHERE <table>.<key>=?CCSS" (a left join keeps every row of its left
// table).
std::optional<SingleRowRead> ReadTableRowsRead(std::string_view text);

// A parameter item of a source text: "GetParametr" with its ParametrID and
// ClassID (three digits each). [begin, end) is what reading it replaces:
// the item, or the call "Val(item)" when the item is Val's whole argument
// (`inVal`).
struct ItemAt {
  std::size_t at = 0;
  int parametrId = 0;
  int classId = 0;
  std::size_t begin = 0, end = 0;
  bool inVal = false;
};

// Every parameter item of the text, in the order of the text, when each
// stands outside the text's literals and before `end`; nothing otherwise
// (or when an item's six digits are missing).
std::optional<std::vector<ItemAt>> ItemsBefore(std::string_view text, std::size_t end);

}  // namespace vx::image
