#pragma once
// The save every card's Apply ends with: the card's own statements, the
// record's code into the selection, the journal row, all in one
// transaction; then the tree follows the saved record.
#include <cstdint>
#include <functional>

namespace vx::editors {

struct CardSave {
  // The card's own statements; gives the record's code, or 0 when nothing
  // was saved (the card has said why).
  std::function<std::int32_t()> save;
  // Runs after the code is in the selection, before the journal row.
  std::function<void(std::int32_t code)> afterSave;
};

// Saves the card on screen as a record of `classId`. On a failure nothing
// stays, the selection is as it was and the error is shown ("Ошибка
// системы"). After the commit the tree's node of the record is added or
// refreshed (a failure there leaves the save done) and the selection is the
// saved one again. Gives the record's code, 0 when nothing was saved.
std::int32_t ApplyCard(int classId, const CardSave& steps);

}  // namespace vx::editors
