#pragma once
// The lists on the cards, filled from a ListQuery: "{" + SQL + "}" + column
// widths in per cent separated by ";" (at most 21 widths, each 0 to 255; a
// width of 0 hides its column). Column j shows field j of the result, its
// header the field's name; field 0 is the item text, the others sub-items.
#include <QString>
#include <string>
#include <vector>

namespace vx::forms {

struct ListQueryText {
  std::string sql;          // between the first "{" and the first "}" (the whole text without "{")
  std::vector<int> widths;  // one per column
};

// Splits a ListQuery. A width that is not a whole number from 0 to 255, or
// more than 21 widths, raise DbError 13 (type mismatch), 6 (overflow) and 9
// (subscript out of range); nothing is read past the text. A text without
// widths after "}" gives one column of width 0; a trailing ";" one more
// column of width 0.
ListQueryText ParseListQuery(const std::string& text);

// The statement with the link filter put into every upper-case "WHERE":
// after "WHERE " comes " " + filter + " AND ", so that only the record's
// rows remain. A "WHERE" not followed by a space gets " " + filter + " AND "
// right after it. Words in other cases are not touched.
std::string InsertLinkFilter(const std::string& sql, const std::string& filter);

// Fills a list view of CurrentForm from a ListQuery. queryText empty: the
// Query of the FormControls row (types 3 and 4) named controlName; else
// queryText, into the list view named controlName, or the one bound last
// when that name finds none. linkMode -1: in StateView the check boxes go
// and the filter narrows the statement to the current record; in StateNew
// and StateEdit check boxes show every row, the record's rows ticked.
// `filter` ("field=value"; empty: the class's Table.TableId = its current
// record code, which the caller receives) is in and out. Errors of the
// statement, the widths or the Class row reach the caller; the list keeps
// what it had when the metadata names no list.
void FillQueryList(const std::string& queryText, const QString& controlName, int linkMode, std::string& filter);

}  // namespace vx::forms
