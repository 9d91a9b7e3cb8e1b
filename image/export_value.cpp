#include "image/export_value.h"

#include <sqlite3.h>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/parameter_values.h"
#include "image/source_text.h"
#include "library/conversions.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"
#include "platform/db/jet_sql.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/text/cp1251.h"
#include "tree/tree_engine.h"

namespace vx::image {

using vx::db::Recordset;
using vx::db::Value;

namespace {

constexpr char kItem[] = "GetParametr";
constexpr std::size_t kItemLength = 17;  // "GetParametr" + 3 + 3 digits

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

int ThreeDigits(const std::string& text, std::size_t at, const std::string& source) {
  if (at + 3 > text.size()) vx::db::Raise(vx::db::err::TypeMismatch, "элемент параметра в источнике: " + source);
  for (std::size_t i = at; i < at + 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i])))
      vx::db::Raise(vx::db::err::TypeMismatch, "элемент параметра в источнике: " + source);
  return std::stoi(text.substr(at, 3));
}

// The first column of the rows of a query read for every row value of an
// iterated part (EvaluateForEveryRow), by row value.
using ValuesByRow = std::unordered_map<std::int32_t, std::vector<Value>>;

// What one build has read. The database does not change while an image
// is built, so a query read once with its values, or a record's packed
// parameters, serve the rest of the build; the metadata (the parameters'
// places, the Class rows) serves the builds after it too.
struct ReadCache {
  BuildMetadata& metadata = BuildMetadata::Current();
  std::unordered_map<std::string, std::shared_ptr<const ValuesByRow>> everyRow;  // by row column and text
  std::unordered_map<std::string, std::optional<std::vector<Value>>> rows;       // first row of a query and its values
  std::map<std::pair<int, std::int32_t>, std::optional<model::Image>> blobs;
  std::map<std::pair<int, std::int32_t>, std::int32_t> types;
  std::set<std::pair<int, std::int32_t>> panelImagesRead;  // class and panel
  // Records' rows read whole (RecordValue), by table, key column and code;
  // rows: 0, 1, 2 for more than one, -1 when the query failed.
  struct WholeRow {
    long rows = 0;
    std::optional<Recordset> set;  // the one row
  };
  std::unordered_map<std::string, WholeRow> wholeRows;
};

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

// The first row of a query source: its placeholders expanded, those
// compared by "=" bound (tree::ExpandContextPlaceholders), followed by the
// values of the markers the builder appended.
std::optional<std::vector<Value>> SourceRow(const std::string& source, const std::vector<Value>& appended,
                                            const std::vector<std::string>& also = {}) {
  std::vector<Value> params;
  const std::string sql = tree::ExpandContextPlaceholders(source, params);
  params.insert(params.end(), appended.begin(), appended.end());
  return FirstRow(sql, params, also);
}

// ---- vx_item: the parameter items of a source query, read as values
//
// A query with parameter items reads them as the SQL function
// vx_item(k, n): item k of the record of row value n (0 outside an iterated
// part), from a table the builder fills before it runs the query. The text
// of the query then never carries a configuration value: one statement
// serves every record, row and panel.

using ItemTexts = std::unordered_map<std::int64_t, std::vector<std::string>>;  // by row value

const ItemTexts*& ActiveItems() {
  static const ItemTexts* items = nullptr;
  return items;
}

void ItemFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const ItemTexts* items = ActiveItems();
  if (!items || argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_INTEGER ||
      sqlite3_value_type(argv[1]) != SQLITE_INTEGER) {
    sqlite3_result_null(context);
    return;
  }
  const auto row = items->find(sqlite3_value_int64(argv[1]));
  const sqlite3_int64 k = sqlite3_value_int64(argv[0]);
  if (row == items->end() || k < 0 || static_cast<std::size_t>(k) >= row->second.size()) {
    sqlite3_result_null(context);
    return;
  }
  // The table outlives the query (its rows are all read before the table
  // goes), so SQLite may keep the text without a copy.
  const std::string& text = row->second[static_cast<std::size_t>(k)];
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// vx_item on LocalBase, registered once for each connection.
bool ItemFunctionReady() {
  static std::weak_ptr<vx::db::Connection> registered;
  const vx::db::Database& db = core::Shared().LocalBase;
  const std::shared_ptr<vx::db::Connection> connection = db.Shared();
  if (!connection) return false;
  if (!registered.expired() && !registered.owner_before(connection) && !connection.owner_before(registered))
    return true;
  if (sqlite3_create_function_v2(db.Handle(), "vx_item", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &ItemFunction,
                                 nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  registered = connection;
  return true;
}

// The items' table for the queries run while it lives.
class ActiveItemTexts {
 public:
  explicit ActiveItemTexts(const ItemTexts& items) : kept_(ActiveItems()) { ActiveItems() = &items; }
  ~ActiveItemTexts() { ActiveItems() = kept_; }
  ActiveItemTexts(const ActiveItemTexts&) = delete;
  ActiveItemTexts& operator=(const ActiveItemTexts&) = delete;

 private:
  const ItemTexts* kept_;
};

// A value's text as a query reads an item: trimmed. A text that the item's
// literal would not carry as it is (a placeholder's "?" would be expanded
// in it, another item would be replaced in it) is not read through vx_item.
bool ItemTextReadable(const std::string& text) {
  return text.find('?') == std::string::npos && text.find(kItem) == std::string::npos;
}

const std::optional<std::vector<std::string>>& ClassRow(int classId) {
  ReadCache* cache = ActiveCache();
  static std::optional<std::vector<std::string>> uncached;
  auto load = [&]() -> std::optional<std::vector<std::string>> {
    Recordset cls = core::Shared().LocalBase.OpenRecordset(
        "SELECT [Table], TableId, TableType FROM Class WHERE ClassID=?", {classId});
    if (cls.Eof()) return std::nullopt;
    return std::vector<std::string>{Trim(cls[0].ToText()), Trim(cls[1].ToText()), Trim(cls[2].ToText())};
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
  r.recordQuery = RecordQuery(text);
  const auto from = text.find("FROM");
  if (from != std::string::npos) r.items = ItemsBefore(text, from);
  return readings.emplace(text, std::move(r)).first->second;
}

Value FirstValue(const std::string& sql, const std::vector<Value>& params) {
  // A column of the row of a record that the selection names: from the
  // record's row, read whole once a build.
  if (params.empty() && ActiveCache()) {
    if (const auto& single = ReadingOf(sql).single) {
      std::vector<Value> bound;
      tree::ExpandContextPlaceholders(sql, bound);
      bool none = false;
      if (bound.size() == 1) {
        if (const auto v = RecordValue(single->table, single->key, bound.front(), single->column, &none))
          return v->IsNull() ? Value(0) : *v;
        if (none) return Value(0);
      }
    }
  }
  const auto row = SourceRow(sql, params);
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
  const auto records = SourceRow(*recordQuery, params);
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
      own.push_back(Trim(last.ToText()));
    }
    bool readable = true;
    for (const std::string& t : own) readable = readable && ItemTextReadable(t);
    if (readable) {
      ActiveItemTexts active(texts);
      const auto row = SourceRow(ReplaceItems(source, *items, "vx_item(", ", 0)"), params, own);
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
    text.replace(g, kItemLength, vx::db::QuoteText(Trim(last.ToText())));
  }
  const auto row = SourceRow(text, params);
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

void NeedRoom(const Image& image, std::int64_t position, std::int64_t count) {
  if (position < 0 || position + count > static_cast<std::int64_t>(image.size()))
    vx::db::Raise(9, "байты " + std::to_string(position) + ".." + std::to_string(position + count - 1) +
                         " лежат за пределами образа из " + std::to_string(image.size()) + " байт");
}

void PutLittleEndian(Image& image, std::int32_t position, std::uint32_t v, int count) {
  NeedRoom(image, position, count);
  for (int i = 0; i < count; ++i)
    image[static_cast<std::size_t>(position + i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void NotNull(const Value& v, int code) {
  if (v.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull, "преобразование " + std::to_string(code));
}

}  // namespace

bool ReadsAsNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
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

// A packed parameter of a record from what the build has read already;
// nothing when it needs the full reading (a column of its own, a record
// without packed parameters, whose value is the default).
std::optional<Value> CachedParameter(ReadCache& cache, std::int32_t parametrId, std::int32_t classId,
                                     std::int32_t recordCode) {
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
      meta->packed = Trim(row[0].ToText()).empty();
      meta->type = row[1].IsNull() ? 0 : row[1].ToLong();
      meta->size = row[2].IsNull() ? 0 : row[2].ToLong();
      meta->offset = row[3].IsNull() ? 0 : model::ToInt16Value(row[3]);
    }
    p = places.emplace(parametrId, meta).first;
  }
  if (!p->second || !p->second->packed) return std::nullopt;
  const auto key = std::pair{static_cast<int>(classId), recordCode};
  auto b = cache.blobs.find(key);
  if (b == cache.blobs.end()) {
    std::optional<model::Image> blob;
    const auto& cls = ClassRow(classId);
    if (cls) {
      bool none = false;
      if (const auto whole = RecordValue((*cls)[0], (*cls)[1], Value(recordCode), "ДАННЫЕ", &none)) {
        if (whole->kind() == Value::Kind::Binary) blob = whole->AsBytes();
      } else if (!none) {
        const auto row =
            FirstRow("SELECT ДАННЫЕ FROM " + (*cls)[0] + " WHERE " + (*cls)[1] + "=?", {Value(recordCode)});
        if (row && !row->empty() && (*row)[0].kind() == Value::Kind::Binary) blob = (*row)[0].AsBytes();
      }
    }
    b = cache.blobs.emplace(key, std::move(blob)).first;
  }
  if (!b->second) return std::nullopt;
  const ParameterPlace& meta = *p->second;
  std::optional<Value> v = model::ReadParametrValue(*b->second, meta.offset, meta.type, meta.size);
  if (!v)
    vx::db::Raise(9, "образ записи " + std::to_string(recordCode) + " (" + std::to_string(b->second->size()) +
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
  Recordset rows = core::Shared().LocalBase.OpenRecordset(
      "SELECT " + (*cls)[1] + ", ДАННЫЕ FROM " + (*cls)[0] + " WHERE КОД_ПРИБОРА=?", {Value(panelCode)});
  for (; !rows.Eof(); rows.MoveNext()) {
    if (rows[0].kind() != Value::Kind::Integer) continue;
    const std::int64_t code = rows[0].ToInt64();
    if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max()) continue;
    std::optional<model::Image> blob;
    if (rows[1].kind() == Value::Kind::Binary) blob = rows[1].AsBytes();
    cache->blobs.emplace(std::pair{classId, static_cast<std::int32_t>(code)}, std::move(blob));
  }
}

Value ReadRecordParameter(std::int32_t parametrId, std::int32_t classId, std::int32_t recordCode) {
  if (ReadCache* cache = ActiveCache())
    if (auto v = CachedParameter(*cache, parametrId, classId, recordCode)) return *v;
  RecordSelection guard(classId, recordCode);
  return forms::ReadParametrValue(parametrId, classId, recordCode);
}

namespace {

// The rows of a source query for every row value of an iterated part at
// once: the first column of each row (after the row value), by row value.
// Nothing when the text does not take the narrowing (source_text.h), the
// query fails, or a row value is not a whole number.
std::shared_ptr<const ValuesByRow> ReadEveryRowOnce(const std::string& text, const std::string& iteration) {
  BuildMetadata& metadata = MetadataOfBuild();
  const std::string key = iteration + '\x1f' + text;
  if (metadata.unbatchable.count(key)) return nullptr;
  const auto shape = ReadingOf(text).shape;
  std::optional<Recordset> rows;
  if (shape) {
    std::vector<Value> params;
    const std::string sql =
        tree::ExpandContextPlaceholders("SELECT " + iteration + "," + text.substr(shape->list), params);
    try {
      rows.emplace(core::Shared().LocalBase.OpenRecordset(sql, params));
    } catch (const std::exception&) {
    }
  }
  if (!rows || rows->FieldCount() < 2) {
    metadata.unbatchable.insert(key);
    return nullptr;
  }
  auto byRow = std::make_shared<ValuesByRow>();
  for (; !rows->Eof(); rows->MoveNext()) {
    const Value& n = (*rows)[0];
    if (n.IsNull()) continue;  // "= n" holds for no Null
    if (n.kind() != Value::Kind::Integer) return nullptr;
    const std::int64_t v = n.ToInt64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return nullptr;
    (*byRow)[static_cast<std::int32_t>(v)].push_back((*rows)[1]);
  }
  return byRow;
}

// ReadEveryRowOnce, its answer kept for the build (a record query serves
// every source of its records). A text reading items is read anew: its
// answer depends on the items' table.
std::shared_ptr<const ValuesByRow> ReadEveryRow(const std::string& text, const std::string& iteration,
                                                bool keep = true) {
  ReadCache* cache = ActiveCache();
  if (!cache || !keep) return ReadEveryRowOnce(text, iteration);
  const std::string key = iteration + '\x1f' + text;
  const auto known = cache->everyRow.find(key);
  if (known != cache->everyRow.end()) return known->second;
  return cache->everyRow.emplace(key, ReadEveryRowOnce(text, iteration)).first->second;
}

// The value every row gives, or nothing when they differ (which of them a
// query narrowed to that row value would give first is its plan's choice).
const Value* Agreed(const std::vector<Value>& values) {
  for (const Value& v : values)
    if (!(v == values.front())) return nullptr;
  return &values.front();
}

}  // namespace

std::unordered_map<std::int32_t, Value> EvaluateForEveryRow(const std::string& source, const std::string& iteration,
                                                            const std::vector<std::int32_t>& rows,
                                                            std::int32_t panelCode) {
  std::unordered_map<std::int32_t, Value> out;
  const SourceKind kind = ClassifySource(source);
  if (kind == SourceKind::Query) {
    const auto byRow = ReadEveryRow(source, iteration);
    if (!byRow) return out;
    for (std::int32_t n : rows) {
      const auto found = byRow->find(n);
      if (found == byRow->end()) {
        out.emplace(n, Value(0));
      } else if (const Value* v = Agreed(found->second)) {
        out.emplace(n, v->IsNull() ? Value(0) : *v);
      }
    }
    return out;
  }
  if (kind != SourceKind::QueryWithItems) return out;
  // The record of each row value, then the query with its items read
  // through vx_item for the record of the row's own value.
  // The reading lasts as long as the build's metadata, and so the build.
  if (!ActiveCache()) return out;
  const SourceReading& reading = ReadingOf(source);
  const auto& shape = reading.shape;
  const auto& recordQuery = reading.recordQuery;
  if (!shape || shape->selects != 1 || !recordQuery || shape->from != source.find("FROM")) return out;
  const auto& items = reading.items;
  if (!items || items->empty() || !ItemFunctionReady()) return out;
  const auto records = ReadEveryRow(*recordQuery, iteration);
  if (!records) return out;
  const std::string table = iteration.substr(0, iteration.find('.'));
  for (const ItemAt& item : *items) {
    const auto& cls = ClassRow(item.classId);
    if (cls && (*cls)[0] == table) ReadPanelRecordImages(item.classId, panelCode);
  }
  ItemTexts texts;
  std::unordered_map<std::int32_t, Value> lasts;
  for (std::int32_t n : rows) {
    const auto found = records->find(n);
    if (found == records->end()) {
      out.emplace(n, Value(0));
      continue;
    }
    const Value* record = Agreed(found->second);
    if (!record || record->kind() != Value::Kind::Integer) continue;
    std::vector<std::string> own;
    Value last;
    bool readable = true;
    try {
      for (const ItemAt& item : *items) {
        last = ReadRecordParameter(item.parametrId, item.classId, record->ToLong());
        own.push_back(Trim(last.ToText()));
        readable = readable && ItemTextReadable(own.back());
      }
    } catch (const std::exception&) {
      continue;  // the row's own evaluation meets it
    }
    if (!readable) continue;
    texts.emplace(n, std::move(own));
    lasts.emplace(n, std::move(last));
  }
  if (texts.empty()) return out;
  // A first column that is the first item alone is that item's literal:
  // every row of the value gives it, no query is needed.
  if (Trim(source.substr(shape->list, shape->first - shape->list)) == source.substr((*items)[0].at, kItemLength)) {
    for (auto& [n, last] : lasts) {
      const Value first(texts.at(n).front());
      out.emplace(n, NumericValue(first) ? AbsoluteValue(first) : last);
    }
    return out;
  }
  std::shared_ptr<const ValuesByRow> values;
  {
    ActiveItemTexts active(texts);
    values = ReadEveryRow(ReplaceItems(source, *items, "vx_item(", ", " + iteration + ")"), iteration, false);
  }
  if (!values) return out;
  for (auto& [n, last] : lasts) {
    const auto found = values->find(n);
    if (found == values->end()) {
      out.emplace(n, last);
    } else if (const Value* v = Agreed(found->second)) {
      out.emplace(n, NumericValue(*v) ? AbsoluteValue(*v) : last);
    }
  }
  return out;
}

int ConversionCode(const std::string& conversion) {
  const std::string code = Trim(conversion);
  for (int i = 1; i <= 10; ++i)
    if (code == std::to_string(i)) return i;
  return 0;
}

BuildMetadata& MetadataOfBuild() {
  if (ReadCache* cache = ActiveCache()) return cache->metadata;
  return BuildMetadata::Current();
}

BuildReadCache::BuildReadCache() : owner_(ActiveCache() == nullptr) {
  if (!owner_) return;
  ActiveCache() = new ReadCache;
  // One read snapshot for the whole build (a transaction that writes
  // nothing): every source sees the same configuration, and the file is
  // locked once rather than for every query.
  try {
    snapshot_ = std::make_unique<vx::db::ReadTransaction>(core::Shared().LocalBase);
  } catch (const std::exception&) {
    // A database that cannot begin one: the build's first query reports it.
  }
}

BuildReadCache::~BuildReadCache() {
  if (!owner_) return;
  delete ActiveCache();
  ActiveCache() = nullptr;
}

Value EvaluateExportSource(const std::string& source, const std::vector<Value>& params) {
  switch (ClassifySource(source)) {
    case SourceKind::Number: return Value(Value(Trim(source)).ToLong());
    case SourceKind::Query: return FirstValue(source, params);
    case SourceKind::QueryWithItems: return EvaluateQueryWithItems(source, params);
    case SourceKind::ParameterItem: return EvaluateParameterItem(source);
  }
  return {};
}

std::uint8_t CheckByte(const Image& image, std::int32_t first, std::int32_t last, std::int32_t skip) {
  if (last < first) return 255;
  NeedRoom(image, first, static_cast<std::int64_t>(last) - first + 1);
  std::uint32_t sum = 0;
  for (std::int32_t i = first; i <= last; ++i)
    if (i != skip) sum += image[static_cast<std::size_t>(i)];
  return static_cast<std::uint8_t>(255 - (sum % 256));
}

void WriteConverted(Image& image, std::int32_t position, int code, const Value& value) {
  switch (code) {
    case 1: {
      NotNull(value, code);
      const std::string bytes = text::Utf8ToCp1251(Trim(value.ToText()));
      if (bytes.empty()) return;
      NeedRoom(image, position, static_cast<std::int64_t>(bytes.size()));
      for (std::size_t i = 0; i < bytes.size(); ++i)
        image[static_cast<std::size_t>(position) + i] = static_cast<std::uint8_t>(bytes[i]);
      return;
    }
    case 2: {
      const std::uint8_t b = model::ToByteValue(value.IsNull() ? Value(1) : value);
      PutLittleEndian(image, position, b, 1);
      return;
    }
    case 3: {
      const std::int16_t v = model::ToInt16Value(value.IsNull() ? Value(1) : value);
      PutLittleEndian(image, position, static_cast<std::uint16_t>(v), 2);
      return;
    }
    case 4:
    case 10: {
      const Value v = value.IsNull() ? Value(code == 4 ? 1 : 0) : value;
      PutLittleEndian(image, position, static_cast<std::uint32_t>(model::ToInt32Value(v)), 4);
      return;
    }
    case 5: {
      const std::int32_t v = model::ToInt32Value(value.IsNull() ? Value(1) : value);
      if (v == std::numeric_limits<std::int32_t>::min()) vx::db::Raise(vx::db::err::Overflow);
      PutLittleEndian(image, position, model::ToByteValue(Value(std::abs(v))), 1);
      return;
    }
    case 6: {
      NotNull(value, code);
      const std::string t = Trim(value.ToText());
      if (t.empty() || t.size() > 2) return;
      PutLittleEndian(image, position, library::ParseHexByte(t), 1);
      return;
    }
    case 8: {
      NotNull(value, code);
      PutLittleEndian(image, position, static_cast<std::uint8_t>(255 - model::ToByteValue(value)), 1);
      return;
    }
    default:  // 9 and codes that match none: nothing
      return;
  }
}

void PutExportValue(Image& image, std::int32_t position, const std::string& conversion, const std::string& source,
                    const std::vector<Value>& params) {
  const Value value = EvaluateExportSource(source, params);
  const int c = ConversionCode(conversion);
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
