#pragma once
// Where the lines of a printed table's cell end: the one routine behind the
// recordset table's cells (SplitCellText) and the journal's (WrapJournalCell).
// A line of the text that is no wider than its column stays whole; a wider
// one gives up the longest start strictly narrower than the column, cut back
// after its last blank when it holds one (the blank stays with the start).
// Starts end on whole characters only (never between the two units of a
// character outside the basic plane).
//
// The measure is taken to grow with the text: a start is never wider than
// a longer start of the same text (true of a printer's advances). On that
// ground the longest start that fits is found from a handful of
// measurements of starts about a line long, where trying every length from
// the whole text down measured each of them: a cell's first line measures
// its whole rest first (most cells are one line) and then starts from one
// character on; a later line starts from the length the line before it
// took. The step away from that start doubles until a start fits and one
// does not, then the lengths between them are halved. The whole rest of a
// later line is measured only when no start shows it too wide. The lines
// are those of trying every length.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace vx::reports {

// The next line of a rest of a cell's text.
struct CellLine {
  qsizetype length = 0;  // the characters (UTF-16 units) the line takes
  bool whole = false;    // the whole rest (no wider than the column)
};

class CellLines {
 public:
  using Measure = std::function<double(const QString&)>;
  CellLines(double columnWidth, Measure width) : column_(columnWidth), width_(std::move(width)) {}

  // The line that `rest` begins: the whole rest when it is no wider than
  // the column; otherwise the start described above, of length 0 when not
  // even its first character is narrower than the column (nor is it when
  // the column has no width).
  CellLine Next(const QString& rest);

 private:
  double column_;
  Measure width_;
  std::vector<qsizetype> ends_;  // the lengths of the rest that end on a whole character
  std::size_t lastFitting_ = 0;  // how many of them fitted on the previous line
};

}  // namespace vx::reports
