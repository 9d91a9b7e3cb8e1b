#pragma once
// FApplianceType, "Справочник типов устройств": the reference book of
// executive-device types, shown modally from the main window's menu. On the
// left one tree of every type with its functions and the states of each
// function; on the right the pane of the record chosen in the tree (type,
// function or state) and the standard buttons Закрыть/Отменить, ОК,
// Применить and Редактировать. Factory types, and types of which devices
// exist, are read-only (IsTypeEditable).
//
// The window works on the device-type tables through the front end
// (Shared().LocalBase) with the rules of devices/type_model; it writes no
// journal rows and no panel marks. Nothing survives a closing: every
// opening rebuilds the tree and starts in view mode with nothing selected.
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "platform/ui/up_down.h"
#include "platform/ui/window_registry.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vx::db {
class Recordset;
}  // namespace vx::db

namespace vx::core {
class CommandRegistry;
}  // namespace vx::core

namespace vx::ui {
class KeyedTreeView;
class ListView;
class TreeNode;
class ListItem;
}  // namespace vx::ui

namespace vx::devices {

// A drop-down list that can be locked: a locked list keeps its choice
// against the mouse, the keyboard and the wheel, without turning grey.
class LockableComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  bool Locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void showPopup() override;

 private:
  bool locked_ = false;
};

class FApplianceType : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FApplianceType";
  static constexpr char kCaption[] = "Справочник типов устройств";

  // EditStateKind values of Regime.
  static constexpr int StateView = 0;
  static constexpr int StateNew = 1;
  static constexpr int StateEdit = 2;

  FApplianceType();
  ~FApplianceType() override;

  // ---- Controls, by their designed names
  QMenuBar* menuBar;
  QMenu* MEmpty;
  QMenu* MContext;
  QAction* MAdd;
  QAction* MDel;
  ui::KeyedTreeView* TV;
  QLabel* Image1;
  QPushButton* StandartButton[4];  // 0 Закрыть/Отменить, 1 ОК, 2 Применить, 3 Редактировать

  QTabWidget* FrDevice;
  QLineEdit* TBDName;
  QLineEdit* TBLimit;
  ui::UpDown* UDLimit;
  QLineEdit* TBTimeout;
  ui::UpDown* UDTimeout;
  ui::ListView* LVApplication;
  QPushButton* bAddParttype;
  QPushButton* bDelParttype;
  ui::ListView* LVExample;

  QTabWidget* FrFunction;
  QLineEdit* TBFName;
  QFrame* FrManage;
  QCheckBox* ChAutomatica;
  QCheckBox* ChManage;
  QCheckBox* ChManagePCN;  // never shown: carries the ПЦН bit from load to save
  LockableComboBox* CBDefault;

  QTabWidget* FrCondition;
  QLineEdit* TBCName;
  LockableComboBox* CBStatus;
  ui::ListView* LVAction;
  QPushButton* bAddAction;
  QPushButton* bDelAction;
  LockableComboBox* CBVerification;
  ui::ListView* LVAfter;
  QPushButton* bAddAfter;
  QPushButton* bDelAfter;
  QLineEdit* TBCommand;
  QFrame* FrDefault;
  QCheckBox* ChDefault;
  ui::ListView* LVBefore;
  QPushButton* bAddbefore;
  QPushButton* bDelbefore;

  // ---- Window state
  std::int32_t IDDevice = 0;
  std::int32_t IDFunction = 0;
  std::int32_t IDCondition = 0;
  QString EditKind;  // "D", "F", "C" or empty
  int Regime = StateView;
  std::int32_t Diff = 0;

  // ---- Procedures of the window
  // Adds every type, function and state not in the tree yet and refreshes
  // the texts and colours of those that are; removes nothing. A failure is
  // reported ("Error in CreateTree: " and its text) and ends the building.
  void CreateTree();
  // Adds one node, or refreshes the node that has the key already. False
  // when the node cannot be added (its parent is missing).
  bool AddTreeNode(const QString& parentKey, const QString& key, const QString& text, const QColor& color);
  void RemoveSubtree(ui::TreeNode* node);
  void ClearCurrentIds();
  void ResetPanes();
  void ApplyRegime();
  void CheckRequiredValues();

  void LoadTypePane();
  void LoadFunctionPane();
  void FillDefaultStateCombo(std::int32_t key);
  void LoadStatePane();
  void LoadActionList();
  void LoadConditionList();
  void LoadReactionList();
  void LoadTaskList();
  void LoadInstanceList();
  // Stores the pane of EditKind: an insert in StateNew (the new key becomes
  // the window's id of that kind), an update in StateEdit; then CreateTree
  // and the saved record's node selected. False, with the failure shown,
  // when the database refused it: the window then stays in its mode.
  bool SaveCurrentRecord();

  // ---- Event handlers
  void TV_NodeClick(ui::TreeNode* node);
  // The context menu for the selected node, popped up at a point of the
  // tree's viewport (a right button only).
  void TV_MouseUp(Qt::MouseButton button, const QPoint& viewportPoint);
  void MAdd_Click();
  void MDel_Click();
  void StandartButton_Click(int index);
  // The lists of the state pane: a click enables the list's Удалить in edit
  // mode; a double click edits the row, Добавить adds one (both through the
  // value-entry dialog); Удалить deletes the selected row after a question.
  void LVAction_DblClick();
  void LVBefore_DblClick();
  void LVAfter_DblClick();
  void bAddAction_Click();
  void bAddbefore_Click();
  void bAddAfter_Click();
  void bDelAction_Click();
  void bDelbefore_Click();
  void bDelAfter_Click();
  // The task list of the type pane.
  void LVApplication_ItemClick(ui::ListItem* item);
  void LVApplication_DblClick();
  void bAddParttype_Click();
  void bDelParttype_Click();

  // Whether the type IDDevice may be changed here.
  bool CurrentTypeEditable();

  void FormLoad() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTypePane();
  void BuildFunctionPane();
  void BuildStatePane();
  void ShowPane(QTabWidget* pane);
  void ReportFailure(const std::exception& e);
  void SetDeleteButtons(bool action, bool after, bool before);
  // One use of the value-entry dialog with its members set: shown modally,
  // its Ok read, unloaded. False also when it could not load (said).
  bool RunValueEntry();
  void FillDependenceList(ui::ListView* list, vx::db::Recordset& rs, bool reaction);
  // A dependence row through the dialog: `kind` 0 a condition, 1 a reaction;
  // `key` 0 adds.
  void EditDependence(int kind, std::int32_t key);
  void EditAction(std::int32_t key);
  // Deletes the selected row of a list after the question; `sql` ends in
  // the key's "=".
  bool DeleteSelectedRow(ui::ListView* list, const char* title, const char* text, const char* sql);

  QWidget* client_;
  // Whether the selected node is a record node whose record is loaded: only
  // then is Редактировать offered in view mode.
  bool recordLoaded_ = false;
};

// The Справочник устройств command: closes the child windows, loads the
// reference book and shows it modally; the tree is not refreshed after it.
void OpenApplianceTypeBook();

// Offers the command to the main window: MApplianceType opens the book.
void RegisterApplianceTypeCommands(core::CommandRegistry& commands);

}  // namespace vx::devices
