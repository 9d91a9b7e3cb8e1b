#include "image/item_function.h"

#include <sqlite3.h>

#include <memory>

#include "core/shared_state.h"
#include "platform/db/database.h"

namespace vx::image {

namespace {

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
  // goes), so SQLite may keep the text without a copy; given as ending at
  // its terminating zero (no text read through here holds another), so that
  // a function reading it as text needs no terminated copy either.
  const std::string& text = row->second[static_cast<std::size_t>(k)];
  sqlite3_result_text(context, text.c_str(), -1, SQLITE_STATIC);
}

}  // namespace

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

ActiveItemTexts::ActiveItemTexts(const ItemTexts& items) : kept_(ActiveItems()) { ActiveItems() = &items; }

ActiveItemTexts::~ActiveItemTexts() { ActiveItems() = kept_; }

}  // namespace vx::image
