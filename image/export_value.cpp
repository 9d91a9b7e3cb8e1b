#include "image/export_value.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/parameter_values.h"
#include "image/build_reads.h"
#include "image/item_function.h"
#include "image/source_text.h"
#include "image/zone_mask.h"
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

int ThreeDigits(const std::string& text, std::size_t at, const std::string& source) {
  if (at + 3 > text.size()) vx::db::Raise(vx::db::err::TypeMismatch, "элемент параметра в источнике: " + source);
  for (std::size_t i = at; i < at + 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i])))
      vx::db::Raise(vx::db::err::TypeMismatch, "элемент параметра в источнике: " + source);
  return (text[at] - '0') * 100 + (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
}

std::uint64_t BlobKey(int classId, std::int32_t code) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(classId)) << 32) | static_cast<std::uint32_t>(code);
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

// The record query of a query with parameter items: SELECT and the text
// after the last comma before its first FROM; nothing without either.
std::optional<std::string> RecordQuery(const std::string& source) {
  const auto from = source.find("FROM");
  if (from == std::string::npos) return std::nullopt;
  const auto comma = source.substr(0, from + 1).rfind(',');
  if (comma == std::string::npos) return std::nullopt;
  return "SELECT " + source.substr(comma + 1);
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

ReadCache*& ActiveCache() {
  static ReadCache* cache = nullptr;
  return cache;
}

std::string ExpandRuleText(const std::string& text, std::vector<Value>& bound) {
  ReadCache* cache = ActiveCache();
  if (!cache) return tree::ExpandContextPlaceholders(text, bound);
  auto& known = cache->metadata.placeholders;
  auto hit = known.find(text);
  if (hit == known.end()) hit = known.emplace(text, tree::ContextPlaceholders(text)).first;
  return hit->second.Expand(bound);
}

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

Value ItemValue(const std::string& text, const Value& last) {
  if (const auto v = ShortWholeNumber(text)) return Value(*v < 0 ? -*v : *v);
  const Value first(text);
  return NumericValue(first) ? AbsoluteValue(first) : last;
}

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

BuildMetadata& MetadataOfBuild() {
  if (ReadCache* cache = ActiveCache()) return cache->metadata;
  return BuildMetadata::Current();
}

BuildReadCache::BuildReadCache() : owner_(ActiveCache() == nullptr) {
  if (!owner_) return;
  ZoneMaskFunctionReady();  // the rules' own aggregate, before any of them runs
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
  if (!ActiveCache()) ZoneMaskFunctionReady();  // a build registered it already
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
