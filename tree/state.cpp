// The tree subsystem's state: the one program-wide TreeState with its level
// slots, and the registry of tree controls by tree number.
#include <QHash>
#include <QPointer>

#include "core/shared_state.h"
#include "platform/db/error.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

namespace {

// The views by tree number; a view that has gone is no view.
QHash<int, QPointer<ui::KeyedTreeView>>& Controls() {
  static QHash<int, QPointer<ui::KeyedTreeView>> controls;
  return controls;
}

}  // namespace

TreeState& State() {
  static TreeState state;
  return state;
}

void ResetState() { State() = TreeState{}; }

ui::KeyedTreeView& FilledTree() {
  ui::KeyedTreeView* tree = State().CurrentTree;
  if (!tree) vx::db::Raise(vx::db::err::ObjectVariableNotSet);
  return *tree;
}

void RegisterTreeControl(int treeIndex, ui::KeyedTreeView* tree) {
  if (tree)
    Controls().insert(treeIndex, tree);
  else
    Controls().remove(treeIndex);
}

ui::KeyedTreeView* FindTreeControl(int treeIndex) { return Controls().value(treeIndex); }

ui::KeyedTreeView* TreeControl(int treeIndex) {
  if (!Controls().value(treeIndex)) {
    const QString form = core::Shared().TreeForm;
    if (!form.isEmpty() && !ui::IsFormLoaded(form) && ui::HasFormFactory(form)) ui::LoadForm(form);
  }
  ui::KeyedTreeView* tree = Controls().value(treeIndex);
  if (!tree) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  return tree;
}

vx::db::Recordset& LevelClass(int level) {
  if (level < 0 || level > kMaxLevel) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  return State().LevelClasses[static_cast<size_t>(level)];
}

vx::db::Recordset& LevelRecord(int level) {
  if (level < 0 || level > kMaxLevel) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  return State().LevelRecords[static_cast<size_t>(level)];
}

}  // namespace vx::tree
