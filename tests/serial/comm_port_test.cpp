// The serial-port control against a pseudo-terminal: opening by COM number,
// its error numbers, byte input and output, the receive threshold event.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "platform/serial/comm_port.h"
#include "platform/serial/pseudo_terminal.h"

namespace vx::serial {
namespace {

using namespace std::chrono_literals;

// COM numbers start at 1, so COM n defaults to /dev/ttyS(n-1) unless the map names it; 0 and
// negative numbers give an empty path.
TEST(ComDevicePath, DefaultsToTtySAndTakesTheMapFirst) {
  struct Case {
    int number;
    PortMap map;
    std::string path;
  };
  const Case cases[] = {
      {1, {}, "/dev/ttyS0"},
      {16, {}, "/dev/ttyS15"},
      {3, {{3, "/dev/ttyUSB0"}}, "/dev/ttyUSB0"},
      {4, {{3, "/dev/ttyUSB0"}}, "/dev/ttyS3"},
      {0, {}, ""},
      {-2, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ComDevicePath(c.number, c.map), c.path) << c.number;
}

// The text is baud, parity letter in either case, data bits and stop bits, with spaces allowed
// around each field and 1.5 accepted as stop bits; a missing or extra field, an unknown parity, a
// zero or non-numeric baud, 9 data bits or 3 stop bits are refused.
TEST(LineSettings, ParsesTheSettingsTextAndRefusesOthers) {
  EXPECT_EQ(ParseLineSettings("9600,n,8,1"), (LineSettings{9600, Parity::None, 8, 1}));
  EXPECT_EQ(ParseLineSettings(" 19200 , E , 7 , 2 "), (LineSettings{19200, Parity::Even, 7, 2}));
  EXPECT_EQ(ParseLineSettings("1200,o,5,1.5"), (LineSettings{1200, Parity::Odd, 5, 1.5}));
  for (const char* bad :
       {"", "9600", "9600,n,8", "9600,x,8,1", "0,n,8,1", "9600,n,9,1", "9600,n,8,3", "96OO,n,8,1", "9600,n,8,1,1"})
    EXPECT_FALSE(ParseLineSettings(bad)) << bad;
}

// Returns 0 when no SerialError is thrown, so 0 stands for success; any other exception passes
// through to the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const SerialError& e) {
    return e.Number();
  }
  return 0;
}

// port is declared after pty, so it is destroyed first and closes before the pseudo-terminal goes
// away. Port 1 leads to the terminal, port 2 to a device that does not exist.
class CommPortOnPty : public ::testing::Test {
 protected:
  void SetUp() override { port.SetPortMap({{1, pty.DevicePath()}, {2, "/nonexistent/tty"}}); }
  PseudoTerminal pty;
  CommPort port;
};

TEST_F(CommPortOnPty, ErrorNumbersOfTheSerialControl) {
  port.SetPortNumber(2);
  // A mapped device that is missing is reported with the same number as port 0.
  EXPECT_EQ(ErrorOf([&] { port.Open(); }), err::InvalidPortNumber);
  port.SetPortNumber(0);
  EXPECT_EQ(ErrorOf([&] { port.Open(); }), err::InvalidPortNumber);
  EXPECT_EQ(ErrorOf([&] { port.Output({1}); }), err::PortNotOpen);
  EXPECT_EQ(ErrorOf([&] { port.SetSettings("9600,q,8,1"); }), err::InvalidSettings);
  // A refused SetSettings keeps the settings in force before it.
  EXPECT_EQ(port.Settings(), "9600,n,8,1");

  port.SetPortNumber(1);
  port.Open();
  EXPECT_EQ(ErrorOf([&] { port.Open(); }), err::PortInUse);
  // While the port is open, both a second Open and a change of number are refused.
  EXPECT_EQ(ErrorOf([&] { port.SetPortNumber(2); }), err::PortInUse);
  // Another control (another program) finds the port taken.
  CommPort other;
  // Sharing the map, the second control reaches the device port holds and is refused until port
  // closes it.
  other.SetPortMap(port.Map());
  EXPECT_EQ(ErrorOf([&] { other.Open(); }), err::PortInUse);
  port.Close();
  port.Close();  // closing a closed port does nothing
  other.Open();
  EXPECT_TRUE(other.IsOpen());
}

// What a user reads of each failure: Russian, never Qt's English ("No such
// file or directory", "Permission denied", "Write timed out").
TEST_F(CommPortOnPty, EveryFailureIsDescribedInRussian) {
  // Returns the exception's text, or "no failure" when the call does not throw.
  const auto descriptionOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const SerialError& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  port.SetPortNumber(2);
  EXPECT_EQ(descriptionOf([&] { port.Open(); }), "Порт не открывается. Папка, файл или устройство не найдены.");
  port.SetPortNumber(0);
  EXPECT_EQ(descriptionOf([&] { port.Open(); }), "Неверный номер порта.");
  EXPECT_EQ(descriptionOf([&] { port.Output({1}); }), "Порт не открыт.");
  EXPECT_EQ(descriptionOf([&] { port.SetSettings("9600,q,8,1"); }), "Недопустимые параметры порта.");
  port.SetPortNumber(1);
  port.Open();
  EXPECT_EQ(descriptionOf([&] { port.Open(); }), "Порт уже открыт.");
  CommPort other;
  other.SetPortMap(port.Map());
  other.SetPortNumber(1);
  // Qt tells a port another program holds as a missing permission.
  EXPECT_EQ(descriptionOf([&] { other.Open(); }),
            "Порт не открывается. Устройство занято другой программой, или нет прав доступа к нему.");
  // The device takes nothing in: the write does not end in time.
  EXPECT_EQ(descriptionOf([&] { port.Output(Bytes(4 << 20, 0x55), 50ms); }),
            "Ошибка записи в порт. Истекло время ожидания записи.");
}

// The modem lines can be set both before and after Open; RTSEnable reads back the last value set.
TEST_F(CommPortOnPty, ModemLinesOnAPseudoTerminalAreNoError) {
  port.SetDTREnable(true);
  port.SetRTSEnable(true);
  port.Open();
  port.SetDTREnable(false);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.RTSEnable());
}

TEST_F(CommPortOnPty, BytesGoOutWholeAndComeInByInputLength) {
  port.SetSettings("9600,n,8,1");
  port.Open();
  const Bytes frame = {0x00, 0xFF, 0x0D, 0x0A, 0x11, 0x13, 0x7F};  // bytes a cooked line would eat
  port.Output(frame);
  Bytes got;
  // Up to 50 reads of 100 ms each, gathering partial reads until the whole frame has arrived.
  for (int i = 0; i < 50 && got.size() < frame.size(); ++i) {
    Bytes part = pty.Read(100ms);
    got.insert(got.end(), part.begin(), part.end());
  }
  EXPECT_EQ(got, frame);

  ASSERT_TRUE(pty.Write({1, 2, 3, 4, 5}));
  ASSERT_TRUE(port.WaitForInput(5, 5s));
  EXPECT_EQ(port.InBufferCount(), 5);
  // InputLen 3 takes only the first three bytes; 0 takes all that remain.
  port.SetInputLen(3);
  EXPECT_EQ(port.Input(), (Bytes{1, 2, 3}));
  port.SetInputLen(0);
  EXPECT_EQ(port.Input(), (Bytes{4, 5}));
  // Nothing more comes: the wait ends at its deadline with false.
  EXPECT_FALSE(port.WaitForInput(1, 20ms));
}

// Bytes left waiting from the earlier open are gone after Close and Open.
TEST_F(CommPortOnPty, ReopeningDiscardsWhatThePreviousExchangeLeft) {
  port.Open();
  ASSERT_TRUE(pty.Write({9, 9, 9}));
  ASSERT_TRUE(port.WaitForInput(3, 5s));
  port.Close();
  port.Open();
  EXPECT_EQ(port.InBufferCount(), 0);
}

TEST_F(CommPortOnPty, ReceiveEventRunsFromTheEventLoopOnceTheThresholdIsReached) {
  std::vector<Bytes> received;
  QEventLoop loop;
  // Each event reads InputLen (4) bytes, and the loop stops after the second event.
  port.OnComm = [&](int event) {
    ASSERT_EQ(event, comEvReceive);
    received.push_back(port.Input());
    if (received.size() == 2) loop.quit();
  };
  port.SetInputLen(4);
  port.SetRThreshold(4);
  port.Open();
  ASSERT_TRUE(pty.Write({1, 2}));
  ASSERT_TRUE(port.WaitForInput(2, 5s));
  // Runs pending events once, so a receive event fired too early would show up here.
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.empty());  // two bytes are below the threshold
  ASSERT_TRUE(pty.Write({3, 4, 5, 6, 7, 8}));
  // A 10-second timer ends the loop even if the events never come, and the size check below then
  // fails instead of hanging.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_EQ(received.size(), 2u);
  // Two bytes plus six make eight, which the threshold of 4 splits into two events of four bytes
  // each.
  EXPECT_EQ(received[0], (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(received[1], (Bytes{5, 6, 7, 8}));
}

}  // namespace
}  // namespace vx::serial
