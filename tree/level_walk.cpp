// The level walk's step machine (level_walk.h). Each step is one function
// that returns the next.
#include "tree/level_walk.h"

#include <array>
#include <map>
#include <string>

#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"

namespace vx::tree {

namespace {

using vx::db::Recordset;

enum class Step { ClassNode, Records, Record, NextRecord, ClassDone, LevelDone, Finish };

class LevelWalk {
 public:
  LevelWalk(LevelVisitor& visitor, std::int32_t recordId)
      : visitor_(visitor), t_(State()), recordId_(recordId), parents_(LettersWithChildClassNodes()) {}

  void Run() {
    // The start class node gets no group node and no applicability test.
    // A tree whose view has gone ends the walk (FilledTree raises).
    for (Step step = Step::Records; step != Step::Finish;) {
      FilledTree();
      step = Take(step);
    }
  }

 private:
  Step Take(Step step) {
    switch (step) {
      case Step::ClassNode: return ClassNode();
      case Step::Records: return Records();
      case Step::Record: return Record();
      case Step::NextRecord: return NextRecord();
      case Step::ClassDone: return ClassDone();
      case Step::LevelDone: return LevelDone();
      case Step::Finish: break;
    }
    return Step::Finish;
  }

  int Level() const { return t_.CurrentLevel; }

  // A class node in error under the record one level up: reported once,
  // and the walk goes on at `next`. Called from the handler of the failure:
  // a failure of a tree whose view has gone ends the walk instead.
  Step Fail(const std::exception& e, Step next) {
    if (!t_.CurrentTree) throw;
    Report(e, LetterOf(Level()), ParentCodeOf(Level()));
    return next;
  }

  // The report's box waits for the user with the events running: they may
  // take the tree's view, which ends the walk (FilledTree raises), or nodes
  // of the tree. So the walk holds no node across a report: whatever it
  // touches after one it finds again by its key.
  void Report(const std::exception& e, const std::string& letter, const std::string& parentCode) {
    report_.Report(e, letter, parentCode);
    FilledTree();
  }

  // The current class node of the level: passed by when it does not apply,
  // its group node when it has one, then its records.
  Step ClassNode() {
    const int level = Level();
    Recordset& row = LevelClass(level);
    if (row.Eof()) return Step::LevelDone;
    try {
      if (!ClassApplies(row)) {
        visitor_.ClassNotApplicable(row, level);
        return Step::ClassDone;
      }
      if (HasGroupNode(row) && visitor_.GroupNode(row, level) == AfterGroup::LeaveLevel) {
        t_.CurrentLevel = level - 1;
        return Step::NextRecord;
      }
    } catch (const std::exception& e) {
      return Fail(e, Step::ClassDone);
    }
    return Step::Records;
  }

  // The level query of the class node and the class of its records.
  Step Records() {
    const int level = Level();
    try {
      t_.LevelQuerySql = BuildLevelQuery(t_.FirstLevelQuery, level, t_.StartLevel, recordId_);
      t_.FirstLevelQuery = false;
      LevelRecord(level) = OpenSql(WithRecordContextColumns(t_.LevelQuerySql, level));
      contextColumns_.at(static_cast<size_t>(level)) = LevelRecord(level).FieldCount() >= 6;
      classIds_.at(static_cast<size_t>(level)) = ClassOf(Text(LevelClass(level), "ID"));
    } catch (const std::exception& e) {
      t_.FirstLevelQuery = false;
      return Fail(e, Step::ClassDone);
    }
    return Step::Record;
  }

  // The node of the current record, its colour, and the walk below it.
  Step Record() {
    const int level = Level();
    Recordset& records = LevelRecord(level);
    if (records.Eof()) return Step::ClassDone;
    Recordset& row = LevelClass(level);
    ui::TreeNode* node = nullptr;
    try {
      const int classId = classIds_.at(static_cast<size_t>(level));
      if (contextColumns_.at(static_cast<size_t>(level)))
        SetRecordContextFromLevel(classId, records);
      else
        SetRecordContext(classId, row, records[1]);
      node = visitor_.RecordNode(row, records, level);
    } catch (const std::exception& e) {
      return Fail(e, Step::NextRecord);
    }
    try {
      node->SetForeColor(ParseNodeColor(records[3].ToText()));
    } catch (const std::exception& e) {
      // The node keeps the tree's colour; one that went while the report
      // waited takes what would have been walked below it along.
      const QString key = node->Key();
      Report(e, Text(row, "ID"), ParentCodeOf(level));
      node = FilledTree().Find(key);
      if (!node) return Step::NextRecord;
    }
    if (visitor_.PassesRestBy(*node)) {
      records.MoveLast();
      return Step::ClassDone;
    }
    return Descend(row, records);
  }

  // Down to the class nodes under the current record; a class node without
  // child class nodes, and the deepest level, have nothing below.
  Step Descend(Recordset& row, Recordset& records) {
    const int level = Level();
    const std::string letter = Text(row, "ID");
    if (level >= t_.BuildMaxLevel || !parents_.count(letter)) return Step::NextRecord;
    try {
      PlaceChildClassNodes(level + 1, letter);
    } catch (const std::exception& e) {
      Report(e, letter, records[1].ToText());  // the record is the parent here
      return Step::NextRecord;
    }
    t_.CurrentLevel = level + 1;
    return Step::ClassNode;
  }

  Step NextRecord() {
    LevelRecord(Level()).MoveNext();
    return Step::Record;
  }

  // The group's alphabetical sort, then the next class node of the level.
  Step ClassDone() {
    const int level = Level();
    Recordset& row = LevelClass(level);
    SortGroup(row);
    // A run whose start class node stands below level 1 ends with it (an
    // insert, a refresh, a full build of a lower class node).
    if (t_.StartLevel > 1 && level == t_.StartLevel) return Step::Finish;
    if (!row.Eof()) row.MoveNext();
    return Step::ClassNode;
  }

  // The class nodes under a letter and the class of a letter's records are
  // read once per walk: the metadata does not change while a tree is built.
  // A level's slot that already holds the class nodes of the same letter
  // (the next record of the level above) is only moved back to their first.
  void PlaceChildClassNodes(int level, const std::string& letter) {
    auto it = childClassNodes_.find(letter);
    if (it == childClassNodes_.end())
      it = childClassNodes_.emplace(letter, OpenChildClassNodes(letter, visitor_.ChildClassOrder())).first;
    const Recordset* rows = &it->second;
    Recordset& slot = LevelClass(level);
    const auto at = static_cast<size_t>(level);
    if (slotRows_.at(at) == rows && slot.IsOpen()) {
      if (!rows->Eof()) slot.MoveFirst();
      return;
    }
    slot = rows->Copy();
    slotRows_.at(at) = rows;
  }

  int ClassOf(const std::string& letter) {
    auto it = classOfLetter_.find(letter);
    if (it == classOfLetter_.end())
      it = classOfLetter_.emplace(letter, ClassOfClassNode(letter, visitor_.ClassSource())).first;
    return it->second;
  }

  void SortGroup(const Recordset& row) {
    if (!Positioned(row) || Text(row, "Sorted") != "Alphabetical") return;
    try {
      t_.KeyKind = kGroupNode;
      BuildNodeKey();
      if (ui::TreeNode* group = FilledTree().Find(QString::fromStdString(t_.BuiltNodeKey)))
        if (group->Children() > 1) group->SetSorted(true);
    } catch (const std::exception&) {
      // a sort that fails is passed by
    }
  }

  // Back to the next record one level up. A refresh of a level-0 class node
  // starts at level 1 and ends there too.
  Step LevelDone() {
    const int level = Level();
    if (level == t_.StartLevel || level <= 1) return Step::Finish;
    t_.CurrentLevel = level - 1;
    return Step::NextRecord;
  }

  LevelVisitor& visitor_;
  TreeState& t_;
  const std::int32_t recordId_;
  const std::set<std::string> parents_;               // the letters with class nodes below them
  std::array<int, kMaxLevel + 1> classIds_{};         // the class of each level's records
  std::array<bool, kMaxLevel + 1> contextColumns_{};  // the level query carries type and number
  std::map<std::string, Recordset> childClassNodes_;
  // Whose copy each level's slot holds: the walk owns the slots while it
  // runs, so a slot it filled stays as it left it.
  std::array<const Recordset*, kMaxLevel + 1> slotRows_{};
  std::map<std::string, int> classOfLetter_;
  FailureReport report_;
};

}  // namespace

void WalkLevels(LevelVisitor& visitor, std::int32_t recordId) { LevelWalk(visitor, recordId).Run(); }

}  // namespace vx::tree
