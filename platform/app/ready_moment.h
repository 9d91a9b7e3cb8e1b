#pragma once
// The moment a program is ready, as the start-up benchmark reads it.
namespace vx::app {

// Writes "ready <the monotonic clock in nanoseconds>" as a line of the
// standard output, at once.
void WriteReadyMoment();

}  // namespace vx::app
