#pragma once
// The serial readers' links: the USB reader's detection and commands, and
// turning bytes waiting on a reader's port into frames. Waits are settings
// (ReaderWaits) so tests run fast; a wait is a deadline on the port.
#include <chrono>
#include <cstdint>
#include <optional>

#include "keys/reader_frames.h"
#include "platform/serial/comm_port.h"

namespace vx::keys {

struct ReaderWaits {
  std::chrono::milliseconds detect{1000};   // a port tried by the USB reader search
  std::chrono::milliseconds command{200};   // a USB reader command's reply
  std::chrono::milliseconds frameRest{50};  // the rest of a frame begun
};
ReaderWaits& Waits();

// The USB reader's COM port, 0 until a search finds it; kept for the rest
// of the program's run.
int& UsbReaderPort();

// Opens a reader's port: 9600,n,8,1, receive threshold 9, 9 bytes a read.
// 0 on success, else the serial error's number (8002 no port, 8005 busy).
int OpenReaderPort(serial::CommPort& port, int comNumber, const serial::PortMap& map);

// Searches COM(first)..COM16 (COM1.. when first is 0) for the USB reader:
// on each port the detection request, then exactly 9 bytes answering it.
// Returns the port found, 0 when none answers. `port` is left closed.
int FindUsbReader(serial::CommPort& port, int first, const serial::PortMap& map);

// Sends a command on the open port and waits for its 9-byte reply; true
// when the reply accepts it. A port error is a refusal.
bool SendUsbReaderCommand(serial::CommPort& port, UsbCommand command, std::uint8_t page, const Bytes& pages);

// Takes one 9-byte frame from the port when one is whole; waits up to
// Waits().frameRest for the rest of a frame begun and leaves a part frame
// waiting for the next event. Nothing when no whole frame is there.
std::optional<Bytes> TakeFrame(serial::CommPort& port);

}  // namespace vx::keys
