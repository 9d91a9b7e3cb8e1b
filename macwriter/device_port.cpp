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
    comm_.SetInputLen(receiveLength);
    comm_.SetRThreshold(receiveLength);
    receiveLength_ = receiveLength;
    comm_.SetSettings(std::to_string(speed) + ",n,8,1");
    comm_.SetPortNumber(number);
    comm_.Open();
  } catch (const serial::SerialError&) {
    ready_ = false;
  }
  return ready_;
}

void DevicePort::DiscardPending() {
  if (!comm_.IsOpen()) return;
  try {
    comm_.DiscardInput();
  } catch (const serial::SerialError&) {
    // The port is opened again for the next request, which says what is wrong.
  }
}

void DevicePort::CloseQuietly() {
  comm_.SetRThreshold(0);
  comm_.Close();
}

}  // namespace vx::macwriter
