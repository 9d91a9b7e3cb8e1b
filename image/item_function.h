#pragma once
// The parameter items of a source query, read as values: a query with
// parameter items reads them as the SQL function vx_item(k, n), item k of
// the record of row value n (0 outside an iterated part), from a table the
// builder fills before it runs the query. The text of the query then never
// carries a configuration value: one statement serves every record, row
// and panel.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx::image {

using ItemTexts = std::unordered_map<std::int64_t, std::vector<std::string>>;  // by row value

// vx_item on LocalBase, registered once for each connection; false when it
// cannot be (the queries are then read with their items as literals).
bool ItemFunctionReady();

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
