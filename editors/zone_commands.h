#pragma once
// The context-menu commands on the inside of a panel that the editors
// carry out: a new temperature sensor (command 2 on the zones), the delete
// of a partition, and the registration of the block, partition and zone
// cards.
namespace vx::editors {

// Opens the zone card on a new temperature sensor of the current panel
// (zone type 5, number 5). False when the card did not open.
bool AddTemperatureSensor();

// Deletes the current partition without a question; a failure is shown and
// leaves the partition as it was.
void DeletePartitionCommand();

// Makes CFBlok, CFPartition and CFZone loadable (the card registry).
void RegisterPanelPartCards();

}  // namespace vx::editors
