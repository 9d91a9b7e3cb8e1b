#pragma once
// Reading a database file beside the engine. The engine keeps its locks on a
// file as POSIX record locks, which belong to the process: closing any other
// descriptor of the same file drops them all, and another program may then
// take the file for its own (and remove the write-ahead log that a
// connection here still writes to). Reads of a database file that may be
// open in this process therefore go through the engine's own file layer,
// which keeps such a descriptor open until the engine's locks are gone.
#include <cstddef>
#include <functional>
#include <string>

namespace vx::db {

// Reads `size` bytes at `offset` of the file into `out`; the number of bytes
// read (fewer at the end of the file). -1 when the file cannot be opened,
// with errno set.
long ReadDatabaseFileBytes(const std::string& path, long offset, char* out, std::size_t size);

// Hands the whole file to `write` in pieces, in order; false when the file
// cannot be read or `write` returns false.
bool ReadDatabaseFile(const std::string& path, const std::function<bool(const char*, std::size_t)>& write);

// The URI that opens the file `path` as one nothing changes while it is open
// (no lock taken, no log read, nothing made beside it): "file:" and the
// path, its '%', '?' and '#' escaped, and "?immutable=1".
std::string ImmutableFileUri(const std::string& path);

}  // namespace vx::db
