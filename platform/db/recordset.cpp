/*
 * Reads query results whole into memory and lets them be moved through and written back.
 * OpenRecordset translates the SQL on the connection and prepares it, preferring a variant that
 * returns each row's rowid when the connection can write. It steps once and takes the column
 * descriptions that DescribeColumns caches per statement, then reads every row into Impl. Update
 * and Delete act on the originating table by the stored rowids, after AddNew or Edit has filled a
 * buffer through Set. ForEachRow instead hands each row to a callback through a RowReader without
 * holding the rows.
 */
#include "platform/db/recordset.h"

#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cctype>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

namespace vx::db {

namespace {

// Upper-cases byte by byte.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Reads the digits just after the first '(': "TEXT(50)" gives 50, "DECIMAL(10,2)" gives 10, and a
// type with no parenthesis or no digits gives 0.
int ParenSize(std::string_view declared) {
  auto open = declared.find('(');
  if (open == std::string_view::npos) return 0;
  int n = 0;
  for (std::size_t i = open + 1; i < declared.size() && std::isdigit(static_cast<unsigned char>(declared[i])); ++i)
    n = n * 10 + (declared[i] - '0');
  return n;
}

// Exact bytes first; otherwise Qt compares case-insensitively, which covers Cyrillic letters too.
bool SameName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

// Kinds with no mapping of their own become Text.
FieldType TypeOfValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Integer: return FieldType::Long;
    case Value::Kind::Double: return FieldType::Double;
    case Value::Kind::Date: return FieldType::Date;
    case Value::Kind::Binary: return FieldType::LongBinary;
    default: return FieldType::Text;
  }
}

}  // namespace

// The order of the tests matters. SMALLINT is caught before the general INT test, which then takes
// INTEGER and BIGINT as Long of size 4. A text type with no size, such as plain "TEXT", becomes
// Memo, while "VARCHAR(255)" is Text of 255. An empty declaration gives Text.
FieldInfo FieldInfoFromDeclared(std::string_view name, std::string_view declared) {
  FieldInfo f;
  f.name = std::string(name);
  const std::string d = Upper(declared);
  auto has = [&](std::string_view w) { return d.find(w) != std::string::npos; };
  auto starts = [&](std::string_view w) { return d.rfind(w, 0) == 0; };
  if (starts("BIT") || starts("YESNO") || starts("BOOLEAN")) {
    f.type = FieldType::Boolean, f.size = 1;
  } else if (starts("BYTE")) {
    f.type = FieldType::Byte, f.size = 1;
  } else if (starts("SHORT") || starts("SMALLINT")) {
    f.type = FieldType::Integer, f.size = 2;
  } else if (starts("DATETIME") || starts("DATE")) {
    f.type = FieldType::Date, f.size = 8;
  } else if (starts("CURRENCY")) {
    f.type = FieldType::Currency, f.size = 8;
  } else if (starts("SINGLE")) {
    f.type = FieldType::Single, f.size = 4;
  } else if (starts("MEMO")) {
    f.type = FieldType::Memo, f.size = 0;
  } else if (starts("LONGBINARY")) {
    f.type = FieldType::LongBinary, f.size = 0;
  } else if (starts("BINARY")) {
    f.type = FieldType::Binary, f.size = ParenSize(d);
  } else if (has("INT") || starts("LONG") || starts("COUNTER")) {
    f.type = FieldType::Long, f.size = 4;
  } else if (has("CHAR") || has("TEXT") || has("CLOB")) {
    f.type = FieldType::Text, f.size = ParenSize(d);
    if (f.size == 0) f.type = FieldType::Memo;
  } else if (has("DOUB") || has("REAL") || has("FLOA")) {
    f.type = FieldType::Double, f.size = 8;
  } else if (has("BLOB")) {
    // A BLOB keeps the default size of FieldInfo.
    f.type = FieldType::LongBinary;
  } else {
    f.type = FieldType::Text;
  }
  return f;
}

namespace {

// Puts a statement whose rows were read back for its next use; raises the
// failure when its stepping stopped short of the end (`rc`).
void EndRows(Connection& c, sqlite3_stmt* stmt, int rc, std::string_view sql) {
  // Reaching SQLITE_DONE is the normal end; any other code means the stepping failed.
  if (rc != SQLITE_DONE) {
    // The reset tells the statement's own failure again, and puts its text
    // back on the connection, whatever ran there since its step (the
    // description of its columns reads the schema).
    const int reset = sqlite3_reset(stmt);
    const std::string msg = sqlite3_errmsg(c.db);
    c.Fail(reset != SQLITE_OK ? reset : rc, msg, sql);
  }
  // The reset leaves the statement ready to run again from its first row.
  sqlite3_reset(stmt);
}

// The columns' description of a statement stepped once, made once per
// prepared statement.
std::shared_ptr<const Connection::Columns> DescribeColumns(Connection& c, sqlite3_stmt* stmt, const TranslatedSql& tr,
                                                           bool withRowid) {
  const int columns = sqlite3_column_count(stmt);
  // A rowid select returns the rowid as column 0, which is not a field.
  const int first = withRowid ? 1 : 0;
  // The cache is keyed by the prepared statement, so a statement used again skips the description.
  std::shared_ptr<const Connection::Columns> cols = c.ColumnsOf(stmt);
  if (!cols) {
    auto made = std::make_shared<Connection::Columns>();
    // Updatability starts out true only for a rowid select. Any column whose origin table differs
    // from the translated single table clears it.
    bool sameTable = withRowid;
    for (int i = first; i < columns; ++i) {
      const char* decl = sqlite3_column_decltype(stmt, i);
      FieldInfo f = FieldInfoFromDeclared(sqlite3_column_name(stmt, i), decl ? decl : "");
      if (!decl) f.type = FieldType::Text;  // an expression: typed from its first value below
      const char* origin = sqlite3_column_origin_name(stmt, i);
      if (origin) {
        f.originSchema = sqlite3_column_database_name(stmt, i);
        f.originTable = sqlite3_column_table_name(stmt, i);
        f.originColumn = origin;
        f.autoIncrement = c.IsAutoIncrement(f.originSchema.c_str(), f.originTable.c_str(), origin);
        if (!SameName(f.originTable, tr.singleTable)) sameTable = false;
        // The table written to is that of the first column that has an origin.
        if (made->schema.empty()) made->schema = f.originSchema, made->table = f.originTable;
      }
      made->isDate.push_back(f.type == FieldType::Date);
      // Only columns with neither a declared type nor an origin are typed later from their values.
      made->typedByValue.push_back(!decl && !origin);
      made->fields.push_back(std::move(f));
    }
    // A row set is updatable only with rowids, all origin columns in the single table, and at
    // least one origin column.
    made->updatable = sameTable && !made->table.empty();
    cols = made;
    c.RememberColumns(stmt, cols);
  }
  return cols;
}

}  // namespace

struct Recordset::Impl {
  std::shared_ptr<Connection> conn;
  // Aliases the cached Columns, so the cache entry lives as long as any row set using it.
  std::shared_ptr<const std::vector<FieldInfo>> fieldList;
  const std::vector<FieldInfo>& fields() const { return *fieldList; }
  using Rows = std::vector<std::vector<Value>>;
  // Copies of a row set share its rows until one of them writes.
  std::shared_ptr<const Rows> shared = std::make_shared<const Rows>();
  const Rows& rows() const { return *shared; }
  // Copy on write: rows shared with a Copy are duplicated before the first change, so the
  // const_cast touches only rows this Impl alone holds.
  Rows& MutableRows() {
    if (shared.use_count() != 1) shared = std::make_shared<const Rows>(*shared);
    return const_cast<Rows&>(*shared);
  }
  // One rowid per row at the same index; Update and Delete rely on this.
  std::vector<std::int64_t> rowids;  // parallel to rows when updatable
  long pos = 0;                      // current row; -1 before the start, rows.size() past the end
  bool bof = true, eof = true;
  // Set by Delete: pos then already holds the next row, and reads raise NoCurrentRecord until a
  // move.
  bool currentDeleted = false;
  enum class Mode { None, Adding, Editing } mode = Mode::None;
  // During AddNew or Edit, buffer holds the row being written and dirty marks the fields given by
  // Set.
  std::vector<Value> buffer;
  std::vector<bool> dirty;
  bool updatable = false;
  std::string schema, table;  // the table written to, when updatable

  long Count() const { return static_cast<long>(rows().size()); }

  void RequireCurrent() const {
    // While adding or editing, Get reads the buffer, so no current row is needed.
    if (mode == Mode::None && (bof || eof || currentDeleted)) Raise(err::NoCurrentRecord);
  }

  // The program reads a row's fields by names it spells the same way each
  // time, mostly from literals: the last index found for a spelling is kept
  // by the address of its text, and a hit is only taken when the field at
  // that index still bears exactly that name.
  struct NameHint {
    const char* text = nullptr;
    int index = -1;
  };
  static constexpr int kHintBits = 5;
  // 32 slots, written by const lookups, hence mutable.
  mutable std::array<NameHint, 1u << kHintBits> hints{};

  int Index(std::string_view name) const {
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(name.data());
    // The pointer is multiplied and its top five bits pick the slot. Names that land in one slot
    // simply replace each other's hint.
    NameHint& hint = hints[(address * 0x9E3779B97F4A7C15ull) >> (64 - kHintBits)];
    // Bounds and exact name are checked again, so a hint left by another text at a reused address,
    // or by an older field list, is not taken.
    if (hint.text == name.data() && hint.index >= 0 && hint.index < static_cast<int>(fields().size()) &&
        fields()[static_cast<std::size_t>(hint.index)].name == name)
      return hint.index;
    int found = -1;
    // An exact spelling is looked for first, then a case-insensitive match, so an exact name wins
    // over one differing only in case.
    for (std::size_t i = 0; i < fields().size() && found < 0; ++i)
      if (fields()[i].name == name) found = static_cast<int>(i);
    for (std::size_t i = 0; i < fields().size() && found < 0; ++i)
      if (SameName(fields()[i].name, name)) found = static_cast<int>(i);
    // Only found names are remembered; a missing name is searched for in full each time.
    if (found >= 0) hint = {name.data(), found};
    return found;
  }

  int Checked(int i) const {
    if (i < 0 || i >= static_cast<int>(fields().size())) Raise(err::ItemNotFound, std::to_string(i));
    return i;
  }

  void Place(long p) {
    pos = p;
    currentDeleted = false;
    // Place(-1) sets bof and Place(Count()) sets eof; with no rows both are set.
    bof = pos < 0 || rows().empty();
    eof = pos >= Count() || rows().empty();
  }
};

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

// The copy shares the rows and field list, drops any pending AddNew or Edit, and starts at the
// first row.
Recordset Recordset::Copy() const {
  Recordset copy;
  if (!d_) return copy;
  copy.d_ = std::make_unique<Impl>(*d_);
  copy.d_->mode = Impl::Mode::None;
  copy.d_->buffer.clear();
  copy.d_->dirty.clear();
  copy.d_->Place(0);
  return copy;
}

std::int32_t Database::FirstLong(std::string_view sql, const std::vector<Value>& params, std::int32_t none) {
  Recordset rs = OpenRecordset(sql, params);
  // The first column of the first row; `none` when there are no rows or the value is Null.
  return rs.Eof() || rs[0].IsNull() ? none : rs[0].ToLong();
}

Recordset Database::OpenRecordset(std::string_view sqlOrName, const std::vector<Value>& params) {
  Connection& c = Conn();
  auto tr = c.Translate(sqlOrName);
  // Only a single statement that returns rows can be opened.
  if (!tr->returnsRows || tr->statements.size() != 1) Raise(err::InvalidStatement);

  sqlite3_stmt* stmt = nullptr;
  bool withRowid = false;
  if (!tr->rowidSelect.empty() && !c.readOnly) {
    // A saved query has no row key: then the row set is read-only.
    stmt = c.Prepare(tr->rowidSelect, true);
    // When the rowid variant cannot be prepared, the plain statement is used and the row set stays
    // read-only.
    withRowid = stmt != nullptr;
  }
  if (!stmt) stmt = c.Prepare(tr->statements.front());
  c.Bind(stmt, params);

  Recordset rs;
  rs.d_ = std::make_unique<Recordset::Impl>();
  Recordset::Impl& d = *rs.d_;
  // Holding the connection lets Update and Delete run through it later.
  d.conn = conn_;
  // Step once before reading the columns' metadata: a statement prepared
  // against a schema that has changed since is prepared anew by its first
  // step, and only then tells the new declared types.
  int rc = sqlite3_step(stmt);
  const int columns = sqlite3_column_count(stmt);
  const int first = withRowid ? 1 : 0;
  std::shared_ptr<const Connection::Columns> cols = DescribeColumns(c, stmt, *tr, withRowid);
  d.fieldList = std::shared_ptr<const std::vector<FieldInfo>>(cols, &cols->fields);
  d.schema = cols->schema;
  d.table = cols->table;
  d.updatable = cols->updatable;
  const std::vector<bool>& isDate = cols->isDate;

  // The row from the first step is already in rc, so the loop begins with it.
  for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
    std::vector<Value> row;
    row.reserve(d.fields().size());
    for (int i = first; i < columns; ++i)
      row.push_back(ColumnValue(stmt, i, isDate[static_cast<std::size_t>(i - first)]));
    if (withRowid) d.rowids.push_back(sqlite3_column_int64(stmt, 0));
    d.MutableRows().push_back(std::move(row));
  }
  EndRows(c, stmt, rc, sqlOrName);
  // Expressions take the type of their first non-Null value.
  std::shared_ptr<std::vector<FieldInfo>> typed;
  // Field indexes match row indexes, since both skip the rowid. A new field list is made only when
  // some column is typed, leaving the cached description untouched.
  for (std::size_t i = 0; i < cols->fields.size(); ++i) {
    if (!cols->typedByValue[i]) continue;
    for (const auto& row : d.rows())
      if (!row[i].IsNull()) {
        if (!typed) typed = std::make_shared<std::vector<FieldInfo>>(cols->fields);
        (*typed)[i].type = TypeOfValue(row[i]);
        break;
      }
  }
  if (typed) d.fieldList = typed;
  d.Place(0);
  return rs;
}

// Reads from the statement's current step, so values are valid only during the callback that got
// the reader.
Value RowReader::operator[](int column) const {
  if (column < 0 || column >= count_) Raise(err::ItemNotFound, std::to_string(column));
  return ColumnValue(stmt_, column, isDate_[static_cast<std::size_t>(column)]);
}

std::optional<std::int64_t> RowReader::Integer(int column) const {
  if (column < 0 || column >= count_) Raise(err::ItemNotFound, std::to_string(column));
  // Dates and values not stored as integers give nothing rather than being converted.
  if (isDate_[static_cast<std::size_t>(column)] || sqlite3_column_type(stmt_, column) != SQLITE_INTEGER)
    return std::nullopt;
  return sqlite3_column_int64(stmt_, column);
}

bool RowReader::IsNull(int column) const {
  if (column < 0 || column >= count_) Raise(err::ItemNotFound, std::to_string(column));
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// Steps through the rows without keeping them and returns the column count. A callback returning
// false ends the loop as if the rows were done, so EndRows raises nothing.
int Database::ForEachRow(std::string_view sql, const std::vector<Value>& params,
                         const std::function<bool(const RowReader&)>& row) {
  Connection& c = Conn();
  auto tr = c.Translate(sql);
  if (!tr->returnsRows || tr->statements.size() != 1) Raise(err::InvalidStatement);
  sqlite3_stmt* stmt = c.Prepare(tr->statements.front());
  c.Bind(stmt, params);
  // Stepped once before the columns are described, as OpenRecordset does.
  int rc = sqlite3_step(stmt);
  const int columns = sqlite3_column_count(stmt);
  const std::shared_ptr<const Connection::Columns> cols = DescribeColumns(c, stmt, *tr, false);
  const RowReader reader(stmt, cols->isDate, columns);
  try {
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt))
      if (!row(reader)) {
        rc = SQLITE_DONE;
        break;
      }
  } catch (...) {
    // A throwing callback leaves the statement reset rather than halfway through its rows.
    sqlite3_reset(stmt);
    throw;
  }
  EndRows(c, stmt, rc, sql);
  return columns;
}

bool Recordset::IsOpen() const { return d_ != nullptr; }
void Recordset::Close() { d_.reset(); }

#define VX_OPEN() \
  if (!d_) Raise(err::ObjectClosed)

bool Recordset::Eof() const {
  VX_OPEN();
  return d_->eof;
}
bool Recordset::Bof() const {
  VX_OPEN();
  return d_->bof;
}
long Recordset::RecordCount() const {
  VX_OPEN();
  return d_->Count();
}
long Recordset::AbsolutePosition() const {
  VX_OPEN();
  // The position counts from 0, and is -1 when no row is current.
  return (d_->bof || d_->eof) ? -1 : d_->pos;
}

void Recordset::MoveFirst() {
  VX_OPEN();
  if (d_->rows().empty()) Raise(err::NoCurrentRecord);
  // Moving drops any pending AddNew or Edit without writing it.
  d_->mode = Impl::Mode::None;
  d_->Place(0);
}

void Recordset::MoveLast() {
  VX_OPEN();
  if (d_->rows().empty()) Raise(err::NoCurrentRecord);
  d_->mode = Impl::Mode::None;
  d_->Place(d_->Count() - 1);
}

void Recordset::MoveNext() {
  VX_OPEN();
  if (d_->eof) Raise(err::NoCurrentRecord);
  d_->mode = Impl::Mode::None;
  // After Delete the next row already stands at the deleted one's place.
  d_->Place(d_->currentDeleted ? d_->pos : d_->pos + 1);
}

void Recordset::MovePrevious() {
  VX_OPEN();
  if (d_->bof) Raise(err::NoCurrentRecord);
  d_->mode = Impl::Mode::None;
  // From the first row this reaches -1, which sets bof.
  d_->Place(d_->pos - 1);
}

int Recordset::FieldCount() const {
  VX_OPEN();
  return static_cast<int>(d_->fields().size());
}

const std::vector<FieldInfo>& Recordset::Fields() const {
  VX_OPEN();
  return d_->fields();
}

int Recordset::FieldIndex(std::string_view name) const {
  VX_OPEN();
  return d_->Index(name);
}

const Value& Recordset::Get(std::string_view name) const {
  VX_OPEN();
  int i = d_->Index(name);
  if (i < 0) Raise(err::ItemNotFound, std::string(name));
  return Get(i);
}

const Value& Recordset::Get(int index) const {
  VX_OPEN();
  std::size_t i = static_cast<std::size_t>(d_->Checked(index));
  if (d_->mode != Impl::Mode::None) return d_->buffer[i];
  d_->RequireCurrent();
  return d_->rows()[static_cast<std::size_t>(d_->pos)][i];
}

bool Recordset::Updatable() const {
  VX_OPEN();
  return d_->updatable;
}

void Recordset::AddNew() {
  VX_OPEN();
  if (!d_->updatable) Raise(err::NotUpdatable);
  d_->mode = Impl::Mode::Adding;
  // A new row starts all Null, with no field marked for writing.
  d_->buffer.assign(d_->fields().size(), Value());
  d_->dirty.assign(d_->fields().size(), false);
}

void Recordset::Edit() {
  VX_OPEN();
  if (!d_->updatable) Raise(err::NotUpdatable);
  // The mode is cleared first, so the check sees the real current row: an Edit during AddNew with
  // no current row raises.
  d_->mode = Impl::Mode::None;
  d_->RequireCurrent();
  d_->mode = Impl::Mode::Editing;
  d_->buffer = d_->rows()[static_cast<std::size_t>(d_->pos)];
  d_->dirty.assign(d_->fields().size(), false);
}

void Recordset::Set(std::string_view name, Value v) {
  VX_OPEN();
  int i = d_->Index(name);
  if (i < 0) Raise(err::ItemNotFound, std::string(name));
  Set(i, std::move(v));
}

void Recordset::Set(int index, Value v) {
  VX_OPEN();
  std::size_t i = static_cast<std::size_t>(d_->Checked(index));
  if (d_->mode == Impl::Mode::None) Raise(err::UpdateWithoutEdit);
  // Fields without an origin column, such as expressions, cannot be set.
  if (d_->fields()[i].originColumn.empty()) Raise(err::NotUpdatable);
  // Booleans are stored as true or false, whatever value is set.
  if (d_->fields()[i].type == FieldType::Boolean && v.kind() != Value::Kind::Null) v = Value(v.ToBool());
  d_->buffer[i] = std::move(v);
  d_->dirty[i] = true;
}

void Recordset::CancelUpdate() {
  VX_OPEN();
  if (d_->mode == Impl::Mode::None) Raise(err::UpdateWithoutEdit);
  // The buffer is left as it was; the next AddNew or Edit refills it.
  d_->mode = Impl::Mode::None;
}

void Recordset::Update() {
  VX_OPEN();
  Impl& d = *d_;
  if (d.mode == Impl::Mode::None) Raise(err::UpdateWithoutEdit);
  Connection& c = *d.conn;
  c.RequireOpen();
  const std::string target = QuoteName(d.schema) + "." + QuoteName(d.table);
  std::vector<Value> params;
  std::string sql;
  if (d.mode == Impl::Mode::Adding) {
    std::string cols, marks;
    for (std::size_t i = 0; i < d.fields().size(); ++i) {
      if (!d.dirty[i]) continue;
      if (!cols.empty()) cols += ", ", marks += ", ";
      cols += QuoteName(d.fields()[i].originColumn);
      marks += "?";
      params.push_back(d.buffer[i]);
    }
    // Only the fields given by Set are written; with none, the table's defaults fill the row.
    sql = cols.empty() ? "INSERT INTO " + target + " DEFAULT VALUES"
                       : "INSERT INTO " + target + " (" + cols + ") VALUES (" + marks + ")";
  } else {
    std::string sets;
    for (std::size_t i = 0; i < d.fields().size(); ++i) {
      if (!d.dirty[i]) continue;
      if (!sets.empty()) sets += ", ";
      sets += QuoteName(d.fields()[i].originColumn) + " = ?";
      params.push_back(d.buffer[i]);
    }
    // An Edit with no field set writes nothing.
    if (sets.empty()) {
      d.mode = Impl::Mode::None;
      return;
    }
    sql = "UPDATE " + target + " SET " + sets + " WHERE rowid = ?";
    params.push_back(Value(static_cast<long long>(d.rowids[static_cast<std::size_t>(d.pos)])));
  }
  sqlite3_stmt* stmt = c.Prepare(sql);
  c.Bind(stmt, params);
  c.Step(stmt);

  if (d.mode == Impl::Mode::Editing) {
    // The local row takes the buffer as it stands; it is not read back from the table.
    d.MutableRows()[static_cast<std::size_t>(d.pos)] = d.buffer;
  } else {
    // Read the new row back: counters and defaults are filled in by now.
    std::int64_t rowid = sqlite3_last_insert_rowid(c.db);
    std::string cols;
    for (const FieldInfo& f : d.fields()) cols += (cols.empty() ? "" : ", ") + QuoteName(f.originColumn);
    sqlite3_stmt* back = c.Prepare("SELECT " + cols + " FROM " + target + " WHERE rowid = ?");
    BindValue(back, 1, Value(static_cast<long long>(rowid)));
    std::vector<Value> row;
    // When the new row cannot be read back, the buffer is kept as the row.
    if (sqlite3_step(back) == SQLITE_ROW)
      for (std::size_t i = 0; i < d.fields().size(); ++i)
        row.push_back(ColumnValue(back, static_cast<int>(i), d.fields()[i].type == FieldType::Date));
    else
      row = d.buffer;
    sqlite3_reset(back);
    // The new row goes at the end. A row set at Eof moves pos past the new end, so Eof stays set;
    // Bof turns false, since a row now exists.
    bool atEnd = d.eof;
    d.MutableRows().push_back(std::move(row));
    d.rowids.push_back(rowid);
    if (atEnd) {
      d.pos = d.Count();
      d.bof = d.bof && d.Count() == 0;
    }
  }
  d.mode = Impl::Mode::None;
}

void Recordset::Delete() {
  VX_OPEN();
  Impl& d = *d_;
  if (!d.updatable) Raise(err::NotUpdatable);
  // Any pending AddNew or Edit is dropped before the current row is checked.
  d.mode = Impl::Mode::None;
  d.RequireCurrent();
  Connection& c = *d.conn;
  sqlite3_stmt* stmt = c.Prepare("DELETE FROM " + QuoteName(d.schema) + "." + QuoteName(d.table) + " WHERE rowid = ?");
  BindValue(stmt, 1, Value(static_cast<long long>(d.rowids[static_cast<std::size_t>(d.pos)])));
  c.Step(stmt);
  // After the erase, pos names the next row, which MoveNext keeps because of currentDeleted.
  d.MutableRows().erase(d.MutableRows().begin() + d.pos);
  d.rowids.erase(d.rowids.begin() + d.pos);
  d.currentDeleted = true;
}

}  // namespace vx::db
