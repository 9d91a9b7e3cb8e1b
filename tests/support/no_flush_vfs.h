#pragma once
// A test process's databases without disk flushes.
//
// The database layer asks SQLite for full durability: every commit waits
// until the write-ahead log is on the disk. A test never checks what a
// power cut leaves behind, yet the flushes made up nearly all of the suite's
// time (one upgrade case: 750 flushes, 2.3 s of 2.4 s). InstallNoFlushVfs
// registers, as the default, a file system layer that passes every call to
// the platform's own layer except the flushes, which it answers at once.
// Reads, writes, locks, the shared-memory index and deletes are the
// platform's, so two connections and two processes see each other exactly
// as before; only the wait for the disk is gone.
//
// It does not reach the programs a test starts (those flush as shipped).
// VX_TEST_FLUSH=1 in the environment keeps the flushes in the test process
// too, for a run that wants the shipped timing. The same layer fails writes
// and flushes on request (failing_vfs.h).
namespace vx::testing {

// Installs the layer once; true when it is the default afterwards.
bool InstallNoFlushVfs();

}  // namespace vx::testing
