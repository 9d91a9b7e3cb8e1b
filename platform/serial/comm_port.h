#pragma once
// The serial-port control: a port chosen by its COM number, opened with a
// line settings text ("9600,n,8,1"), raw byte input and output, a receive
// threshold that raises the receive event, and the DTR and RTS lines. It
// stands in for the system's serial control, with its error numbers
// (SerialError): 8002 no such port, 8005 port in use, 8015 line settings
// that the device refuses, 380 a settings text that is not one, 8012 input
// or output on a closed port, 8020 a failed transfer.
//
// Every wait is a deadline loop on the port with the time-out given by the
// caller, so no wait is hidden inside the layer and tests choose their own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/line_settings.h"
#include "platform/serial/port_map.h"
#include "platform/serial/serial_error.h"

class QSerialPort;

namespace vx::serial {

using Bytes = std::vector<std::uint8_t>;

// Events of OnComm.
inline constexpr int comEvReceive = 2;

class CommPort {
 public:
  CommPort();
  ~CommPort();
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;

  // Where COM numbers lead (see ComDevicePath). Takes effect at the next
  // opening.
  void SetPortMap(PortMap map);
  const PortMap& Map() const { return map_; }

  // The COM number; changing it while the port is open raises 8005.
  int PortNumber() const { return number_; }
  void SetPortNumber(int number);

  // The line settings text; 380 for a text that is not one. On an open port
  // the new settings apply at once (8015 when the device refuses them).
  const std::string& Settings() const { return settingsText_; }
  void SetSettings(const std::string& text);

  // The receive threshold: when at least this many bytes wait in the
  // buffer, OnComm(comEvReceive) runs from the event loop; 0 turns the
  // event off.
  int RThreshold() const { return threshold_; }
  void SetRThreshold(int bytes);
  // How many bytes one Input() takes; 0 takes everything buffered.
  int InputLen() const { return inputLen_; }
  void SetInputLen(int bytes);

  // Opens the port (8002, 8005, 8015), discarding whatever input the device
  // had left; opening an open port raises 8005, as the serial control does.
  void Open();
  // Closes the port; closing a closed port does nothing.
  void Close();
  bool IsOpen() const;
  void SetPortOpen(bool open) { open ? Open() : Close(); }

  // Bytes waiting in the receive buffer (8012 on a closed port).
  int InBufferCount();
  // Takes InputLen bytes (all when InputLen is 0, fewer when fewer wait).
  Bytes Input();
  // Drops every byte waiting.
  void DiscardInput();
  // Writes the whole buffer, waiting at most `timeout` for it to leave
  // (8012 on a closed port, 8020 when it cannot be written in time).
  void Output(const Bytes& data, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

  // Waits until at least `count` bytes wait in the buffer or the deadline
  // passes; true when they are there.
  bool WaitForInput(int count, std::chrono::milliseconds timeout);

  // DTR and RTS. A device that has no modem lines (a pseudo-terminal)
  // refuses them; that is not an error, the wish is kept for the next
  // opening.
  void SetDTREnable(bool on);
  void SetRTSEnable(bool on);
  bool DTREnable() const { return dtr_; }
  bool RTSEnable() const { return rts_; }

  // Runs from the event loop when the receive threshold is reached (and
  // again while it stays reached after the handler returns).
  std::function<void(int event)> OnComm;

 private:
  void ApplySettings();
  void ApplyLines();
  void ScheduleReceiveEvent();
  void RequireOpen() const;

  std::unique_ptr<QSerialPort> port_;
  PortMap map_;
  int number_ = 1;
  std::string settingsText_ = "9600,n,8,1";
  LineSettings settings_;
  int threshold_ = 0;
  int inputLen_ = 0;
  bool dtr_ = false;
  bool rts_ = false;
  bool eventPosted_ = false;
  std::shared_ptr<bool> alive_;
};

}  // namespace vx::serial
