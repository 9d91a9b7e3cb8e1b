// What a write does with a device by the pool's row of the address it was
// read holding: every state of the row, this workstation's or another's,
// for a first write and for a rewrite of the press's own address.
#include <gtest/gtest.h>

#include "macwriter/device_check.h"

namespace vx::macwriter {
namespace {

struct Case {
  const char* what;
  std::optional<PoolRow> row;
  bool ownWrite;
  DeviceVerdict verdict;
};

PoolRow Ours(int status) { return {status, 1, "Ivanov", "WS-07"}; }
PoolRow Theirs(int status) { return {status, 1, "Petrov", "WS-09"}; }

TEST(JudgeDevice, EveryStateOfTheRow) {
  const Case cases[] = {
      {"no row", std::nullopt, false, DeviceVerdict::Write},
      {"reserved by us", Ours(kReserved), false, DeviceVerdict::Write},
      {"reserved by another", Theirs(kReserved), false, DeviceVerdict::Write},
      {"sent by us, never confirmed", Ours(kSent), false, DeviceVerdict::MarkHeld},
      {"sent by another, never confirmed", Theirs(kSent), false, DeviceVerdict::MarkHeld},
      {"written by us", Ours(kWritten), false, DeviceVerdict::AlreadyProgrammed},
      {"written by another", Theirs(kWritten), false, DeviceVerdict::AlreadyProgrammed},
      {"a state no program writes", Theirs(7), false, DeviceVerdict::AlreadyProgrammed},
      // A rewrite: the press wrote this address into the device and could
      // not mark it.
      {"rewrite, no row", std::nullopt, true, DeviceVerdict::Write},
      {"rewrite, ours back in the pool", Ours(kReserved), true, DeviceVerdict::Write},
      {"rewrite, reserved by another", Theirs(kReserved), true, DeviceVerdict::Duplicate},
      {"rewrite, ours sent", Ours(kSent), true, DeviceVerdict::MarkHeld},
      {"rewrite, sent by another", Theirs(kSent), true, DeviceVerdict::Duplicate},
      {"rewrite, ours written after all", Ours(kWritten), true, DeviceVerdict::MarkedAlready},
      {"rewrite, written by another", Theirs(kWritten), true, DeviceVerdict::Duplicate},
      {"rewrite, a state no program writes", Ours(7), true, DeviceVerdict::Duplicate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JudgeDevice(c.row, "Ivanov", "WS-07", c.ownWrite), c.verdict);
  }
}

}  // namespace
}  // namespace vx::macwriter
