#pragma once
// FSubTree, the choice window the main window opens beside the tree:
//  - key search (RegimeKeySearch, "Поиск ключа"): a choice tree of only the
//    sites, panels and keys that hold a key with the identifier handed in
//    (RomKey, its right 14 characters compared); a click on a node opens the
//    same path in the main tree and selects the key there;
//  - zone settings copy (RegimeZoneCopy, "Копирование настроек ШС"): the
//    other intrusion and fire zones of the current zone's panel with check
//    boxes; "Применить" copies the zone type, the 24-hour flag and the
//    packed parameters of the current zone into every ticked zone, keeping
//    paired fire loops paired.
// The main window stays locked while the window is open.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "library/window_lock.h"
#include "platform/ui/window_registry.h"

class QLineEdit;
class QPushButton;
class QTimer;

namespace vx::ui {
class KeyedTreeView;
class ListView;
class TreeNode;
}  // namespace vx::ui

namespace vx::tree {

enum SubTreeRegime : std::uint8_t { RegimeKeySearch = 0, RegimeZoneCopy = 6 };

inline constexpr char kKeySearchQueryName[] = "ATmpClasses";

class FSubTree : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FSubTree";

  FSubTree();

  // Set by the opener before the load.
  static inline std::uint8_t RegimeSubTree = RegimeKeySearch;
  static inline QString RomKey;
  std::uint8_t ClassNumber = 0;

  ui::KeyedTreeView* TreeViewKey;
  ui::ListView* LV;
  QLineEdit* TInfo;
  QTimer* TimerInfo;
  QPushButton* bApply;
  QPushButton* bCancel;

  void FormLoad() override;
  void FormUnload() override;
  void TreeViewKey_Click();
  void LV_ItemCheck();
  void TimerInfo_Timer();
  void bApply_Click();
  void bCancel_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildChoiceTree();
  void FillZoneList();
  library::MainWindowHold lock_;  // while the window is loaded
};

// The SQL of the key search's saved query for the identifier `romKey` (its
// right 14 characters), offering records of `classNumber`, in tree
// `treeIndex`. An identifier holding anything but letters and digits can
// match no stored key and is searched as such, never written into the SQL.
std::string KeySearchTreeSql(const QString& romKey, int classNumber, int treeIndex);

// The zone of a fire loop paired with zone number n: n + 1 for odd n, n - 1
// for even n.
std::int32_t PairedLoopNumber(std::int32_t n);

// Copies КОД_ТЗ, КРУГЛОСУТОЧНАЯ and ДАННЫЕ of `sourceZone` into each zone
// of `targets` (missing ones passed over); when the source is a fire zone
// whose loop tactic (parameter 400) is 2, the paired loop of each target on
// the panel takes them too, with the target's partition. One transaction,
// which marks the panel changed when a zone was written (the caller tells
// of the mark after it); returns the number of zones written (0 when the
// source is gone).
int CopyZoneSettings(std::int32_t sourceZone, std::int32_t panel, const std::vector<std::int32_t>& targets);

// Command 26: loads and shows the window in zone settings copy for the
// current zone.
void OpenZoneSettingsCopy();
// The key search for an identifier the key reader has read.
void OpenKeySearch(const QString& romKey);
// Registers the window by name.
void RegisterSubTreeForm();

}  // namespace vx::tree
