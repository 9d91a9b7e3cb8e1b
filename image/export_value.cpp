#include "image/export_value.h"

#include <QString>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/parameter_values.h"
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
  if (at + 3 > text.size()) vx::db::Raise(vx::db::err::TypeMismatch, "parameter item in: " + source);
  for (std::size_t i = at; i < at + 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i])))
      vx::db::Raise(vx::db::err::TypeMismatch, "parameter item in: " + source);
  return std::stoi(text.substr(at, 3));
}

// What one build has read. The database does not change while an image
// is built, so a query read once with its values, or a record's packed
// parameters, serve the rest of the build; the metadata (the parameters'
// places, the Class rows) serves the builds after it too.
struct ReadCache {
  BuildMetadata& metadata = BuildMetadata::Current();
  std::unordered_map<std::string, std::optional<std::vector<Value>>> rows;  // first row of a query and its values
  std::map<std::pair<int, std::int32_t>, std::optional<model::Image>> blobs;
  std::map<std::pair<int, std::int32_t>, std::int32_t> types;
};

ReadCache*& ActiveCache() {
  static ReadCache* cache = nullptr;
  return cache;
}

// The first row of a query (its placeholders already expanded) with the
// values of its markers; nothing when it has no row.
std::optional<std::vector<Value>> FirstRow(const std::string& sql, const std::vector<Value>& params = {}) {
  ReadCache* cache = ActiveCache();
  std::string key;
  if (cache) {
    key = sql;
    for (const Value& v : params) key += '\x1f' + v.ToText();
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
std::optional<std::vector<Value>> SourceRow(const std::string& source, const std::vector<Value>& appended) {
  std::vector<Value> params;
  const std::string sql = tree::ExpandContextPlaceholders(source, params);
  params.insert(params.end(), appended.begin(), appended.end());
  return FirstRow(sql, params);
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

Value FirstValue(const std::string& sql, const std::vector<Value>& params) {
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
  if (from == std::string::npos) vx::db::Raise(vx::db::err::SyntaxError, "no FROM in: " + source);
  const std::string head = source.substr(0, from + 1);
  const auto comma = head.rfind(',');
  if (comma == std::string::npos)
    vx::db::Raise(vx::db::err::SyntaxError, "no record-code column before FROM in: " + source);
  const auto records = SourceRow("SELECT " + source.substr(comma + 1), params);
  if (!records) return Value(0);
  if (records->empty()) vx::db::Raise(vx::db::err::SyntaxError, "no record-code column in: " + source);
  const std::int32_t record = (*records)[0].ToLong();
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
    vx::db::Raise(9, "bytes " + std::to_string(position) + ".." + std::to_string(position + count - 1) +
                         " lie outside the image of " + std::to_string(image.size()) + " bytes");
}

void PutLittleEndian(Image& image, std::int32_t position, std::uint32_t v, int count) {
  NeedRoom(image, position, count);
  for (int i = 0; i < count; ++i)
    image[static_cast<std::size_t>(position + i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void NotNull(const Value& v, int code) {
  if (v.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull, "conversion " + std::to_string(code));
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
      const auto row = FirstRow("SELECT ДАННЫЕ FROM " + (*cls)[0] + " WHERE " + (*cls)[1] + "=?", {Value(recordCode)});
      if (row && !row->empty() && (*row)[0].kind() == Value::Kind::Binary) blob = (*row)[0].AsBytes();
    }
    b = cache.blobs.emplace(key, std::move(blob)).first;
  }
  if (!b->second) return std::nullopt;
  const ParameterPlace& meta = *p->second;
  std::optional<Value> v = model::ReadParametrValue(*b->second, meta.offset, meta.type, meta.size);
  if (!v)
    vx::db::Raise(9, "the image of record " + std::to_string(recordCode) + " (" + std::to_string(b->second->size()) +
                         " bytes) does not hold parameter " + std::to_string(parametrId));
  return v;
}

}  // namespace

Value ReadRecordParameter(std::int32_t parametrId, std::int32_t classId, std::int32_t recordCode) {
  if (ReadCache* cache = ActiveCache())
    if (auto v = CachedParameter(*cache, parametrId, classId, recordCode)) return *v;
  RecordSelection guard(classId, recordCode);
  return forms::ReadParametrValue(parametrId, classId, recordCode);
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
  const std::string code = Trim(conversion);
  int c = 0;
  for (int i = 1; i <= 10; ++i)
    if (code == std::to_string(i)) c = i;
  if (c != 7) {
    WriteConverted(image, position, c, value);
    return;
  }
  const auto range = SourceRow(source, params);
  if (!range || range->size() < 2)
    vx::db::Raise(vx::db::err::NoCurrentRecord, "the check-byte range query gives no first and last index");
  const std::int32_t first = (*range)[0].ToLong();
  const std::int32_t last = (*range)[1].ToLong();
  NeedRoom(image, position, 1);
  image[static_cast<std::size_t>(position)] = CheckByte(image, first, last, position);
}

}  // namespace vx::image
