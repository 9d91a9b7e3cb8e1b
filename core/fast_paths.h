#pragma once
// The start-up's shortcuts for a data file and a front end that are already
// current: the reference-schema sync is skipped when the file ran this very
// sync last, and the links are kept when they already name every row of
// `Tables` with the same connect text. Both are on; tests turn them off to
// compare what a start leaves with and without them.
namespace vx::core {

struct FastPaths {
  bool skipCurrentSync = true;
  bool keepCurrentLinks = true;
};

FastPaths& StartupFastPaths();

}  // namespace vx::core
