#include "image/export_value.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/parameter_values.h"
#include "image/item_function.h"
#include "image/source_text.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"
#include "platform/db/jet_sql.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "tree/tree_engine.h"

namespace vx::image {

using vx::db::Recordset;
using vx::db::Value;

namespace {

constexpr char kItem[] = "GetParametr";
constexpr std::size_t kItemLength = 17;  // "GetParametr" + 3 + 3 digits

int ThreeDigits(const std::string& text, std::size_t at, const std::string& source) {
  if (at + 3 > text.size()) vx::db::Raise(vx::db::err::TypeMismatch, "элемент параметра в источнике: " + source);
  for (std::size_t i = at; i < at + 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i])))
      vx::db::Raise(vx::db::err::TypeMismatch, "элемент параметра в источнике: " + source);
  return (text[at] - '0') * 100 + (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
}

// A column of the rows of a query read for every row value of an iterated
// part (EvaluateForEveryRow): for each row value found, the value every row
// of it gives, or none when they differ.
struct RowColumn {
  std::shared_ptr<const std::vector<std::int32_t>> keys;  // the row values found, ascending
  std::vector<std::optional<Value>> values;               // by key
  // The entry of row value n; nullptr when no row has it. `next` is where
  // the search begins (the row values are mostly asked for in ascending
  // order): it is left just after the entry found.
  const std::optional<Value>* Find(std::int32_t n, std::size_t& next) const {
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
  std::unordered_map<std::string, RowColumnPtr> everyRow;                   // by row column and text
  std::unordered_map<std::string, std::optional<std::vector<Value>>> rows;  // first row of a query and its values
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
  std::vector<Recordset> keptRows;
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
    std::optional<Recordset> set;  // the one row
  };
  std::unordered_map<std::string, WholeRow> wholeRows;
};

std::uint64_t BlobKey(int classId, std::int32_t code) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(classId)) << 32) | static_cast<std::uint32_t>(code);
}

ReadCache*& ActiveCache() {
  static ReadCache* cache = nullptr;
  return cache;
}

// The first row of a query (its placeholders already expanded) with the
// values of its markers; nothing when it has no row. `also` is what the
// answer depends on besides the text and the markers (the parameter items
// a query reads through vx_item).
std::optional<std::vector<Value>> FirstRow(const std::string& sql, const std::vector<Value>& params = {},
                                           const std::vector<std::string>& also = {}) {
  ReadCache* cache = ActiveCache();
  std::string key;
  if (cache) {
    key = sql;
    for (const Value& v : params) key += '\x1f' + v.ToText();
    for (const std::string& t : also) key += '\x1e' + t;
    const auto hit = cache->rows.find(key);
    if (hit != cache->rows.end()) return hit->second;
  }
  Recordset rs = core::Shared().LocalBase.OpenRecordset(sql, params);
  std::optional<std::vector<Value>> row;
  if (!rs.Eof()) {
    row.emplace();
    for (int i = 0; i < rs.FieldCount(); ++i) row->push_back(rs[i]);
  }
  if (cache) cache->rows.emplace(std::move(key), row);
  return row;
}

// A text of the rules (or one the builder made of them and no value) with
// its placeholders expanded, those compared by "=" bound
// (tree::ExpandContextPlaceholders): its placeholders are found once for
// the rules' life, by the text.
std::string ExpandRuleText(const std::string& text, std::vector<Value>& bound) {
  ReadCache* cache = ActiveCache();
  if (!cache) return tree::ExpandContextPlaceholders(text, bound);
  auto& known = cache->metadata.placeholders;
  auto hit = known.find(text);
  if (hit == known.end()) hit = known.emplace(text, tree::ContextPlaceholders(text)).first;
  return hit->second.Expand(bound);
}

// The first row of a query source: its placeholders expanded, those
// compared by "=" bound (ExpandRuleText), followed by the values of the
// markers the builder appended. `ruleText`: false for a text that carries
// values (a literal item), whose placeholders are not kept.
std::optional<std::vector<Value>> SourceRow(const std::string& source, const std::vector<Value>& appended,
                                            const std::vector<std::string>& also = {}, bool ruleText = true) {
  std::vector<Value> params;
  const std::string sql = ruleText ? ExpandRuleText(source, params) : tree::ExpandContextPlaceholders(source, params);
  params.insert(params.end(), appended.begin(), appended.end());
  return FirstRow(sql, params, also);
}

// A value's text as a query reads an item: trimmed. A text that the item's
// literal would not carry as it is (a placeholder's "?" would be expanded
// in it, another item would be replaced in it, a zero would end the
// statement's text) is not read through vx_item.
bool ItemTextReadable(const std::string& text) {
  return text.find('?') == std::string::npos && text.find(kItem) == std::string::npos &&
         text.find('\0') == std::string::npos;
}

const std::optional<std::vector<std::string>>& ClassRow(int classId) {
  ReadCache* cache = ActiveCache();
  static std::optional<std::vector<std::string>> uncached;
  auto load = [&]() -> std::optional<std::vector<std::string>> {
    Recordset cls = core::Shared().LocalBase.OpenRecordset(
        "SELECT [Table], TableId, TableType FROM Class WHERE ClassID=?", {classId});
    if (cls.Eof()) return std::nullopt;
    return std::vector<std::string>{TrimBlanks(cls[0].ToText()), TrimBlanks(cls[1].ToText()),
                                    TrimBlanks(cls[2].ToText())};
  };
  if (!cache) return uncached = load();
  auto& classes = cache->metadata.classes;
  auto hit = classes.find(classId);
  if (hit == classes.end()) hit = classes.emplace(classId, load()).first;
  return hit->second;
}

// The record query of a query with parameter items: SELECT and the text
// after the last comma before its first FROM; nothing without either.
std::optional<std::string> RecordQuery(const std::string& source) {
  const auto from = source.find("FROM");
  if (from == std::string::npos) return std::nullopt;
  const auto comma = source.substr(0, from + 1).rfind(',');
  if (comma == std::string::npos) return std::nullopt;
  return "SELECT " + source.substr(comma + 1);
}

// What the builder reads of a source text, read once for the rules' life
// (the reference lasts until the metadata is read anew).
const SourceReading& ReadingOf(const std::string& text) {
  auto& readings = (ActiveCache() ? ActiveCache()->metadata : BuildMetadata::Current()).readings;
  const auto known = readings.find(text);
  if (known != readings.end()) return known->second;
  SourceReading r;
  r.shape = ReadRowQuery(text);
  r.single = ReadSingleRowRead(text);
  r.tableRows = r.single ? r.single : ReadTableRowsRead(text);
  r.recordQuery = RecordQuery(text);
  const auto from = text.find("FROM");
  if (from != std::string::npos) r.items = ItemsBefore(text, from);
  if (r.shape && r.items && !r.items->empty())
    r.firstItemAlone = TrimBlanks(text.substr(r.shape->list, r.shape->first - r.shape->list)) ==
                       text.substr((*r.items)[0].at, kItemLength);
  return readings.emplace(text, std::move(r)).first->second;
}

// The first row of a query: a column of the row of the record the
// selection names comes from the record's row, read whole once a build.
std::optional<std::vector<Value>> RecordRow(const std::string& recordQuery, const std::vector<Value>& params) {
  if (params.empty() && ActiveCache()) {
    if (const auto& single = ReadingOf(recordQuery).single) {
      std::vector<Value> bound;
      ExpandRuleText(recordQuery, bound);
      bool none = false;
      if (bound.size() == 1) {
        if (auto v = RecordValue(single->table, single->key, bound.front(), single->column, &none))
          return std::vector<Value>{std::move(*v)};
        if (none) return std::nullopt;
      }
    }
  }
  return SourceRow(recordQuery, params);
}

// The first column of a query's first row, 0 for none or Null.
Value FirstValue(const std::string& sql, const std::vector<Value>& params) {
  const auto row = RecordRow(sql, params);
  if (!row || row->empty() || (*row)[0].IsNull()) return Value(0);
  return (*row)[0];
}

// A value as a number of the program: numbers stay, numeric texts are read.
bool NumericValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Integer:
    case Value::Kind::Double: return true;
    case Value::Kind::Text: return ReadsAsNumber(v.ToText());
    default: return false;
  }
}

Value AbsoluteValue(const Value& v) {
  if (v.kind() == Value::Kind::Integer) return Value(static_cast<long long>(std::llabs(v.ToInt64())));
  const double d = std::fabs(v.ToDouble());
  if (d == std::floor(d) && d < 9.0e15) return Value(static_cast<long long>(d));
  return Value(d);
}

// The value of a query whose first column is an item alone: the item's
// text, its absolute value when it reads as a number, else the last item's
// value. A text of up to 15 digits (what packed parameters give) is read
// here as the number it is.
Value ItemValue(const std::string& text, const Value& last) {
  const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() > sign && text.size() - sign <= 15 &&
      std::all_of(text.begin() + static_cast<std::ptrdiff_t>(sign), text.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    long long v = 0;
    for (std::size_t i = sign; i < text.size(); ++i) v = v * 10 + (text[i] - '0');
    return Value(v);
  }
  const Value first(text);
  return NumericValue(first) ? AbsoluteValue(first) : last;
}

// A record-selection guard: the record's code (and type) stand in the
// selection of its class while a parameter of it is read.
class RecordSelection {
 public:
  RecordSelection(std::int32_t classId, std::int32_t recordCode) : classId_(classId) {
    model::SelectionArray& sel = core::Shared().CurrentSelection;
    if (!sel.Contains(model::sel::Type, classId)) return;
    active_ = true;
    code_ = sel(model::sel::Code, classId);
    type_ = sel(model::sel::Type, classId);
    if (code_ == recordCode) return;
    sel(model::sel::Code, classId) = recordCode;
    sel(model::sel::Type, classId) = RecordType(classId, recordCode);
  }
  ~RecordSelection() {
    if (!active_) return;
    model::SelectionArray& sel = core::Shared().CurrentSelection;
    sel(model::sel::Code, classId_) = code_;
    sel(model::sel::Type, classId_) = type_;
  }
  RecordSelection(const RecordSelection&) = delete;
  RecordSelection& operator=(const RecordSelection&) = delete;

 private:
  // The type column of a record by the Class row of its class; 0 when the
  // class has none or the record is missing.
  static std::int32_t RecordType(std::int32_t classId, std::int32_t recordCode) {
    ReadCache* cache = ActiveCache();
    if (cache) {
      const auto hit = cache->types.find({classId, recordCode});
      if (hit != cache->types.end()) return hit->second;
    }
    std::int32_t type = 0;
    const auto& cls = ClassRow(classId);
    if (cls && !(*cls)[2].empty()) {
      const auto row =
          FirstRow("SELECT " + (*cls)[2] + " FROM " + (*cls)[0] + " WHERE " + (*cls)[1] + "=?", {Value(recordCode)});
      if (row && !row->empty() && !(*row)[0].IsNull()) type = (*row)[0].ToLong();
    }
    if (cache) cache->types.emplace(std::pair{classId, recordCode}, type);
    return type;
  }

  std::int32_t classId_;
  bool active_ = false;
  std::int32_t code_ = 0;
  std::int32_t type_ = 0;
};

Value EvaluateQueryWithItems(const std::string& source, const std::vector<Value>& params) {
  const auto from = source.find("FROM");
  if (from == std::string::npos) vx::db::Raise(vx::db::err::SyntaxError, source);
  const SourceReading& reading = ReadingOf(source);
  const auto recordQuery = reading.recordQuery;
  auto items = reading.items;  // copies: the reading does not outlive the metadata
  if (!recordQuery) vx::db::Raise(vx::db::err::SyntaxError, source);
  const auto records = RecordRow(*recordQuery, params);
  if (!records) return Value(0);
  if (records->empty()) vx::db::Raise(vx::db::err::SyntaxError, source);
  const std::int32_t record = (*records)[0].ToLong();
  // Items in the select list are read through vx_item; the query's text,
  // and so its plan and the order of its rows, are then the same for every
  // record. Items elsewhere are written into the text as literals.
  if (items && ItemFunctionReady()) {
    ItemTexts texts;
    std::vector<std::string>& own = texts[0];
    Value last;
    for (const ItemAt& item : *items) {
      last = ReadRecordParameter(item.parametrId, item.classId, record);
      own.push_back(last.kind() == Value::Kind::Integer ? std::to_string(last.ToInt64()) : TrimBlanks(last.ToText()));
    }
    bool readable = true;
    for (const std::string& t : own) readable = readable && ItemTextReadable(t);
    if (readable) {
      ActiveItemTexts active(texts);
      std::string sql;
      AppendReadingItems(sql, source, 0, source.size(), *items, 0, "0");
      const auto row = SourceRow(sql, params, own);
      if (row && !row->empty() && NumericValue((*row)[0])) return AbsoluteValue((*row)[0]);
      return last;
    }
  }
  std::string text = source;
  Value last;
  for (std::size_t g; (g = text.find(kItem)) != std::string::npos;) {
    const int parametrId = ThreeDigits(text, g + 11, source);
    const int classId = ThreeDigits(text, g + 14, source);
    last = ReadRecordParameter(parametrId, classId, record);
    text.replace(g, kItemLength, vx::db::QuoteText(TrimBlanks(last.ToText())));
  }
  const auto row = SourceRow(text, params, {}, false);
  if (row && !row->empty() && NumericValue((*row)[0])) return AbsoluteValue((*row)[0]);
  return last;
}

Value EvaluateParameterItem(const std::string& source) {
  const int parametrId = ThreeDigits(source, 11, source);
  const int classId = ThreeDigits(source, 14, source);
  const model::SelectionArray& sel = core::Shared().CurrentSelection;
  const std::int32_t record = sel.Contains(model::sel::Code, classId) ? sel(model::sel::Code, classId) : 0;
  return ReadRecordParameter(parametrId, classId, record);
}

}  // namespace

bool ReadsAsNumber(const std::string& text) {
  const auto b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string_view t = std::string_view(text).substr(b, text.find_last_not_of(" \t") - b + 1);
  std::size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  bool digits = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool exponent = false;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) exponent = true;
    if (!exponent) return false;
  }
  return i == t.size();
}

SourceKind ClassifySource(const std::string& source) {
  if (source.find(kItem) == std::string::npos) return ReadsAsNumber(source) ? SourceKind::Number : SourceKind::Query;
  return source.find("SELECT") != std::string::npos ? SourceKind::QueryWithItems : SourceKind::ParameterItem;
}

namespace {

// The place of a parameter's field, read once (into the build's metadata).
const std::optional<ParameterPlace>& PlaceOf(ReadCache& cache, std::int32_t parametrId) {
  auto& places = cache.metadata.parameters;
  auto p = places.find(parametrId);
  if (p == places.end()) {
    std::optional<ParameterPlace> meta;
    // The field's place as model::GetParametrOffset gives it, in the same query.
    Recordset row = core::Shared().LocalBase.OpenRecordset(
        "SELECT Field, TypeValue, SizeValue, (SELECT Sum(P.SizeValue) FROM Parametr AS P WHERE "
        "P.ParametrID<Parametr.ParametrID AND P.ClassID=Parametr.ClassID) FROM Parametr WHERE ParametrId=?",
        {parametrId});
    if (!row.Eof()) {
      meta.emplace();
      meta->packed = TrimBlanks(row[0].ToText()).empty();
      meta->type = row[1].IsNull() ? 0 : row[1].ToLong();
      meta->size = row[2].IsNull() ? 0 : row[2].ToLong();
      meta->offset = row[3].IsNull() ? 0 : model::ToInt16Value(row[3]);
    }
    p = places.emplace(parametrId, meta).first;
  }
  return p->second;
}

// A packed parameter of a record from what the build has read already;
// nothing when it needs the full reading (a column of its own, a record
// without packed parameters, whose value is the default).
std::optional<Value> CachedParameter(ReadCache& cache, std::int32_t parametrId, std::int32_t classId,
                                     std::int32_t recordCode) {
  // The parameter last asked for first: a source's items are asked for
  // record after record.
  const std::optional<ParameterPlace>* place = nullptr;
  if (cache.lastPlace && cache.lastPlaceId == parametrId) {
    place = cache.lastPlace;
  } else {
    place = &PlaceOf(cache, parametrId);
    cache.lastPlaceId = parametrId;
    cache.lastPlace = place;
  }
  if (!*place || !(*place)->packed) return std::nullopt;
  const std::uint64_t key = BlobKey(classId, recordCode);
  const model::Image* image = nullptr;
  if (cache.lastBlob && cache.lastBlobKey == key) {
    image = cache.lastBlob;
  } else {
    auto b = cache.blobs.find(key);
    if (b == cache.blobs.end()) {
      const model::Image* blob = nullptr;
      const auto& cls = ClassRow(classId);
      if (cls) {
        bool none = false;
        if (const auto whole = RecordValue((*cls)[0], (*cls)[1], Value(recordCode), "ДАННЫЕ", &none)) {
          if (whole->kind() == Value::Kind::Binary) blob = &cache.keptImages.emplace_back(whole->AsBytes());
        } else if (!none) {
          const auto row =
              FirstRow("SELECT ДАННЫЕ FROM " + (*cls)[0] + " WHERE " + (*cls)[1] + "=?", {Value(recordCode)});
          if (row && !row->empty() && (*row)[0].kind() == Value::Kind::Binary)
            blob = &cache.keptImages.emplace_back((*row)[0].AsBytes());
        }
      }
      b = cache.blobs.emplace(key, blob).first;
    }
    image = b->second;
    if (image) {
      cache.lastBlobKey = key;
      cache.lastBlob = image;
    }
  }
  if (!image) return std::nullopt;
  const ParameterPlace& meta = **place;
  std::optional<Value> v = model::ReadParametrValue(*image, meta.offset, meta.type, meta.size);
  if (!v)
    vx::db::Raise(9, "образ записи " + std::to_string(recordCode) + " (" + std::to_string(image->size()) +
                         " байт) не содержит параметра " + std::to_string(parametrId));
  return v;
}

}  // namespace

namespace {

// The one row of a record (see RecordValue); nothing when there is not
// exactly one, `noRow` set when there is none.
const Recordset* WholeRowOf(const std::string& table, const std::string& key, const Value& code, bool* noRow) {
  if (noRow) *noRow = false;
  ReadCache* cache = ActiveCache();
  if (!cache) return nullptr;
  std::string id;
  id.reserve(table.size() + key.size() + 24);
  id.append(table).append(1, '\x1f').append(key).append(1, '\x1f');
  id.append(std::to_string(static_cast<int>(code.kind()))).append(1, '\x1f').append(code.ToText());
  auto whole = cache->wholeRows.find(id);
  if (whole == cache->wholeRows.end()) {
    ReadCache::WholeRow row;
    try {
      Recordset rs = core::Shared().LocalBase.OpenRecordset("SELECT * FROM " + table + " WHERE " + key + "=?", {code});
      row.rows = std::min<long>(rs.RecordCount(), 2);
      if (row.rows == 1) row.set.emplace(std::move(rs));
    } catch (const std::exception&) {
      row.rows = -1;  // the caller's own query meets the failure
    }
    whole = cache->wholeRows.emplace(std::move(id), std::move(row)).first;
  }
  const ReadCache::WholeRow& row = whole->second;
  if (row.rows == 0 && noRow) *noRow = true;
  return row.rows == 1 ? &*row.set : nullptr;
}

}  // namespace

std::optional<Value> RecordValue(const std::string& table, const std::string& key, const Value& code,
                                 const std::string& column, bool* noRow) {
  const Recordset* row = WholeRowOf(table, key, code, noRow);
  if (!row) return std::nullopt;
  const int field = row->FieldIndex(column);
  if (field < 0) return std::nullopt;
  return row->Get(field);
}

std::optional<std::vector<Value>> RecordValues(const std::string& table, const std::string& key, const Value& code,
                                               std::initializer_list<std::string_view> columns, bool* noRow) {
  const Recordset* row = WholeRowOf(table, key, code, noRow);
  if (!row) return std::nullopt;
  std::vector<Value> values;
  values.reserve(columns.size());
  for (std::string_view column : columns) {
    const int field = row->FieldIndex(column);
    if (field < 0) return std::nullopt;
    values.push_back(row->Get(field));
  }
  return values;
}

void ReadPanelRecordImages(int classId, std::int32_t panelCode) {
  ReadCache* cache = ActiveCache();
  if (!cache || !cache->panelImagesRead.insert({classId, panelCode}).second) return;
  const auto& cls = ClassRow(classId);
  if (!cls) return;
  // The row set stays with the build: the images are read where it holds them.
  Recordset& rows = cache->keptRows.emplace_back(core::Shared().LocalBase.OpenRecordset(
      "SELECT " + (*cls)[1] + ", ДАННЫЕ FROM " + (*cls)[0] + " WHERE КОД_ПРИБОРА=?", {Value(panelCode)}));
  cache->blobs.reserve(cache->blobs.size() + static_cast<std::size_t>(rows.RecordCount()));
  for (; !rows.Eof(); rows.MoveNext()) {
    if (rows[0].kind() != Value::Kind::Integer) continue;
    const std::int64_t code = rows[0].ToInt64();
    if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max()) continue;
    const Value& blob = rows[1];
    cache->blobs.emplace(BlobKey(classId, static_cast<std::int32_t>(code)),
                         blob.kind() == Value::Kind::Binary ? &blob.AsBytes() : nullptr);
  }
}

namespace {

// The row value of a row read for every row of an iterated part: a whole
// number; nothing for Null ("= n" holds for no Null), `bad` set for any
// other value (the reading is then given up).
std::optional<std::int32_t> RowNumber(const vx::db::RowReader& row, bool& bad) {
  const std::optional<std::int64_t> n = row.Integer(0);
  if (!n) {
    if (!row.IsNull(0)) bad = true;
    return std::nullopt;
  }
  const std::int64_t v = *n;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    bad = true;
    return std::nullopt;
  }
  return static_cast<std::int32_t>(v);
}

// The classes whose records `table` keeps, with their key columns, as the
// Class rows name them (trimmed, as ClassRow reads them).
const std::vector<std::pair<int, std::string>>& ClassesOfTable(const std::string& table) {
  static const std::vector<std::pair<int, std::string>> none;
  BuildMetadata& metadata = MetadataOfBuild();
  if (!metadata.classesByTable) {
    auto& byTable = metadata.classesByTable.emplace();
    Recordset rows = core::Shared().LocalBase.OpenRecordset("SELECT ClassID, [Table], TableId FROM Class");
    for (; !rows.Eof(); rows.MoveNext()) {
      if (rows[0].kind() != Value::Kind::Integer) continue;
      const std::string id = TrimBlanks(rows[2].ToText());
      if (!id.empty()) byTable[TrimBlanks(rows[1].ToText())].emplace_back(rows[0].ToLong(), id);
    }
  }
  const auto found = metadata.classesByTable->find(table);
  return found == metadata.classesByTable->end() ? none : found->second;
}

}  // namespace

std::vector<Value> ReadPassRows(const std::string& table, const std::string& field, std::int32_t panelCode) {
  std::vector<Value> passes;
  if (ReadCache* cache = ActiveCache()) {
    std::vector<std::pair<int, std::string>> classes;
    try {
      classes = ClassesOfTable(table);
    } catch (const std::exception&) {
      classes.clear();  // the passes alone
    }
    for (std::size_t i = 0; i < classes.size();)
      if (cache->panelImagesRead.count({classes[i].first, panelCode}))
        classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    if (!classes.empty()) {
      std::vector<std::string> keys;
      for (const auto& [cls, key] : classes)
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      std::string sql = "SELECT " + field;
      for (const std::string& key : keys) sql += ", " + key;
      sql += ", ДАННЫЕ FROM " + table + " WHERE КОД_ПРИБОРА=? ORDER BY " + field;
      // Read as the rows are stepped: the images are kept with the build.
      const int width = static_cast<int>(keys.size()) + 2;
      const int blobColumn = width - 1;
      std::vector<int> codeColumn;  // of each class
      for (const auto& [cls, key] : classes)
        codeColumn.push_back(1 + static_cast<int>(std::find(keys.begin(), keys.end(), key) - keys.begin()));
      std::vector<std::pair<std::uint64_t, const model::Image*>> found;
      // Room for the rows of most panels at once, rather than growing row by row.
      passes.reserve(16);
      found.reserve(16);
      std::vector<std::optional<std::int64_t>> codes(static_cast<std::size_t>(blobColumn));
      // Each row's value and its record codes, for the queries with items
      // that read their records by the passes (PassRecords).
      ReadCache::PassRows kept{table, field, panelCode, keys, {}, {}, {}};
      bool numberless = false;  // a row value that is no whole number
      bool read = false;
      try {
        read = core::Shared().LocalBase.ForEachRow(sql, {Value(panelCode)}, [&](const vx::db::RowReader& row) {
          if (row.Count() != width) return false;
          passes.push_back(row[0]);
          Value blob = row[blobColumn];
          const model::Image* image = nullptr;
          // Each key column read once a row (classes may share one).
          for (int column = 1; column < blobColumn; ++column)
            codes[static_cast<std::size_t>(column)] = row.Integer(column);
          if (const auto n = RowNumber(row, numberless)) {
            kept.numbered.emplace_back(*n, kept.codes.size());
            kept.codes.insert(kept.codes.end(), codes.begin() + 1, codes.end());
          }
          for (std::size_t k = 0; k < classes.size(); ++k) {
            const std::optional<std::int64_t>& code = codes[static_cast<std::size_t>(codeColumn[k])];
            if (!code) continue;
            const std::int64_t c = *code;
            if (c < std::numeric_limits<std::int32_t>::min() || c > std::numeric_limits<std::int32_t>::max()) continue;
            // `blob` is this reading's own value: its bytes move to the build's images.
            if (!image && blob.kind() == Value::Kind::Binary)
              image = &cache->keptImages.emplace_back(std::move(const_cast<model::Image&>(blob.AsBytes())));
            found.emplace_back(BlobKey(classes[k].first, static_cast<std::int32_t>(c)), image);
          }
          return true;
        }) == width;
      } catch (const std::exception&) {
        // A table without packed parameters: the passes alone.
      }
      if (read) {
        cache->blobs.reserve(cache->blobs.size() + found.size());
        for (const auto& [key, image] : found) cache->blobs.emplace(key, image);
        for (const auto& [cls, key] : classes) cache->panelImagesRead.insert({cls, panelCode});
        if (!numberless) {
          kept.columns.resize(keys.size());
          cache->passes.push_back(std::move(kept));
        }
        return passes;
      }
      passes.clear();
    }
  }
  Recordset rows = core::Shared().LocalBase.OpenRecordset(
      "SELECT " + field + " FROM " + table + " WHERE КОД_ПРИБОРА=? ORDER BY " + field, {Value(panelCode)});
  passes.reserve(static_cast<std::size_t>(rows.RecordCount()));
  for (; !rows.Eof(); rows.MoveNext()) passes.push_back(rows[0]);
  return passes;
}

Value ReadRecordParameter(std::int32_t parametrId, std::int32_t classId, std::int32_t recordCode) {
  if (ReadCache* cache = ActiveCache())
    if (auto v = CachedParameter(*cache, parametrId, classId, recordCode)) return std::move(*v);
  RecordSelection guard(classId, recordCode);
  return forms::ReadParametrValue(parametrId, classId, recordCode);
}

namespace {

// Runs one statement whose first column is the row value and reads, for
// each of `columns`, the values of every row value (RowColumn). Nothing
// when the query fails, has not `width` columns (0: fewer than two) or a
// row value is not a whole number. `expected`: the rows expected (room is
// made for them at once).
std::optional<std::vector<RowColumnPtr>> ReadColumns(const std::string& text, const std::vector<int>& columns,
                                                     std::size_t expected, int width) {
  std::vector<Value> params;
  const std::string sql = ExpandRuleText(text, params);
  // The rows' values, the row value first, then ordered by it; read as the
  // rows are stepped, only the columns asked for.
  std::vector<std::pair<std::int32_t, std::size_t>> order;
  std::vector<Value> values;
  const std::size_t per = columns.size();
  // Room for the rows expected (the part's passes), rather than growing
  // row by row.
  order.reserve(expected);
  values.reserve(expected * per);
  const auto wrongWidth = [&](int count) { return width == 0 ? count < 2 : count != width; };
  bool bad = false;
  try {
    const int count = core::Shared().LocalBase.ForEachRow(sql, params, [&](const vx::db::RowReader& row) {
      if (wrongWidth(row.Count())) return false;
      const auto n = RowNumber(row, bad);
      if (bad) return false;
      if (n) {
        order.emplace_back(*n, values.size());
        for (int c : columns) values.push_back(row[c]);
      }
      return true;
    });
    if (wrongWidth(count)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (bad) return std::nullopt;
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto keys = std::make_shared<std::vector<std::int32_t>>();
  std::vector<std::shared_ptr<RowColumn>> out(per);
  keys->reserve(order.size());
  for (auto& column : out) {
    column = std::make_shared<RowColumn>();
    column->keys = keys;
    column->values.reserve(order.size());
  }
  for (std::size_t i = 0; i < order.size();) {
    std::size_t end = i + 1;
    while (end < order.size() && order[end].first == order[i].first) ++end;
    keys->push_back(order[i].first);
    for (std::size_t c = 0; c < per; ++c) {
      // The value every row of this row value gives; none when they differ
      // (which of them a query narrowed to the row value gives first is its
      // plan's choice).
      Value& first = values[order[i].second + c];
      bool agreed = true;
      for (std::size_t j = i + 1; j < end && agreed; ++j) agreed = values[order[j].second + c] == first;
      if (agreed)
        out[c]->values.emplace_back(std::move(first));
      else
        out[c]->values.emplace_back();
    }
    i = end;
  }
  return std::vector<RowColumnPtr>(out.begin(), out.end());
}

// A source query as the narrowing reads it: its select list and the text
// from its FROM, which it may share with other sources.
struct RowQuerySource {
  const std::string* text;
  RowQueryText shape;
  std::string_view List() const { return std::string_view(*text).substr(shape.list, shape.from - shape.list); }
  std::string_view Tail() const { return std::string_view(*text).substr(shape.from); }
};

// The first columns of source queries for every row value of an iterated
// part: "SELECT <iteration>, " + the select list + the rest of the text,
// the rows grouped by the row value (source_text.h). Sources that share
// everything from their FROM on are read with one statement, their select
// lists side by side; when that statement fails, each is read on its own.
// The answer of a source is nothing when its text does not take the
// narrowing, its query fails or a row value is not a whole number.
std::vector<RowColumnPtr> ReadEveryRowOnce(const std::vector<const std::string*>& texts, std::size_t expected,
                                           const std::vector<std::string>& keys, const std::string& iteration) {
  std::vector<RowColumnPtr> out(texts.size());
  BuildMetadata& metadata = MetadataOfBuild();
  std::vector<std::pair<std::size_t, RowQuerySource>> readable;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (metadata.unbatchable.count(keys[i])) continue;
    const auto& shape = ReadingOf(*texts[i]).shape;
    if (shape)
      readable.push_back({i, {texts[i], *shape}});
    else
      metadata.unbatchable.insert(keys[i]);
  }
  const auto alone = [&](std::size_t i, const RowQuerySource& s) {
    const auto read = ReadColumns("SELECT " + iteration + "," + s.text->substr(s.shape.list), {1}, expected, 0);
    if (read)
      out[i] = read->front();
    else
      metadata.unbatchable.insert(keys[i]);
  };
  std::vector<bool> done(readable.size(), false);
  for (std::size_t a = 0; a < readable.size(); ++a) {
    if (done[a]) continue;
    std::vector<std::size_t> group{a};
    for (std::size_t b = a + 1; b < readable.size(); ++b)
      if (!done[b] && readable[b].second.Tail() == readable[a].second.Tail()) group.push_back(b);
    for (std::size_t g : group) done[g] = true;
    if (group.size() == 1) {
      alone(readable[a].first, readable[a].second);
      continue;
    }
    std::string sql = "SELECT " + iteration;
    std::vector<int> firsts;
    int width = 1;
    for (std::size_t g : group) {
      const RowQuerySource& s = readable[g].second;
      sql += ",";
      sql += s.List();
      firsts.push_back(width);
      width += s.shape.columns;
    }
    sql += readable[a].second.Tail();
    const auto read = ReadColumns(sql, firsts, expected, width);
    for (std::size_t k = 0; k < group.size(); ++k) {
      const auto& [i, s] = readable[group[k]];
      if (read)
        out[i] = (*read)[k];
      else
        alone(i, s);
    }
  }
  return out;
}

// ReadEveryRowOnce, each answer kept for the build (a record query serves
// every source of its records).
std::vector<RowColumnPtr> ReadEveryRow(const std::vector<const std::string*>& texts, std::size_t expected,
                                       const std::string& iteration) {
  std::vector<std::string> keys(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) keys[i] = iteration + '\x1f' + *texts[i];
  ReadCache* cache = ActiveCache();
  if (!cache) return ReadEveryRowOnce(texts, expected, keys, iteration);
  std::vector<RowColumnPtr> out(texts.size());
  std::vector<bool> found(texts.size(), false);
  std::vector<const std::string*> unread;
  std::vector<std::string> unreadKeys;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto known = cache->everyRow.find(keys[i]);
    if (known != cache->everyRow.end()) {
      out[i] = known->second;
      found[i] = true;
    } else if (std::find_if(unread.begin(), unread.end(), [&](const std::string* t) { return *t == *texts[i]; }) ==
               unread.end()) {
      unread.push_back(texts[i]);
      unreadKeys.push_back(keys[i]);
      at.push_back(i);
    }
  }
  const std::vector<RowColumnPtr> read = ReadEveryRowOnce(unread, expected, unreadKeys, iteration);
  for (std::size_t k = 0; k < read.size(); ++k) {
    out[at[k]] = read[k];
    found[at[k]] = true;
    cache->everyRow.emplace(std::move(unreadKeys[k]), read[k]);
  }
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!found[i]) out[i] = cache->everyRow.at(keys[i]);  // a text met twice
  return out;
}

// The records of the row values of a record query that reads the key of
// the panel's rows of the iterated table ("SELECT <key> FROM <table> WHERE
// КОД_ПРИБОРА=?CCSS" or its left-joined form, ReadTableRowsRead, the
// placeholder naming the panel built), as the passes gave them
// (ReadPassRows); nothing for any other record query, or when the passes
// were not read with that key.
RowColumnPtr PassRecords(const std::string& recordQuery, const std::string& table, const std::string& field,
                         std::int32_t panelCode) {
  ReadCache* cache = ActiveCache();
  const auto& single = ReadingOf(recordQuery).tableRows;
  if (!cache || !single || single->table != table || single->key != "КОД_ПРИБОРА") return nullptr;
  const auto found = std::find_if(cache->passes.begin(), cache->passes.end(), [&](const ReadCache::PassRows& p) {
    return p.panel == panelCode && p.table == table && p.field == field;
  });
  if (found == cache->passes.end()) return nullptr;
  ReadCache::PassRows& passes = *found;
  const auto key = std::find(passes.keys.begin(), passes.keys.end(), single->column);
  if (key == passes.keys.end()) return nullptr;
  std::vector<Value> bound;
  ExpandRuleText(recordQuery, bound);
  if (bound.size() != 1 || bound[0].kind() != Value::Kind::Integer || bound[0].ToInt64() != panelCode) return nullptr;
  const std::size_t k = static_cast<std::size_t>(key - passes.keys.begin());
  if (passes.columns[k]) return passes.columns[k];
  // The code every row of a row value gives; none where they differ.
  auto& numbered = passes.numbered;
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto values = std::make_shared<std::vector<std::int32_t>>();
  values->reserve(numbered.size());
  for (std::size_t i = 0; i < numbered.size(); ++i)
    if (i == 0 || numbered[i].first != numbered[i - 1].first) values->push_back(numbered[i].first);
  auto column = std::make_shared<RowColumn>();
  column->keys = std::move(values);
  column->values.reserve(column->keys->size());
  for (std::size_t i = 0; i < numbered.size();) {
    const std::optional<std::int64_t>& code = passes.codes[numbered[i].second + k];
    bool agreed = true;
    std::size_t end = i + 1;
    for (; end < numbered.size() && numbered[end].first == numbered[i].first; ++end)
      agreed = agreed && passes.codes[numbered[end].second + k] == code;
    std::optional<Value>& v = column->values.emplace_back();
    if (agreed) v.emplace(code ? Value(static_cast<long long>(*code)) : Value());
    i = end;
  }
  return passes.columns[k] = std::move(column);
}

// A row value of a source with parameter items as read for every row value:
// the texts of its record's items and the last item's value.
struct ItemRow {
  std::int32_t n;
  std::vector<std::string> texts;
  Value last;
};

}  // namespace

const Value* RowValues::Find(std::int32_t n) const {
  if (next_ < values_.size() && values_[next_].first == n) return &values_[next_++].second;
  const auto at = std::lower_bound(values_.begin(), values_.end(), n,
                                   [](const std::pair<std::int32_t, Value>& p, std::int32_t v) { return p.first < v; });
  if (at == values_.end() || at->first != n) return nullptr;
  next_ = static_cast<std::size_t>(at - values_.begin()) + 1;
  return &at->second;
}

template <typename V>
void RowValues::Put(std::int32_t n, V&& v) {
  if (!values_.empty() && values_.back().first >= n) {
    const auto at =
        std::lower_bound(values_.begin(), values_.end(), n,
                         [](const std::pair<std::int32_t, Value>& p, std::int32_t x) { return p.first < x; });
    if (at != values_.end() && at->first == n) return;
    values_.insert(at, {n, std::forward<V>(v)});
    return;
  }
  values_.emplace_back(n, std::forward<V>(v));
}

void RowValues::Add(std::int32_t n, Value&& v) { Put(n, std::move(v)); }
void RowValues::Add(std::int32_t n, const Value& v) { Put(n, v); }

std::vector<RowValues> EvaluateForEveryRow(const std::vector<const std::string*>& sources, const std::string& iteration,
                                           const std::vector<std::int32_t>& rows, std::int32_t panelCode) {
  std::vector<RowValues> out(sources.size());
  // The reading lasts as long as the build's metadata, and so the build.
  if (!ActiveCache() || rows.empty()) return out;
  for (RowValues& values : out) values.Reserve(rows.size());
  const std::string table = iteration.substr(0, iteration.find('.'));
  const std::string field = iteration.substr(iteration.find('.') + 1);
  // Each source's kind and reading, found once.
  std::vector<SourceKind> kinds(sources.size());
  std::vector<const SourceReading*> readings(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    kinds[i] = ClassifySource(*sources[i]);
    readings[i] = &ReadingOf(*sources[i]);
  }
  const auto tailOf = [&](std::size_t i) { return std::string_view(*sources[i]).substr(readings[i]->shape->from); };
  // The queries with items. Their records come from the passes when the
  // record query reads the key of the panel's rows of the iterated table
  // (the statement of the passes read them); else from the record query,
  // read with the plain queries.
  std::vector<std::size_t> withItems;
  std::vector<RowColumnPtr> records(sources.size());
  std::vector<std::string_view> sharedTails;  // of those whose records the passes gave
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (kinds[i] != SourceKind::QueryWithItems) continue;
    const SourceReading& reading = *readings[i];
    const auto& shape = reading.shape;
    if (!shape || shape->selects != 1 || !reading.recordQuery || shape->from != sources[i]->find("FROM")) continue;
    if (!reading.items || reading.items->empty() || !ItemFunctionReady()) continue;
    withItems.push_back(i);
    records[i] = PassRecords(*reading.recordQuery, table, field, panelCode);
    if (records[i] && !reading.firstItemAlone) sharedTails.push_back(tailOf(i));
  }
  // The plain queries and the record queries left, read together (queries
  // of one FROM and WHERE share a statement). A plain query of the FROM
  // and WHERE of a query with items whose records the passes gave is read
  // with that query's statement instead.
  std::vector<const std::string*> plain;
  std::vector<std::size_t> plainOf(sources.size(), SIZE_MAX);
  std::vector<std::size_t> deferred;
  BuildMetadata& metadata = MetadataOfBuild();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SourceKind kind = kinds[i];
    if (kind == SourceKind::Query) {
      if (readings[i]->shape && !metadata.unbatchable.count(iteration + '\x1f' + *sources[i]) &&
          std::find(sharedTails.begin(), sharedTails.end(), tailOf(i)) != sharedTails.end()) {
        deferred.push_back(i);
        continue;
      }
      plainOf[i] = plain.size();
      plain.push_back(sources[i]);
    } else if (kind == SourceKind::QueryWithItems && !records[i] &&
               std::find(withItems.begin(), withItems.end(), i) != withItems.end()) {
      plainOf[i] = plain.size();
      plain.push_back(&*readings[i]->recordQuery);
    }
  }
  // A plain query's value of every row value: 0 for no row or Null.
  const auto settlePlain = [&](std::size_t i, const RowColumnPtr& column) {
    std::size_t next = 0;
    for (std::int32_t n : rows) {
      const std::optional<Value>* found = column->Find(n, next);
      if (!found || (*found && (*found)->IsNull()))
        out[i].Add(n, Value(0));
      else if (*found)
        out[i].Add(n, **found);
    }
  };
  const std::vector<RowColumnPtr> read = ReadEveryRow(plain, rows.size(), iteration);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (plainOf[i] == SIZE_MAX) continue;
    if (kinds[i] == SourceKind::Query) {
      if (read[plainOf[i]]) settlePlain(i, read[plainOf[i]]);
    } else {
      records[i] = read[plainOf[i]];
    }
  }
  if (withItems.empty()) return out;
  // The record of each row value, then the query with its items read through
  // vx_item for the record of the row's own value; queries of one FROM and
  // WHERE share a statement, their items side by side in vx_item's table.
  struct Job {
    std::size_t source;
    RowQueryText shape;
    std::size_t base = 0;  // its first item in the rows of vx_item's table
    std::vector<ItemRow> rows;
  };
  std::vector<Job> jobs;
  for (std::size_t i : withItems) {
    if (!records[i]) continue;
    const SourceReading& reading = *readings[i];
    const std::vector<ItemAt>& items = *reading.items;
    for (const ItemAt& item : items) {
      const auto& cls = ClassRow(item.classId);
      if (cls && (*cls)[0] == table) ReadPanelRecordImages(item.classId, panelCode);
    }
    const RowQueryText& shape = *reading.shape;
    // A first column that is the first item alone is that item's literal:
    // every row of the value gives it, no query is needed. One item whose
    // value is a whole number gives that number's absolute value.
    const bool alone = reading.firstItemAlone;
    std::vector<ItemRow> itemRows;
    itemRows.reserve(rows.size());
    std::size_t next = 0;
    for (std::int32_t n : rows) {
      const std::optional<Value>* found = records[i]->Find(n, next);
      if (!found) {
        out[i].Add(n, Value(0));
        continue;
      }
      if (!*found || (**found).kind() != Value::Kind::Integer) continue;
      if (!itemRows.empty() && itemRows.back().n == n) continue;
      ItemRow row{n, {}, Value()};
      bool readable = true;
      try {
        if (alone && items.size() == 1) {
          row.last = ReadRecordParameter(items[0].parametrId, items[0].classId, (**found).ToLong());
          if (row.last.kind() == Value::Kind::Integer) {
            const std::int64_t v = row.last.ToInt64();
            if (v > -1'000'000'000'000'000 && v < 1'000'000'000'000'000) {
              out[i].Add(n, Value(static_cast<long long>(v < 0 ? -v : v)));
              continue;
            }
          }
          row.texts.push_back(TrimBlanks(row.last.ToText()));
          readable = ItemTextReadable(row.texts.back());
        } else {
          row.texts.reserve(items.size());
          const std::int32_t record = (**found).ToLong();
          for (const ItemAt& item : items) {
            row.last = ReadRecordParameter(item.parametrId, item.classId, record);
            // A whole number's text has no spaces to trim and nothing that
            // keeps it from vx_item.
            if (row.last.kind() == Value::Kind::Integer) {
              row.texts.push_back(std::to_string(row.last.ToInt64()));
            } else {
              row.texts.push_back(TrimBlanks(row.last.ToText()));
              readable = readable && ItemTextReadable(row.texts.back());
            }
          }
        }
      } catch (const std::exception&) {
        continue;  // the row's own evaluation meets it
      }
      if (!readable) continue;
      if (alone)
        out[i].Add(n, ItemValue(row.texts.front(), row.last));
      else
        itemRows.push_back(std::move(row));
    }
    if (!itemRows.empty()) jobs.push_back({i, shape, 0, std::move(itemRows)});
  }
  // The jobs of one FROM and WHERE together.
  std::vector<bool> done(jobs.size(), false);
  std::vector<bool> deferredRead(deferred.size(), false);
  for (std::size_t a = 0; a < jobs.size(); ++a) {
    if (done[a]) continue;
    const std::string& first = *sources[jobs[a].source];
    const std::string_view tail = std::string_view(first).substr(jobs[a].shape.from);
    std::vector<std::size_t> group;
    for (std::size_t b = a; b < jobs.size(); ++b)
      if (!done[b] && std::string_view(*sources[jobs[b].source]).substr(jobs[b].shape.from) == tail) group.push_back(b);
    // The plain queries of this FROM and WHERE left to this statement.
    std::vector<std::size_t> extras;
    for (std::size_t k = 0; k < deferred.size(); ++k)
      if (!deferredRead[k] && tailOf(deferred[k]) == tail) extras.push_back(k);
    // Read together, then each on its own when that fails.
    const auto run = [&](const std::vector<std::size_t>& together,
                         const std::vector<std::size_t>& plainToo) -> std::optional<std::vector<RowColumnPtr>> {
      ItemTexts texts;
      std::size_t count = 0;
      std::string sql = "SELECT " + iteration;
      std::vector<int> firsts;
      int width = 1;
      for (std::size_t g : together) {
        Job& job = jobs[g];
        const std::string& source = *sources[job.source];
        const std::vector<ItemAt>& items = *readings[job.source]->items;
        job.base = count;
        count += items.size();
        // Items numbered from the job's base: vx_item(base + k, row value).
        sql += ",";
        AppendReadingItems(sql, source, job.shape.list, job.shape.from, items, job.base, iteration);
        firsts.push_back(width);
        width += job.shape.columns;
      }
      for (std::size_t k : plainToo) {
        const std::string& source = *sources[deferred[k]];
        const RowQueryText& shape = *readings[deferred[k]]->shape;
        sql += ",";
        sql.append(source, shape.list, shape.from - shape.list);
        firsts.push_back(width);
        width += shape.columns;
      }
      sql += tail;
      texts.reserve(rows.size());
      for (std::size_t g : together) {
        Job& job = jobs[g];
        for (ItemRow& own : job.rows) {
          std::vector<std::string>& row = texts[own.n];
          // A job read alone is read for the last time: its texts move.
          if (together.size() == 1 && row.empty()) {
            row = std::move(own.texts);
            continue;
          }
          row.resize(count);
          std::copy(own.texts.begin(), own.texts.end(), row.begin() + static_cast<std::ptrdiff_t>(job.base));
        }
      }
      ActiveItemTexts active(texts);
      return ReadColumns(sql, firsts, rows.size(), width);
    };
    std::optional<std::vector<RowColumnPtr>> read = run(group, extras);
    if (read)
      for (std::size_t e = 0; e < extras.size(); ++e) {
        deferredRead[extras[e]] = true;
        if ((*read)[group.size() + e]) settlePlain(deferred[extras[e]], (*read)[group.size() + e]);
      }
    for (std::size_t k = 0; k < group.size(); ++k) {
      done[group[k]] = true;
      RowColumnPtr values;
      if (read) {
        values = (*read)[k];
      } else if (group.size() > 1 || !extras.empty()) {
        const auto own = run({group[k]}, {});
        if (own) values = own->front();
      }
      if (!values) continue;
      const Job& job = jobs[group[k]];
      std::size_t next = 0;
      for (const ItemRow& row : job.rows) {
        const std::optional<Value>* found = values->Find(row.n, next);
        if (!found)
          out[job.source].Add(row.n, row.last);
        else if (*found)
          out[job.source].Add(row.n, NumericValue(**found) ? AbsoluteValue(**found) : row.last);
      }
    }
  }
  // The plain queries left to a statement that did not run or failed.
  std::vector<const std::string*> rest;
  std::vector<std::size_t> restOf;
  for (std::size_t k = 0; k < deferred.size(); ++k)
    if (!deferredRead[k]) {
      rest.push_back(sources[deferred[k]]);
      restOf.push_back(deferred[k]);
    }
  if (!rest.empty()) {
    const std::vector<RowColumnPtr> own = ReadEveryRow(rest, rows.size(), iteration);
    for (std::size_t k = 0; k < own.size(); ++k)
      if (own[k]) settlePlain(restOf[k], own[k]);
  }
  return out;
}

std::unordered_map<std::int32_t, Value> EvaluateForEveryRow(const std::string& source, const std::string& iteration,
                                                            const std::vector<std::int32_t>& rows,
                                                            std::int32_t panelCode) {
  std::unordered_map<std::int32_t, Value> out;
  const std::vector<RowValues> values = EvaluateForEveryRow({&source}, iteration, rows, panelCode);
  for (std::int32_t n : rows)
    if (const Value* v = values.front().Find(n)) out.emplace(n, *v);
  return out;
}

BuildMetadata& MetadataOfBuild() {
  if (ReadCache* cache = ActiveCache()) return cache->metadata;
  return BuildMetadata::Current();
}

BuildReadCache::BuildReadCache() : owner_(ActiveCache() == nullptr) {
  if (!owner_) return;
  // One read snapshot for the whole build (a transaction that writes
  // nothing): every source sees the same configuration, and the file is
  // locked once rather than for every query. It begins before the metadata
  // is checked, so the check reads the snapshot the build reads.
  try {
    snapshot_ = std::make_unique<vx::db::ReadTransaction>(core::Shared().LocalBase);
  } catch (const std::exception&) {
    // A database that cannot begin one: the build's first query reports it.
  }
  ActiveCache() = new ReadCache;
}

BuildReadCache::~BuildReadCache() {
  if (!owner_) return;
  delete ActiveCache();
  ActiveCache() = nullptr;
}

Value EvaluateExportSource(const std::string& source, const std::vector<Value>& params) {
  return EvaluateExportSource(source, ClassifySource(source), params);
}

Value EvaluateExportSource(const std::string& source, SourceKind kind, const std::vector<Value>& params) {
  switch (kind) {
    case SourceKind::Number: return Value(Value(TrimBlanks(source)).ToLong());
    case SourceKind::Query: return FirstValue(source, params);
    case SourceKind::QueryWithItems: return EvaluateQueryWithItems(source, params);
    case SourceKind::ParameterItem: return EvaluateParameterItem(source);
  }
  return {};
}

void PutExportValue(Image& image, std::int32_t position, const std::string& conversion, const std::string& source,
                    const std::vector<Value>& params) {
  PutExportValue(image, position, ConversionCode(conversion), source, ClassifySource(source), params);
}

void PutExportValue(Image& image, std::int32_t position, int c, const std::string& source, SourceKind kind,
                    const std::vector<Value>& params) {
  const Value value = EvaluateExportSource(source, kind, params);
  if (c != 7) {
    WriteConverted(image, position, c, value);
    return;
  }
  const auto range = SourceRow(source, params);
  if (!range || range->size() < 2)
    vx::db::Raise(vx::db::err::NoCurrentRecord,
                  "запрос диапазона контрольного байта не дал первого и последнего индекса");
  const std::int32_t first = (*range)[0].ToLong();
  const std::int32_t last = (*range)[1].ToLong();
  NeedRoom(image, position, 1);
  image[static_cast<std::size_t>(position)] = CheckByte(image, first, last, position);
}

}  // namespace vx::image
