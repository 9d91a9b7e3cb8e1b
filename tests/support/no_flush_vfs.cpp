/*
 * Registers a SQLite file layer that wraps the default layer found at install time. Each open
 * places the platform's file right after the wrapper's own record, in the one block SQLite
 * allocates. Every method then forwards to that inner file through Real. Writes, truncations and
 * flushes first ask NextWriteFails and, when it says so, fail with an SQLite code and errno set. A
 * flush that passes is answered at once unless VX_TEST_FLUSH=1 cleared g_skipFlushes.
 * InstallNoFlushVfs must run before any database opens through the layer, since it sets g_real, on
 * which every forwarding call depends.
 */
#include "support/no_flush_vfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/failing_vfs.h"

namespace vx::testing {
namespace {

// The platform's layer, set once by InstallNoFlushVfs; every call below goes through it, so
// nothing here works before installation.
sqlite3_vfs* g_real = nullptr;
// Read by Sync on every flush; only the install step changes it, to false when VX_TEST_FLUSH is
// exactly "1".
bool g_skipFlushes = true;

// Our file: the platform's file follows it in the same allocation.
struct File {
  // Must stay the first member: SQLite hands the layer a pointer to this member, and the casts to
  // File rely on it being the start of the record.
  sqlite3_file base;
  // Points just past this record (file + 1), where szOsFile leaves room for the platform's file;
  // Open sets it before the platform opens that file.
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int Close(sqlite3_file* f) {
  sqlite3_file* r = Real(f);
  // A platform file whose open failed has no methods, so there is nothing to close and the close
  // counts as done.
  const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  // Cleared so that nothing calls through this file again once it is closed.
  f->pMethods = nullptr;
  return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  return Real(f)->pMethods->xRead(Real(f), buf, n, off);
}
// A refused call leaves the system's error as the system would (the engine
// reads it for the cause it reports): no room for a write, an input/output
// error for a truncation or a flush.
int Refused(int rc, int error) {
  errno = error;
  return rc;
}
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  // The check comes before forwarding, so a refused write leaves the file untouched.
  if (NextWriteFails()) return Refused(SQLITE_FULL, ENOSPC);
  return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (NextWriteFails()) return Refused(SQLITE_IOERR_TRUNCATE, EIO);
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  // The injected failure is checked even when flushes are skipped, so a test still sees a flush
  // fail; a flush that passes returns at once without reaching the disk.
  if (NextWriteFails()) return Refused(SQLITE_IOERR_FSYNC, EIO);
  return g_skipFlushes ? SQLITE_OK : Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), off, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), off, p); }

// Version 3 methods; the calls of a later version than the platform file
// offers never come, since we copy its version below.
const sqlite3_io_methods kMethods3 = {3,
                                      Close,
                                      Read,
                                      Write,
                                      Truncate,
                                      Sync,
                                      FileSize,
                                      Lock,
                                      Unlock,
                                      CheckReservedLock,
                                      FileControl,
                                      SectorSize,
                                      DeviceCharacteristics,
                                      ShmMap,
                                      ShmLock,
                                      ShmBarrier,
                                      ShmUnmap,
                                      Fetch,
                                      Unfetch};
// Served to a version 2 platform file: Fetch and Unfetch stay null, so the engine asks for no
// memory-mapped pages the platform file cannot give.
const sqlite3_io_methods kMethods2 = {2,
                                      Close,
                                      Read,
                                      Write,
                                      Truncate,
                                      Sync,
                                      FileSize,
                                      Lock,
                                      Unlock,
                                      CheckReservedLock,
                                      FileControl,
                                      SectorSize,
                                      DeviceCharacteristics,
                                      ShmMap,
                                      ShmLock,
                                      ShmBarrier,
                                      ShmUnmap,
                                      nullptr,
                                      nullptr};
// Served to a version 1 platform file: the shared-memory calls are null as well, matching what
// such a file offers.
const sqlite3_io_methods kMethods1 = {1,
                                      Close,
                                      Read,
                                      Write,
                                      Truncate,
                                      Sync,
                                      FileSize,
                                      Lock,
                                      Unlock,
                                      CheckReservedLock,
                                      FileControl,
                                      SectorSize,
                                      DeviceCharacteristics,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  // The wrapper record and the platform file share one allocation of szOsFile bytes (sizeof(File)
  // plus the platform's size), so file + 1 is where the platform file starts.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // Cleared first so that a failed platform open shows as null methods, whatever the platform left
  // in that memory.
  file->real->pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  const sqlite3_io_methods* m = file->real->pMethods;
  if (!m) {
    f->pMethods = nullptr;
  } else {
    // The table follows the platform file's version: 3 or higher gets kMethods3, 2 gets kMethods2,
    // anything else kMethods1, so SQLite never calls a method the platform file lacks.
    f->pMethods = m->iVersion >= 3 ? &kMethods3 : m->iVersion == 2 ? &kMethods2 : &kMethods1;
  }
  // The platform's code comes back unchanged, also on failure, and pMethods is null in that case
  // so no method of this file is called.
  return rc;
}

// A deleted file's folder is not flushed either.
int Delete(sqlite3_vfs*, const char* name, int) { return g_real->xDelete(g_real, name, 0); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
  // A platform layer without this method reports 0 and writes no error text.
  return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

}  // namespace

bool InstallNoFlushVfs() {
  // Static because SQLite keeps this pointer for as long as the layer stays registered.
  static sqlite3_vfs vfs;
  // The lambda runs once per process, on the first call; later calls only return its result, so a
  // failed install is not tried again.
  static const bool installed = [] {
    // Read before anything else so that the very first flush already follows the setting.
    if (const char* keep = std::getenv("VX_TEST_FLUSH"); keep && std::strcmp(keep, "1") == 0) g_skipFlushes = false;
    if (sqlite3_initialize() != SQLITE_OK) return false;
    g_real = sqlite3_vfs_find(nullptr);
    // Version 2 is required because the layer forwards xCurrentTimeInt64, a version 2 member of
    // the platform layer.
    if (!g_real || g_real->iVersion < 2) return false;
    // Zeroing leaves every member not set below null, including the version 3 system-call hooks,
    // which SQLite does not read since iVersion is 2.
    vfs = sqlite3_vfs{};
    vfs.iVersion = 2;
    // Example: with a 16-byte File and a platform file of 120 bytes, SQLite allocates 136 bytes
    // per open, and the last 120 hold the platform file.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    vfs.mxPathname = g_real->mxPathname;
    vfs.zName = "vx-test-no-flush";
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 1 makes it the default, so every connection opened without naming a layer goes through
    // it.
    return sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
  }();
  return installed;
}

}  // namespace vx::testing
