// The source texts of the image rules as the builder reads them
// (image/source_text.cpp alone; the rules are rows of the front end's data
// file). Any text is read or refused; what a reading finds lies inside the
// text and in its order: a query's select list before its FROM, each
// parameter item with its six digits, a Val call around an item beginning
// with "Val" and ending after it, the items in the order of the text and
// apart.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "image/source_text.h"

namespace im = vx::image;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "source text: %s\n", what);
  std::abort();
}

void CheckRead(const std::optional<im::SingleRowRead>& read) {
  if (read && (read->column.empty() || read->table.empty() || read->key.empty())) Fail("an empty name read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto shape = im::ReadRowQuery(text);
  if (shape) {
    if (!(shape->list <= shape->first && shape->first <= shape->from && shape->from <= text.size()))
      Fail("the parts of a query out of order");
    if (shape->selects < 1 || shape->columns < 1) Fail("a query without a SELECT or a column");
  }
  CheckRead(im::ReadSingleRowRead(text));
  const auto rows = im::ReadTableRowsRead(text);
  CheckRead(rows);
  if (im::ReadSingleRowRead(text) && !rows) Fail("a single-row read that is no read of the table's rows");
  const std::size_t end = shape ? shape->from : text.size();
  if (const auto items = im::ItemsBefore(text, end)) {
    std::size_t last = 0;
    for (const im::ItemAt& item : *items) {
      if (item.at + 17 > end || item.begin > item.at || item.end < item.at + 17 || item.end > text.size())
        Fail("an item outside the text");
      if (item.begin < last) Fail("items out of order or overlapping");
      if (text.compare(item.at, 11, "GetParametr") != 0) Fail("an item that is no item");
      for (std::size_t i = item.at + 11; i < item.at + 17; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) Fail("an item without its digits");
      if (item.parametrId != std::stoi(text.substr(item.at + 11, 3)) ||
          item.classId != std::stoi(text.substr(item.at + 14, 3)))
        Fail("an item's numbers misread");
      if (item.inVal) {
        if (std::toupper(static_cast<unsigned char>(text[item.begin])) != 'V' || text[item.end - 1] != ')')
          Fail("a Val call that is none");
      } else if (item.begin != item.at || item.end != item.at + 17) {
        Fail("an item's span that is not the item");
      }
      last = item.end;
    }
  }
  return 0;
}
