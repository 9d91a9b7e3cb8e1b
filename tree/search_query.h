#pragma once
// The search window's data: the list query of each searchable class with
// its sort orders, the split of a list query into its SQL and its column
// widths, and the tree nodes that lead to a found record.
//
// A list query is "{" + SQL + "}" followed by the column widths, ";"
// separated whole numbers, each in per cent of the list's width; one column
// per width, headed by the name of the query's field in that place.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::tree {

// The classes the search window lists: site, panel, partition, employee,
// division, executive device.
inline constexpr int kSearchClasses[] = {1, 2, 3, 9, 18, 24};

// The list query of a class, ordered by a sort column (1-based, column 1
// being the hidden record code). A column without an order of its own adds
// no ORDER BY. Empty for a class that is not searched.
std::string BuildSearchQuery(int searchClass, int sortColumn);

// The window's caption for a class: "Поиск", for executive devices "Поиск
// устройства".
std::string SearchCaption(int searchClass);

struct ListQueryParts {
  std::string sql;
  std::vector<int> widths;  // per cent of the list's width, one per column
};
// Splits a list query; nullopt when it is not "{" SQL "}" widths, or a
// width is not a whole number.
std::optional<ListQueryParts> SplitListQuery(const std::string& listQuery);

// The nodes of the main tree that lead to a found record: the keys to
// expand, in order, and the key to select.
struct SearchTarget {
  std::vector<std::string> expand;
  std::string select;
};
// Reads the record's parents and builds the keys (tree 1: A site, B panel,
// C partition, N executive device, P division, Q employee). nullopt when
// the record or its parent row is gone, or the class is not searched.
std::optional<SearchTarget> FindSearchTarget(int searchClass, std::int32_t recordId);

}  // namespace vx::tree
