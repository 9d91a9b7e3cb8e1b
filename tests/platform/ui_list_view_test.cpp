/*
 * Exercises ListView through its public calls and through Qt mouse and key events sent straight to
 * the list, its viewport and its header. Column widths are checked as floored percentages of the
 * viewport's inner width, widened to the header's size hint or to registered whole texts. The
 * ZoneList fixture shows a 600 by 300 list with six columns, two at zero per cent and hidden, and
 * three rows whose sixth sub-item holds a code used to read back row order. Click points come from
 * the style and header geometry, so tests follow the platform's layout rather than fixed pixels.
 */
#include "platform/ui/list_view.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>
#include <vector>

// Readable QStrings in failure messages.

namespace vx::ui {
namespace {

// Collects one column's text from every row in the list's current order; sorting tests compare
// these vectors with expected orders.
std::vector<QString> Column(const ListView& list, int column) {
  std::vector<QString> out;
  for (const ListItem* item : list.Items()) out.push_back(item->SubItem(column));
  return out;
}

// Delivers the event synchronously, so its effects are visible on return. The buttons state is
// empty on release and equal to the button otherwise, as a real press or double click reports it.
void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  const QPointF local(at);
  QMouseEvent event(type, local, target->mapToGlobal(local), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Press then release at one point; a double click is built by following this with a DblClick and a
// second release, the order Qt delivers them in.
void Click(QWidget* target, QPoint at) {
  Mouse(target, QEvent::MouseButtonPress, Qt::LeftButton, at);
  Mouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

// A zone list as the cards show it: number, type, partition, owner, and two
// hidden code columns.
struct ZoneList : ::testing::Test {
  // The list is shown before columns and rows are added, so the viewport has its real width when
  // shares become pixels.
  void SetUp() override {
    list.resize(600, 300);
    list.show();
    for (const auto& [header, width] : std::vector<std::pair<QString, double>>{
             {"№", 10}, {"Тип", 20}, {"Рзд", 15}, {"Владелец", 50}, {"", 0}, {"", 0}})
      list.AddColumn(header, width);
    AddZone("1", "Охранная", "1", "Склад", "101");
    AddZone("2", "Пожарная", "", "Офис", "102");
    AddZone("3", "Тревожная", "2", "Касса", "103");
  }
  // Sub-item 4 stays unset and the code goes into hidden column 5, so rows can be told apart after
  // sorting.
  ListItem* AddZone(const QString& n, const QString& type, const QString& part, const QString& owner,
                    const QString& code) {
    ListItem* item = list.AddItem(n);
    item->SetSubItem(1, type);
    item->SetSubItem(2, part);
    item->SetSubItem(3, owner);
    item->SetSubItem(5, code);
    return item;
  }
  // The middle of a row's check box, as the style places it.
  QPoint CheckBoxOf(ListItem* item) {
    // Rebuilds the option the delegate would use for column 0 with a check indicator and text, so
    // the style's own indicator rect gives the box position on any platform.
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.rect = list.visualItemRect(item);
    option.rect.setWidth(list.columnWidth(0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->Text();
    return list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list).center();
  }
  QPoint TextOf(ListItem* item, int column) {
    const QRect r = list.visualItemRect(item);
    // Middle of the column's section in viewport coordinates and middle of the row, for clicks
    // that must hit text rather than the check box.
    return {list.header()->sectionViewportPosition(column) + list.columnWidth(column) / 2, r.center().y()};
  }
  ListView list;
};

TEST_F(ZoneList, ColumnWidthsArePerCentOfTheListAndFollowItsSize) {
  const double percents[] = {10, 20, 15, 50, 0, 0};
  // Growing and shrinking the list checks that widths are recomputed on each resize. If the
  // viewport were 598 wide, column 1 at 20 per cent would get floor(119.6) = 119, unless its
  // header's size hint is larger.
  for (const int width : {600, 900, 300}) {
    SCOPED_TRACE(width);
    list.resize(width, 300);
    const int inner = list.viewport()->width();
    for (int c = 0; c < 6; ++c) {
      SCOPED_TRACE(c);
      if (percents[c] > 0)  // never narrower than the header's text
        EXPECT_EQ(list.ColumnWidth(c),
                  std::max(static_cast<int>(std::floor(inner * percents[c] / 100)), list.header()->sectionSizeHint(c)));
      else
        EXPECT_EQ(list.ColumnWidth(c), 0);
      // A zero share both gives width 0 and hides the column.
      EXPECT_EQ(list.isColumnHidden(c), percents[c] == 0);
    }
  }
  EXPECT_EQ(list.ColumnCount(), 6);
  EXPECT_EQ(list.ColumnText(3), "Владелец");
  EXPECT_EQ(list.ColumnWidthPercent(1), 20);
}

// A share too small for its header (the employee search gives
// "Подразделение" 15 per cent) still shows the whole header.
TEST(ListViewTest, AColumnIsNeverNarrowerThanItsHeader) {
  ListView list;
  list.resize(420, 200);
  // Column 0 is hidden at zero per cent, so only columns 1 to 5 are measured; 15 per cent of a
  // viewport under 420 pixels is under 63 pixels.
  const double percents[] = {0, 30, 15, 20, 15, 15};
  const char* headers[] = {"КОД_ПЕРСОНАЛА", "Cотрудник", "Дoлжность", "AдрТел", "Объект", "Подразделение"};
  for (int c = 0; c < 6; ++c) list.AddColumn(QString::fromUtf8(headers[c]), percents[c]);
  list.show();
  // Lets pending layout events run so widths are final before measuring.
  QApplication::processEvents();
  const QFontMetrics fm(list.header()->font());
  for (int c = 1; c < 6; ++c)
    EXPECT_GT(list.ColumnWidth(c), fm.horizontalAdvance(QString::fromUtf8(headers[c]))) << headers[c];
}

TEST_F(ZoneList, WidthsBeyondTheListBringAScrollBarInsteadOfShrinking) {
  // Columns 0 to 2 already take 45 per cent, so the total reaches 135; shares are not scaled down
  // and the header grows past the viewport.
  list.SetColumnWidthPercent(3, 90);
  const int inner = list.viewport()->width();
  EXPECT_EQ(list.ColumnWidth(3), static_cast<int>(std::floor(inner * 0.9)));
  // The scroll bar's range is updated through queued layout, hence processing events before
  // reading it.
  QApplication::processEvents();
  EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
}

// A parameter list: name and value at 75 and 23 per cent, each keeping its
// texts whole.
TEST(ListViewTest, ColumnsKeepTheirWholeTextsAndTakeTheRoomFromEachOther) {
  ListView list;
  list.resize(300, 200);
  list.AddColumn(QString(), 75);
  list.AddColumn(QString(), 23);
  list.AddColumn(QString(), 0);
  list.show();
  QApplication::processEvents();
  // Room for text is the column width less this margin on each side; room() and the fitsShares
  // check use the same figure.
  const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
  auto room = [&](int c) { return list.ColumnWidth(c) - 2 * margin; };
  auto advance = [&](const QString& t) { return QFontMetrics(list.font()).horizontalAdvance(t); };
  const int inner = list.viewport()->width();
  const QString name = "Время тревоги";
  const QString value = "Без ограничения";
  struct Case {
    const char* what;
    QString value;
    bool fitsShares;  // the value fits 23 per cent: the shares stay
  };
  // Da fits 23 per cent, so column 0 keeps exactly 75 per cent; the long value does not, so column
  // 1 widens at column 0's expense while the name still fits and both stay within the viewport.
  for (const Case& c : {Case{"short value", "Да", true}, Case{"long value", value, false}}) {
    SCOPED_TRACE(c.what);
    list.SetColumnWholeTexts(0, {name});
    list.SetColumnWholeTexts(1, {"Нет", c.value});
    // Guards the case table itself: if the platform font put either value on the other side of 23
    // per cent, the later checks would test the wrong branch.
    ASSERT_EQ(advance(c.value) <= static_cast<int>(std::floor(inner * 0.23)) - 2 * margin, c.fitsShares);
    EXPECT_GE(room(0), advance(name));
    EXPECT_GE(room(1), advance(c.value));
    EXPECT_LE(list.ColumnWidth(0) + list.ColumnWidth(1), inner);
    if (c.fitsShares) {
      EXPECT_EQ(list.ColumnWidth(0), static_cast<int>(std::floor(inner * 0.75)));
    }
    EXPECT_EQ(list.ColumnWidth(2), 0);
  }
  // A larger font is measured again.
  QFont big = list.font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  // No texts are registered again here, so the list has to re-measure its stored texts on the font
  // change.
  list.setFont(big);
  EXPECT_GE(room(1), advance(value));
  // Texts wider than the list together: each stays whole and the list
  // scrolls sideways.
  list.SetColumnWholeTexts(0, {QString(40, QChar(u'Ш'))});
  QApplication::processEvents();
  EXPECT_GE(room(0), advance(QString(40, QChar(u'Ш'))));
  EXPECT_GE(room(1), advance(value));
  EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
  // No texts: the shares alone again.
  list.SetColumnWholeTexts(0, {});
  list.SetColumnWholeTexts(1, {});
  EXPECT_EQ(list.ColumnWidth(0), static_cast<int>(std::floor(list.viewport()->width() * 0.75)));
}

TEST_F(ZoneList, AColumnTheUserWidenedKeepsItsShare) {
  // The list turns the header's new pixel width back into a share; the 0.5 tolerance covers the
  // integer division by 4.
  list.header()->resizeSection(3, list.viewport()->width() / 4);  // as a drag does
  const double share = list.ColumnWidthPercent(3);
  EXPECT_NEAR(share, 25, 0.5);
  list.resize(900, 300);
  // One pixel of tolerance covers flooring when the share is applied to the wider viewport.
  EXPECT_NEAR(list.ColumnWidth(3), list.viewport()->width() * share / 100, 1);
}

TEST_F(ZoneList, RowsCarryTextsSubItemsAndTheirLook) {
  ListItem* row = list.Item(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Text(), "2");
  EXPECT_EQ(row->SubItem(1), "Пожарная");
  EXPECT_EQ(row->SubItem(2), "");
  EXPECT_EQ(row->SubItem(5), "102") << "a hidden column still holds its text";
  EXPECT_EQ(row->Index(), 1);
  row->SetSubItemForeColor(1, QColor(50, 150, 50));
  row->SetBold(true);
  row->SetTag("тег");
  row->SetData(42);
  EXPECT_EQ(row->SubItemForeColor(1), QColor(50, 150, 50));
  // Colouring one sub-item leaves the row's own colour invalid, and bolding the row does not mark
  // sub-item 1 bold.
  EXPECT_FALSE(row->ForeColor().isValid());
  EXPECT_TRUE(row->Bold());
  EXPECT_FALSE(row->SubItemBold(1));
  EXPECT_EQ(row->Tag(), "тег");
  EXPECT_EQ(row->Data().toInt(), 42);
  // Three rows make 2 the last valid index; indices past either end give nullptr.
  EXPECT_EQ(list.Item(3), nullptr);
  EXPECT_EQ(list.Item(-1), nullptr);
}

TEST_F(ZoneList, RemovingAndClearing) {
  list.RemoveItem(list.Item(0));
  EXPECT_EQ(Column(list, 0), (std::vector<QString>{"2", "3"}));
  // Columns and rows are independent: ClearColumns keeps both rows, and a column can be added
  // again after everything is cleared.
  list.ClearColumns();
  EXPECT_EQ(list.ColumnCount(), 0);
  EXPECT_EQ(list.Count(), 2) << "clearing the columns keeps the rows";
  list.ClearItems();
  EXPECT_EQ(list.Count(), 0);
  list.AddColumn("Имя", 100);
  EXPECT_EQ(list.ColumnCount(), 1);
}

TEST_F(ZoneList, TicksAreKeptWhileTheBoxesAreHidden) {
  // The tick is stored on the item while the Qt check-state role stays unset, so no box is
  // painted; enabling boxes publishes stored ticks and disabling keeps them.
  list.Item(0)->SetChecked(true);  // by the program, before the boxes show
  EXPECT_TRUE(list.Item(0)->Checked());
  EXPECT_FALSE(list.Item(0)->data(0, Qt::CheckStateRole).isValid()) << "no box is drawn";
  list.SetCheckBoxes(true);
  EXPECT_EQ(list.Item(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(list.Item(1)->checkState(0), Qt::Unchecked);
  list.SetCheckBoxes(false);
  EXPECT_TRUE(list.Item(0)->Checked());
  EXPECT_FALSE(list.Item(1)->Checked());
  list.SetCheckBoxes(true);
  EXPECT_EQ(list.Item(0)->checkState(0), Qt::Checked);
  // A row added while boxes show gets an explicit Unchecked state, so it shows an empty box rather
  // than none.
  ListItem* added = AddZone("4", "Охранная", "", "", "104");
  EXPECT_EQ(added->checkState(0), Qt::Unchecked) << "a row added while boxes show has one";
  EXPECT_EQ(list.CheckedItems(), std::vector<ListItem*>{list.Item(0)});
}

TEST_F(ZoneList, OnlyTheUsersTickRaisesItemCheckAndSelectsNothing) {
  list.SetCheckBoxes(true);
  std::vector<std::pair<ListItem*, bool>> checks;
  // Records the state seen inside the handler, showing the tick is applied before ItemCheck is
  // raised.
  QObject::connect(&list, &ListView::ItemCheck, [&](ListItem* item) { checks.push_back({item, item->Checked()}); });
  list.Item(1)->SetChecked(true);
  EXPECT_TRUE(checks.empty());

  // A click on the box ticks row 2 and raises ItemCheck once, yet selects no row.
  Click(list.viewport(), CheckBoxOf(list.Item(2)));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].first, list.Item(2));
  EXPECT_TRUE(checks[0].second);
  EXPECT_EQ(list.SelectedItem(), nullptr);

  // A click on column 3's text selects row 0 without changing its tick.
  Click(list.viewport(), TextOf(list.Item(0), 3));
  EXPECT_EQ(list.SelectedItem(), list.Item(0));
  EXPECT_FALSE(list.Item(0)->Checked()) << "a click on the text does not tick";
  EXPECT_EQ(checks.size(), 1u);
}

TEST_F(ZoneList, KeyboardAndQuickClicksTickToo) {
  list.SetCheckBoxes(true);
  int raised = 0, doubles = 0;
  QObject::connect(&list, &ListView::ItemCheck, [&](ListItem*) { ++raised; });
  QObject::connect(&list, &ListView::DblClick, [&] { ++doubles; });
  list.SetSelectedItem(list.Item(1));
  list.setFocus();
  // Space on the selected row toggles its box and raises ItemCheck, as a click on the box does.
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(&list, &space);
  EXPECT_TRUE(list.Item(1)->Checked());
  EXPECT_EQ(raised, 1);

  const QPoint box = CheckBoxOf(list.Item(0));
  // The quick second click arrives as a double-click event; it must count as a second toggle,
  // ticking then unticking row 0, so with the space key raised reaches 3 and DblClick is not
  // raised.
  Click(list.viewport(), box);
  Mouse(list.viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, box);
  Mouse(list.viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, box);
  EXPECT_EQ(raised, 3) << "two clicks, two ticks";
  EXPECT_FALSE(list.Item(0)->Checked());
  EXPECT_EQ(doubles, 0) << "no double click on the row";
}

TEST_F(ZoneList, AnItemCheckHandlerMayTickTheRowAgain) {
  list.SetCheckBoxes(true);
  list.Item(0)->SetChecked(true);
  int raised = 0;
  // The handler ticks the row again inside ItemCheck; the nested SetChecked must raise nothing,
  // and the click's own handling must not undo it, so both the stored tick and the drawn state end
  // Checked.
  QObject::connect(&list, &ListView::ItemCheck, [&](ListItem* item) {
    ++raised;
    if (!item->Checked()) item->SetChecked(true);  // a zone cannot leave its partition here
  });
  Click(list.viewport(), CheckBoxOf(list.Item(0)));
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(list.Item(0)->Checked());
  EXPECT_EQ(list.Item(0)->checkState(0), Qt::Checked);
}

TEST_F(ZoneList, SortingByAColumnIsAlphabeticalAndStable) {
  // Same type as zone 1 but in lower case, and an owner starting with lower-case а, to test
  // case-insensitive and stable comparison.
  AddZone("4", "охранная", "3", "аптека", "104");
  struct Case {
    int column;
    Qt::SortOrder order;
    std::vector<QString> codes;
  };
  // In column 1, the two Охранная texts compare equal ignoring case, so 101 stays before 104;
  // column 0 ascending restores insertion order.
  const Case cases[] = {
      {1, Qt::AscendingOrder, {"101", "104", "102", "103"}},  // equal texts keep their order
      {3, Qt::AscendingOrder, {"104", "103", "102", "101"}},  // а, К, О, С regardless of case
      {3, Qt::DescendingOrder, {"101", "102", "103", "104"}},
      {0, Qt::AscendingOrder, {"101", "102", "103", "104"}},
  };
  // Each sort starts from the previous case's order, so stability is tested on a reordered list
  // too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    list.SortByColumn(c.column, c.order);
    EXPECT_EQ(Column(list, 5), c.codes);
    EXPECT_EQ(list.SortKey(), c.column);
  }
}

TEST_F(ZoneList, HeaderClicksAreReportedAndSortOnlyWhenAsked) {
  std::vector<int> clicked;
  QObject::connect(&list, &ListView::ColumnClick, [&](int c) { clicked.push_back(c); });
  auto clickHeader = [&](int column) {
    // Clicks just inside the section's left edge at mid height of the header.
    Click(list.header()->viewport(), {list.header()->sectionViewportPosition(column) + 5, list.header()->height() / 2});
  };
  clickHeader(3);
  EXPECT_EQ(clicked, std::vector<int>{3});
  // Without SetSortOnColumnClick, ColumnClick is still raised but rows keep their order.
  EXPECT_EQ(Column(list, 5), (std::vector<QString>{"101", "102", "103"})) << "the order stays";

  list.SetSortOnColumnClick(true);
  // The first click on a column sorts ascending, a repeat on the same column reverses it, and a
  // different column starts ascending again.
  clickHeader(3);
  EXPECT_EQ(Column(list, 3), (std::vector<QString>{"Касса", "Офис", "Склад"}));
  clickHeader(3);
  EXPECT_EQ(Column(list, 3), (std::vector<QString>{"Склад", "Офис", "Касса"}));
  clickHeader(1);
  EXPECT_EQ(Column(list, 1), (std::vector<QString>{"Охранная", "Пожарная", "Тревожная"}));
  EXPECT_EQ(clicked, (std::vector<int>{3, 3, 3, 1}));
}

TEST_F(ZoneList, SelectionAndMouseEvents) {
  int itemClicks = 0, doubles = 0;
  // Counts only clicks that land on row 2.
  QObject::connect(&list, &ListView::ItemClick, [&](ListItem* item) { itemClicks += item == list.Item(2); });
  QObject::connect(&list, &ListView::DblClick, [&] { ++doubles; });
  const QPoint at = TextOf(list.Item(2), 1);
  // Press, release, double click, release on text: the first click raises one ItemClick, the
  // double click raises DblClick and no second ItemClick.
  Click(list.viewport(), at);
  Mouse(list.viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, at);
  Mouse(list.viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, at);
  EXPECT_EQ(itemClicks, 1);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(list.SelectedItem(), list.Item(2));

  list.SetSelectedItem(list.Item(0));
  EXPECT_TRUE(list.Item(0)->Selected());
  EXPECT_FALSE(list.Item(2)->Selected());
  list.SetSelectedItem(nullptr);
  EXPECT_EQ(list.SelectedItem(), nullptr);

  // Multi-select must be on before two rows can be selected together.
  list.SetMultiSelect(true);
  list.Item(0)->SetSelected(true);
  list.Item(2)->SetSelected(true);
  EXPECT_EQ(list.SelectedItems(), (std::vector<ListItem*>{list.Item(0), list.Item(2)}));
}

TEST_F(ZoneList, HideSelectionDecidesTheHighlightWithoutFocus) {
  const QPalette& p = list.palette();
  EXPECT_TRUE(list.HideSelection());
  // With HideSelection on by default, the inactive highlight equals the inactive base, so
  // selection vanishes once the list loses focus.
  EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Inactive, QPalette::Base));
  // A card colours the list's background afterwards.
  QPalette coloured = list.palette();
  coloured.setColor(QPalette::Base, QColor(255, 255, 200));
  // A new palette is adjusted again: the inactive highlight follows the new base colour.
  list.setPalette(coloured);
  EXPECT_EQ(list.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(255, 255, 200));
  // Off, the inactive highlight copies the active one, so the selection stays visible without
  // focus.
  list.SetHideSelection(false);
  EXPECT_EQ(list.palette().color(QPalette::Inactive, QPalette::Highlight),
            list.palette().color(QPalette::Active, QPalette::Highlight));
}

TEST(ListViewTest, AddsThousandsOfRowsInOneStep) {
  ListView list;
  list.AddColumn("Время", 30);
  list.AddColumn("Событие", 70);
  // Boxes are on before the bulk add, so rows added in one step must get an unchecked box as
  // single adds do.
  list.SetCheckBoxes(true);
  std::vector<std::vector<QString>> rows;
  for (int i = 0; i < 5000; ++i) rows.push_back({QString::number(i), "Событие " + QString::number(i)});
  // Each inner vector is one row: the first string is the row text, the rest its sub-items.
  list.AddItems(rows);
  ASSERT_EQ(list.Count(), 5000);
  EXPECT_EQ(list.Item(4999)->SubItem(1), "Событие 4999");
  EXPECT_EQ(list.Item(1234)->Text(), "1234");
  EXPECT_EQ(list.Item(0)->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(list.Item(0)->Checked());
}

}  // namespace
}  // namespace vx::ui
