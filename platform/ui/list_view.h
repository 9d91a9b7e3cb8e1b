#pragma once
// The report-style list view of the cards and windows: columns whose widths
// are given in per cent of the list's width (kept when the list is
// resized), zero-width columns that stay hidden (a row's record code
// travels in one), check boxes that can be shown or hidden while every row
// keeps its tick, rows with sub-items, colours, a tag and data per row,
// selection, and sorting by a column. Built on QTreeWidget.
//
// Columns are numbered from 0: column 0 holds the row's text, column j its
// sub-item j (SubItem(j)).
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>
#include <vector>

namespace vx::ui {

class ListView;

// One row. A pointer to a row stays valid until the row is removed or the
// rows are cleared.
class ListItem : public QTreeWidgetItem {
 public:
  QString Text() const { return text(0); }
  void SetText(const QString& text) { setText(0, text); }

  // Sub-item j is the text of column j (j >= 1); SubItem(0) is the text.
  QString SubItem(int column) const { return text(column); }
  void SetSubItem(int column, const QString& text) { setText(column, text); }

  // Colours of the row's text and of one sub-item; an invalid colour is the
  // list's own text colour.
  QColor ForeColor() const { return SubItemForeColor(0); }
  void SetForeColor(const QColor& color) { SetSubItemForeColor(0, color); }
  QColor SubItemForeColor(int column) const;
  void SetSubItemForeColor(int column, const QColor& color);

  bool Bold() const { return SubItemBold(0); }
  void SetBold(bool bold) { SetSubItemBold(0, bold); }
  bool SubItemBold(int column) const { return font(column).bold(); }
  void SetSubItemBold(int column, bool bold);

  // The tick of the row. It is kept while the list shows no check boxes.
  // Setting it raises no ItemCheck; only the user's ticking does.
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  bool Selected() const { return isSelected(); }
  void SetSelected(bool selected);

  const QString& Tag() const { return tag_; }
  void SetTag(const QString& tag) { tag_ = tag; }
  const QVariant& Data() const { return data_; }
  void SetData(const QVariant& data) { data_ = data; }

  int Index() const;  // the row's position, from 0; -1 outside a list
  void EnsureVisible();
  ListView* List() const;

  // Orders rows by the text of the list's sort column, as the tree view
  // orders sorted nodes (case-insensitive, Russian alphabet).
  bool operator<(const QTreeWidgetItem& other) const override;

 private:
  friend class ListView;
  ListItem() : QTreeWidgetItem(QTreeWidgetItem::UserType + 2) {}

  bool checked_ = false;
  QString tag_;
  QVariant data_;
};

class ListView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit ListView(QWidget* parent = nullptr);
  ~ListView() override;

  // ---- Columns
  // Adds a column whose width is `widthPercent` per cent of the list's inner
  // width (0 hides it); returns its number. The widths need not add up to
  // 100: wider columns bring a horizontal scroll bar.
  int AddColumn(const QString& header, double widthPercent);
  // Removes every column; the rows stay (with their texts).
  void ClearColumns();
  int ColumnCount() const { return static_cast<int>(percents_.size()); }
  QString ColumnText(int column) const;
  void SetColumnText(int column, const QString& text);
  double ColumnWidthPercent(int column) const;
  void SetColumnWidthPercent(int column, double percent);
  // The column's width in pixels at this moment; 0 for a hidden column.
  int ColumnWidth(int column) const;
  // Keeps a shown column wide enough to show each of `texts` whole, as the
  // list draws a cell (its font, the cell's margins): the column is never
  // narrower than the widest of them. Where the columns would then pass the
  // list's width, columns that keep whole texts give up what they have
  // beyond their widest text, left first; only what is still too wide
  // makes the list scroll sideways. No texts drop the rule, and so does
  // clearing the columns.
  void SetColumnWholeTexts(int column, const QStringList& texts);

  // ---- Rows
  ListItem* AddItem(const QString& text);
  // Adds rows of texts (column 0 first) in one step, for long lists.
  void AddItems(const std::vector<std::vector<QString>>& rows);
  int Count() const { return topLevelItemCount(); }
  ListItem* Item(int index) const;  // nullptr outside 0 .. Count() - 1
  std::vector<ListItem*> Items() const;
  void RemoveItem(ListItem* item);
  void ClearItems();

  // ---- Check boxes
  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool on);
  std::vector<ListItem*> CheckedItems() const;

  // ---- Selection
  // The selected row (with several selected, the current one among them),
  // or nullptr.
  ListItem* SelectedItem() const;
  void SetSelectedItem(ListItem* item);  // nullptr clears the selection
  std::vector<ListItem*> SelectedItems() const;
  bool MultiSelect() const;
  void SetMultiSelect(bool on);
  // Whether the selected rows lose their highlight while the list has no
  // focus (on by default).
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool hide);

  // ---- Sorting
  // Orders the rows by the text of a column; equal texts keep their order.
  void SortByColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
  int SortKey() const { return sortKey_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }
  // Whether a click on a column header sorts by that column (a second click
  // on the same column reverses the order). Off by default: the click is
  // only reported by ColumnClick.
  bool SortOnColumnClick() const { return sortOnColumnClick_; }
  void SetSortOnColumnClick(bool on);

 signals:
  void ItemClick(vx::ui::ListItem* item);
  // The user ticked or unticked a row; the handler may set it back.
  void ItemCheck(vx::ui::ListItem* item);
  void ColumnClick(int column);
  void DblClick();
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewportPoint);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewportPoint);

 protected:
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class ListItem;
  ListItem* NewItem(const QString& text);
  void ShowCheck(ListItem* item);
  void ApplyColumnWidths();
  void ApplySelectionPalette();
  void OnItemChanged(QTreeWidgetItem* item, int column);
  void OnSectionResized(int column, int oldSize, int newSize);
  void OnHeaderClicked(int column);
  // The row whose check box lies under a viewport point, or nullptr.
  ListItem* CheckBoxAt(const QPoint& viewportPoint) const;

  // The room the widest of a column's whole texts needs, in pixels; -1
  // until measured (again after a change of font or style).
  int WholeTextsWidth(int column) const;

  std::vector<double> percents_;
  std::vector<QStringList> wholeTexts_;
  mutable std::vector<int> wholeWidths_;
  bool checkBoxes_ = false;
  bool hideSelection_ = true;
  bool sortOnColumnClick_ = false;
  int sortKey_ = 0;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool sortedOnce_ = false;
  int settingCheck_ = 0;  // > 0 while the program sets check states
  bool applyingWidths_ = false;
  bool settingPalette_ = false;
};

}  // namespace vx::ui
