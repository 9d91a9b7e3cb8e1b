#pragma once
// Writes that fail on request, as a full disk or a failing disk fails them.
//
// The test process's file system layer (no_flush_vfs.h) asks before every
// write, truncation and flush of any database file, its log and its
// temporary files whether that one fails: a write then answers "disk full"
// (SQLITE_FULL), a truncation or a flush an I/O error. A test arms a
// failure at the Nth such call from now; from there on every call fails
// (a disk that is full stays full) until the test disarms it. A test that
// runs an operation once per N, until the operation no longer meets a
// failure, reaches every point at which the disk can refuse it.
#include <functional>

namespace vx::testing {

// Arms: call number `n` (1-based) from now, and every one after it, fails.
void FailWritesFrom(long n);
// Arms: call number `n` (1-based) from now fails, once; the calls after it
// go through (a disk that fails one write or flush and then serves again).
void FailOneWrite(long n);
// Disarms; the calls go through again.
void StopFailingWrites();
// Calls counted since the last arming (or since the last StopFailingWrites).
long WritesCounted();
// Whether a call has failed since the last arming.
bool WriteFailed();
// Ends the process at once, with status kKilledAtWrite, at call number `n`
// from now, before that write or flush reaches the file: what a kill at that
// moment leaves on the disk. For a child process that a test forks.
inline constexpr int kKilledAtWrite = 86;
void EndProcessAtWrite(long n);

// Runs `visit` with the call's number (1-based, counted from now) at every
// call from now, on the thread that makes it, before that write or flush
// reaches the file: another program's moment at each point of an
// operation. The calls the visit makes itself (on that thread) are neither
// counted nor failed. An empty `visit` disarms.
void VisitWrites(std::function<void(long n)> visit);

// The layer's question for each write, truncation and flush.
bool NextWriteFails();

// Arms the failure for the life of the object.
class FailingWrites {
 public:
  explicit FailingWrites(long n) { FailWritesFrom(n); }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
  ~FailingWrites() { StopFailingWrites(); }
};

}  // namespace vx::testing
