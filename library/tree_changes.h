#pragma once
// What an operation of the configuration library asks of the component tree
// once its rows are written: the library knows no tree, so it hands back the
// keys of the nodes to take out and the panel whose node to read again, and
// the caller (the main window's dispatcher, the device-type book) applies
// them to the tree in use.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::library {

struct TreeChanges {
  // Record nodes to remove, in order; a node the tree does not hold (never
  // expanded to) is passed over.
  std::vector<std::string> removedNodes;
  // A panel whose node is refreshed with everything under it; 0 none.
  std::int32_t refreshedPanel = 0;
  // A panel whose changed mark the operation wrote in its transaction; once
  // that is committed the caller calls PanelChangedMarkCommitted for it
  // (library/panel_marks.h); 0 none.
  std::int32_t markedPanel = 0;
  // Other panels whose changed marks the operation wrote (relays of other
  // panels that started from a partition that went); the caller tells the
  // marks listener of each once committed (PanelMarksChanged).
  std::vector<std::int32_t> otherMarkedPanels;
};

}  // namespace vx::library
