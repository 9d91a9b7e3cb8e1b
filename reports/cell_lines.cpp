#include "reports/cell_lines.h"

#include <algorithm>

namespace vx::reports {

CellLine CellLines::Next(const QString& rest) {
  const auto restSize = rest.size();
  const auto wholeLine = [&] { return CellLine{restSize, true}; };
  ends_.clear();
  for (qsizetype k = 1; k <= restSize; ++k)
    if (!rest.at(k - 1).isHighSurrogate()) ends_.push_back(k);
  const std::size_t count = ends_.size();
  // A column of no width holds nothing but a rest of no width, and no start
  // is measured for it.
  if (!(column_ > 0) || count == 0) return width_(rest) <= column_ ? wholeLine() : CellLine{};

  // Whether the whole rest is no wider than the column: unknown (-1) until a
  // measurement tells (a start wider than the column says no). A cell's
  // first line, with nothing to go by, measures the whole rest first.
  int wholeFits = -1;
  if (lastFitting_ == 0) {
    if (width_(rest) <= column_) return wholeLine();
    wholeFits = 0;
  }
  const auto fits = [&](std::size_t i) {
    const double w = width_(rest.left(ends_[i]));
    if (ends_[i] == restSize)
      wholeFits = w <= column_ ? 1 : 0;
    else if (w > column_)
      wholeFits = 0;
    return w < column_;
  };
  // The starts ends_[0, low) fit, ends_[high, count) do not.
  std::size_t low = 0, high = count;
  const std::size_t guess = std::min(std::max<std::size_t>(lastFitting_, 1), count) - 1;
  if (fits(guess)) {
    low = guess + 1;
    for (std::size_t step = 1; low < high; step *= 2) {
      const std::size_t i = std::min(high - 1, guess + step);
      if (!fits(i)) {
        high = i;
        break;
      }
      low = i + 1;
    }
  } else {
    high = guess;
    for (std::size_t step = 1; high > low; step *= 2) {
      const std::size_t i = guess >= step ? guess - step : 0;
      if (fits(i)) {
        low = i + 1;
        break;
      }
      high = i;
    }
  }
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (fits(mid))
      low = mid + 1;
    else
      high = mid;
  }
  lastFitting_ = low;
  if (wholeFits < 0) wholeFits = width_(rest) <= column_ ? 1 : 0;
  if (wholeFits == 1) return wholeLine();
  if (low == 0) return {};
  const qsizetype k = ends_[low - 1];
  const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), k - 1);
  return {blank >= 0 ? blank + 1 : k, false};
}

}  // namespace vx::reports
