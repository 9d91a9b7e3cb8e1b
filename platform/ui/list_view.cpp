/*
 * Implements ListView, a flat QTreeWidget of ListItem rows. Column shares live in percents_, and
 * ApplyColumnWidths turns them into pixels after each resize, column change, font change or style
 * change. A user's drag writes back into percents_ through OnSectionResized. Each row's tick lives
 * in ListItem::checked_ and ShowCheck mirrors it into Qt's check state; settingCheck_ keeps those
 * program changes from raising ItemCheck. Selection hiding works by rewriting the inactive
 * palette, and header clicks sort through ListItem::operator<.
 */
#include "platform/ui/list_view.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>

#include "platform/ui/tree_view.h"

namespace vx::ui {

namespace {

// Rows are selectable but never editable or expandable; ShowCheck and AddItems add
// ItemIsUserCheckable on top of these.
constexpr Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;

// Relies on every row having been made by NewItem as a ListItem.
ListItem* AsItem(QTreeWidgetItem* item) { return static_cast<ListItem*>(item); }

}  // namespace

// ---- ListItem ----------------------------------------------------------

ListView* ListItem::List() const { return static_cast<ListView*>(treeWidget()); }

QColor ListItem::SubItemForeColor(int column) const {
  const QVariant v = data(column, Qt::ForegroundRole);
  return v.isValid() ? v.value<QBrush>().color() : QColor();
}

// An invalid colour removes the role instead of storing it, so the cell falls back to the
// palette's text colour.
void ListItem::SetSubItemForeColor(int column, const QColor& color) {
  if (color.isValid())
    setForeground(column, QBrush(color));
  else
    setData(column, Qt::ForegroundRole, QVariant());
}

void ListItem::SetSubItemBold(int column, bool bold) {
  QFont f = font(column);
  if (f.bold() == bold) return;
  f.setBold(bold);
  setFont(column, f);
}

// ShowCheck raises settingCheck_, so the itemChanged this causes emits no ItemCheck. Outside a
// list, only the field changes.
void ListItem::SetChecked(bool checked) {
  checked_ = checked;
  if (ListView* list = List()) list->ShowCheck(this);
}

// In single-selection mode, selecting goes through SetSelectedItem, so the row also becomes
// current and the others are cleared. Deselecting, or any change in multi-select mode, toggles
// only this row.
void ListItem::SetSelected(bool selected) {
  ListView* list = List();
  if (!list) return;
  if (selected && !list->MultiSelect())
    list->SetSelectedItem(this);
  else
    setSelected(selected);
}

int ListItem::Index() const {
  return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<ListItem*>(this)) : -1;
}

void ListItem::EnsureVisible() {
  if (treeWidget()) treeWidget()->scrollToItem(this);
}

// Compares by the list's current sort column (column 0 outside a list); sortItems calls this for
// each pair.
bool ListItem::operator<(const QTreeWidgetItem& other) const {
  const ListView* list = List();
  const int column = list ? list->SortKey() : 0;
  return KeyedTreeView::CompareText(text(column), other.text(column)) < 0;
}

// ---- ListView ----------------------------------------------------------

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  // ColumnCount() is percents_.size(), so the three per-column vectors and the widget's column
  // count must stay equal in length; all start at zero.
  setColumnCount(0);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  header()->setSortIndicatorShown(false);
  SetHideSelection(true);
  connect(this, &QTreeWidget::itemChanged, this, &ListView::OnItemChanged);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { emit ItemClick(AsItem(item)); });
  connect(header(), &QHeaderView::sectionResized, this, &ListView::OnSectionResized);
  connect(header(), &QHeaderView::sectionClicked, this, &ListView::OnHeaderClicked);
}

ListView::~ListView() = default;

// ---- Columns

int ListView::AddColumn(const QString& headerText, double widthPercent) {
  // The vectors grow before setColumnCount, so ApplyColumnWidths can index the new column. A
  // negative share is stored as 0, which hides the column.
  const int column = ColumnCount();
  percents_.push_back(std::max(0.0, widthPercent));
  wholeTexts_.emplace_back();
  wholeWidths_.push_back(-1);
  setColumnCount(column + 1);
  headerItem()->setText(column, headerText);
  ApplyColumnWidths();
  return column;
}

void ListView::ClearColumns() {
  percents_.clear();
  wholeTexts_.clear();
  wholeWidths_.clear();
  setColumnCount(0);
}

QString ListView::ColumnText(int column) const {
  return column >= 0 && column < ColumnCount() ? headerItem()->text(column) : QString();
}

void ListView::SetColumnText(int column, const QString& text) {
  if (column >= 0 && column < ColumnCount()) headerItem()->setText(column, text);
}

double ListView::ColumnWidthPercent(int column) const {
  return column >= 0 && column < ColumnCount() ? percents_[column] : 0.0;
}

void ListView::SetColumnWidthPercent(int column, double percent) {
  if (column < 0 || column >= ColumnCount()) return;
  percents_[column] = std::max(0.0, percent);
  ApplyColumnWidths();
}

int ListView::ColumnWidth(int column) const {
  if (column < 0 || column >= ColumnCount() || isColumnHidden(column)) return 0;
  return columnWidth(column);
}

void ListView::SetColumnWholeTexts(int column, const QStringList& texts) {
  if (column < 0 || column >= ColumnCount()) return;
  wholeTexts_[column] = texts;
  wholeWidths_[column] = -1;
  ApplyColumnWidths();
}

// Measures on first use and caches the result in the mutable wholeWidths_. Example: a widest text
// of 57.3 px with a focus-frame margin of 3 gives ceil(57.3) + 2 × (3 + 1) = 66.
int ListView::WholeTextsWidth(int column) const {
  if (wholeTexts_[column].isEmpty()) return 0;
  if (wholeWidths_[column] < 0) {
    // A cell draws its text between two margins and elides what passes them.
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& text : wholeTexts_[column]) widest = std::max(widest, metrics.horizontalAdvance(text));
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    wholeWidths_[column] = static_cast<int>(std::ceil(widest)) + 2 * margin;
  }
  return wholeWidths_[column];
}

// Works in three passes. First, each share becomes the floor of its part of the viewport width,
// raised to the column's least width. Next, if that total passes the width, columns keeping whole
// texts give back their surplus, left first. Last, the widths are applied. Example: width 400, two
// 60 % columns with least width 100, the first keeping whole texts: 240 + 240 = 480; the first
// gives min(80, 140) = 80 and ends at 160.
void ListView::ApplyColumnWidths() {
  const int width = viewport()->width();
  const int count = ColumnCount();
  std::vector<int> px(static_cast<std::size_t>(count), 0);
  std::vector<int> least(static_cast<std::size_t>(count), 0);
  int total = 0;
  bool whole = false;
  for (int c = 0; c < count; ++c) {
    if (percents_[c] <= 0.0) continue;
    // A shown column is never narrower than its header's text, nor than
    // the texts it keeps whole.
    least[c] = std::max(header()->sectionSizeHint(c), WholeTextsWidth(c));
    px[c] = std::max(static_cast<int>(std::floor(width * percents_[c] / 100.0)), least[c]);
    total += px[c];
    whole = whole || !wholeTexts_[c].isEmpty();
  }
  // Columns with whole texts make room for each other before the list
  // scrolls sideways.
  for (int c = 0; whole && c < count && total > width; ++c) {
    if (wholeTexts_[c].isEmpty()) continue;
    // No column goes below its least width, so the total may stay above the width, and the list
    // then scrolls.
    const int give = std::min(total - width, px[c] - least[c]);
    px[c] -= give;
    total -= give;
  }
  // setColumnWidth raises sectionResized; this flag keeps OnSectionResized from saving computed
  // widths as if the user had dragged them.
  applyingWidths_ = true;
  for (int c = 0; c < count; ++c) {
    // A zero width hides the column, so that the user cannot drag it open.
    const bool hide = percents_[c] <= 0.0;
    if (isColumnHidden(c) != hide) setColumnHidden(c, hide);
    if (!hide) setColumnWidth(c, std::max(px[c], 1));
  }
  applyingWidths_ = false;
}

void ListView::OnSectionResized(int column, int /*oldSize*/, int newSize) {
  // A column the user dragged keeps its new share of the width.
  if (applyingWidths_ || column < 0 || column >= ColumnCount() || isColumnHidden(column)) return;
  // Example: a 150 px drag in a 600 px viewport becomes 25 %. A zero width or size keeps the old
  // share.
  const int width = viewport()->width();
  if (width > 0 && newSize > 0) percents_[column] = newSize * 100.0 / width;
}

// The base class runs first, so the viewport already has its new size when the widths are computed
// from it.
bool ListView::viewportEvent(QEvent* event) {
  const bool result = QTreeWidget::viewportEvent(event);
  if (event->type() == QEvent::Resize) ApplyColumnWidths();
  return result;
}

// ---- Rows

ListItem* ListView::NewItem(const QString& text) {
  auto* item = new ListItem;
  item->setFlags(kRowFlags);
  item->setText(0, text);
  return item;
}

ListItem* ListView::AddItem(const QString& text) {
  ListItem* item = NewItem(text);
  addTopLevelItem(item);
  // A new row follows the list's check-box mode, unticked, since checked_ starts false.
  ShowCheck(item);
  return item;
}

// Builds every row before one addTopLevelItems call; the check states are set before the rows join
// the tree. An empty row vector gives a row with empty text.
void ListView::AddItems(const std::vector<std::vector<QString>>& rows) {
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const auto& row : rows) {
    ListItem* item = NewItem(row.empty() ? QString() : row[0]);
    for (size_t c = 1; c < row.size(); ++c) item->setText(static_cast<int>(c), row[c]);
    if (checkBoxes_) {
      item->setFlags(kRowFlags | Qt::ItemIsUserCheckable);
      item->setCheckState(0, Qt::Unchecked);
    }
    items.append(item);
  }
  addTopLevelItems(items);
}

ListItem* ListView::Item(int index) const {
  return index >= 0 && index < Count() ? AsItem(topLevelItem(index)) : nullptr;
}

std::vector<ListItem*> ListView::Items() const {
  std::vector<ListItem*> out;
  out.reserve(Count());
  for (int i = 0; i < Count(); ++i) out.push_back(AsItem(topLevelItem(i)));
  return out;
}

void ListView::RemoveItem(ListItem* item) {
  if (!item || item->treeWidget() != this) return;
  delete item;
}

void ListView::ClearItems() { clear(); }

// ---- Check boxes

void ListView::ShowCheck(ListItem* item) {
  // A counter, so a nested call cannot end the guard early.
  ++settingCheck_;
  if (checkBoxes_) {
    item->setFlags(kRowFlags | Qt::ItemIsUserCheckable);
    item->setCheckState(0, item->checked_ ? Qt::Checked : Qt::Unchecked);
  } else {
    item->setFlags(kRowFlags);
    // Dropping the role takes the box off the row; checked_ keeps the tick for when boxes return.
    item->setData(0, Qt::CheckStateRole, QVariant());
  }
  --settingCheck_;
}

void ListView::SetCheckBoxes(bool on) {
  if (checkBoxes_ == on) return;
  checkBoxes_ = on;
  for (int i = 0; i < Count(); ++i) ShowCheck(AsItem(topLevelItem(i)));
}

// Reads checked_, so rows still count as ticked while the boxes are hidden.
std::vector<ListItem*> ListView::CheckedItems() const {
  std::vector<ListItem*> out;
  for (int i = 0; i < Count(); ++i)
    if (AsItem(topLevelItem(i))->checked_) out.push_back(AsItem(topLevelItem(i)));
  return out;
}

// Only a change of column 0's check state that differs from checked_ gets through; changes made by
// ShowCheck are fenced by settingCheck_. A PartiallyChecked state counts as ticked.
void ListView::OnItemChanged(QTreeWidgetItem* changed, int column) {
  if (settingCheck_ > 0 || column != 0 || !checkBoxes_) return;
  ListItem* item = AsItem(changed);
  const QVariant state = item->data(0, Qt::CheckStateRole);
  if (!state.isValid()) return;
  const bool checked = state.value<Qt::CheckState>() != Qt::Unchecked;
  if (checked == item->checked_) return;
  item->checked_ = checked;
  emit ItemCheck(item);
}

// Rebuilds the style option for column 0 with this row's text and state, then asks the style where
// the check indicator lies in that cell.
ListItem* ListView::CheckBoxAt(const QPoint& viewportPoint) const {
  if (!checkBoxes_) return nullptr;
  QTreeWidgetItem* item = itemAt(viewportPoint);
  if (!item) return nullptr;
  const QModelIndex index = indexFromItem(item, 0);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  if (!item->text(0).isEmpty()) option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = item->text(0);
  option.checkState = item->checkState(0);
  const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
  return box.contains(viewportPoint) ? AsItem(item) : nullptr;
}

// ---- Selection

ListItem* ListView::SelectedItem() const {
  // Prefers the current row when it is selected; otherwise returns the first entry of
  // selectedItems().
  QTreeWidgetItem* current = currentItem();
  if (current && current->isSelected()) return AsItem(current);
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : AsItem(selected.first());
}

void ListView::SetSelectedItem(ListItem* item) {
  // Dropping the current item too means SelectedItem cannot fall back to it.
  if (!item) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  if (item->treeWidget() != this) return;
  // ClearAndSelect with Rows deselects every other row, in multi-select mode as well.
  setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::vector<ListItem*> ListView::SelectedItems() const {
  std::vector<ListItem*> out;
  for (int i = 0; i < Count(); ++i)
    if (topLevelItem(i)->isSelected()) out.push_back(AsItem(topLevelItem(i)));
  return out;
}

bool ListView::MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }

void ListView::SetMultiSelect(bool on) {
  setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::SetHideSelection(bool hide) {
  hideSelection_ = hide;
  ApplySelectionPalette();
}

void ListView::ApplySelectionPalette() {
  // Without focus the rows are drawn with the inactive colours: the row
  // colours hide the selection, the focused colours keep it showing.
  QPalette p = palette();
  // With hiding on, the inactive highlight takes the base and text colours, so unfocused selected
  // rows look plain. With it off, the active highlight is copied, so the selection looks the same
  // with or without focus.
  const QPalette::ColorGroup from = hideSelection_ ? QPalette::Inactive : QPalette::Active;
  p.setBrush(QPalette::Inactive, QPalette::Highlight,
             p.brush(from, hideSelection_ ? QPalette::Base : QPalette::Highlight));
  p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
             p.brush(from, hideSelection_ ? QPalette::Text : QPalette::HighlightedText));
  // setPalette raises a PaletteChange; this flag stops changeEvent from calling back in here.
  settingPalette_ = true;
  setPalette(p);
  settingPalette_ = false;
}

void ListView::changeEvent(QEvent* event) {
  QTreeWidget::changeEvent(event);
  // A new background colour (a card colours its lists by edit state) must
  // hide the selection too.
  if (event->type() == QEvent::PaletteChange && !settingPalette_) ApplySelectionPalette();
  // Whole texts are measured again in the new font.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    std::fill(wholeWidths_.begin(), wholeWidths_.end(), -1);
    ApplyColumnWidths();
  }
}

// ---- Sorting

void ListView::SortByColumn(int column, Qt::SortOrder order) {
  // The key is stored before sortItems, because ListItem::operator< reads SortKey() during the
  // sort.
  sortKey_ = column;
  sortOrder_ = order;
  sortedOnce_ = true;
  sortItems(column, order);
}

void ListView::SetSortOnColumnClick(bool on) {
  sortOnColumnClick_ = on;
  header()->setSortIndicatorShown(on);
}

void ListView::OnHeaderClicked(int column) {
  emit ColumnClick(column);
  if (!sortOnColumnClick_) return;
  // A second click on the column just sorted ascending sorts it descending; any other click sorts
  // ascending. ColumnClick is emitted even with sorting off.
  const bool reverse = sortedOnce_ && column == sortKey_ && sortOrder_ == Qt::AscendingOrder;
  SortByColumn(column, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---- Mouse

void ListView::mousePressEvent(QMouseEvent* event) {
  QTreeWidget::mousePressEvent(event);
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A quick second click on a check box is one more tick, not a double
  // click on the row.
  const bool onCheckBox = CheckBoxAt(event->position().toPoint()) != nullptr;
  QTreeWidget::mouseDoubleClickEvent(event);
  if (!onCheckBox) emit DblClick();
}

}  // namespace vx::ui
