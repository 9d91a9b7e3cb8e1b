#pragma once
// What a folder holds, for the tests that check what a run left in one.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vx::testing {

// Every file and folder under `folder`, as paths relative to it, sorted;
// none when there is no such folder.
inline std::vector<std::string> Entries(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    found.push_back(fs::relative(entry.path(), folder).string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace vx::testing
