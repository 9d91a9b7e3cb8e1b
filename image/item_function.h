#pragma once
// The parameter items of a source query, read as values: a query with
// parameter items reads them as the SQL function vx_item(k, n), item k of
// the record of row value n (0 outside an iterated part), from a table the
// builder fills before it runs the query; an item that is Val's whole
// argument, "Val(item)", as vx_item_val(k, n), which gives what Val gives
// for that text in one call. The text of the query then never carries a
// configuration value: one statement serves every record, row and panel.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "image/source_text.h"

namespace vx::image {

using ItemTexts = std::unordered_map<std::int64_t, std::vector<std::string>>;  // by row value

// vx_item and vx_item_val on LocalBase, registered once for each
// connection; false when they cannot be (the queries are then read with
// their items as literals).
bool ItemFunctionReady();

// The number a text of a sign ('-' or '+') and 1 to 15 digits is (what
// packed parameters give); nothing for any other text.
std::optional<long long> ShortWholeNumber(std::string_view text);

// Appends text[from, to) to `out` with each of `items` inside it read
// through the functions above: item k as vx_item(first + k, row), or with
// its Val call as vx_item_val(first + k, row).
void AppendReadingItems(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                        const std::vector<ItemAt>& items, std::size_t first, std::string_view row);

// The items' table for the queries run while it lives (vx_item answers
// Null outside one). The table must outlive the rows read meanwhile.
class ActiveItemTexts {
 public:
  explicit ActiveItemTexts(const ItemTexts& items);
  ~ActiveItemTexts();
  ActiveItemTexts(const ActiveItemTexts&) = delete;
  ActiveItemTexts& operator=(const ActiveItemTexts&) = delete;

 private:
  const ItemTexts* kept_;
};

}  // namespace vx::image
