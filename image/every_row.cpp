// The values of an iterated part's sources for every row value at once
// (EvaluateForEveryRow): each statement reads the panel's rows once, not
// once for every row.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/shared_state.h"
#include "image/build_reads.h"
#include "image/export_value.h"
#include "image/item_function.h"
#include "image/source_text.h"
#include "platform/db/database.h"

namespace vx::image {

using vx::db::Value;

namespace {

// Rows grouped by their row value into columns: `order` holds each row's
// value and where its columns begin (it is sorted here, rows of one value
// kept in their order). Column c of a row value is the value its rows give
// there, taken from the first (`take(at + c)`), when `same` finds every row
// of it giving that one; none when they differ (which of them a query
// narrowed to the row value gives first is its plan's choice).
template <typename Same, typename Take>
std::vector<RowColumnPtr> GroupByRowValue(std::vector<std::pair<std::int32_t, std::size_t>>& order, std::size_t per,
                                          Same same, Take take) {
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
      const std::size_t first = order[i].second + c;
      bool agreed = true;
      for (std::size_t j = i + 1; j < end && agreed; ++j) agreed = same(order[j].second + c, first);
      if (agreed)
        out[c]->values.emplace_back(take(first));
      else
        out[c]->values.emplace_back();
    }
    i = end;
  }
  return std::vector<RowColumnPtr>(out.begin(), out.end());
}

// The key of a text read for every row value of an iteration: in the
// build's answers and among the texts that cannot be read so.
std::string EveryRowKey(const std::string& iteration, const std::string& text) { return iteration + '\x1f' + text; }

// A source whose WHERE is that of a statement it shares followed by " AND "
// and conditions of its own is read in that statement too: its first
// column there is "CASE WHEN <its conditions> THEN <its first column> END",
// Null (what a query that finds no row reads as) for a row its own WHERE
// would not take, and its rows are grouped by the row value as every
// source's are (rows of one value that its conditions split disagree, and
// are read on their own).
//
// The conditions a source's tail (its text from FROM on) adds to `base`:
// nothing when the tail is not `base` followed by " AND "; an empty text
// when it is `base` itself.
std::optional<std::string_view> ConditionsBeyond(std::string_view tail, std::string_view base) {
  static constexpr std::string_view kAnd = " AND ";
  if (tail.size() == base.size())
    return tail == base ? std::optional<std::string_view>(std::string_view()) : std::nullopt;
  if (tail.size() <= base.size() + kAnd.size() || tail.substr(0, base.size()) != base ||
      tail.substr(base.size(), kAnd.size()) != kAnd)
    return std::nullopt;
  return tail.substr(base.size() + kAnd.size());
}

// Appends a source's select list to a statement's, its first column read
// where `conditions` hold (see above; none: the list as it is).
void AppendSelectList(std::string& sql, std::string_view text, const RowQueryText& shape, std::string_view conditions) {
  sql += ",";
  if (conditions.empty()) {
    sql.append(text.substr(shape.list, shape.from - shape.list));
    return;
  }
  sql += " CASE WHEN (";
  sql += conditions;
  sql += ") THEN ";
  sql.append(text.substr(shape.list, shape.first - shape.list));
  sql += " END ";
  sql.append(text.substr(shape.first, shape.from - shape.first));
}

// Whether a source's first column can be read so: an expression, not one
// given a name ("... AS ...").
bool FirstColumnTakesConditions(std::string_view text, const RowQueryText& shape) {
  const std::string_view first = text.substr(shape.list, shape.first - shape.list);
  for (std::size_t i = 0; i + 4 <= first.size(); ++i)
    if ((first[i] == ' ' || first[i] == ')') && (first[i + 1] == 'A' || first[i + 1] == 'a') &&
        (first[i + 2] == 'S' || first[i + 2] == 's') && first[i + 3] == ' ')
      return false;
  return true;
}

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
  return GroupByRowValue(
      order, per, [&](std::size_t a, std::size_t b) { return values[a] == values[b]; },
      [&](std::size_t at) { return std::move(values[at]); });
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
// lists side by side, and so are those whose WHERE only adds conditions to
// that (ConditionsBeyond); when that statement fails, each is read on its
// own. The answer of a source is nothing when its text does not take the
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
  // The text each source is read with: the shortest tail among the
  // sources that its own tail is, or adds conditions to.
  std::vector<std::string_view> bases(readable.size());
  for (std::size_t a = 0; a < readable.size(); ++a) {
    const RowQuerySource& s = readable[a].second;
    bases[a] = s.Tail();
    for (std::size_t b = 0; b < readable.size(); ++b) {
      const std::string_view other = readable[b].second.Tail();
      if (other.size() < bases[a].size() && ConditionsBeyond(s.Tail(), other)) bases[a] = other;
    }
    if (bases[a].size() < s.Tail().size() && !FirstColumnTakesConditions(*s.text, s.shape)) bases[a] = s.Tail();
  }
  std::vector<bool> done(readable.size(), false);
  for (std::size_t a = 0; a < readable.size(); ++a) {
    if (done[a]) continue;
    std::vector<std::size_t> group{a};
    for (std::size_t b = a + 1; b < readable.size(); ++b)
      if (!done[b] && bases[b] == bases[a]) group.push_back(b);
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
      AppendSelectList(sql, *s.text, s.shape, *ConditionsBeyond(s.Tail(), bases[a]));
      firsts.push_back(width);
      width += s.shape.columns;
    }
    sql += bases[a];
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
  for (std::size_t i = 0; i < texts.size(); ++i) keys[i] = EveryRowKey(iteration, *texts[i]);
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
  if (!passes.columns[k]) {
    std::vector<std::pair<std::int32_t, std::size_t>> order = passes.numbered;
    for (auto& row : order) row.second += k;
    const auto& codes = passes.codes;
    passes.columns[k] = GroupByRowValue(
        order, 1, [&](std::size_t a, std::size_t b) { return codes[a] == codes[b]; },
        [&](std::size_t at) { return codes[at] ? Value(static_cast<long long>(*codes[at])) : Value(); })[0];
  }
  return passes.columns[k];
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
  // The plain queries and the record queries left are read together
  // (queries of one FROM and WHERE share a statement).
  std::vector<const std::string*> plain;
  std::vector<std::size_t> plainOf(sources.size(), SIZE_MAX);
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
    if (records[i]) {
      if (!reading.firstItemAlone) sharedTails.push_back(tailOf(i));
    } else {
      plainOf[i] = plain.size();
      plain.push_back(&*reading.recordQuery);
    }
  }
  // A plain query of the FROM and WHERE of a query with items whose
  // records the passes gave is read with that query's statement instead.
  // (So is one whose WHERE adds conditions to that one: ConditionsBeyond.)
  std::vector<std::size_t> deferred;
  std::vector<std::string_view> deferredBase;  // the tail of the statement each is read with
  BuildMetadata& metadata = MetadataOfBuild();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (kinds[i] != SourceKind::Query) continue;
    if (readings[i]->shape && !metadata.unbatchable.count(EveryRowKey(iteration, *sources[i]))) {
      std::optional<std::string_view> base;
      for (const std::string_view t : sharedTails)
        if ((!base || t.size() < base->size()) && ConditionsBeyond(tailOf(i), t)) base = t;
      if (base && base->size() < tailOf(i).size() && !FirstColumnTakesConditions(*sources[i], *readings[i]->shape))
        base.reset();
      if (base) {
        deferred.push_back(i);
        deferredBase.push_back(*base);
        continue;
      }
    }
    plainOf[i] = plain.size();
    plain.push_back(sources[i]);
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
    if (!itemRows.empty()) jobs.push_back({i, 0, std::move(itemRows)});
  }
  // The jobs of one FROM and WHERE together.
  std::vector<bool> done(jobs.size(), false);
  std::vector<bool> deferredRead(deferred.size(), false);
  for (std::size_t a = 0; a < jobs.size(); ++a) {
    if (done[a]) continue;
    const std::string_view tail = tailOf(jobs[a].source);
    std::vector<std::size_t> group;
    for (std::size_t b = a; b < jobs.size(); ++b)
      if (!done[b] && tailOf(jobs[b].source) == tail) group.push_back(b);
    // The plain queries of this FROM and WHERE left to this statement.
    std::vector<std::size_t> extras;
    for (std::size_t k = 0; k < deferred.size(); ++k)
      if (!deferredRead[k] && deferredBase[k] == tail) extras.push_back(k);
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
        const std::vector<ItemAt>& items = *readings[job.source]->items;
        const RowQueryText& shape = *readings[job.source]->shape;
        job.base = count;
        count += items.size();
        // Items numbered from the job's base: vx_item(base + k, row value).
        sql += ",";
        AppendReadingItems(sql, *sources[job.source], shape.list, shape.from, items, job.base, iteration);
        firsts.push_back(width);
        width += shape.columns;
      }
      for (std::size_t k : plainToo) {
        const RowQueryText& shape = *readings[deferred[k]]->shape;
        AppendSelectList(sql, *sources[deferred[k]], shape, *ConditionsBeyond(tailOf(deferred[k]), tail));
        firsts.push_back(width);
        width += shape.columns;
      }
      sql += tail;
      texts.reserve(rows.size());
      // A job read alone lends its texts to the table (they go back when
      // the statement fails, for the job to be read again on its own).
      const bool lent = together.size() == 1;
      for (std::size_t g : together) {
        Job& job = jobs[g];
        for (ItemRow& own : job.rows) {
          std::vector<std::string>& row = texts[own.n];
          if (lent && row.empty()) {
            row = std::move(own.texts);
            continue;
          }
          row.resize(count);
          std::copy(own.texts.begin(), own.texts.end(), row.begin() + static_cast<std::ptrdiff_t>(job.base));
        }
      }
      std::optional<std::vector<RowColumnPtr>> read;
      {
        ActiveItemTexts active(texts);
        read = ReadColumns(sql, firsts, rows.size(), width);
      }
      if (!read && lent)
        for (ItemRow& own : jobs[together.front()].rows)
          if (own.texts.empty()) own.texts = std::move(texts[own.n]);
      return read;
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

}  // namespace vx::image
