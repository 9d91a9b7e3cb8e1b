#pragma once
// FTree: the window of the component tree, on the left half of the main
// window. A tab control SSTab1 whose one page holds the tree view
// MainTree(1); the start-up build (LoadTreeArray); the mouse and the lazy
// loading of the tree.
#include <QPoint>
#include <QWidget>
#include <functional>

#include "platform/ui/window_registry.h"

class QTabWidget;

namespace vx::ui {
class KeyedTreeView;
class TreeNode;
}  // namespace vx::ui

namespace vx::tree {

class FTree : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FTree";

  FTree();
  ~FTree() override;

  QTabWidget* SSTab1;
  // The tree view of a tree number; only 1 exists.
  ui::KeyedTreeView* MainTree(int index) const;

  // Re-creates the saved query "Tree1", builds the start-up shell of the
  // component tree with the progress window, selects the root "A1".
  void LoadTreeArray();

  // The handlers, public so that the main window and tests can drive them.
  void SSTab1_Click();
  void MainTree_MouseUp(int index, Qt::MouseButton button, const QPoint& viewportPoint);
  void MainTree_Expand(ui::TreeNode* node);

  void FormLoad() override;
  void FormUnload() override;

 private:
  void ArrangeTreeControls();
  ui::KeyedTreeView* tree_;
};

// What a click in the tree hands on to other subsystems; each is optional.
struct TreeHooks {
  // Chooses the card of CurrentClassId into core::Shared().CurrentForm
  // (left empty for a class without a card); true when one was chosen.
  std::function<bool()> SelectCardForm;
  // Builds the context menu of the selected node and pops it up at a
  // global screen position.
  std::function<void(const QPoint& globalPos)> ContextMenu;
};
TreeHooks& Hooks();

// Step 12 of the start-up (StartupHooks::loadTree): the tree window,
// loaded when it is not, with its tree cleared and built by LoadTreeArray.
void LoadComponentTree();

// Makes FTree loadable by its name (the main window loads the tree window
// named core::Shared().TreeForm through the window registry).
void RegisterTreeForm();

}  // namespace vx::tree
