#pragma once
// The component choice tree of the journal window: for the class chosen for
// a component condition, a saved query BTmpClasses of the main tree's rows
// for that class and the classes above it, and the tree drawn from it by
// the tree engine. A record node of the chosen class can be picked.
#include <cstdint>
#include <string>

namespace vx::ui {
class KeyedTreeView;
class TreeNode;
}  // namespace vx::ui

namespace vx::journals {

inline constexpr char kChoiceQueryName[] = "BTmpClasses";

// The classes of the tree of class c besides 0 ("1,2" for a panel); "" for
// a class the choice tree does not serve.
std::string ChoiceTreeClasses(int classId);
// The SQL of BTmpClasses for class c in tree t; "" for a class the choice
// tree does not serve.
std::string ChoiceTreeSql(int classId, int treeIndex);

// Builds BTmpClasses and draws its tree into `tree` for `classId` (which
// becomes CurrentClassId's tree; CurrentTreeIndex becomes 1, the tree
// engine's CurrentTree `tree` and tree query 1 "BTmpClasses"). A class the
// choice tree does not serve builds nothing and returns false; a query
// without a top row leaves the tree empty. Database failures reach the
// caller.
bool BuildChoiceTree(ui::KeyedTreeView& tree, int classId);

// Drops BTmpClasses; no error when it does not exist.
void DropChoiceQuery();

// The class of a node of the choice tree (by its letter in the tree query
// in use); 0 when unknown.
int ChoiceNodeClass(const ui::TreeNode& node);
// Whether the node is a record node of `classId`.
bool IsChoosable(const ui::TreeNode& node, int classId);
// The record code of a record node (its last seven characters).
std::int32_t NodeRecordCode(const ui::TreeNode& node);

}  // namespace vx::journals
