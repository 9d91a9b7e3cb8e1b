#pragma once
// The serial port of the device exchange (the window's MSComm1): opened
// anew for each request at the reply's length and speed (ReDat), a frame
// sent whole (Snd_Dat), the reply taken in once as many bytes as awaited
// have come, and closed quietly when an exchange ends. Whether the last
// opening succeeded is the port's readiness (PortReady).
#include <functional>

#include "macwriter/frames.h"
#include "platform/serial/comm_port.h"

namespace vx::macwriter {

class DevicePort {
 public:
  DevicePort() = default;
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  void SetPortMap(serial::PortMap map) { comm_.SetPortMap(std::move(map)); }
  // Runs on every event of the port.
  void SetOnComm(std::function<void(int event)> handler) { comm_.OnComm = std::move(handler); }
  // Whether port `n` opens (it is closed again): the start's probe.
  bool Probe(int n);
  // Opens port `number` anew at `speed` for replies of `receiveLength`
  // bytes; false, and not ready, when it does not open.
  bool Open(int number, int receiveLength, int speed);
  bool Ready() const { return ready_; }
  int ReceiveLength() const { return receiveLength_; }
  // Sends `frame` whole; throws serial::SerialError when it cannot.
  void Send(const Bytes& frame) { comm_.Output(frame); }
  Bytes Input() { return comm_.Input(); }
  // Drops what waits on the open port: it belongs to an earlier exchange.
  void DiscardPending();
  // No receive events, and closed.
  void CloseQuietly();
  void Close() { comm_.Close(); }

 private:
  serial::CommPort comm_;
  bool ready_ = false;
  int receiveLength_ = 0;
};

}  // namespace vx::macwriter
