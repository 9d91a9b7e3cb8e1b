/*
 * Turns the pool's row for an address read from a device, and whether this press wrote it, into
 * the window's next action.
 */
#include "macwriter/device_check.h"

namespace vx::macwriter {

DeviceVerdict JudgeDevice(const std::optional<PoolRow>& row, const std::string& user, const std::string& workstation,
                          bool ownWrite) {
  if (!row) return DeviceVerdict::Write;
  const bool ours = row->user == user && row->workstation == workstation;
  // Ownership is checked before status, so on an own write a foreign row of any status is a
  // duplicate.
  if (ownWrite && !ours) return DeviceVerdict::Duplicate;
  switch (row->status) {
    case kReserved: return DeviceVerdict::Write;
    case kSent: return DeviceVerdict::MarkHeld;
    case kWritten: return ownWrite ? DeviceVerdict::MarkedAlready : DeviceVerdict::AlreadyProgrammed;
    default: return ownWrite ? DeviceVerdict::Duplicate : DeviceVerdict::AlreadyProgrammed;
  }
}

}  // namespace vx::macwriter
