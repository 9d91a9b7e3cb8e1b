// The lock file beside a database, as other holders (other programs, other
// machines, a program that died while writing) may have left its text: read
// as it is, then held shared, held exclusively and let go over it.
//  - Reading never lists more holders than the first line has words.
//  - A shared hold lists this holder once, after whatever it kept; an
//    exclusive hold lists this holder alone; letting go leaves no entry of
//    this holder behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/db/error.h"
#include "platform/db/lock_file.h"

namespace {

namespace fs = std::filesystem;
using namespace vx::db;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "lock_file: %s\n", what);
  std::abort();
}

const std::string& DatabasePath() {
  static const std::string path = [] {
    const fs::path dir = fs::temp_directory_path() / ("vx_fuzz_lock_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("vx_fuzz_lock_" + std::to_string(::getpid())), ec);
    });
    return (dir / "Integrity.qdx").string();
  }();
  return path;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// This process's entries in the lock file.
int Ours(const std::string& lockPath) {
  int n = 0;
  for (const LockHolder& h : ReadLockFile(lockPath))
    if (h.pid == static_cast<long>(::getpid()) && h.machine == MachineName()) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string lock = LockFilePath(DatabasePath());

  Write(lock, text);
  std::istringstream first(text.substr(0, text.find('\n')));
  std::size_t words = 0;
  for (std::string w; first >> w;) ++words;
  const auto holders = ReadLockFile(lock);
  if (holders.size() > (words + 1) / 2) Fault("more holders than the first line names");

  for (bool exclusive : {false, true}) {
    Write(lock, text);
    DatabaseLock hold;
    try {
      hold.Acquire(DatabasePath(), exclusive);
    } catch (const DbError& e) {
      Fault(e.Description().c_str());  // nobody else holds the file: never refused
    }
    const auto listed = ReadLockFile(lock);
    if (Ours(lock) != 1) Fault("this holder is not listed once");
    if (exclusive && listed.size() != 1) Fault("an exclusive hold lists others");
    if (!listed.back().exclusive != !exclusive) Fault("the hold's mode is not as taken");
    hold.Release();
    if (fs::exists(lock) && Ours(lock) != 0) Fault("an entry of this holder is left");
  }
  return 0;
}
