// Reads of database files through the engine's file layer, and the check of
// the name a database file is opened by (engine_file.h).
#include "platform/db/engine_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/db/error.h"

namespace vx::db {

namespace {

// A file opened read-only through the default file layer; closed with it.
class EngineFile {
 public:
  explicit EngineFile(const std::string& path) {
    vfs_ = sqlite3_vfs_find(nullptr);
    if (!vfs_) return;
    file_ = static_cast<sqlite3_file*>(sqlite3_malloc(vfs_->szOsFile));
    if (!file_) return;
    int flags = 0;
    // A main database file, as the engine itself opens it, so that the file
    // layer shares its descriptor bookkeeping with the engine's connections.
    if (vfs_->xOpen(vfs_, path.c_str(), file_, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) != SQLITE_OK) {
      sqlite3_free(file_);
      file_ = nullptr;
      errno = errno ? errno : ENOENT;
    }
  }
  ~EngineFile() {
    if (file_) {
      file_->pMethods->xClose(file_);
      sqlite3_free(file_);
    }
  }
  EngineFile(const EngineFile&) = delete;
  EngineFile& operator=(const EngineFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  long Size() const {
    sqlite3_int64 size = 0;
    return file_->pMethods->xFileSize(file_, &size) == SQLITE_OK ? static_cast<long>(size) : -1;
  }
  // Bytes read at offset; short reads at the end of the file count.
  long Read(long offset, char* out, std::size_t size) const {
    const int rc = file_->pMethods->xRead(file_, out, static_cast<int>(size), offset);
    if (rc == SQLITE_OK) return static_cast<long>(size);
    if (rc != SQLITE_IOERR_SHORT_READ) return -1;
    const long total = Size();
    return total < 0 ? -1 : std::max(0L, std::min(static_cast<long>(size), total - offset));
  }

 private:
  sqlite3_vfs* vfs_ = nullptr;
  sqlite3_file* file_ = nullptr;
};

}  // namespace

void RequireOnlyName(const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  const int cause = errno;
  ::close(fd);
  if (!known) RaiseDiskOrNetwork(cause);
  if (S_ISLNK(st.st_mode)) Raise(err::SymbolicLink, path);
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) Raise(err::SeveralNames, path);
}

long ReadDatabaseFileBytes(const std::string& path, long offset, char* out, std::size_t size) {
  errno = 0;
  EngineFile file(path);
  if (!file.IsOpen()) return -1;
  return file.Read(offset, out, size);
}

bool ReadDatabaseFile(const std::string& path, const std::function<bool(const char*, std::size_t)>& write) {
  EngineFile file(path);
  if (!file.IsOpen()) return false;
  const long size = file.Size();
  if (size < 0) return false;
  // A piece of 128 KiB: as fast as larger ones, and a buffer the process
  // has to map in page by page costs less.
  constexpr long kPiece = 128 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  for (long at = 0; at < size;) {
    const std::size_t piece = static_cast<std::size_t>(std::min(kPiece, size - at));
    if (file.Read(at, buffer.get(), piece) != static_cast<long>(piece)) return false;
    if (!write(buffer.get(), piece)) return false;
    at += static_cast<long>(piece);
  }
  return true;
}

std::string ImmutableFileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char ch : path) {
    if (ch == '%' || ch == '?' || ch == '#') {
      const auto byte = static_cast<unsigned char>(ch);
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    } else {
      uri += ch;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace vx::db
