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

// Refuses a database file reached by a name that is not its only name, as
// a descriptor of the name itself shows it: a symbolic link (3055), or a
// file of several names, hard links (3050). The engine keeps a file's log
// and the log's index beside the name it was opened by, and the layer its
// lock file: under two names one file has two logs and two locks, and a
// program that opens it under one name writes the stale log beside that
// name over what a program under the other name committed. A name that
// cannot be opened is left to the checks that follow, which name the
// cause. Nothing of the file is read, and none of the engine's locks on it
// dropped: the descriptor is a path's (O_PATH), whose closing releases no
// record lock of the process.
void RequireOnlyName(const std::string& path);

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
