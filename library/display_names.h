#pragma once
// Record display names from the metadata: each Class row's display
// template View, whose parts are separated by "%":
//   a literal (neither "[" nor "{"): shown as it is;
//   a column "[name]": the record's value of that column and a space;
//   a lookup "{SQL…[name]…}": the column's value completes the SQL text,
//     whose first field and a space are shown.
// Before each contribution the text so far, when not empty, is trimmed and
// ", " appended; a column or lookup that finds nothing (no row or Null)
// contributes nothing, while a blank text is shown as it is.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::library {

// The parts of a template: cut at every "%" (a text without "%" is one
// part; a trailing "%" gives a last part ""). More than 256 parts raise
// DbError 6 (overflow).
std::vector<std::string> SplitViewTemplate(const std::string& text);

// The display text of record `record` of class `classId` by its template;
// with firstPartOnly only the first part. Faults of the template raise
// DbError 6 (overflow) and are never read past: a "]" missing or before its
// "[", a lookup without a "[" after its "{", a bracket beyond the 255th
// character of its part. A bad column or lookup raises the database's
// error; a class without a row 3021; a Null View 94.
std::string BuildViewText(std::int32_t classId, std::int32_t record, bool firstPartOnly);

// The display text of a record (withChain false), or the chain of its
// parents (withChain true): for each class above `classId`
// (ClassDependences, by Type, Rang and Kin) its ClassName, a space and the
// first part of the display text of that class's current record
// (CurrentSelection), joined by " * ". "" for a class without a Class row.
std::string GetRecordDescription(std::int32_t record, std::int32_t classId, bool withChain);

}  // namespace vx::library
