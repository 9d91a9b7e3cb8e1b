// The selection context read from the nodes of the component tree, the
// selection of the current record's node, and the help page of a class.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "core/shared_state.h"
#include "tree/tree_engine.h"
#include "tree_fixture.h"

namespace vx::tree {
namespace {

using testing::TreeDbTest;

// The non-zero cells of the selection: (slot, class) → value.
std::map<std::pair<int, int>, int> NonZero() {
  // Walks all three slots of every class up to the selection's upper bound; leaving out zero cells
  // lets each test list only the cells the context set, so any stray cell makes the map comparison
  // fail.
  std::map<std::pair<int, int>, int> out;
  const auto& s = core::Shared().CurrentSelection;
  for (int slot = 0; slot < 3; ++slot)
    for (int cls = 0; cls <= s.UBound(); ++cls)
      if (s(slot, cls) != 0) out[{slot, cls}] = s(slot, cls);
  return out;
}

class ContextTest : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    // Fills the tree before each test so the keys passed to Click name existing nodes.
    RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false);
  }
  void Click(const char* key) {
    tree().SetSelectedNode(tree().Node(QString::fromUtf8(key)));
    core::Shared().CurrentSelection(0, 27) = 99;  // a cell the context must clear
    // Class 0 and record 0 leave the class and every code to be read from the selected node and
    // the records it links to.
    SetCurrentContext(0, 0);
  }
};

TEST_F(ContextTest, ARecordNodeGivesItsClassAndEveryClassAboveItThroughTheParentLinks) {
  // After the letter and the kind digit 2, which marks a record, come seven-digit groups: site
  // 0000001, panel 0000001, zone 0000002. Block and partition appear only through the zone's
  // links.
  Click("D2000000100000010000002");  // zone 2: panel 1, block 1, partition 1, site 1
  EXPECT_EQ(core::Shared().CurrentClassId, model::cls::Zone);
  EXPECT_EQ(State().CurrentNodeKind, kRecordNode);
  EXPECT_EQ(State().CurrentNodeLetter, "D");
  const std::map<std::pair<int, int>, int> expected = {
      {{0, 4}, 2},  {{1, 4}, 2},  {{2, 4}, 2},   // the zone: code, type, number
      {{0, 2}, 1},  {{1, 2}, 8},  {{2, 2}, 1},   // its panel
      {{0, 1}, 1},  {{1, 1}, 1},  {{2, 1}, 10},  // the panel's site
      {{0, 19}, 1}, {{1, 19}, 6}, {{2, 19}, 1},  // its block
      {{0, 3}, 1},  {{1, 3}, 1},  {{2, 3}, 1},   // its partition
  };
  EXPECT_EQ(NonZero(), expected);
}

TEST_F(ContextTest, AnEmployeeUnderANestedDivisionReachesTheSite) {
  // The groups are 0000001, 0000002 and 0000001. Only the site gets all three slots; the employee
  // and division cells fill the code slot alone.
  Click("Q2000000100000020000001");
  EXPECT_EQ(core::Shared().CurrentClassId, model::cls::Employee);
  const std::map<std::pair<int, int>, int> expected = {
      {{0, 9}, 1}, {{0, 18}, 2}, {{0, 1}, 1}, {{1, 1}, 1}, {{2, 1}, 10}};
  EXPECT_EQ(NonZero(), expected);
}

TEST_F(ContextTest, AGroupNodeGivesItsClassWithoutARecordAndItsParentChain) {
  // Kind digit 1 marks a group. With only site and panel groups in the key, no zone cell is set,
  // though the class is still Zone.
  Click("D100000010000001");
  EXPECT_EQ(core::Shared().CurrentClassId, model::cls::Zone);
  EXPECT_EQ(State().CurrentNodeKind, kGroupNode);
  const std::map<std::pair<int, int>, int> expected = {{{0, 2}, 1}, {{1, 2}, 8}, {{2, 2}, 1},
                                                       {{0, 1}, 1}, {{1, 1}, 1}, {{2, 1}, 10}};
  EXPECT_EQ(NonZero(), expected);
}

TEST_F(ContextTest, TheTopNodeLeavesEveryCellAtZero) {
  // The top key carries no groups, so the class is Site, yet not even the site's cells are filled.
  Click("A1");
  EXPECT_EQ(State().CurrentNodeLetter, "A");
  EXPECT_EQ(State().CurrentNodeKind, kGroupNode);
  EXPECT_EQ(core::Shared().CurrentClassId, model::cls::Site);
  EXPECT_TRUE(NonZero().empty());
}

TEST_F(ContextTest, AGivenClassTakesTheCodeFromTheSelectedNodeWhenNoRecordIsGiven) {
  Click("D2000000100000010000002");
  // Panel 2's record is selected after the click. With a class but record 0, SetCurrentContext
  // takes that class's code from this node; as the checks show, it also clears the zone and leaves
  // the node letter alone.
  tree().SetSelectedNode(tree().Node("B200000010000002"));
  SetCurrentContext(model::cls::Panel, 0);
  EXPECT_EQ(core::Shared().CurrentSelection(0, model::cls::Panel), 2);
  EXPECT_EQ(core::Shared().CurrentSelection(0, model::cls::Zone), 0);
  EXPECT_EQ(State().CurrentNodeLetter, "D");  // kept from the click
  SetCurrentContext(model::cls::ReactionZone, 4);
  const std::map<std::pair<int, int>, int> expected = {{{0, 23}, 4}, {{1, 23}, 3}, {{2, 23}, 1}, {{0, 2}, 2},
                                                       {{1, 2}, 10}, {{2, 2}, 2},  {{0, 1}, 1},  {{1, 1}, 1},
                                                       {{2, 1}, 10}, {{0, 26}, 3}};
  EXPECT_EQ(NonZero(), expected);
}

TEST_F(ContextTest, SelectCurrentNodeSelectsTheRecordOrItsGroupAndReadsTheContextBack) {
  auto& s = core::Shared();
  struct Case {
    const char* letter;
    int cls, code;
    const char* key;
  };
  // Order matters here. The last case finds no zone 77 and keeps the node selected by the case
  // before it, A20000002, whose letter A then replaces the D set in the loop.
  const Case cases[] = {
      {"D", model::cls::Zone, 1, "D2000000100000010000001"},
      {"D", model::cls::Zone, 0, "D100000010000001"},
      {"A", model::cls::Site, 2, "A20000002"},
      {"D", model::cls::Zone, 77, "A20000002"},  // no such node: the selection stays
  };
  for (const Case& c : cases) {
    s.CurrentSelection.Redim(27);
    s.CurrentSelection(0, model::cls::Site) = 1;
    s.CurrentSelection(0, model::cls::Panel) = 1;
    s.CurrentSelection(0, c.cls) = c.code;
    s.CurrentClassId = c.cls;
    State().CurrentNodeLetter = c.letter;
    SelectCurrentNode();
    EXPECT_EQ(tree().SelectedNode()->Key().toStdString(), c.key) << c.letter << c.code;
    EXPECT_EQ(State().CurrentNodeLetter, std::string(c.key, 1));
  }
}

TEST_F(ContextTest, HelpPagesFollowTheClass) {
  auto& s = core::Shared();
  // Class 18 follows class 20, so the page it keeps is 20's; placed elsewhere in the list, its
  // expectation would fail.
  const std::pair<int, const char*> cases[] = {{1, "outline_10.htm"},  {2, "outline_13.htm"},  {4, "outline_19.htm"},
                                               {19, "outline_16.htm"}, {20, "outline_18.htm"}, {18, "outline_18.htm"}};
  for (const auto& [cls, page] : cases) {
    s.CurrentClassId = cls;
    SetClassHelpTopic();
    EXPECT_EQ(s.HelpTopic, page) << cls;  // 18 has none: the page stays
  }
}

}  // namespace
}  // namespace vx::tree
