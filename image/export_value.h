#pragma once
// The values of a panel image: where a rule row's `source` text takes its
// value from (EvaluateExportSource) and how the value is put into the image
// by a conversion code (PutExportValue).
//
// Source texts, told apart in this order (case-sensitive):
//   - no "GetParametr", reads as a number: that number (rounded to a whole
//     32-bit number, halves to even);
//   - no "GetParametr", any other text: an SQL query on LocalBase, its
//     "?CCSS" placeholders filled from the selection; the value is the first
//     column of the first row, 0 when there is no row or the column is Null;
//   - "GetParametr" and "SELECT": a query whose select list holds parameter
//     items "GetParametr" + three-digit ParametrID + three-digit ClassID and,
//     as its last item, the record-code column of the records the items
//     belong to. The record query (SELECT + the text after the last comma
//     before the first "FROM") finds the record (no row: 0); each item
//     becomes that record's parameter value, quoted; the query then runs and
//     its first column is the value (its absolute value when it is a
//     number), or else the item substituted last;
//   - "GetParametr" without "SELECT": a parameter item at the start of the
//     text: that parameter of the record of its class that the selection
//     holds; anything after the 17 characters is ignored.
//
// Conversion codes (the `Conversion` column, compared as decimal text):
//   1 text (CP1251, trimmed, not padded), 2 byte, 3 16-bit and 4 32-bit
//   little-endian integers (Null counting as 1 for 2 to 5), 5 absolute value
//   as a byte, 6 one or two hex digits of the value's text (decimal 10 is
//   written as 0x10), 7 check byte 255 - (sum mod 256) over the index range
//   the source query's first row gives (the byte itself left out), 8
//   inverted byte, 9 nothing (the source is still evaluated), 10 32-bit
//   integer with Null as 0. Any other code writes nothing.
//
// Every failure raises vx::db::DbError (a failing query, a Null where the
// code needs a value, a number that does not fit its width, a text that is
// no number, a write past the end of the image); nothing is written then.
// A value is never written outside the image and the image never grows
// here: the builder gives each value its room.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "image/build_metadata.h"
#include "platform/db/value.h"

namespace vx::db {
class ReadTransaction;
}

namespace vx::image {

using Image = std::vector<std::uint8_t>;

// The kind of a source text (the table above).
SourceKind ClassifySource(const std::string& source);

// True when the trimmed text is a number as the program reads numbers: an
// optional sign, digits with at most one decimal point, an optional
// exponent. Empty text is no number.
bool ReadsAsNumber(const std::string& text);

// The value of a source text. Reads the selection and LocalBase
// (core::Shared()); placeholders are expanded by the tree's service.
// `params` are the values of the `?` markers a query source ends with (the
// builder's condition on the row of an iterated part): bound, not written
// into the text, so that one statement serves every row.
vx::db::Value EvaluateExportSource(const std::string& source, const std::vector<vx::db::Value>& params = {});
// The same for a source whose kind is known (ClassifySource of it).
vx::db::Value EvaluateExportSource(const std::string& source, SourceKind kind,
                                   const std::vector<vx::db::Value>& params = {});

// Writes the value of `source` into `image` at `position` by `conversion`.
// For code 7 the source is also the query of the index range.
void PutExportValue(Image& image, std::int32_t position, const std::string& conversion, const std::string& source,
                    const std::vector<vx::db::Value>& params = {});
// The same for a conversion's code (ConversionCode) and a source of a known
// kind.
void PutExportValue(Image& image, std::int32_t position, int code, const std::string& source, SourceKind kind,
                    const std::vector<vx::db::Value>& params = {});

// The code of a Conversion text: its trimmed text "1" to "10" as a number;
// 0 for any other text (which writes nothing).
int ConversionCode(const std::string& conversion);

// The values of a source for the row values of an iterated part that a
// reading for all of them at once settles (EvaluateForEveryRow), by row
// value.
class RowValues {
 public:
  // The value of row value n; nullptr when it was left out. Quickest when
  // the row values are asked for in ascending order.
  const vx::db::Value* Find(std::int32_t n) const;
  // Sets the value of row value n unless it has one.
  void Add(std::int32_t n, vx::db::Value&& v);
  void Add(std::int32_t n, const vx::db::Value& v);
  bool empty() const { return values_.empty(); }
  void Reserve(std::size_t n) { values_.reserve(n); }

 private:
  std::vector<std::pair<std::int32_t, vx::db::Value>> values_;  // ascending by row value
  template <typename V>
  void Put(std::int32_t n, V&& v);
  mutable std::size_t next_ = 0;  // where Find looks first
};

// The values of sources for every row value n of an iterated part over
// `iteration` ("table.field"), each what EvaluateExportSource(source +
// " AND " + iteration + "=?", {n}) gives, read for the whole panel with one
// statement for the sources that share their text from FROM on (a query
// with parameter items: one for the records, one for the values, the items
// read through the SQL function vx_item). A row value this cannot settle
// exactly is left out, for the caller to evaluate on its own: a source of
// another kind, a text that does not take the reading (source_text.h),
// several rows of one value that give different values (which comes first
// is the plan's choice), a value that cannot be read. Reads the packed
// parameters of the iterated table's records of `panelCode` at once
// (ReadPanelRecordImages). Only within a build (BuildReadCache): nothing
// is settled outside one.
std::vector<RowValues> EvaluateForEveryRow(const std::vector<const std::string*>& sources, const std::string& iteration,
                                           const std::vector<std::int32_t>& rows, std::int32_t panelCode);
// The same for one source, by row value.
std::unordered_map<std::int32_t, vx::db::Value> EvaluateForEveryRow(const std::string& source,
                                                                    const std::string& iteration,
                                                                    const std::vector<std::int32_t>& rows,
                                                                    std::int32_t panelCode);

// The value of `column` in the one row of `table` whose `key` column holds
// `code`, the row read whole (SELECT *) once a build and kept for every
// read of it. Nothing outside a build, when no row or more than one has
// that key, the query fails or the row has no such column: the caller then
// reads what it needs itself. `noRow` tells the first case apart: it is set
// when the query gives no row at all.
std::optional<vx::db::Value> RecordValue(const std::string& table, const std::string& key, const vx::db::Value& code,
                                         const std::string& column, bool* noRow = nullptr);
// The same for several columns of the row, in their order; nothing as
// above, or when one of them is missing.
std::optional<std::vector<vx::db::Value>> RecordValues(const std::string& table, const std::string& key,
                                                       const vx::db::Value& code,
                                                       std::initializer_list<std::string_view> columns,
                                                       bool* noRow = nullptr);

// Reads the packed parameters of every record of a class's table that
// belongs to a panel (КОД_ПРИБОРА) in one query, for the parameters the
// build reads of them after; once a build, nothing outside one. Raises
// when the query fails.
void ReadPanelRecordImages(int classId, std::int32_t panelCode);

// The passes over an iterated part: `field` of the rows of `table` that
// belong to the panel (КОД_ПРИБОРА), in the order of `field`. Within a
// build the same statement reads the packed parameters of those records
// for every class whose records `table` keeps (what ReadPanelRecordImages
// reads), when the table has such a column. Raises when the query fails.
std::vector<vx::db::Value> ReadPassRows(const std::string& table, const std::string& field, std::int32_t panelCode);

// A text of the rules or of a value with its spaces and tabs at both ends
// taken off, as the conversions and the rules compare texts.
std::string TrimBlanks(const std::string& s);

// Raises 9 (naming the bytes and the image's size) unless `count` bytes
// from `position` lie inside the image.
void NeedRoom(const Image& image, std::int64_t position, std::int64_t count);

// The writing half of PutExportValue for a value already evaluated (every
// code but 7, which needs the image's range).
void WriteConverted(Image& image, std::int32_t position, int code, const vx::db::Value& value);

// 255 - (sum of image[first..last] without image[skip]) mod 256; a range
// outside the image raises 9.
std::uint8_t CheckByte(const Image& image, std::int32_t first, std::int32_t last, std::int32_t skip);

// The value of parameter `parametrId` of record `recordCode` of class
// `classId`, read with that record as the selected one of its class (so a
// default that names the selection sees this record), the selection put back
// after. Failures raise.
vx::db::Value ReadRecordParameter(std::int32_t parametrId, std::int32_t classId, std::int32_t recordCode);

// While one lives, what the sources read is kept and read again from
// memory: the first rows of query texts, the parameters' metadata and the
// records' packed parameters (the metadata for later builds too, see
// build_metadata.h); and LocalBase reads one snapshot (a
// transaction that writes nothing, ended when it goes). A build holds one,
// for the database does not change under it; nested ones share the
// outermost.
// The metadata of the build under way, checked once when its
// BuildReadCache began; BuildMetadata::Current() when no build is.
BuildMetadata& MetadataOfBuild();

class BuildReadCache {
 public:
  BuildReadCache();
  ~BuildReadCache();
  BuildReadCache(const BuildReadCache&) = delete;
  BuildReadCache& operator=(const BuildReadCache&) = delete;

 private:
  bool owner_;
  std::unique_ptr<vx::db::ReadTransaction> snapshot_;  // ends after the cache is dropped
};

}  // namespace vx::image
