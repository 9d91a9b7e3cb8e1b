#pragma once
// The level walk: the one step machine over the class nodes of a tree query,
// shared by the builder (builder.cpp) and the record-node refresh
// (refresh.cpp). The two level arrays of the state are its stack and
// CurrentLevel its stack pointer.
//
// The walk owns the order of the steps: which class nodes apply under a
// record, the level queries, the context of each record, the nodes'
// colours, the descent below a record and the climb back, the alphabetical
// sort of a group, and the report of a class node in error (once per class
// node; the class node is passed by under that parent and the rest goes
// on). A visitor says what a group node, a record node and a class node
// that no longer applies do to the tree.
//
// A report's box waits for the user with the events running, and they may
// take nodes or the whole view: the walk holds no node across a report.
// What it touches after one it finds again by key (a node that went is
// passed by, with what would have been walked below it), and a view that
// went ends the walk with a failure.
#include <cstdint>

#include "platform/db/recordset.h"
#include "tree/walk.h"

namespace vx::ui {
class TreeNode;
}

namespace vx::tree {

// Where the walk goes after a class node's group node.
enum class AfterGroup {
  ReadRecords,  // the class node's records, under the group
  LeaveLevel,   // no records: back to the next record one level up
};

class LevelVisitor {
 public:
  virtual ~LevelVisitor() = default;

  // Where the class of a level's records is looked up.
  virtual ClassLookup ClassSource() const = 0;
  // The order of the class nodes under a record.
  virtual ChildOrder ChildClassOrder() const = 0;

  // A grouped, not nested class node that applies under the record one
  // level up: its group node. A failure passes the class node by.
  virtual AfterGroup GroupNode(vx::db::Recordset& row, int level) = 0;
  // A class node whose InitialCondition does not hold under the record one
  // level up. A failure is reported; the class node is passed by either way.
  virtual void ClassNotApplicable(vx::db::Recordset& /*row*/, int /*level*/) {}
  // The node of the current record of `records` (the context of the record
  // is set). A failure passes the record by; what the visitor leaves of the
  // node then is its own business.
  virtual ui::TreeNode* RecordNode(vx::db::Recordset& row, vx::db::Recordset& records, int level) = 0;
  // Whether the other records of the class node are passed by after this
  // node (and nothing below it is walked).
  virtual bool PassesRestBy(const ui::TreeNode& /*node*/) const { return false; }
};

// Walks from the class node in LevelClass(CurrentLevel), starting with its
// records: StartLevel, FirstLevelQuery and BuildMaxLevel as the caller set
// them; recordId filters the first level query (0: all records). Failures of
// the tree query itself (its Kin column) go to the caller.
void WalkLevels(LevelVisitor& visitor, std::int32_t recordId);

}  // namespace vx::tree
