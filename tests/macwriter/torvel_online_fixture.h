#pragma once
// A Torvel window started online against a fresh pool database on the test
// server, with the user permitted.
#include "central_server.h"
#include "torvel_fixture.h"

namespace vx::macwriter {

inline const char* const kKindNames[] = {"Ольмин-100", "Лимвар", "IP-модем"};

// The address of a device that has not been written yet.
inline constexpr test::DeviceAddress kFresh = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

class TorvelOnline : public TorvelTest {
 protected:
  void SetUp() override {
    VX_REQUIRE_TEST_SERVER();
    pool = std::make_unique<test::PoolDatabase>();
    // The permission is kept in lower case; the workstation reads its
    // names in mixed case.
    pool->Exec("INSERT INTO Users VALUES ('ivanov', 'ws-07')");
  }
  std::unique_ptr<FrmConf> StartOnline(test::DeviceEmulator& device, test::EmulatedKind kind, int maxRewrites = 3) {
    MakeLocalMdb(connect.empty() ? pool->ConnectString() : connect, "", "", 1, kKindNames[static_cast<int>(kind)]);
    auto o = Options(Ports({{1, device.DevicePath()}}));
    o.maxRewrites = maxRewrites;
    if (adjust) adjust(o);
    auto w = Start(o);
    if (kind == test::EmulatedKind::Limvar) {
      // The answer to command 1 is taken in before the test goes on.
      WaitUntil([&] { return w->IsUnloaded() || (w->InFrame().size() == 32 && w->InFrame()[8] == 129); });
    }
    return w;
  }
  // The pool's addresses, "ID:Status" in the order of their IDs.
  std::string Rows() const { return pool->Text("SELECT string_agg(ID || ':' || Status, ',' ORDER BY ID) FROM TMAC"); }
  // "Записать" pressed; the text of the message it shows within `ms`
  // milliseconds (empty when none shows).
  QString PressAndWaitForMessage(FrmConf& w, int ms = 15000) {
    const auto before = boxes.Shown().size();
    w.CmdSet_Click();
    if (!WaitUntil([&] { return boxes.Shown().size() > before; }, ms)) return {};
    Settle();
    return boxes.Shown().back().text;
  }
  std::unique_ptr<test::PoolDatabase> pool;
  std::function<void(TorvelOptions&)> adjust;  // options of the next start
  std::string connect;                         // the program's connection string, else the pool's
};

inline std::string KindTestName(test::EmulatedKind kind) {
  static const char* const names[] = {"Olmin", "Limvar", "IpModem"};
  return names[static_cast<int>(kind)];
}

}  // namespace vx::macwriter
