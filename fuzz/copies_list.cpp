// The list of the copies of a data file, as another program, a user or a
// program killed while it wrote may have left its lines.
//  - A line reads as an entry only when it is the one form the program
//    writes for it: written again from what was read, it is the same line;
//    its path is from the root, with no empty, "." or ".." component and no
//    NUL, and names a temporary file of a copy named as the data file.
//  - Any folder's name, line breaks and backslashes in it too, written into
//    a line, reads back as it was, and the line holds no line break.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/app/save_file.h"
#include "platform/db/file_copy.h"

namespace {

using namespace vx::db;

const std::string kSource = "/data/DL/Integrity.qdx";

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "copies_list: %s\n", what);
  std::abort();
}

void CheckLine(std::string_view line) {
  const std::optional<CopiesListEntry> entry = ReadCopiesListLine(kSource, line);
  if (!entry) return;
  if (CopiesListLine(entry->id, entry->path) != line) Fault("a line read is not the line written for it");
  const std::string& path = entry->path;
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) Fault("a path not from the root");
  if (path.find("//") != std::string::npos || path.find("/./") != std::string::npos ||
      path.find("/../") != std::string::npos)
    Fault("a path with an empty, . or .. component");
  const std::string name = path.substr(path.rfind('/') + 1);
  if (!vx::app::IsTempFileName(name, "Integrity.qdx")) Fault("a name that is no temporary file of a copy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    CheckLine(text.substr(at, end - at));
    at = end + 1;
  }
  // The bytes as a folder's name (a NUL, a slash or a lone "." or ".."
  // cannot be one): its copy's line reads back.
  std::string folder;
  for (const char c : text)
    if (c != '\0' && c != '/') folder += c;
  if (folder.empty() || folder == "." || folder == "..") return 0;
  const std::string path = "/" + folder + "/Integrity.qdx.part." + std::to_string(size) + ".1";
  const vx::app::FileId id{static_cast<dev_t>(size * 7919), static_cast<ino_t>(size * 104729 + 1)};
  const std::string line = CopiesListLine(id, path);
  if (line.find('\n') != std::string::npos) Fault("a line holds a line break");
  const std::optional<CopiesListEntry> back = ReadCopiesListLine(kSource, line);
  if (!back || back->path != path || !(back->id == id)) Fault("a folder's name does not read back");
  return 0;
}
