#pragma once
// Ends the Qt event loop cleanly (as closing the main window would) when the
// process is asked to stop with SIGTERM or SIGINT.
namespace vx::app {

// Call once, after the QCoreApplication exists.
void QuitOnTerminationSignals();

}  // namespace vx::app
