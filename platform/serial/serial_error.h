#pragma once
// The one error type of the serial layer. It carries the number the serial
// control of the system's platform raised, so that callers dispatch on the
// same numbers: 8002 no such port, 8005 the port is in use (or already
// open), 8015 the line settings cannot be applied, 8012 an operation that
// needs an open port on a closed one, 8020 a read or write that failed.
#include <stdexcept>
#include <string>

namespace vx::serial {

namespace err {
inline constexpr int InvalidPortNumber = 8002;
inline constexpr int PortInUse = 8005;
inline constexpr int PortNotOpen = 8012;
inline constexpr int CannotSetState = 8015;
inline constexpr int ReadWriteFailed = 8020;
inline constexpr int InvalidSettings = 380;  // a settings text that is not "baud,parity,data,stop"
}  // namespace err

class SerialError : public std::runtime_error {
 public:
  SerialError(int number, const std::string& description) : std::runtime_error(description), number_(number) {}
  int Number() const noexcept { return number_; }

 private:
  int number_;
};

}  // namespace vx::serial
