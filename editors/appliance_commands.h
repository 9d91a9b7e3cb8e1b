#pragma once
// The executive-device commands of the tree's context menu: a new device on
// the current relay block (command 2 on a block), and the registration of
// the device card.
namespace vx::editors {

// Asks for the device type (the type-choice dialog's device mode), has the
// installed creator put a device of it on the current block, marks the
// panel changed (unless the creator has), refreshes the panel's branch,
// selects the device's node and opens its card to view.
// Cancelled, or when nothing was made, nothing else happens; without a
// creator the user is told the command is not available yet.
void AddAppliance();

// Makes CFAppliance loadable for class 24.
void RegisterApplianceCard();

}  // namespace vx::editors
