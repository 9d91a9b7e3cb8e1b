/*
 * Counts disk syncs by wrapping SQLite's default file system layer. CountSyncs registers the
 * wrapper, once, as the new default. Open places the platform's file just behind a small header,
 * inside the bytes SQLite allocates for each file, and every later call is forwarded to the
 * platform's own methods. Only Sync and a Delete that syncs its folder add to the one process-wide
 * atomic counter, which SyncsCounted reads.
 */
#pragma once
// The disk syncs of a benchmark's databases, counted: a file system layer
// installed as SQLite's default that passes every call to the platform's
// own layer (the syncs too: the disk is waited for as shipped) and counts
// each sync of a file (one fdatasync or fsync, with at times its folder's
// fsync) and each deletion that syncs its folder.
#include <sqlite3.h>

#include <atomic>

namespace vx::bench {

namespace sync_count {

// The layer that was the default when CountSyncs ran; every forwarded layer call and every file
// open goes to it.
inline sqlite3_vfs* g_real = nullptr;
// Atomic, so syncs from several connections' threads are all counted without a lock.
inline std::atomic<long> g_syncs{0};

// base must come first: SQLite hands out a sqlite3_file* that is cast back to File. The platform's
// own file occupies the bytes that follow the File.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
};

// Valid only after Open has set real; SQLite calls no file method before its open succeeds.
inline sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// The platform's file is closed only if its open got as far as setting methods. Clearing our
// pMethods keeps SQLite from calling Close a second time.
inline int Close(sqlite3_file* f) {
  sqlite3_file* r = Real(f);
  const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
// These pass-throughs read the platform file's method table on each call, so they follow whatever
// version that file reports.
inline int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
inline int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); }
// The count rises before the call, so a sync that fails is still counted.
inline int Sync(sqlite3_file* f, int flags) {
  ++g_syncs;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
inline int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
inline int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
inline int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
inline int CheckReservedLock(sqlite3_file* f, int* o) { return Real(f)->pMethods->xCheckReservedLock(Real(f), o); }
inline int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
inline int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
inline int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// The shared-memory calls are reachable only through the version-2 and version-3 tables.
inline int ShmMap(sqlite3_file* f, int r, int s, int e, void volatile** o) {
  return Real(f)->pMethods->xShmMap(Real(f), r, s, e, o);
}
inline int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
inline void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
inline int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
// Fetch and Unfetch appear only in the version-3 table.
inline int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return Real(f)->pMethods->xFetch(Real(f), o, n, p);
}
inline int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

// The methods of the platform's file, of its version (a later call never
// comes: a version-1 file has no shared memory, a version-2 one no fetch).
inline const sqlite3_io_methods* MethodsFor(int version) {
  // Static, so the tables outlive every open file that points at them.
  static const sqlite3_io_methods methods[3] = {
      {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
       DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {2, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
       DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr},
      {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
       DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch},
  };
  // For example, version 3 or any higher version maps to index 2, version 2 to index 1, and
  // version 1 or below to index 0.
  return &methods[version >= 3 ? 2 : version == 2 ? 1 : 0];
}

// The real file is placed directly behind File, inside the szOsFile bytes SQLite allocated. Its
// pMethods is cleared first, so a failed open leaves ours null and SQLite then skips Close.
inline int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->real->pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  f->pMethods = file->real->pMethods ? MethodsFor(file->real->pMethods->iVersion) : nullptr;
  return rc;
}
// Counted before the call and whatever it returns, matching Sync.
inline int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (syncDir) ++g_syncs;
  return g_real->xDelete(g_real, name, syncDir);
}
inline int Access(sqlite3_vfs*, const char* n, int fl, int* o) { return g_real->xAccess(g_real, n, fl, o); }
inline int FullPathname(sqlite3_vfs*, const char* n, int s, char* o) { return g_real->xFullPathname(g_real, n, s, o); }
inline void* DlOpen(sqlite3_vfs*, const char* n) { return g_real->xDlOpen(g_real, n); }
inline void DlError(sqlite3_vfs*, int n, char* o) { g_real->xDlError(g_real, n, o); }
inline void (*DlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_real->xDlSym(g_real, h, s); }
inline void DlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
inline int Randomness(sqlite3_vfs*, int n, char* o) { return g_real->xRandomness(g_real, n, o); }
inline int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
inline int CurrentTime(sqlite3_vfs*, double* o) { return g_real->xCurrentTime(g_real, o); }
// This method may be absent from the platform's layer; 0 is returned in its place.
inline int GetLastError(sqlite3_vfs*, int n, char* o) {
  return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, o) : 0;
}
// Present only in layers of version 2 or higher, which CountSyncs requires.
inline int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* o) { return g_real->xCurrentTimeInt64(g_real, o); }

}  // namespace sync_count

// Installs the counting layer as the default once (before any database of
// the benchmark is opened); true when it is.
inline bool CountSyncs() {
  // Static because SQLite keeps the registered pointer for the rest of the process.
  static sqlite3_vfs vfs;
  // A function-local static runs this once and thread-safely. A failure is remembered, and later
  // calls do not retry.
  static const bool installed = [] {
    // Needed before the default layer can be looked up.
    if (sqlite3_initialize() != SQLITE_OK) return false;
    sync_count::g_real = sqlite3_vfs_find(nullptr);
    if (!sync_count::g_real || sync_count::g_real->iVersion < 2) return false;
    // Zeroed, so the version-3 members stay null.
    vfs = sqlite3_vfs{};
    vfs.iVersion = 2;
    // The size SQLite allocates per open file: the File header plus the platform file's own size,
    // laid out as Open expects.
    vfs.szOsFile = static_cast<int>(sizeof(sync_count::File)) + sync_count::g_real->szOsFile;
    vfs.mxPathname = sync_count::g_real->mxPathname;
    vfs.zName = "vx-bench-sync-count";
    vfs.xOpen = sync_count::Open;
    vfs.xDelete = sync_count::Delete;
    vfs.xAccess = sync_count::Access;
    vfs.xFullPathname = sync_count::FullPathname;
    vfs.xDlOpen = sync_count::DlOpen;
    vfs.xDlError = sync_count::DlError;
    vfs.xDlSym = sync_count::DlSym;
    vfs.xDlClose = sync_count::DlClose;
    vfs.xRandomness = sync_count::Randomness;
    vfs.xSleep = sync_count::Sleep;
    vfs.xCurrentTime = sync_count::CurrentTime;
    vfs.xGetLastError = sync_count::GetLastError;
    vfs.xCurrentTimeInt64 = sync_count::CurrentTimeInt64;
    // The second argument makes the wrapper the default, so databases opened after this point use
    // it.
    return sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
  }();
  return installed;
}

// The syncs counted since the process began.
inline long SyncsCounted() { return sync_count::g_syncs.load(); }

}  // namespace vx::bench
