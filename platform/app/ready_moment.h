#pragma once
// The moment a program is ready, as the start-up benchmark reads it.
namespace vx::app {

// Writes "ready <the monotonic clock in nanoseconds>" as a line of the
// standard output, at once, then "peak_rss_kb <the most memory the process
// has held in RAM so far, in KiB>" (VmHWM; the line is left out where the
// system does not tell).
void WriteReadyMoment();

}  // namespace vx::app
