#pragma once
// The failures a disk gives a writer, one per step of a file written whole
// (platform/app/save_file), with the sentence the user then reads: the table
// the tests of every file the programs write run through.
#include <cerrno>
#include <vector>

#include "platform/app/save_file.h"

namespace vx::testing {

struct DiskFailure {
  const char* what;
  app::WriteStep step;
  int error;
  const char* reason;
};

inline const std::vector<DiskFailure>& DiskFailures() {
  static const std::vector<DiskFailure> failures = {
      {"a read-only disk", app::WriteStep::Open, EROFS, "Диск доступен только для чтения."},
      {"no access to the folder", app::WriteStep::Open, EACCES, "Нет прав доступа."},
      {"a full disk", app::WriteStep::Write, ENOSPC, "Недостаточно места на диске."},
      {"a flush that fails on a full disk", app::WriteStep::Sync, ENOSPC, "Недостаточно места на диске."},
      {"a flush that fails on a broken disk", app::WriteStep::Sync, EIO, "Ошибка диска или сети."},
      {"a close that fails on a network share", app::WriteStep::Close, EIO, "Ошибка диска или сети."},
      {"a rename that is refused", app::WriteStep::Rename, EACCES, "Нет прав доступа."},
      {"a rename on a read-only disk", app::WriteStep::Rename, EROFS, "Диск доступен только для чтения."},
  };
  return failures;
}

}  // namespace vx::testing
