// The refresh entry of the trees, the record-node refresh and node removal.
#include <QLabel>
#include <array>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <set>

#include "core/shared_state.h"
#include "library/selection_context.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

namespace {

using vx::db::Recordset;

Recordset Open(const std::string& sql) { return core::Shared().LocalBase.OpenRecordset(sql); }

std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The node of BuiltNodeKey, made under BuiltParentKey when it is missing.
ui::TreeNode* TakeNode(int level, const Recordset* records) {
  TreeState& t = State();
  const QString key = QString::fromStdString(t.BuiltNodeKey);
  if (ui::TreeNode* node = t.CurrentTree->Find(key)) return node;
  ui::TreeNode* node = t.CurrentTree->Add(QString::fromStdString(t.BuiltParentKey),
                                          ui::KeyedTreeView::Relation::Child, key, QString());
  t.AddedNode = node;
  if (t.KeyKind == kGroupNode) {
    std::string header = Text(LevelClass(level), "ChoiseHeader");
    node->SetText(QString::fromStdString(GetHeaderText(header, level)));
    node->SetBold(t.HeaderBold);
  } else if (records) {
    try {
      ApplyRecordNode(node, *records);
    } catch (...) {
      t.CurrentTree->Remove(node);
      throw;
    }
  }
  return node;
}

// The progress window and its controls, when one can be loaded.
void BindProgressWindow() {
  core::SharedState& s = core::Shared();
  QWidget* splash = ui::LoadForm(QStringLiteral("FSplash"));
  s.SplashForm = splash;
  s.SplashProgress = splash ? ui::FindControl<QProgressBar>(splash, QStringLiteral("ProgressBar1")) : nullptr;
  s.SplashInfo = splash ? ui::FindControl<QLabel>(splash, QStringLiteral("LInfo")) : nullptr;
}

}  // namespace

void RefreshRecordNode(const std::string& nodeId, std::int32_t recordId, std::uint8_t maxLevel) {
  TreeState& t = State();
  core::SharedState& s = core::Shared();
  if (!t.CurrentTree) throw vx::db::DbError(91, "Object variable not set");
  ui::KeyedTreeView& tree = *t.CurrentTree;
  std::vector<std::string> stale;
  FailureReport report;

  if (maxLevel != 0) t.BuildMaxLevel = maxLevel;
  t.StartLevel = FirstValue("SELECT CLevel FROM " + t.CurrentTreeQuery + " WHERE ID='" + nodeId + "'").ToLong();
  t.FirstLevelQuery = true;
  t.CurrentLevel = t.StartLevel != 0 ? t.StartLevel : 1;
  LevelClass(t.CurrentLevel) = Open("SELECT  *  FROM " + t.CurrentTreeQuery + " WHERE ID='" + nodeId + "'");

  std::set<std::string> parents;  // the letters that have class nodes below them
  for (Recordset kin = Open("SELECT DISTINCT Kin FROM " + t.CurrentTreeQuery); !kin.Eof(); kin.MoveNext())
    parents.insert(kin[0].ToText());

  enum class Step { LevelRecords, Record, NextRecord, ClassNode, EndOfClass, Up, Finish };
  Step step = Step::LevelRecords;
  std::array<int, kMaxLevel + 1> classIds{};  // the class of each level's records
  auto fail = [&](const std::exception& e, Step next) {
    const int L = t.CurrentLevel;
    std::string letter;
    try {
      letter = Text(LevelClass(L), "ID");
    } catch (const std::exception&) {
    }
    report.Report(e, letter, ParentCodeOf(L));
    step = next;
  };

  while (step != Step::Finish) {
    const int L = t.CurrentLevel;
    switch (step) {
      case Step::LevelRecords:
        try {
          t.LevelQuerySql = BuildLevelQuery(t.FirstLevelQuery, L, t.StartLevel, recordId);
          t.FirstLevelQuery = false;
          LevelRecord(L) = Open(t.LevelQuerySql);
          classIds.at(static_cast<size_t>(t.CurrentLevel)) = FirstValue("SELECT ClassID FROM " + t.CurrentTreeQuery + " WHERE ID='" +
                               Text(LevelClass(L), "ID") + "' AND TreeId=" + std::to_string(s.CurrentTreeIndex))
                        .ToLong();
        } catch (const std::exception& e) {
          t.FirstLevelQuery = false;
          fail(e, Step::EndOfClass);
          break;
        }
        step = Step::Record;
        break;
      case Step::Record: {
        Recordset& records = LevelRecord(L);
        if (records.Eof()) {
          step = Step::EndOfClass;
          break;
        }
        Recordset& row = LevelClass(L);
        ui::TreeNode* node = nullptr;
        try {
          SetRecordContext(classIds.at(static_cast<size_t>(t.CurrentLevel)), row, records[1]);
          t.KeyKind = kRecordNode;
          BuildNodeKey();
          node = TakeNode(L, &records);
          ApplyRecordNode(node, records);
          if (IsTrue(row["Selected"])) {
            tree.SetSelectedNode(node);
            node->SetBold(true);
          }
        } catch (const std::exception& e) {
          fail(e, Step::NextRecord);
          break;
        }
        try {
          node->SetForeColor(ParseNodeColor(records[3].ToText()));
        } catch (const std::exception& e) {
          report.Report(e, Text(row, "ID"), ParentCodeOf(L));  // the node keeps the tree's colour
        }
        if (node->Parent() && node->Parent()->Tag() == kTagSuspended) {
          records.MoveLast();
          step = Step::EndOfClass;
          break;
        }
        // A class node without child class nodes has nothing below it.
        if (L >= t.BuildMaxLevel || !parents.count(Text(row, "ID"))) {
          step = Step::NextRecord;
          break;
        }
        try {
          LevelClass(L + 1) =
              Open("SELECT  * FROM " + t.CurrentTreeQuery + " WHERE Kin='" + Text(row, "ID") + "'");
        } catch (const std::exception& e) {
          fail(e, Step::NextRecord);
          break;
        }
        t.CurrentLevel = L + 1;
        step = LevelClass(L + 1).Eof() ? Step::Up : Step::ClassNode;
        break;
      }
      case Step::NextRecord:
        LevelRecord(L).MoveNext();
        step = Step::Record;
        break;
      case Step::ClassNode: {
        Recordset& row = LevelClass(L);
        bool applies = true;
        try {
          applies = ClassApplies(row);
        } catch (const std::exception& e) {
          fail(e, Step::EndOfClass);  // nothing is removed on a failing test
          break;
        }
        if (!applies) {
          try {
            t.KeyKind = kGroupNode;
            BuildNodeKey();
            if (IsFalse(row["Grouping"])) {
              const std::string groups = t.BuiltNodeKey.substr(2);
              const std::string letter = Text(row, "ID");
              Recordset children = Open("SELECT " + Text(row, "TableId") + " FROM " + Text(row, "Table") + " WHERE " +
                                        Text(LevelClass(L - 1), "TableId") + "=" + LevelRecord(L - 1)[1].ToText());
              for (; !children.Eof(); children.MoveNext())
                RemoveTreeNode(letter + "2" + groups + FormatNodeCode(children[0]));
            } else {
              RemoveTreeNode(t.BuiltNodeKey);
            }
          } catch (const std::exception& e) {
            fail(e, Step::EndOfClass);
            break;
          }
          step = Step::EndOfClass;
          break;
        }
        if (!IsFalse(row["Grouping"]) && NotNested(row)) {
          try {
            // Group check.
            t.KeyKind = kGroupNode;
            BuildNodeKey();
            ui::TreeNode* group = TakeNode(L, nullptr);
            if (IsTrue(row["Suspended"]) && group->Children() <= 1) group->SetTag(kTagSuspended);
            if (group->Children() > 0) {
              if (group->Children() > 1 && Text(row, "Sorted") == "Alphabetical") group->SetSorted(true);
              const std::string letter = Text(row, "ID");
              const std::string condition = Text(row, "Condition");
              const char first = condition.empty() ? '\0' : condition[0];
              std::string parentTest;
              const std::string parentClass = LevelClass(L - 1)[0].ToText();
              const bool depends = !Open("SELECT * FROM ClassDependences  WHERE ClassId=" + row[0].ToText() +
                                         " AND Kin=" + parentClass)
                                        .Eof();
              if (depends)
                parentTest = " AND " + Text(LevelClass(L - 1), "TableId") + "=" + LevelRecord(L - 1)[1].ToText();
              std::string extra;
              if (first == '0')
                extra = parentTest;
              else if (first == '#')
                extra = " AND " + condition.substr(1);
              else
                extra = " AND " + (first == '@' ? condition.substr(1) : condition) + parentTest;
              const std::string head =
                  "SELECT " + Text(row, "TableId") + " FROM " + Text(row, "Table") + " WHERE " + Text(row, "TableId") + "=";
              for (ui::TreeNode* child : group->ChildNodes()) {
                const std::string key = child->Key().toStdString();
                if (key.size() < 7 || key.compare(0, letter.size(), letter) != 0) continue;
                const std::string code = std::to_string(std::stoll(key.substr(key.size() - 7)));
                if (Open(ExpandContextPlaceholders(head + code + extra)).Eof()) stale.push_back(key);
              }
              std::string header = Text(row, "ChoiseHeader");
              group->SetText(QString::fromStdString(GetHeaderText(header, L)));
              group->SetBold(t.HeaderBold);
            }
          } catch (const std::exception& e) {
            fail(e, Step::EndOfClass);
            break;
          }
        }
        step = Step::LevelRecords;
        break;
      }
      case Step::EndOfClass: {
        Recordset& row = LevelClass(L);
        if (Positioned(row) && Text(row, "Sorted") == "Alphabetical") {
          try {
            t.KeyKind = kGroupNode;
            BuildNodeKey();
            if (ui::TreeNode* group = tree.Find(QString::fromStdString(t.BuiltNodeKey)))
              if (group->Children() > 1) group->SetSorted(true);
          } catch (const std::exception&) {
          }
        }
        if (t.StartLevel > 1 && L == t.StartLevel) {
          step = Step::Finish;
          break;
        }
        if (!row.Eof()) row.MoveNext();
        step = row.Eof() ? Step::Up : Step::ClassNode;
        break;
      }
      case Step::Up:
        if (L == t.StartLevel || L <= 1) {
          step = Step::Finish;
          break;
        }
        t.CurrentLevel = L - 1;
        step = Step::NextRecord;
        break;
      case Step::Finish:
        break;
    }
  }
  for (auto it = stale.rbegin(); it != stale.rend(); ++it) RemoveTreeNode(*it);
  tree.viewport()->update();
}

void RemoveTreeNode(const std::string& key) {
  TreeState& t = State();
  if (key.empty() || !t.CurrentTree) return;
  Recordset rs = Open("SELECT CLevel FROM " + t.CurrentTreeQuery + " WHERE ID='" + key.substr(0, 1) + "'");
  if (rs.Eof()) return;
  if (rs[0].ToLong() == 1 && key.size() > 1 && key[1] == '1') return;
  ui::TreeNode* node = t.CurrentTree->Find(QString::fromStdString(key));
  if (!node) return;
  try {
    t.CurrentTree->Remove(node);  // the node goes with its whole subtree
  } catch (const std::exception&) {
  }
}

void SetTreeAppearance() {
  ui::KeyedTreeView* tree = State().CurrentTree;
  if (!tree) return;
  tree->setRootIsDecorated(true);  // lines and signs also at the root nodes
  tree->setIconSize(QSize(0, 0));  // text only, no pictures
  tree->setFrameShape(QFrame::Box);
  tree->setFrameShadow(QFrame::Plain);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setHeaderHidden(true);
}

void RefreshTree(std::int32_t execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex,
                 std::uint8_t maxLevel, bool showProgress, const std::string& nodeIds) {
  TreeState& t = State();
  core::SharedState& s = core::Shared();
  core::SelectionArray saved;
  library::CopySelectionState(s.CurrentSelection, saved, false);

  if (execute != 1 && (classId == 0 || recordId == 0 || treeIndex == 0)) {
    ui::MsgBox(BadArgumentsText(execute, classId, recordId, treeIndex), ui::vbOKOnly);
    return;
  }
  auto deepest = [&](std::uint8_t given) -> int {
    if (given != 0) return given;
    return FirstValue("SELECT MAX(CLevel) FROM " + t.CurrentTreeQuery).ToLong();
  };

  if (recordId == 0) {
    const int tree = treeIndex == 0 ? 1 : treeIndex;
    if (tree < 0 || tree > 27) throw vx::db::DbError(9, "Subscript out of range");
    const std::string filter = classId != 0 ? " ClassID=" + std::to_string(classId) : std::string(" CLevel=1");
    const int countLevel = classId != 0 ? classId : 1;
    if (showProgress) {
      // Only a shown progress run binds (and so loads) the progress window:
      // the one-record runs of the lazy load leave the main window unlocked.
      BindProgressWindow();
      t.CurrentTreeQuery = t.TreeQueries[static_cast<size_t>(tree)];
      long total = 0;
      for (Recordset rows = Open("SELECT Table FROM " + t.CurrentTreeQuery + " WHERE CLevel=" +
                                 std::to_string(countLevel));
           !rows.Eof(); rows.MoveNext())
        total += FirstValue("SELECT Count(*) FROM  " + std::string(" ") + rows[0].ToText()).ToLong();
      if (s.SplashProgress) {
        s.SplashProgress->setMaximum(static_cast<int>(std::max<long>(total, 1)));
        s.SplashProgress->setValue(0);
      }
      if (s.SplashForm) ui::WindowFrame(s.SplashForm)->show();
    }
    s.CurrentTreeIndex = tree;
    t.CurrentTree = TreeControl(tree);
    t.CurrentTree->Clear();
    t.CurrentTreeQuery = t.TreeQueries[static_cast<size_t>(tree)];
    t.BuildMaxLevel = deepest(maxLevel);
    std::vector<std::string> letters;
    for (Recordset rows = Open("SELECT * FROM " + t.CurrentTreeQuery + " WHERE " + filter); !rows.Eof();
         rows.MoveNext())
      letters.push_back(Text(rows, "ID"));
    for (const std::string& letter : letters) {
      LevelClass(0) = Open("SELECT * FROM " + t.CurrentTreeQuery + " WHERE ID='" + letter + "'");
      LevelRecord(0) = Open("SELECT '0','0' FROM PCNdb");
      BuildTreeNodes(letter, 0, true, {}, 0);
    }
    if (showProgress && s.SplashForm) ui::UnloadForm(s.SplashForm.data());
  } else {
    const std::string filter = " ClassID=" + std::to_string(classId);
    s.CurrentTreeIndex = treeIndex;
    t.CurrentTree = TreeControl(treeIndex);
    if (treeIndex < 0 || treeIndex > 27) throw vx::db::DbError(9, "Subscript out of range");
    t.CurrentTreeQuery = t.TreeQueries[static_cast<size_t>(treeIndex)];
    t.BuildMaxLevel = deepest(maxLevel);
    std::string sql = "SELECT * FROM " + t.CurrentTreeQuery + " WHERE " + filter;
    if (!Trimmed(nodeIds).empty()) sql += " AND ID IN(" + nodeIds + ")";
    struct ClassNodeRow {
      std::string id, kin;
      int level = 0, classId = 0;
    };
    std::vector<ClassNodeRow> rows;
    for (Recordset rs = Open(sql); !rs.Eof(); rs.MoveNext())
      rows.push_back({Text(rs, "ID"), Text(rs, "Kin"), rs["CLevel"].ToLong(), rs[0].ToLong()});
    for (const ClassNodeRow& node : rows) {
      if (execute == 2) SetCurrentContext(classId, recordId);
      if (node.level < 0 || node.level > kMaxLevel) throw vx::db::DbError(9, "Subscript out of range");
      LevelClass(node.level) =
          Open("SELECT * FROM " + t.CurrentTreeQuery + " WHERE " + filter + " AND ID='" + node.id + "'");
      LevelRecord(node.level) =
          Open("SELECT 0," + std::to_string(s.CurrentSelection(core::sel::Code, node.classId)) + " FROM PCNdb");
      Recordset parent = Open("SELECT * FROM " + t.CurrentTreeQuery + " WHERE ID='" + node.kin + "'");
      if (parent.Eof()) continue;
      if (s.CurrentSelection(core::sel::Code, parent[0].ToLong()) == 0 && node.level > 1) continue;
      // Walk up the Kin chain: each level above gets its class node and a
      // record holding the ancestor's code.
      int p = node.level - 1;
      std::string k = node.kin;
      if (p <= 0) {
        LevelClass(0) = std::move(parent);
        LevelRecord(0) = Open("SELECT 0,0 FROM PCNdb");
      } else {
        while (p > 0) {
          LevelClass(p) = Open("SELECT * FROM " + t.CurrentTreeQuery + " WHERE ID='" + k + "'");
          Recordset& up = LevelClass(p);
          if (up.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
          LevelRecord(p) =
              Open("SELECT 0," + std::to_string(s.CurrentSelection(core::sel::Code, up[0].ToLong())) + " FROM PCNdb");
          LevelRecord(p + 1) = Open("SELECT " + LevelRecord(p)[1].ToText() + "," +
                                    std::to_string(s.CurrentSelection(core::sel::Code, LevelClass(p + 1)[0].ToLong())) +
                                    " FROM PCNdb");
          k = Text(up, "Kin");
          p = up["CLevel"].ToLong() - 1;
        }
      }
      if (node.level > 1) {
        const std::string topKey = Text(LevelClass(1), "ID") + "2" + FormatNodeCode(LevelRecord(1)[1]);
        ui::TreeNode* top = t.CurrentTree->Find(QString::fromStdString(topKey));
        if (!top || top->Tag() == kTagNoLoaded) continue;
      }
      if (execute == 1) {
        BuildTreeNodes(node.id, recordId, false, {}, 0);
      } else if (execute == 2) {
        RefreshRecordNode(node.id, recordId, 0);
      } else if (execute == 3) {
        t.CurrentLevel = node.level;
        t.KeyKind = kRecordNode;
        RemoveTreeNode(BuildNodeKey());
      }
    }
  }
  SetTreeAppearance();
  library::CopySelectionState(saved, s.CurrentSelection, true);
}

}  // namespace vx::tree
