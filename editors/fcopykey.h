#pragma once
// FCopyKey "Копирование ключей": copies keys of one panel (the panel of the
// key the command was given on) into a security partition or an access
// point of another panel. On the left the keys of the source panel with
// check boxes, under their partitions and access points; on the right the
// partitions of the other panels. Both trees are drawn by the tree engine
// from the saved queries "KeyTree" and "PartTree"; the other panels'
// partitions are read for all of them at once, with the engine's keys,
// texts and order.
#include <QWidget>
#include <cstdint>
#include <vector>

#include "library/window_lock.h"
#include "model/selection_array.h"
#include "platform/ui/window_registry.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace vx::ui {
class KeyedTreeView;
class TreeNode;
}  // namespace vx::ui

namespace vx::editors {

class FCopyKey : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FCopyKey";

  FCopyKey();

  QLabel* L1;
  QLabel* L2;
  ui::KeyedTreeView* TVKey;
  ui::KeyedTreeView* TVPart;
  QGroupBox* FrameButtons;
  QPushButton* bApply;
  QPushButton* bCancel;

  std::vector<std::int32_t> ChosenKeys;
  std::int32_t PickedRecordId = 0;

  void FormLoad() override;
  void FormUnload() override;
  void BuildChoiceTrees();
  // Ticks or unticks a node of TVKey as a click on its box does.
  void TVKey_NodeCheck(ui::TreeNode* node, bool ticked);
  void TVPart_Click(ui::TreeNode* node);
  void bApply_Click();
  void bCancel_Click();

  // The saved queries' texts for a source panel.
  static std::string KeyTreeSql(std::int32_t sourcePanel);
  static std::string PartTreeSql(std::int32_t sourcePanel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  void MakeCheckable(ui::TreeNode* node);
  void CollectTickedKeys();
  void UpdateApply();
  QString SourceKey() const;
  model::SelectionArray openSelection_;
  std::int32_t sourcePanel_ = 0;
  int sourceNumber_ = 0;
  library::MainWindowHold lock_;  // while the window is loaded
};

// The copy command (5) of the context menu on a key: closes the other child
// windows and shows FCopyKey.
void CopyKeysCommand();

}  // namespace vx::editors
