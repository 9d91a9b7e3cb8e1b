#include "platform/ui/tree_view.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Readable QStrings in failure messages.

namespace vx::ui {
namespace {

using Relation = KeyedTreeView::Relation;

std::vector<QString> Texts(const std::vector<TreeNode*>& nodes) {
  std::vector<QString> out;
  for (const TreeNode* n : nodes) out.push_back(n->Text());
  return out;
}

std::vector<QString> Keys(const std::vector<TreeNode*>& nodes) {
  std::vector<QString> out;
  for (const TreeNode* n : nodes) out.push_back(n->Key());
  return out;
}

// The error number an action fails with; 0 when it does not fail.
int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const UiError& e) {
    return e.Number();
  }
  return 0;
}

// A small component tree: a site with a panel group holding two panels.
struct TreeFixture : ::testing::Test {
  void SetUp() override {
    tree.Add("", Relation::Child, "A1", "Объекты");
    tree.Add("A1", Relation::Child, "A20000001", "Объект 1");
    tree.Add("A20000001", Relation::Child, "B10000001", "Приборы");
    tree.Add("B10000001", Relation::Child, "B20000001", "Прибор 1");
    tree.Add("B10000001", Relation::Child, "B20000002", "Прибор 2");
  }
  KeyedTreeView tree;
};

TEST_F(TreeFixture, AddFailuresAreToldApartAndLeaveTheTreeAsItWas) {
  struct Case {
    const char* name;
    QString relative;
    Relation relation;
    QString key;
    int error;
  };
  const Case cases[] = {
      {"key taken", "B10000001", Relation::Child, "B20000001", err::KeyNotUnique},
      {"key taken, other letter case", "A1", Relation::Child, "b20000001", err::KeyNotUnique},
      {"root key taken", "", Relation::Last, "A1", err::KeyNotUnique},
      {"parent missing", "B10000009", Relation::Child, "B20000009", err::ElementNotFound},
      {"sibling missing", "B20000009", Relation::Next, "B20000010", err::ElementNotFound},
      {"parent missing and key taken", "Z1", Relation::Child, "A1", err::ElementNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { tree.Add(c.relative, c.relation, c.key, "x"); }), c.error);
    EXPECT_EQ(tree.Count(), 5);
  }
}

TEST_F(TreeFixture, NodesWithoutKeysMayRepeat) {
  EXPECT_EQ(ErrorOf([&] {
              tree.Add("A1", Relation::Child, "", "без ключа");
              tree.Add("A1", Relation::Child, "", "без ключа");
            }),
            0);
  EXPECT_EQ(tree.Node("A1")->Children(), 3);
  EXPECT_EQ(tree.Find(""), nullptr);
}

TEST_F(TreeFixture, LookupByKeyIgnoresLetterCaseAndMissingKeyRaises35601) {
  EXPECT_EQ(tree.Find("b20000002"), tree.Find("B20000002"));
  EXPECT_EQ(tree.Find("B20000002")->Text(), "Прибор 2");
  EXPECT_EQ(tree.Find("B29999999"), nullptr);
  EXPECT_EQ(ErrorOf([&] { tree.Node("B29999999"); }), err::ElementNotFound);
  EXPECT_EQ(ErrorOf([&] { tree.Remove("B29999999"); }), err::ElementNotFound);
}

TEST(UiErrorTest, CarriesTheControlsNumbersAndTexts) {
  struct Case {
    int number;
    std::string text;
  };
  for (const Case& c : {Case{35601, "Элемент не найден"}, Case{35602, "Ключ не уникален в коллекции"}}) {
    try {
      RaiseUiError(c.number);
      ADD_FAILURE() << "no error raised";
    } catch (const UiError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Description(), c.text);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

TEST_F(TreeFixture, RelationsPlaceTheNewNode) {
  struct Case {
    const char* name;
    QString relative;
    Relation relation;
    QString parentKey;  // "" for the root level
    std::vector<QString> order;
  };
  const Case cases[] = {
      {"child goes last", "B10000001", Relation::Child, "B10000001", {"B20000001", "B20000002", "N"}},
      {"first among the siblings", "B20000002", Relation::First, "B10000001", {"N", "B20000001", "B20000002"}},
      {"last among the siblings", "B20000001", Relation::Last, "B10000001", {"B20000001", "B20000002", "N"}},
      {"next after a sibling", "B20000001", Relation::Next, "B10000001", {"B20000001", "N", "B20000002"}},
      {"before a sibling", "B20000002", Relation::Previous, "B10000001", {"B20000001", "N", "B20000002"}},
      {"root, last", "", Relation::Last, "", {"A1", "N"}},
      {"root, first", "", Relation::First, "", {"N", "A1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeNode* node = tree.Add(c.relative, c.relation, "N", "новый");
    const std::vector<TreeNode*> siblings =
        c.parentKey.isEmpty() ? tree.RootNodes() : tree.Node(c.parentKey)->ChildNodes();
    EXPECT_EQ(Keys(siblings), c.order);
    EXPECT_EQ(node->Parent(), c.parentKey.isEmpty() ? nullptr : tree.Node(c.parentKey));
    tree.Remove("N");
  }
}

TEST(KeyedTreeSortingTest, SortedParentKeepsChildrenInAlphabeticalOrder) {
  struct Case {
    const char* name;
    bool sortFirst;  // Sorted set before the children come, or after
    std::vector<QString> added;
    std::vector<QString> expected;
  };
  const Case cases[] = {
      {"Russian, any letter case",
       true,
       {"яблоко", "Арбуз", "вишня", "Банан", "груша"},
       {"Арбуз", "Банан", "вишня", "груша", "яблоко"}},
      {"sorted afterwards",
       false,
       {"яблоко", "Арбуз", "вишня", "Банан", "груша"},
       {"Арбуз", "Банан", "вишня", "груша", "яблоко"}},
      {"digits compare as text", true, {"Зона 2", "Зона 10", "Зона 1"}, {"Зона 1", "Зона 10", "Зона 2"}},
      {"ё among the е words, not after я", true, {"яма", "ёж", "дом", "жук"}, {"дом", "ёж", "жук", "яма"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyedTreeView tree;
    TreeNode* group = tree.Add("", Relation::Last, "G", "группа");
    if (c.sortFirst) group->SetSorted(true);
    int n = 0;
    for (const QString& text : c.added) tree.Add("G", Relation::Child, "K" + QString::number(n++), text);
    if (!c.sortFirst) group->SetSorted(true);
    EXPECT_EQ(Texts(group->ChildNodes()), c.expected);
  }
}

TEST(KeyedTreeSortingTest, LaterInsertsFindTheirPlaceAndEqualTextsKeepTheirOrder) {
  KeyedTreeView tree;
  TreeNode* group = tree.Add("", Relation::Last, "G", "группа");
  tree.Add("G", Relation::Child, "1", "Б");
  tree.Add("G", Relation::Child, "2", "Г");
  group->SetSorted(true);
  // Whatever relation the caller names, a sorted parent places the node.
  tree.Add("1", Relation::First, "3", "Д");
  tree.Add("G", Relation::Child, "4", "а");
  tree.Add("G", Relation::Child, "5", "б");
  tree.Add("2", Relation::Previous, "6", "В");
  EXPECT_EQ(Keys(group->ChildNodes()), (std::vector<QString>{"4", "1", "5", "6", "2", "3"}));
  // An unsorted sibling group keeps the order of adding.
  TreeNode* other = tree.Add("", Relation::Last, "H", "другая");
  tree.Add("H", Relation::Child, "7", "Я");
  tree.Add("H", Relation::Child, "8", "А");
  EXPECT_EQ(Texts(other->ChildNodes()), (std::vector<QString>{"Я", "А"}));
  // Turning sorting off keeps the order and lets nodes be appended again.
  group->SetSorted(false);
  tree.Add("G", Relation::Child, "9", "А");
  EXPECT_EQ(group->ChildNodes().back()->Key(), "9");
}

TEST(KeyedTreeSortingTest, RootNodesSortWhenTheTreeIsSorted) {
  KeyedTreeView tree;
  tree.Add("", Relation::Last, "1", "Склад");
  tree.Add("", Relation::Last, "2", "Офис");
  tree.SetSorted(true);
  tree.Add("", Relation::Last, "3", "Банк");
  EXPECT_EQ(Texts(tree.RootNodes()), (std::vector<QString>{"Банк", "Офис", "Склад"}));
}

TEST(KeyedTreeSortingTest, SortingKeepsExpansionAndSelectionOfTheMovedNodes) {
  KeyedTreeView tree;
  tree.resize(300, 400);
  tree.show();
  TreeNode* group = tree.Add("", Relation::Last, "G", "группа");
  TreeNode* late = tree.Add("G", Relation::Child, "Z", "Яшма");
  tree.Add("Z", Relation::Child, "Z1", "внутри");
  tree.Add("G", Relation::Child, "A", "Агат");
  group->SetExpanded(true);
  late->SetExpanded(true);
  tree.Node("Z1")->SetSelected(true);
  int expands = 0;
  QObject::connect(&tree, &KeyedTreeView::Expand, [&](TreeNode*) { ++expands; });

  group->SetSorted(true);

  EXPECT_EQ(Keys(group->ChildNodes()), (std::vector<QString>{"A", "Z"}));
  EXPECT_TRUE(late->Expanded());
  EXPECT_EQ(tree.SelectedNode(), tree.Node("Z1"));
  EXPECT_EQ(expands, 0) << "restoring the view state is no expansion by the user or the program";
}

TEST_F(TreeFixture, NavigationFollowsTheStructure) {
  TreeNode* panels = tree.Node("B10000001");
  EXPECT_EQ(panels->Children(), 2);
  EXPECT_EQ(panels->Child()->Key(), "B20000001");
  EXPECT_EQ(panels->Child()->Next()->Key(), "B20000002");
  EXPECT_EQ(panels->Child()->Next()->Next(), nullptr);
  EXPECT_EQ(tree.Node("B20000002")->Previous()->Key(), "B20000001");
  EXPECT_EQ(tree.Node("B20000001")->Parent(), panels);
  EXPECT_EQ(tree.Node("A1")->Parent(), nullptr);
  EXPECT_EQ(tree.Node("A1")->Next(), nullptr);
  EXPECT_EQ(tree.Node("B20000001")->Child(), nullptr);
  EXPECT_EQ(tree.Node("B20000001")->Tree(), &tree);
}

TEST_F(TreeFixture, NodePropertiesHoldWhatWasSet) {
  TreeNode* node = tree.Node("B10000001");
  node->SetTag("Suspended");
  node->SetText("Приборы (2)");
  node->SetForeColor(QColor(200, 50, 50));
  node->SetBold(true);
  EXPECT_EQ(node->Tag(), "Suspended");
  EXPECT_EQ(node->Text(), "Приборы (2)");
  EXPECT_EQ(node->ForeColor(), QColor(200, 50, 50));
  EXPECT_TRUE(node->Bold());
  EXPECT_TRUE(tree.IndexOf(node).data(Qt::FontRole).value<QFont>().bold());
  node->SetBold(false);
  node->SetForeColor(QColor());
  EXPECT_FALSE(node->Bold());
  EXPECT_FALSE(node->ForeColor().isValid());
  EXPECT_EQ(tree.Node("B10000001"), node) << "the key does not change with the text";
}

TEST_F(TreeFixture, TheViewShowsWhatTheNodeHoldsAndHearsOfEveryChange) {
  TreeNode* node = tree.Node("B10000001");
  const QModelIndex index = tree.IndexOf(node);
  int changes = 0;
  QObject::connect(tree.model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
  node->SetText("Приборы (2)");
  node->SetForeColor(QColor(200, 50, 50));
  node->SetBold(true);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "Приборы (2)");
  EXPECT_EQ(index.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(200, 50, 50));
  EXPECT_TRUE(index.data(Qt::FontRole).value<QFont>().bold());
  node->SetBold(true);  // no change, nothing to repaint
  EXPECT_EQ(changes, 3);
  // A check box shows on a checkable node only. The user's tick reaches the
  // node and is reported; the program's own is not.
  std::vector<std::pair<TreeNode*, bool>> ticks;
  QObject::connect(&tree, &KeyedTreeView::NodeCheck, [&ticks](TreeNode* n, bool on) { ticks.emplace_back(n, on); });
  EXPECT_FALSE(index.data(Qt::CheckStateRole).isValid());
  EXPECT_FALSE(tree.model()->flags(index) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(tree.model()->setData(index, Qt::Checked, Qt::CheckStateRole));
  node->SetCheckable(true);
  node->SetChecked(true);
  EXPECT_TRUE(tree.model()->flags(index) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(ticks.empty());
  EXPECT_TRUE(tree.model()->setData(index, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(node->Checked());
  EXPECT_EQ(ticks, (std::vector<std::pair<TreeNode*, bool>>{{node, false}}));
  EXPECT_EQ(changes, 6);
}

TEST_F(TreeFixture, ExpandAndCollapseAreReportedAlsoWhenTheProgramExpands) {
  std::vector<TreeNode*> expands, collapses;
  QObject::connect(&tree, &KeyedTreeView::Expand, [&](TreeNode* n) { expands.push_back(n); });
  QObject::connect(&tree, &KeyedTreeView::Collapse, [&](TreeNode* n) { collapses.push_back(n); });
  TreeNode* node = tree.Node("A20000001");
  node->SetExpanded(true);
  EXPECT_TRUE(node->Expanded());
  EXPECT_EQ(expands, std::vector<TreeNode*>{node});
  node->SetExpanded(false);
  EXPECT_FALSE(node->Expanded());
  EXPECT_EQ(collapses, std::vector<TreeNode*>{node});
}

TEST_F(TreeFixture, ExpandHandlerMayAddTheChildrenItLoadsLazily) {
  TreeNode* node = tree.Add("A1", Relation::Child, "A20000002", "Объект 2");
  tree.Add("A20000002", Relation::Child, "dummy", "...");
  node->SetTag("NoLoaded");
  QObject::connect(&tree, &KeyedTreeView::Expand, [&](TreeNode* n) {
    if (n->Tag() != "NoLoaded") return;
    n->SetTag("");
    tree.Remove("dummy");
    tree.Add(n->Key(), Relation::Child, "B10000002", "Приборы");
  });
  node->SetExpanded(true);
  EXPECT_EQ(Keys(node->ChildNodes()), std::vector<QString>{"B10000002"});
  EXPECT_TRUE(node->Expanded());
}

TEST_F(TreeFixture, RemoveTakesTheSubtreeAndFreesItsKeys) {
  tree.Remove("A20000001");
  EXPECT_EQ(tree.Count(), 1);
  for (const char* key : {"A20000001", "B10000001", "B20000001", "B20000002"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(tree.Find(key), nullptr);
  }
  EXPECT_EQ(ErrorOf([&] { tree.Add("A1", Relation::Child, "B20000001", "снова"); }), 0);
}

TEST_F(TreeFixture, RemovingTheSelectedNodeSelectsTheNodeInItsPlace) {
  tree.Node("B20000001")->SetSelected(true);
  tree.Remove("B20000001");
  ASSERT_NE(tree.SelectedNode(), nullptr);
  EXPECT_EQ(tree.SelectedNode()->Key(), "B20000002");
  // Removing a node elsewhere leaves the selection alone.
  tree.Add("A1", Relation::Child, "X", "другой");
  tree.Remove("X");
  EXPECT_EQ(tree.SelectedNode()->Key(), "B20000002");
}

TEST_F(TreeFixture, ClearEmptiesTheTreeAndItsKeys) {
  tree.Node("B20000001")->SetSelected(true);
  tree.Clear();
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.SelectedNode(), nullptr);
  EXPECT_EQ(tree.Find("A1"), nullptr);
  EXPECT_EQ(ErrorOf([&] { tree.Add("", Relation::Last, "A1", "Объекты"); }), 0);
}

TEST_F(TreeFixture, SelectionIsOneNodeAndSelectingRevealsIt) {
  EXPECT_EQ(tree.SelectedNode(), nullptr);
  tree.show();
  TreeNode* panel = tree.Node("B20000002");
  panel->SetSelected(true);
  EXPECT_TRUE(panel->Selected());
  EXPECT_EQ(tree.SelectedNode(), panel);
  EXPECT_TRUE(tree.Node("B10000001")->Expanded());
  tree.Node("B20000001")->SetSelected(true);
  EXPECT_FALSE(panel->Selected());
  tree.Node("B20000001")->SetSelected(false);
  EXPECT_EQ(tree.SelectedNode(), nullptr);
}

TEST_F(TreeFixture, EnsureVisibleExpandsTheAncestors) {
  tree.show();
  tree.Node("B20000002")->EnsureVisible();
  for (const char* key : {"A1", "A20000001", "B10000001"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(tree.Node(key)->Expanded());
  }
  EXPECT_FALSE(tree.NodeRect(tree.Node("B20000002")).isEmpty());
}

// Mouse events straight to the tree's viewport.
// The whole tree as text: each node's key, text and state, depth-indented,
// read through the view's model (not the wrappers, which put waiting nodes in).
std::string Dump(const KeyedTreeView& tree) {
  std::string out;
  const QAbstractItemModel& model = *tree.model();
  std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
    for (int i = 0; i < model.rowCount(parent); ++i) {
      const QModelIndex index = model.index(i, 0, parent);
      const TreeNode* node = tree.NodeAt(index);
      out += std::string(static_cast<size_t>(depth) * 2, ' ') + node->Key().toStdString() + " " +
             node->Text().toStdString() + (tree.isExpanded(index) ? " +" : "") +
             (tree.selectionModel()->isSelected(index) ? " *" : "") + "\n";
      walk(index, depth + 1);
    }
  };
  walk(QModelIndex(), 0);
  return out;
}

// A batch changes when nodes go in, never what the tree holds or answers:
// the same program run with and without a batch leaves the same tree and
// gets the same answers on the way.
TEST(KeyedTreeBatchTest, ABatchLeavesTheTreeAndAnswersAsSingleAdditionsDo) {
  auto run = [](bool batched) {
    KeyedTreeView tree;
    std::vector<std::string> answers;
    auto say = [&answers](const std::string& s) { answers.push_back(s); };
    tree.Add({}, Relation::Last, "R", "Объекты");
    tree.Node("R")->SetSorted(true);
    tree.Add({}, Relation::Last, "Z", "Другое");
    if (batched) tree.BeginBatch();
    int n = 0;
    for (const char* name : {"Склад", "Аптека", "Банк", "аптека"}) {
      TreeNode* site = tree.Add("R", Relation::Child, QStringLiteral("S%1").arg(++n), QString::fromUtf8(name));
      tree.Add(site->Key(), Relation::Child, site->Key() + "G", "Приборы");
      tree.Add(site->Key() + "G", Relation::Child, site->Key() + "P", "Прибор 1");
    }
    say("children " + std::to_string(tree.Node("R")->Children()));
    say("first " + tree.Node("R")->Child()->Text().toStdString());
    say("parent " + tree.Node("S1")->Parent()->Key().toStdString());
    say("next of S1 " + (tree.Node("S1")->Next() ? tree.Node("S1")->Next()->Key().toStdString() : "none"));
    tree.Add({}, Relation::First, "A", "Первый");
    tree.Add("Z", Relation::Previous, "Y", "Перед другим");
    tree.Add("R", Relation::Child, "T", "Банк");  // equal texts keep their order
    say("roots " + std::to_string(tree.RootNodes().size()));
    tree.Node("S1")->SetExpanded(true);
    tree.Add("Z", Relation::Child, "Z1", "Под другим");
    tree.SetSelectedNode(tree.Node("Z1"));
    say(std::string("error ") + std::to_string(ErrorOf([&] { tree.Add("R", Relation::Child, "s1", "Дубль"); })));
    tree.Add("Z", Relation::Child, "Z2", "Ещё");
    say("count " + std::to_string(tree.Count()));
    if (batched) tree.EndBatch();
    return std::make_pair(Dump(tree), answers);
  };
  const auto single = run(false);
  const auto batched = run(true);
  EXPECT_EQ(batched.second, single.second);
  EXPECT_EQ(batched.first, single.first);
  EXPECT_NE(single.first.find("S1 Склад +"), std::string::npos) << single.first;
}

// The view's model answers consistently through every kind of change (single
// and batched additions, removals, sorts, clearing): Qt's own model checker
// follows each change and reports what it finds wrong in its log category.
std::vector<std::string>* modelFindings = nullptr;
QtMessageHandler otherMessages = nullptr;

TEST(KeyedTreeModelTest, TheModelStaysSoundThroughEveryChange) {
  std::vector<std::string> findings;
  modelFindings = &findings;
  otherMessages = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
    if (context.category && std::string_view(context.category) == "qt.modeltest")
      modelFindings->push_back(m.toStdString());
    else if (otherMessages)
      otherMessages(type, context, m);
  });
  {
    KeyedTreeView tree;
    tree.resize(300, 400);
    tree.show();
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    tree.Add({}, Relation::Last, "Z", "Другое");
    tree.Add({}, Relation::First, "R", "Объекты");
    tree.Node("R")->SetExpanded(true);
    {
      KeyedTreeView::Batch batch(&tree);
      for (const char* name : {"Склад", "Аптека", "Банк"}) {
        TreeNode* site = tree.Add("R", Relation::Child, QString("S") + name, QString::fromUtf8(name));
        tree.Add(site->Key(), Relation::Child, site->Key() + "G", "Приборы");
        tree.Add(site->Key() + "G", Relation::Child, site->Key() + "P", "Прибор 1");
      }
      tree.Add("Z", Relation::Child, "Z1", "Под другим");
    }
    tree.Node("SБанк")->SetExpanded(true);
    tree.SetSelectedNode(tree.Node("SБанкP"));
    tree.Node("R")->SetSorted(true);  // the children move; the selection and expansion go with them
    tree.Add("SАптека", Relation::Previous, "SА", "Алмаз");
    tree.Remove("SСклад");
    tree.Remove("SА");      // the first child: the others move up
    tree.Remove("SБанкG");  // holds the selected node
    tree.SetSorted(true);
    tree.Node("SАптекаG")->SetText("Приборы (1)");
    {
      KeyedTreeView::Batch batch(&tree);
      tree.Node("SАптека")->SetForeColor(QColor(128, 128, 128));
      tree.Node("SАптекаG")->SetBold(true);
      tree.Node("Z1")->SetText("Под другим (1)");
      tree.Node("R")->SetSorted(false);
      tree.Add("R", Relation::Child, "SЯ", "Ясли")->SetText("Ясли 1");
    }
    tree.Clear();
    tree.Add({}, Relation::Last, "R", "Объекты");
    tree.Add("R", Relation::Child, "S1", "Объект 1");
    EXPECT_EQ(tree.model()->rowCount(tree.IndexOf(tree.Node("R"))), 1);
  }
  qInstallMessageHandler(otherMessages);
  modelFindings = nullptr;
  std::string all;
  for (const std::string& f : findings) all += f + "\n";
  EXPECT_TRUE(findings.empty()) << all;
}

TEST(KeyedTreeBatchTest, WaitingNodesAreFoundByKeyAndGoInTogetherAtTheEnd) {
  KeyedTreeView tree;
  tree.Add({}, Relation::Last, "G", "Ключи");
  tree.Node("G")->SetSorted(true);
  {
    KeyedTreeView::Batch batch(&tree);
    for (int i = 0; i < 5; ++i)
      tree.Add("G", Relation::Child, QStringLiteral("K%1").arg(i), QStringLiteral("Ключ %1").arg(4 - i));
    EXPECT_EQ(tree.model()->rowCount(tree.IndexOf(tree.Node("G"))), 0) << "nothing went in yet";
    EXPECT_EQ(tree.Node("k3")->Text(), "Ключ 1");
    EXPECT_EQ(tree.Node("K3")->Parent(), tree.Node("G"));
    {
      KeyedTreeView::Batch inner(&tree);  // batches nest
    }
    EXPECT_EQ(tree.model()->rowCount(tree.IndexOf(tree.Node("G"))), 0);
  }
  EXPECT_EQ(Texts(tree.Node("G")->ChildNodes()),
            (std::vector<QString>{"Ключ 0", "Ключ 1", "Ключ 2", "Ключ 3", "Ключ 4"}));
  // Clearing in a batch drops the waiting nodes with their keys.
  tree.BeginBatch();
  tree.Add("G", Relation::Child, "X", "x");
  tree.Clear();
  tree.EndBatch();
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_FALSE(tree.Contains("X"));
}

// What the view is told of a change: the parent's key, the rows and the
// roles.
struct Told {
  QString parent;
  int first, last;
  QList<int> roles;
  bool operator==(const Told&) const = default;
};
[[maybe_unused]] void PrintTo(const Told& t, std::ostream* os) {
  *os << t.parent.toStdString() << " " << t.first << "-" << t.last << " roles";
  for (int r : t.roles) *os << " " << r;
}

std::vector<Told>* Listen(KeyedTreeView& tree, std::vector<Told>& told) {
  QObject::connect(tree.model(), &QAbstractItemModel::dataChanged,
                   [&tree, &told](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                     EXPECT_EQ(a.parent(), b.parent());
                     const TreeNode* parent = tree.NodeAt(a.parent());
                     told.push_back({parent ? parent->Key() : QString(), a.row(), b.row(), roles});
                   });
  return &told;
}

// Within a batch the view hears of no change; at its end, once for the
// changed children of each parent: the rows from the first changed to the
// last as they are then (a node removed meanwhile moved the later ones
// up), with every role that changed in any of them. A node that went, and
// one added in the batch, are not told of; the model answers what each
// node holds.
TEST(KeyedTreeBatchTest, ChangesInABatchAreToldAtItsEndOncePerParent) {
  KeyedTreeView tree;
  tree.Add({}, Relation::Last, "R", "Ключи");
  for (int i = 0; i < 10; ++i)
    tree.Add("R", Relation::Child, QStringLiteral("K%1").arg(i), QStringLiteral("Ключ %1").arg(i));
  tree.Add({}, Relation::Last, "Z", "Другое");
  for (int i = 0; i < 3; ++i)
    tree.Add("Z", Relation::Child, QStringLiteral("Z%1").arg(i), QStringLiteral("Z %1").arg(i));
  std::vector<Told> told;
  Listen(tree, told);
  {
    KeyedTreeView::Batch batch(&tree);
    tree.Node("K2")->SetForeColor(QColor(128, 128, 128));
    tree.Node("K4")->SetForeColor(QColor(128, 128, 128));
    tree.Node("K7")->SetText("Ключ 7 Иванов");
    tree.Node("Z1")->SetBold(true);
    tree.Node("K9")->SetChecked(false);  // no change: nothing to tell
    tree.Remove("K4");
    tree.Add("R", Relation::Child, "K10", "Ключ 10")->SetForeColor(QColor(128, 128, 128));
    tree.Node("K8")->SetCheckable(true);
    tree.Remove("K8");
    EXPECT_TRUE(told.empty());
  }
  const std::vector<Told> expected{
      {"R", 2, 6, {Qt::ForegroundRole, Qt::DisplayRole, Qt::EditRole}},
      {"Z", 1, 1, {Qt::FontRole}},
  };
  ASSERT_EQ(told.size(), expected.size());
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].parent, expected[i].parent);
    EXPECT_EQ(told[i].first, expected[i].first);
    EXPECT_EQ(told[i].last, expected[i].last);
    std::vector<int> a(told[i].roles.begin(), told[i].roles.end()),
        e(expected[i].roles.begin(), expected[i].roles.end());
    std::sort(a.begin(), a.end());
    std::sort(e.begin(), e.end());
    EXPECT_EQ(a, e) << told[i].parent.toStdString();
  }
  EXPECT_EQ(tree.IndexOf(tree.Node("K7")).row(), 6);
  EXPECT_EQ(tree.IndexOf(tree.Node("K7")).data().toString(), "Ключ 7 Иванов");
  EXPECT_EQ(tree.IndexOf(tree.Node("K10")).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
  // Outside a batch each change is told at once, with its role.
  told.clear();
  tree.Node("K0")->SetForeColor(QColor(192, 0, 0));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, 0);
  EXPECT_EQ(told[0].roles, QList<int>{Qt::ForegroundRole});
  // Clearing in a batch drops the held changes with the nodes.
  told.clear();
  tree.BeginBatch();
  tree.Node("K1")->SetText("x");
  tree.Clear();
  tree.EndBatch();
  EXPECT_TRUE(told.empty());
}

// A shown view whose column follows its contents measures the column over
// its shown rows when a change may have changed its width. What a change
// of many nodes costs in measurements is what a change of a few costs:
// texts changed in a batch, and colours changed one by one (a colour
// changes no width), each until the window's events have run.
struct MeasuringTree : KeyedTreeView {
  int sizeHintForColumn(int column) const override {
    ++measured;
    return KeyedTreeView::sizeHintForColumn(column);
  }
  mutable int measured = 0;
};

TEST(ShownKeyedTree, ChangingManyNodesMeasuresTheColumnAsChangingFewDoes) {
  const auto measure = [](int changed, bool texts) {
    MeasuringTree tree;
    tree.resize(300, 400);
    tree.show();
    tree.Add({}, Relation::Last, "G", "Ключи");
    {
      KeyedTreeView::Batch batch(&tree);
      for (int i = 0; i < 300; ++i)
        tree.Add("G", Relation::Child, QStringLiteral("K%1").arg(i), QStringLiteral("Ключ %1").arg(i));
    }
    tree.Node("G")->SetExpanded(true);
    QApplication::processEvents();
    const int width = tree.columnWidth(0);
    tree.measured = 0;
    if (texts) {
      KeyedTreeView::Batch batch(&tree);
      for (int i = 0; i < changed; ++i)
        tree.Node(QStringLiteral("K%1").arg(i))->SetText(QStringLiteral("Ключ %1 с длинным наименованием").arg(i));
    } else {
      for (int i = 0; i < changed; ++i) tree.Node(QStringLiteral("K%1").arg(i))->SetForeColor(QColor(128, 128, 128));
    }
    QApplication::processEvents();
    if (texts) {
      EXPECT_GT(tree.columnWidth(0), width) << "the column follows the longer texts";
    }
    return tree.measured;
  };
  for (const bool texts : {true, false}) {
    const int few = measure(3, texts);
    EXPECT_LE(few, 3) << texts;
    EXPECT_EQ(measure(300, texts), few) << texts;
  }
}

void Mouse(KeyedTreeView& tree, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  const QPointF local(at);
  QMouseEvent event(type, local, tree.viewport()->mapToGlobal(local), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(tree.viewport(), &event);
}

// What the tree reported.
struct MouseLog {
  explicit MouseLog(KeyedTreeView& tree) {
    QObject::connect(&tree, &KeyedTreeView::NodeClick, [this](TreeNode* n) { clicks.push_back(n); });
    QObject::connect(&tree, &KeyedTreeView::DblClick, [this](TreeNode* n) { doubles.push_back(n); });
    QObject::connect(&tree, &KeyedTreeView::NodeMouseClick, [this](TreeNode* n, Qt::MouseButton b) {
      buttonClicks.push_back({n, b});
    });
    QObject::connect(&tree, &KeyedTreeView::MouseDown, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) {
      downs.push_back({b, p});
    });
    QObject::connect(&tree, &KeyedTreeView::MouseUp, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) {
      ups.push_back({b, p});
    });
  }
  std::vector<TreeNode*> clicks, doubles;
  std::vector<std::pair<TreeNode*, Qt::MouseButton>> buttonClicks;
  std::vector<std::pair<Qt::MouseButton, QPoint>> downs, ups;
};

struct ShownTree : TreeFixture {
  void SetUp() override {
    TreeFixture::SetUp();
    tree.resize(400, 300);
    tree.show();
    tree.Node("B20000002")->EnsureVisible();
  }
  QPoint OnText(const QString& key) {
    const QRect r = tree.NodeRect(tree.Node(key));
    return {r.left() + 4, r.center().y()};
  }
};

TEST_F(ShownTree, HitTestFindsTheNodeOnlyUnderItsText) {
  const QRect row = tree.NodeRect(tree.Node("B20000001"));
  EXPECT_EQ(tree.HitTest(OnText("B20000001")), tree.Node("B20000001"));
  EXPECT_EQ(tree.HitTest(OnText("A1")), tree.Node("A1"));
  EXPECT_EQ(tree.HitTest({row.left() - 3, row.center().y()}), nullptr) << "expand sign / indentation";
  EXPECT_EQ(tree.HitTest({tree.viewport()->width() - 2, row.center().y()}), nullptr) << "empty part of the row";
  EXPECT_EQ(tree.HitTest({5, tree.viewport()->height() - 2}), nullptr) << "below the last node";
}

TEST_F(ShownTree, HitTestMeasuresTheTextInTheTreesFont) {
  QFont big = tree.font();
  big.setPointSize(big.pointSize() * 2);
  tree.setFont(big);
  TreeNode* node = tree.Node("B20000001");
  node->SetText("Прибор с длинным наименованием");
  node->SetBold(true);
  big.setBold(true);
  const QRect cell = tree.NodeRect(node);
  const int textEnd = cell.left() + QFontMetrics(big).horizontalAdvance(node->Text());
  EXPECT_EQ(tree.HitTest({textEnd - 2, cell.center().y()}), node) << "on the last letter";
  EXPECT_EQ(tree.HitTest({textEnd + 20, cell.center().y()}), nullptr) << "past the text";
}

TEST_F(ShownTree, LeftClickSelectsAndReportsTheNode) {
  MouseLog log(tree);
  const QPoint at = OnText("B20000001");
  Mouse(tree, QEvent::MouseButtonPress, Qt::LeftButton, at);
  Mouse(tree, QEvent::MouseButtonRelease, Qt::LeftButton, at);
  EXPECT_EQ(tree.SelectedNode(), tree.Node("B20000001"));
  EXPECT_EQ(log.clicks, std::vector<TreeNode*>{tree.Node("B20000001")});
  ASSERT_EQ(log.downs.size(), 1u);
  ASSERT_EQ(log.ups.size(), 1u);
  EXPECT_EQ(log.ups[0].first, Qt::LeftButton);
  EXPECT_EQ(log.ups[0].second, at);
  ASSERT_EQ(log.buttonClicks.size(), 1u);
  EXPECT_EQ(log.buttonClicks[0].first, tree.Node("B20000001"));
  EXPECT_EQ(log.buttonClicks[0].second, Qt::LeftButton);
}

TEST_F(ShownTree, RightClickKeepsTheSelectionAndReportsWhereItWent) {
  tree.Node("B20000002")->SetSelected(true);
  MouseLog log(tree);
  const QPoint at = OnText("B20000001");
  Mouse(tree, QEvent::MouseButtonPress, Qt::RightButton, at);
  Mouse(tree, QEvent::MouseButtonRelease, Qt::RightButton, at);
  EXPECT_EQ(tree.SelectedNode(), tree.Node("B20000002"));
  EXPECT_TRUE(log.clicks.empty());
  ASSERT_EQ(log.downs.size(), 1u);
  ASSERT_EQ(log.ups.size(), 1u);
  EXPECT_EQ(log.ups[0].first, Qt::RightButton);
  EXPECT_EQ(tree.HitTest(log.ups[0].second), tree.Node("B20000001"));
  ASSERT_EQ(log.buttonClicks.size(), 1u);
  EXPECT_EQ(log.buttonClicks[0].first, tree.Node("B20000001"));
  EXPECT_EQ(log.buttonClicks[0].second, Qt::RightButton);

  tree.SetRightClickSelects(true);
  Mouse(tree, QEvent::MouseButtonPress, Qt::RightButton, at);
  Mouse(tree, QEvent::MouseButtonRelease, Qt::RightButton, at);
  EXPECT_EQ(tree.SelectedNode(), tree.Node("B20000001"));
}

TEST_F(ShownTree, DoubleClickReportsTheNode) {
  MouseLog log(tree);
  const QPoint at = OnText("B20000002");
  Mouse(tree, QEvent::MouseButtonPress, Qt::LeftButton, at);
  Mouse(tree, QEvent::MouseButtonRelease, Qt::LeftButton, at);
  Mouse(tree, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
  Mouse(tree, QEvent::MouseButtonRelease, Qt::LeftButton, at);
  EXPECT_EQ(log.doubles, std::vector<TreeNode*>{tree.Node("B20000002")});
}

}  // namespace
}  // namespace vx::ui
