// The search window: the list of each class with its column headers and
// sort orders, the nodes that lead to a found record, the window itself and
// the Поиск commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <map>

#include "core/shared_state.h"
#include "forms/current_form.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/ffind.h"
#include "tree/ftree.h"
#include "tree/search_query.h"
#include "tree/tree_engine.h"
#include "tree_fixture.h"

namespace vx::tree {
namespace {

using testing::TreeDbTest;
using Rows = std::vector<std::vector<std::string>>;

struct Listed {
  std::vector<std::string> headers;
  std::vector<int> widths;
  Rows rows;
};

// Runs a list query as the search window fills its list.
Listed RunList(const std::string& listQuery) {
  Listed out;
  ui::ListView list;
  list.resize(1000, 400);
  FillListFromQuery(list, listQuery);
  for (int c = 0; c < list.ColumnCount(); ++c) {
    out.headers.push_back(list.ColumnText(c).toStdString());
    out.widths.push_back(static_cast<int>(list.ColumnWidthPercent(c)));
  }
  for (ui::ListItem* item : list.Items()) {
    std::vector<std::string> row;
    for (int c = 0; c < list.ColumnCount(); ++c) row.push_back(item->SubItem(c).toStdString());
    out.rows.push_back(row);
  }
  return out;
}

std::vector<std::string> Column(const Rows& rows, size_t c) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[c]);
  return out;
}

class SearchTest : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    // Names with a quote, a semicolon and nothing at all; an access point
    // (partition type 2) and a top division are never listed.
    Exec(
        "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ, АДРЕС) VALUES (3, 1, 5, "
        "'Склад \"Юг\"; корпус ''Б''', 'ул. Мира; 1')");
    Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА) VALUES (4, 1, 7)");
    Exec(
        "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (3, 2, 0, "
        "'Персонал')");
    Exec(
        "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (4, 2, 3, "
        "'Бухгалтерия')");
    // A second device on the relay block, numbered before the first and
    // controlled by the operator.
    Exec("UPDATE УСТРОЙСТВО SET УПРАВЛЕНИЕ=0 WHERE КОД_УСТРОЙСТВА=1");
    Exec(
        "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
        "КОД_ПРИБОРА, УПРАВЛЕНИЕ) VALUES (2, 4, 'Табло', 0, 1, 2, 1)");
  }
};

TEST_F(SearchTest, EachClassListsItsRecordsUnderItsExactHeaders) {
  // The headers hold Latin letters that look Cyrillic: A in Aдрес and
  // AдрТел, a in Хaрактеристика, O in Oбъект, C in Cотрудник, o in
  // Дoлжность and Пoдразделение, e at the end of Управлениe.
  struct Case {
    int searchClass;
    std::vector<std::string> headers;
    std::vector<int> widths;
    std::vector<std::string> codes;  // the hidden column, in the list's order
  };
  const Case cases[] = {
      {1, {"КОД_ОБЪЕКТА", "Номер", "Объект", "Тип", "A\xd0\xb4рес"}, {0, 10, 25, 20, 25}, {"1", "2", "3", "4"}},
      {2, {"КОД_ПРИБОРА", "Номер", "Тип", "Х\x61рактеристика"}, {0, 10, 25, 35}, {"1", "2", "3"}},
      {3,
       {"КОД_РАЗДЕЛА", "Номер", "Раздел",
        "\x4f"
        "бъект",
        "Прибор"},
       {0, 10, 20, 25, 25},
       {"1", "2"}},
      {9,
       {"КОД_ПЕРСОНАЛА", "\x43отрудник", "Д\x6fлжность", "A\xd0\xb4рТел", "Объект", "Подразделение"},
       {0, 30, 15, 20, 15, 15},
       {"1"}},
      {18,
       {"КОД_ПОДРАЗДЕЛЕНИЯ",
        "П\x6f"
        "дразделение",
        "Родитель"},
       {0, 40, 30},
       {"2", "4"}},
      {24, {"КОД_УСТРОЙСТВА", "Прибор", "Номер", "Тип", "Блок", "Управлени\x65"}, {0, 20, 12, 30, 20, 12}, {"2", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchClass);
    const Listed l = RunList(BuildSearchQuery(c.searchClass, 1));
    EXPECT_EQ(l.headers, c.headers);
    EXPECT_EQ(l.widths, c.widths);
    std::vector<std::string> codes = Column(l.rows, 0);
    if (c.searchClass != 24) std::sort(codes.begin(), codes.end());  // the database's own order
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(SearchTest, RowsShowJoinedTextsAndEmptyCells) {
  const Listed sites = RunList(BuildSearchQuery(1, 2));
  ASSERT_EQ(sites.rows.size(), 4u);
  EXPECT_EQ(sites.rows[0],
            (std::vector<std::string>{"3", "0005", "Склад \"Юг\"; корпус 'Б'", sites.rows[0][3], "ул. Мира; 1"}));
  EXPECT_EQ(sites.rows[1][2], "");  // a site without a name
  // Partitions ordered by panel: shown joined with " - ".
  const Listed parts = RunList(BuildSearchQuery(3, 5));
  ASSERT_EQ(parts.rows.size(), 2u);
  EXPECT_EQ(parts.rows[0][3], "0010  Склад");
  EXPECT_EQ(parts.rows[0][4].substr(0, 7), "0001 - ");
  EXPECT_EQ(parts.rows[1][4].substr(0, 7), "0002 - ");
  const Listed divisions = RunList(BuildSearchQuery(18, 2));
  EXPECT_EQ(divisions.rows, (Rows{{"4", "Бухгалтерия", ""}, {"2", "Смена А", "Охрана"}}));
  const Listed devices = RunList(BuildSearchQuery(24, 1));
  ASSERT_EQ(devices.rows.size(), 2u);
  EXPECT_EQ(devices.rows[0][5], "да");
  EXPECT_EQ(devices.rows[1][5], "нет");
}

TEST_F(SearchTest, EverySortColumnRunsAndOrdersAscending) {
  const std::map<int, int> columns = {{1, 5}, {2, 4}, {3, 5}, {9, 6}, {18, 3}, {24, 6}};
  for (const auto& [searchClass, count] : columns)
    for (int column = 1; column <= count; ++column) {
      SCOPED_TRACE(std::to_string(searchClass) + "/" + std::to_string(column));
      EXPECT_NO_THROW(RunList(BuildSearchQuery(searchClass, column)));
    }
  // By name: the empty name first, then in the alphabet (quotes and
  // semicolons are plain characters).
  EXPECT_EQ(Column(RunList(BuildSearchQuery(1, 3)).rows, 0), (std::vector<std::string>{"4", "2", "1", "3"}));
  // By the number text.
  EXPECT_EQ(Column(RunList(BuildSearchQuery(1, 2)).rows, 1),
            (std::vector<std::string>{"0005", "0007", "0010", "0020"}));
  // Executive devices by number, then panel.
  EXPECT_EQ(Column(RunList(BuildSearchQuery(24, 3)).rows, 0), (std::vector<std::string>{"2", "1"}));
  // A column past the class's last adds no order, and a class that is not
  // searched has no query.
  EXPECT_EQ(BuildSearchQuery(18, 6), BuildSearchQuery(18, 1));
  EXPECT_EQ(BuildSearchQuery(7, 1), "");
  EXPECT_EQ(SearchCaption(24), "Поиск устройства");
  EXPECT_EQ(SearchCaption(1), "Поиск");
}

TEST(SearchListQuery, SplitsTheSqlFromTheWidths) {
  const auto parts = SplitListQuery("{SELECT '{a}' AS x, 2}0; 40;30");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->sql, "SELECT '{a}' AS x, 2");
  EXPECT_EQ(parts->widths, (std::vector<int>{0, 40, 30}));
  for (const char* bad : {"", "SELECT 1}0", "{SELECT 1", "{SELECT 1}0;x", "{SELECT 1}0;;3", "{SELECT 1}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(SplitListQuery(bad));
  }
}

TEST_F(SearchTest, TheNodesLeadingToAHitComeFromItsParents) {
  struct Case {
    int searchClass;
    std::int32_t code;
    std::vector<std::string> expand;
    std::string select;
  };
  const Case cases[] = {
      {1, 2, {}, "A20000002"},
      {2, 2, {"A20000001"}, "B200000010000002"},
      {3, 1, {"A20000001"}, "C2000000100000010000001"},
      {9, 1, {"A20000001"}, "Q2000000100000020000001"},
      {18, 2, {"A1", "A20000001"}, "P200000010000002"},
      {24, 1, {"A20000001"}, "N20000001000000200000040000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchClass);
    const auto t = FindSearchTarget(c.searchClass, c.code);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->expand, c.expand);
    EXPECT_EQ(t->select, c.select);
  }
  // Gone records lead nowhere.
  EXPECT_FALSE(FindSearchTarget(2, 77));
  EXPECT_FALSE(FindSearchTarget(18, 77));
  EXPECT_FALSE(FindSearchTarget(24, 3));
  EXPECT_FALSE(FindSearchTarget(7, 1));
}

class SearchWindowTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    RegisterTreeForm();
    window_ = ui::LoadForm<FTree>();
    ASSERT_NE(window_, nullptr);
    window_->resize(500, 900);
    window_->show();
    Hooks() = {};
    window_->LoadTreeArray();
  }
  void TearDown() override {
    Hooks() = {};
    SearchTest::TearDown();
  }
  ui::KeyedTreeView& main() { return *window_->MainTree(1); }
  FFind* Open(int searchClass) {
    core::CommandRegistry commands;
    RegisterSearchCommands(commands);
    std::vector<model::CommandId> expected;
    for (int c : kSearchClasses) expected.push_back(model::command::Find(c));
    EXPECT_EQ(commands.Commands(), expected);
    (*commands.Find(model::command::Find(searchClass)))();
    return ui::FindForm<FFind>();
  }
  // Clicks the row whose hidden code is `code`.
  void ClickRow(FFind* find, const char* code) {
    for (ui::ListItem* item : find->LV->Items())
      if (item->Text() == QString::fromUtf8(code)) {
        find->LV_ItemClick(item);
        return;
      }
    ADD_FAILURE() << "no row " << code;
  }
  FTree* window_ = nullptr;
};

TEST_F(SearchWindowTest, ClickingAHitExpandsTheTreeToItAndSelectsIt) {
  struct Case {
    int searchClass;
    const char* code;
    const char* selected;
  };
  const Case cases[] = {
      {18, "2", "P200000010000002"},  // the site is not loaded yet
      {2, "2", "B200000010000002"},        {24, "1", "N20000001000000200000040000001"}, {1, "2", "A20000002"},
      {3, "1", "C2000000100000010000001"}, {9, "1", "Q2000000100000020000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchClass);
    FFind* find = Open(c.searchClass);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->SearchClass, c.searchClass);
    ClickRow(find, c.code);
    ASSERT_NE(main().SelectedNode(), nullptr);
    EXPECT_EQ(main().SelectedNode()->Key().toStdString(), c.selected);
    EXPECT_FALSE(core::Shared().FormLoading);
    EXPECT_TRUE(ui::WindowEnabled(window_));
  }
}

TEST_F(SearchWindowTest, AHitThatCannotBeReachedSelectsNothingAndReportsNothing) {
  ui::MessageBoxScript boxes;
  FFind* find = Open(24);
  const QString before = main().SelectedNode()->Key();
  Exec("DELETE * FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1");
  ClickRow(find, "1");  // gone since the list was read
  Exec("DELETE * FROM ПРИБОР WHERE КОД_ПРИБОРА=2");
  find = Open(2);
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (9, 55, 8, 9)");
  find->LV_ColumnClick(0);
  ClickRow(find, "9");  // its site does not exist
  EXPECT_EQ(main().SelectedNode()->Key(), before);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(core::Shared().FormLoading);
  EXPECT_TRUE(ui::WindowEnabled(window_));
}

TEST_F(SearchWindowTest, TheWindowSortsByTheClickedColumnAndCloses) {
  FFind* find = Open(1);
  EXPECT_EQ(find->windowTitle(), QStringLiteral("Поиск"));
  EXPECT_EQ(find->bClose->text(), QStringLiteral("Закрыть"));
  EXPECT_EQ(forms::CurrentForm(), find);
  find->LV_ColumnClick(2);  // "Объект"
  std::vector<QString> names;
  for (ui::ListItem* item : find->LV->Items()) names.push_back(item->SubItem(2));
  EXPECT_EQ(names, (std::vector<QString>{"", "Администрация", "Склад", "Склад \"Юг\"; корпус 'Б'"}));
  EXPECT_EQ(find->SortColumn, 3);
  find->LV_ColumnClick(2);  // the same order again
  EXPECT_EQ(find->LV->Item(0)->Text(), QStringLiteral("4"));
  // The next search replaces the window.
  FFind* devices = Open(24);
  EXPECT_EQ(devices->windowTitle(), QStringLiteral("Поиск устройства"));
  EXPECT_EQ(devices->LV->Item(0)->Text(), QStringLiteral("2"));  // opens ordered by panel and number
  devices->bClose_Click();
  QApplication::processEvents();
  EXPECT_FALSE(ui::IsFormLoaded("FFind"));
}

}  // namespace
}  // namespace vx::tree
