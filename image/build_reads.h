#pragma once
// What the reads of one image build share inside image/: the build's cache
// of what it has read (ReadCache, active while a BuildReadCache lives), the
// columns of rows read for every row value of an iterated part, and the
// readings of source texts. export_value.cpp reads single values through
// them, every_row.cpp the values of every row of a part.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "image/build_metadata.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

namespace vx::db {
class RowReader;
}

namespace vx::image {

inline constexpr char kItem[] = "GetParametr";
inline constexpr std::size_t kItemLength = 17;  // "GetParametr" + 3 + 3 digits

// A column of the rows of a query read for every row value of an iterated
// part (EvaluateForEveryRow): for each row value found, the value every row
// of it gives, or none when they differ.
struct RowColumn {
  std::shared_ptr<const std::vector<std::int32_t>> keys;  // the row values found, ascending
  std::vector<std::optional<vx::db::Value>> values;       // by key
  // The entry of row value n; nullptr when no row has it. `next` is where
  // the search begins (the row values are mostly asked for in ascending
  // order): it is left just after the entry found.
  const std::optional<vx::db::Value>* Find(std::int32_t n, std::size_t& next) const {
    const std::vector<std::int32_t>& k = *keys;
    if (next < k.size() && k[next] == n) return &values[next++];
    const auto at = std::lower_bound(k.begin(), k.end(), n);
    if (at == k.end() || *at != n) return nullptr;
    next = static_cast<std::size_t>(at - k.begin());
    return &values[next++];
  }
};
using RowColumnPtr = std::shared_ptr<const RowColumn>;

// What one build has read. The database does not change while an image
// is built, so a query read once with its values, or a record's packed
// parameters, serve the rest of the build; the metadata (the parameters'
// places, the Class rows) serves the builds after it too.
struct ReadCache {
  BuildMetadata& metadata = BuildMetadata::Current();
  std::unordered_map<std::string, RowColumnPtr> everyRow;  // by row column and text
  std::unordered_map<std::string, std::optional<std::vector<vx::db::Value>>>
      rows;  // first row of a query and its values
  // Records' packed parameters by class and code (BlobKey); nullptr for a
  // record without them. They point into the row sets kept here. Their
  // entries live as long as the build: taken from one pool, given back at
  // once with it (rather than one allocation for each record).
  std::pmr::monotonic_buffer_resource blobPool{512};
  std::pmr::unordered_map<std::uint64_t, const model::Image*> blobs{&blobPool};
  // The record last found there (a query's items read one record's
  // parameters one after another).
  std::uint64_t lastBlobKey = 0;
  const model::Image* lastBlob = nullptr;
  // The parameter last found in the metadata, and its place there.
  std::int32_t lastPlaceId = 0;
  const std::optional<ParameterPlace>* lastPlace = nullptr;
  std::vector<vx::db::Recordset> keptRows;
  std::deque<model::Image> keptImages;
  std::map<std::pair<int, std::int32_t>, std::int32_t> types;
  std::set<std::pair<int, std::int32_t>> panelImagesRead;  // class and panel
  // The rows of the passes ReadPassRows read (a few a build): each row's
  // value and its record codes (one for each key column), read again as
  // PassRecords asks for a key column's.
  struct PassRows {
    std::string table, field;
    std::int32_t panel = 0;
    std::vector<std::string> keys;
    std::vector<std::pair<std::int32_t, std::size_t>> numbered;  // row value, its first code
    std::vector<std::optional<std::int64_t>> codes;
    std::vector<RowColumnPtr> columns;  // by key column, once read
  };
  std::vector<PassRows> passes;
  // Records' rows read whole (RecordValue), by table, key column and code;
  // rows: 0, 1, 2 for more than one, -1 when the query failed.
  struct WholeRow {
    long rows = 0;
    std::optional<vx::db::Recordset> set;  // the one row
  };
  std::unordered_map<std::string, WholeRow> wholeRows;
};

// The cache of the build under way; nullptr outside one.
ReadCache*& ActiveCache();

// A text of the rules (or one the builder made of them and no value) with
// its placeholders expanded, those compared by "=" bound
// (tree::ExpandContextPlaceholders): its placeholders are found once for
// the rules' life, by the text.
std::string ExpandRuleText(const std::string& text, std::vector<vx::db::Value>& bound);

// A value's text as a query reads an item: trimmed. A text that the item's
// literal would not carry as it is (a placeholder's "?" would be expanded
// in it, another item would be replaced in it, a zero would end the
// statement's text) is not read through vx_item.
bool ItemTextReadable(const std::string& text);

// The Class row of a class (Table, TableId, TableType, trimmed); nothing
// when it has none. Read once for the metadata's life within a build.
const std::optional<std::vector<std::string>>& ClassRow(int classId);

// What the builder reads of a source text, read once for the rules' life
// (the reference lasts until the metadata is read anew).
const SourceReading& ReadingOf(const std::string& text);

// A value as a number of the program: numbers stay, numeric texts are read.
bool NumericValue(const vx::db::Value& v);
vx::db::Value AbsoluteValue(const vx::db::Value& v);

// The value of a query whose first column is an item alone: the item's
// text, its absolute value when it reads as a number, else the last item's
// value. A text of up to 15 digits (what packed parameters give) is read
// here as the number it is.
vx::db::Value ItemValue(const std::string& text, const vx::db::Value& last);

// The row value of a row read for every row of an iterated part: a whole
// number; nothing for Null ("= n" holds for no Null), `bad` set for any
// other value (the reading is then given up).
std::optional<std::int32_t> RowNumber(const vx::db::RowReader& row, bool& bad);

}  // namespace vx::image
