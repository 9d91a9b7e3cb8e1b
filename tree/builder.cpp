// The tree builder: a full build of one class node's subtree, the insert of
// one record with its descendants, and the start-up shell.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <array>
#include <QProgressBar>
#include <set>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

void FailureReport::Report(const std::exception& e, const std::string& letter, const std::string& parentCode) {
  if (!reported_.insert(letter).second) return;
  ui::MsgBox(BuildFailureText(DescriptionOf(e), letter, parentCode), ui::vbOKOnly);
}

namespace {

using vx::db::Recordset;

Recordset Open(const std::string& sql) { return core::Shared().LocalBase.OpenRecordset(sql); }

}  // namespace

// The code of the parent record of the class node at a level (column 1 of
// the record in work one level up; 0 at the top).
std::string ParentCodeOf(int level) {
  if (level <= 1) return "0";
  try {
    Recordset& r = LevelRecord(level - 1);
    return Positioned(r) ? r[1].ToText() : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

std::string LetterOf(int level) {
  try {
    Recordset& c = LevelClass(level);
    return Positioned(c) ? Text(c, "ID") : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

ui::TreeNode* AddChild(const std::string& parentKey, const std::string& key) {
  ui::TreeNode* node = State().CurrentTree->Add(QString::fromStdString(parentKey), ui::KeyedTreeView::Relation::Child,
                                                QString::fromStdString(key), QString());
  State().AddedNode = node;
  return node;
}

void Progress(const Recordset& row, const Recordset& records) {
  core::SharedState& s = core::Shared();
  if (s.SplashInfo) {
    const QString text = QString::fromStdString(records[2].ToText()).left(50);
    s.SplashInfo->setText(QStringLiteral("Пожалуйста, подождите. Идет построение дерева компонентов... ") +
                          QString::fromStdString(Text(row, "Name")) + QStringLiteral(" : ") + text);
  }
  if (s.SplashProgress && s.SplashProgress->maximum() > s.SplashProgress->value())
    s.SplashProgress->setValue(s.SplashProgress->value() + 1);
  // Pending window events run so that the windows stay painted; a few times
  // a second is enough for that, and a long build does not pay per record.
  static QElapsedTimer sinceEvents;
  if (!sinceEvents.isValid() || sinceEvents.elapsed() >= 50) {
    QCoreApplication::processEvents();
    sinceEvents.restart();
  }
}

}  // namespace

void BuildTreeNodes(const std::string& nodeId, std::int32_t recordId, bool initialLoad, const std::string& treeQuery,
                    std::uint8_t maxLevel) {
  TreeState& t = State();
  core::SharedState& s = core::Shared();
  if (!t.CurrentTree) throw vx::db::DbError(91, "Object variable not set");
  ui::KeyedTreeView& tree = *t.CurrentTree;

  // Set-up: its failures go to the caller.
  if (!treeQuery.empty()) t.CurrentTreeQuery = treeQuery;
  t.FirstLevelQuery = true;
  if (maxLevel != 0) t.BuildMaxLevel = maxLevel;
  const std::string levelSql = "SELECT CLevel FROM " + t.CurrentTreeQuery + " WHERE ID='" + nodeId + "'";
  const int classLevel = FirstValue(levelSql).ToLong();
  t.StartLevel = recordId == 0 ? 0 : classLevel;
  t.CurrentLevel = t.StartLevel != 0 ? t.StartLevel : classLevel;
  LevelClass(t.CurrentLevel) = Open("SELECT  *  FROM " + t.CurrentTreeQuery + " WHERE ID='" + nodeId + "' ");
  if (t.StartLevel == 0) {
    ui::TreeNode* top = tree.Add(QString(), ui::KeyedTreeView::Relation::Last, QString::fromStdString(nodeId + "1"),
                                 QString::fromStdString(Text(LevelClass(t.CurrentLevel), "Name")));
    top->SetBold(true);
    t.AddedNode = top;
    t.StartLevel = t.CurrentLevel;
  }

  // The letters that have class nodes below them.
  std::set<std::string> parents;
  for (Recordset kin = Open("SELECT DISTINCT Kin FROM " + t.CurrentTreeQuery); !kin.Eof(); kin.MoveNext())
    parents.insert(kin[0].ToText());

  enum class Step { ClassNode, Records, Record, NextRecord, ClassDone, LevelDone, Finish };
  Step step = Step::Records;
  FailureReport report;
  std::array<int, kMaxLevel + 1> classIds{};  // the class of each level's records
  // A failure of one class node under one parent is reported (once per
  // class node) and passes that class node by; the rest of the tree builds.
  auto fail = [&](const std::exception& e, Step next) {
    report.Report(e, LetterOf(t.CurrentLevel), ParentCodeOf(t.CurrentLevel));
    step = next;
  };

  while (step != Step::Finish) {
    switch (step) {
      case Step::ClassNode: {
        Recordset& row = LevelClass(t.CurrentLevel);
        if (row.Eof()) {
          step = Step::LevelDone;
          break;
        }
        if (IsFalse(row["Grouping"]) || !NotNested(row)) {
          step = Step::Records;
          break;
        }
        try {
          t.KeyKind = kGroupNode;
          BuildNodeKey();
          ui::TreeNode* group = AddChild(t.BuiltParentKey, t.BuiltNodeKey);
          std::string header = Text(row, "ChoiseHeader");
          group->SetText(QString::fromStdString(GetHeaderText(header, t.CurrentLevel)));
          group->SetBold(t.HeaderBold);
        } catch (const std::exception& e) {
          fail(e, Step::ClassDone);
          break;
        }
        if (t.CurrentLevel == 2 && t.InitialTreeLoad) {
          t.CurrentLevel = 1;
          step = Step::NextRecord;
          break;
        }
        step = Step::Records;
        break;
      }
      case Step::Records: {
        try {
          t.LevelQuerySql = BuildLevelQuery(t.FirstLevelQuery, t.CurrentLevel, t.StartLevel, recordId);
          t.FirstLevelQuery = false;
          LevelRecord(t.CurrentLevel) = Open(t.LevelQuerySql);
          const std::string classSql = "SELECT ClassID FROM ClassesTree WHERE ID='" +
                                       Text(LevelClass(t.CurrentLevel), "ID") +
                                       "' AND TreeId=" + std::to_string(s.CurrentTreeIndex);
          classIds.at(static_cast<size_t>(t.CurrentLevel)) = FirstValue(classSql).ToLong();
        } catch (const std::exception& e) {
          t.FirstLevelQuery = false;
          fail(e, Step::ClassDone);
          break;
        }
        step = Step::Record;
        break;
      }
      case Step::Record: {
        Recordset& records = LevelRecord(t.CurrentLevel);
        if (records.Eof()) {
          step = Step::ClassDone;
          break;
        }
        Recordset& row = LevelClass(t.CurrentLevel);
        ui::TreeNode* node = nullptr;
        try {
          SetRecordContext(classIds.at(static_cast<size_t>(t.CurrentLevel)), row, records[1]);
          if (initialLoad && t.CurrentLevel == t.StartLevel) Progress(row, records);
          t.KeyKind = kRecordNode;
          BuildNodeKey();
          node = AddChild(t.BuiltParentKey, t.BuiltNodeKey);
          const vx::db::Value& text = records[2];
          if (text.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
          node->SetText(QString::fromStdString(text.ToText()));
          node->SetBold(t.HeaderBold);
          if (IsTrue(row["Selected"])) {
            tree.SetSelectedNode(node);
            node->SetBold(true);
          }
          if (t.CurrentLevel == 1 && t.InitialTreeLoad) node->SetTag(kTagNoLoaded);
        } catch (const std::exception& e) {
          // The record is left out (a node already added for it goes too).
          if (node) tree.Remove(node);
          fail(e, Step::NextRecord);
          break;
        }
        try {
          node->SetForeColor(ParseNodeColor(records[3].ToText()));
        } catch (const std::exception& e) {
          report.Report(e, Text(row, "ID"), ParentCodeOf(t.CurrentLevel));  // the node keeps the tree's colour
        }
        // Descend (a class node without child class nodes has nothing below).
        if (t.CurrentLevel < t.BuildMaxLevel && parents.count(Text(row, "ID"))) {
          const std::string letter = Text(row, "ID");
          try {
            ++t.CurrentLevel;
            LevelClass(t.CurrentLevel) =
                Open("SELECT  * FROM " + t.CurrentTreeQuery + " WHERE Kin='" + letter + "' ORDER BY Number");
          } catch (const std::exception& e) {
            --t.CurrentLevel;
            report.Report(e, letter, records[1].ToText());  // the record is the parent here
            step = Step::NextRecord;
            break;
          }
          Recordset& child = LevelClass(t.CurrentLevel);
          if (child.Eof()) {
            step = Step::ClassNode;
            break;
          }
          try {
            step = ClassApplies(child) ? Step::ClassNode : Step::ClassDone;
          } catch (const std::exception& e) {
            fail(e, Step::ClassDone);
          }
          break;
        }
        step = Step::NextRecord;
        break;
      }
      case Step::NextRecord:
        LevelRecord(t.CurrentLevel).MoveNext();
        step = Step::Record;
        break;
      case Step::ClassDone: {
        Recordset& row = LevelClass(t.CurrentLevel);
        if (Text(row, "Sorted") == "Alphabetical") {
          try {
            t.KeyKind = kGroupNode;
            BuildNodeKey();
            if (ui::TreeNode* group = tree.Find(QString::fromStdString(t.BuiltNodeKey)))
              if (group->Children() > 1) group->SetSorted(true);
          } catch (const std::exception&) {
            // a sort that fails is passed by
          }
        }
        if (t.StartLevel > 1 && t.CurrentLevel == t.StartLevel) {
          step = Step::Finish;
          break;
        }
        row.MoveNext();
        if (row.Eof()) {
          step = Step::ClassNode;
          break;
        }
        try {
          step = ClassApplies(row) ? Step::ClassNode : Step::ClassDone;
        } catch (const std::exception& e) {
          fail(e, Step::ClassDone);
        }
        break;
      }
      case Step::LevelDone:
        if (t.CurrentLevel == t.StartLevel) {
          step = Step::Finish;
          break;
        }
        --t.CurrentLevel;
        step = Step::NextRecord;
        break;
      case Step::Finish:
        break;
    }
  }
  tree.viewport()->update();
  QCoreApplication::processEvents();
}

}  // namespace vx::tree
