#pragma once
// The serial port of the device exchange (the window's MSComm1): opened
// anew for each request at the reply's length and speed (ReDat), a frame
// sent whole (Snd_Dat), the bytes that come kept until a reply is found in
// them (frames.h: TakeReply), and closed quietly when an exchange ends.
// Whether the last opening succeeded is the port's readiness (PortReady).
// What came before the port was opened again, or before what waits was
// dropped, belongs to an earlier exchange and is gone.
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
  // bytes; false, and not ready, when it does not open. Every byte that
  // comes raises the receive event.
  bool Open(int number, int receiveLength, int speed);
  bool Ready() const { return ready_; }
  // The length of the reply awaited; 0 once the port was closed quietly
  // (nothing is awaited).
  int ReceiveLength() const { return receiveLength_; }
  // Sends `frame` whole; throws serial::SerialError when it cannot.
  void Send(const Bytes& frame) { comm_.Output(frame); }
  // Takes in what came; the bytes taken in and not yet taken out as a reply.
  Bytes& Received();
  // Drops what waits on the open port: it belongs to an earlier exchange.
  void DiscardPending();
  // No receive events, and closed.
  void CloseQuietly();
  void Close();

 private:
  serial::CommPort comm_;
  bool ready_ = false;
  int receiveLength_ = 0;
  Bytes received_;
};

}  // namespace vx::macwriter
