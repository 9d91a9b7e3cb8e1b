#include "keys/reader_links.h"

#include <exception>

namespace vx::keys {

ReaderWaits& Waits() {
  static ReaderWaits waits;
  return waits;
}

int& UsbReaderPort() {
  static int port = 0;
  return port;
}

int OpenReaderPort(serial::CommPort& port, int comNumber, const serial::PortMap& map) {
  try {
    if (port.IsOpen()) port.Close();
    port.SetPortMap(map);
    port.SetPortNumber(comNumber);
    port.SetSettings("9600,n,8,1");
    port.SetRThreshold(static_cast<int>(kReaderFrameSize));
    port.SetInputLen(static_cast<int>(kReaderFrameSize));
    port.Open();
    return 0;
  } catch (const serial::SerialError& e) {
    return e.Number();
  } catch (const std::exception&) {
    return -1;
  }
}

int FindUsbReader(serial::CommPort& port, int first, const serial::PortMap& map) {
  const Bytes request = UsbCommandFrame(UsbCommand::Detect);
  if (port.IsOpen()) port.Close();
  for (int p = first > 0 ? first : 1; p <= 16; ++p) {
    try {
      port.SetPortMap(map);
      port.SetPortNumber(p);
      port.SetSettings("9600,n,8,1");
      port.SetRThreshold(0);
      port.SetInputLen(0);
      port.Open();
      port.Output(request);
      port.WaitForInput(static_cast<int>(kReaderFrameSize) + 1, Waits().detect);
      const bool nine = port.InBufferCount() == static_cast<int>(kReaderFrameSize);
      const Bytes reply = nine ? port.Input() : Bytes{};
      port.Close();
      if (nine && UsbReplyAccepted(UsbCommand::Detect, reply)) return p;
    } catch (const std::exception&) {
      try {
        port.Close();
      } catch (const std::exception&) {
        // best effort: the search goes on with the next number whatever this port was left in
      }
    }
  }
  return 0;
}

bool SendUsbReaderCommand(serial::CommPort& port, UsbCommand command, std::uint8_t page, const Bytes& pages) {
  try {
    port.DiscardInput();
    port.Output(UsbCommandFrame(command, page, pages));
    port.WaitForInput(static_cast<int>(kReaderFrameSize), Waits().command);
    if (port.InBufferCount() != static_cast<int>(kReaderFrameSize)) {
      port.DiscardInput();
      return false;
    }
    const int keep = port.InputLen();
    port.SetInputLen(0);
    const Bytes reply = port.Input();
    port.SetInputLen(keep);
    return UsbReplyAccepted(command, reply);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<Bytes> TakeFrame(serial::CommPort& port) {
  try {
    int waiting = port.InBufferCount();
    if (waiting > 0 && waiting < static_cast<int>(kReaderFrameSize)) {
      port.WaitForInput(static_cast<int>(kReaderFrameSize), Waits().frameRest);
      waiting = port.InBufferCount();
    }
    if (waiting < static_cast<int>(kReaderFrameSize)) return std::nullopt;
    const int keep = port.InputLen();
    port.SetInputLen(static_cast<int>(kReaderFrameSize));
    Bytes frame = port.Input();
    port.SetInputLen(keep);
    if (frame.size() != kReaderFrameSize) return std::nullopt;
    return frame;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vx::keys
