#pragma once
// What a write does with a device, by the pool's row of the address the
// device was read holding (its prefix 02 A7 C3): a pure table, so that the
// window only carries it out.
//
//   no row, or reserved (0)       write a fresh address
//   sent (1)                      mark it written: the device was read back
//                                 holding it (it was sent and never
//                                 confirmed, perhaps by an earlier press)
//   written (2)                   already programmed: nothing is written
//   any other state               already programmed (no peer hands it out)
//
// When this press wrote that very address into the device and could not
// mark it (a rewrite after a failed marking), the row must still be this
// workstation's: a row another workstation holds (reserved, sent or
// written) makes the device a duplicate, named and given a fresh address;
// a row of its own already written is this write, marked after all.
#include <optional>
#include <string>

#include "macwriter/central.h"

namespace vx::macwriter {

enum class DeviceVerdict {
  Write,              // write the address allocated for this press
  AlreadyProgrammed,  // tell the user; nothing written
  MarkHeld,           // mark the address the device holds as written
  MarkedAlready,      // this press's own write, found marked
  Duplicate,          // another device's address: named, then a fresh one written
};

// `row`: the pool's row of the address read (nullopt: none); `user` and
// `workstation`: this workstation's; `ownWrite`: this press wrote that
// address into the device and could not mark it.
DeviceVerdict JudgeDevice(const std::optional<PoolRow>& row, const std::string& user, const std::string& workstation,
                          bool ownWrite);

}  // namespace vx::macwriter
