#include "macwriter/device_port.h"

#include <string>

namespace vx::macwriter {

bool DevicePort::Probe(int n) {
  bool present = false;
  try {
    comm_.SetPortNumber(n);
    comm_.Open();
    present = true;
  } catch (const serial::SerialError&) {
    // A port that does not open is one the computer lacks.
  }
  comm_.Close();
  return present;
}

bool DevicePort::Open(int number, int receiveLength, int speed) {
  ready_ = true;
  try {
    comm_.Close();
    received_.clear();
    // Every byte is taken in as it comes: a reply is found in what came,
    // wherever it begins.
    comm_.SetInputLen(0);
    comm_.SetRThreshold(1);
    receiveLength_ = receiveLength;
    comm_.SetSettings(std::to_string(speed) + ",n,8,1");
    comm_.SetPortNumber(number);
    comm_.Open();
  } catch (const serial::SerialError&) {
    ready_ = false;
  }
  return ready_;
}

Bytes& DevicePort::Received() {
  if (comm_.IsOpen()) {
    try {
      const Bytes in = comm_.Input();
      received_.insert(received_.end(), in.begin(), in.end());
    } catch (const serial::SerialError&) {
      // The device went: nothing more comes, and the reply's time-out says so.
    }
  }
  return received_;
}

void DevicePort::DiscardPending() {
  received_.clear();
  if (!comm_.IsOpen()) return;
  try {
    comm_.DiscardInput();
  } catch (const serial::SerialError&) {
    // The port is opened again for the next request, which says what is wrong.
  }
}

void DevicePort::CloseQuietly() {
  comm_.SetRThreshold(0);
  receiveLength_ = 0;
  Close();
}

void DevicePort::Close() {
  comm_.Close();
  received_.clear();
}

}  // namespace vx::macwriter
