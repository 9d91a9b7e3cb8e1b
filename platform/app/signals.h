#pragma once
// Ends the Qt event loop cleanly (as closing the main window would) when the
// process is asked to stop with SIGTERM or SIGINT.
namespace vx::app {

// Call once, after the QCoreApplication exists. A modal window open at that
// moment is closed (its caller gets its cancel answer) and the event loop
// ends. With VX_ANNOUNCE_READY in the environment, the program writes its
// ready line (ready_moment.h) at the first turn of an event loop, when a
// stop is handled.
void QuitOnTerminationSignals();

// True once SIGTERM or SIGINT came: code that is about to start the event
// loop (after a start-up that showed messages) ends instead.
bool TerminationRequested();

}  // namespace vx::app
