#include "image/item_function.h"

#include <sqlite3.h>

#include <memory>
#include <utility>

#include "image/connection_functions.h"
#include "platform/db/jet_functions.h"

namespace vx::image {

namespace {

const ItemTexts*& ActiveItems() {
  static const ItemTexts* items = nullptr;
  return items;
}

// The row of the table last asked for: a statement asks for the items of
// one row value one after another.
struct LastRow {
  const ItemTexts* items = nullptr;
  sqlite3_int64 n = 0;
  const std::vector<std::string>* texts = nullptr;  // nullptr: no such row
};

LastRow& Last() {
  static LastRow last;
  return last;
}

// The text of item argv[0] of row value argv[1]; nullptr when there is none.
const std::string* ItemText(sqlite3_value** argv) {
  const ItemTexts* items = ActiveItems();
  if (!items || sqlite3_value_type(argv[0]) != SQLITE_INTEGER || sqlite3_value_type(argv[1]) != SQLITE_INTEGER)
    return nullptr;
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  LastRow& last = Last();
  if (last.items != items || last.n != n) {
    const auto row = items->find(n);
    last = {items, n, row == items->end() ? nullptr : &row->second};
  }
  const sqlite3_int64 k = sqlite3_value_int64(argv[0]);
  if (!last.texts || k < 0 || static_cast<std::size_t>(k) >= last.texts->size()) return nullptr;
  return &(*last.texts)[static_cast<std::size_t>(k)];
}

void ItemFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  const std::string* text = ItemText(argv);
  if (!text) {
    sqlite3_result_null(context);
    return;
  }
  // The table outlives the query (its rows are all read before the table
  // goes), so SQLite may keep the text without a copy; given as ending at
  // its terminating zero (no text read through here holds another), so that
  // a function reading it as text needs no terminated copy either.
  sqlite3_result_text(context, text->c_str(), -1, SQLITE_STATIC);
}

// Val(vx_item(k, n)). The texts of whole numbers, what most parameters
// give, are read here: they are exactly that number.
void ItemValFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  const std::string* text = ItemText(argv);
  if (!text) {
    sqlite3_result_null(context);
    return;
  }
  if (const auto v = ShortWholeNumber(*text)) {
    sqlite3_result_int64(context, *v);
    return;
  }
  vx::db::ResultOfVal(context, *text);
}

}  // namespace

bool ItemFunctionReady() {
  static std::weak_ptr<vx::db::Connection> made;
  return MadeOncePerConnection(made, [](sqlite3* handle) {
    for (const auto& [name, function] : {std::pair{"vx_item", &ItemFunction}, {"vx_item_val", &ItemValFunction}})
      if (sqlite3_create_function_v2(handle, name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function, nullptr,
                                     nullptr, nullptr) != SQLITE_OK)
        return false;
    return true;
  });
}

std::optional<long long> ShortWholeNumber(std::string_view text) {
  const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() <= sign || text.size() - sign > 15) return std::nullopt;
  long long v = 0;
  for (std::size_t i = sign; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -v : v;
}

void AppendReadingItems(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                        const std::vector<ItemAt>& items, std::size_t first, std::string_view row) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    const ItemAt& item = items[k];
    if (item.begin < from || item.end > to) continue;
    out.append(text.substr(from, item.begin - from));
    out += item.inVal ? "vx_item_val(" : "vx_item(";
    out += std::to_string(first + k);
    out += ", ";
    out += row;
    out += ')';
    from = item.end;
  }
  out.append(text.substr(from, to - from));
}

// A table that becomes active forgets the row last found: another table
// may since stand where a table that went stood.
ActiveItemTexts::ActiveItemTexts(const ItemTexts& items) : kept_(ActiveItems()) {
  ActiveItems() = &items;
  Last() = {};
}

ActiveItemTexts::~ActiveItemTexts() {
  ActiveItems() = kept_;
  Last() = {};
}

}  // namespace vx::image
