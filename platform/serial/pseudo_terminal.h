#pragma once
// A pseudo-terminal pair that stands in for a serial line: the program opens
// the device side (DevicePath) as its port, a device emulator reads and
// writes the other side. DevicePath is a link of this pair's own to the
// /dev/pts/N file: a port's lock file is named after the path opened, and
// the system hands a freed number to the next pair at once, while the lock
// of the port that had it may still stand for a moment (pairs of tests run
// side by side then saw each other's ports as busy). Both sides run raw (no echo, no
// line editing). The pair keeps the device side open itself, so the
// emulator's side stays usable while the program closes and reopens its
// port between exchanges.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::serial {

class PseudoTerminal {
 public:
  // Raises std::runtime_error when the system gives no pseudo-terminal.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The file the program opens as its port.
  const std::string& DevicePath() const { return path_; }
  // The emulator's side.
  int ControllerFd() const { return master_; }

  // Writes all bytes to the program's side; false when the line broke.
  bool Write(const std::vector<std::uint8_t>& bytes);
  // Reads what the program sent, waiting at most `wait` for the first byte;
  // empty when nothing came.
  std::vector<std::uint8_t> Read(std::chrono::milliseconds wait);

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  bool linked_ = false;  // path_ is the link, removed with the pair
};

}  // namespace vx::serial
