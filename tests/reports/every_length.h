#pragma once
// The cut of a cell's line by trying every length from the whole text down,
// as the printers cut before: what their cut must give, line for line.
#include <QString>
#include <functional>

namespace vx::reports::testing {

// The longest start of `rest` strictly narrower than `column` that ends on
// a whole character, cut back after its last blank; 0 when there is none.
inline qsizetype EveryLengthPiece(const QString& rest, double column,
                                  const std::function<double(const QString&)>& width) {
  for (qsizetype k = rest.size(); k >= 1; --k) {
    if (rest.at(k - 1).isHighSurrogate()) continue;
    if (width(rest.left(k)) < column) {
      const qsizetype blank = rest.left(k).lastIndexOf(QLatin1Char(' '));
      return blank >= 0 ? blank + 1 : k;
    }
  }
  return 0;
}

}  // namespace vx::reports::testing
