#pragma once
// The printed lines of a wrapped table (the recordset table's and the
// journal's): the piece of each cell's text on each line, by line and
// column, and the mark of each line: '1' a row (record) ends there, '2' the
// table ends there. Line 0 is the header's own line; the rows take lines
// from 1. The grid is as long as the table: it grows as lines are filled,
// one row of cells a line, so a table of any length keeps every line.
#include <QString>
#include <cstddef>
#include <vector>

namespace vx::reports {

class LineGrid {
 public:
  explicit LineGrid(std::size_t columns) : columns_(columns) {}

  void Put(std::size_t column, int line, QString text) {
    Reach(line);
    cells_[Index(column, line)] = std::move(text);
  }
  void Mark(int line, char mark) {
    Reach(line);
    marks_[static_cast<std::size_t>(line)] = mark;
  }
  // The piece of `column` on `line`; empty on a line no piece reached.
  QString Cell(std::size_t column, int line) const { return Holds(line) ? cells_[Index(column, line)] : QString(); }
  char MarkOf(int line) const { return Holds(line) ? marks_[static_cast<std::size_t>(line)] : '\0'; }
  // Lines 0 to Lines() - 1 are filled or marked.
  int Lines() const { return static_cast<int>(marks_.size()); }
  // The last line of the row whose first line is `first`: the first marked
  // line from it on.
  int RowEnd(int first) const {
    int end = first;
    while (Holds(end + 1) && MarkOf(end) == '\0') ++end;
    return end;
  }

 private:
  bool Holds(int line) const { return line >= 0 && static_cast<std::size_t>(line) < marks_.size(); }
  std::size_t Index(std::size_t column, int line) const { return static_cast<std::size_t>(line) * columns_ + column; }
  void Reach(int line) {
    if (static_cast<std::size_t>(line) >= marks_.size()) {
      marks_.resize(static_cast<std::size_t>(line) + 1, '\0');
      cells_.resize(marks_.size() * columns_);
    }
  }
  std::size_t columns_;
  std::vector<QString> cells_;  // line by line, `columns_` a line
  std::vector<char> marks_;
};

}  // namespace vx::reports
