#include "platform/ui/tree_view.h"

#include <QCollator>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <system_error>
#include <thread>

namespace vx::ui {

void RaiseUiError(int number) {
  switch (number) {
    case err::ElementNotFound: throw UiError(number, "Элемент не найден");
    case err::KeyNotUnique: throw UiError(number, "Ключ не уникален в коллекции");
    default: throw UiError(number, "Ошибка, определяемая приложением или объектом");
  }
}

namespace {

// Made with its rules loaded (the first comparison loads them, about a
// millisecond), so that it is only read once made.
const QCollator& Collator() {
  static const QCollator collator = [] {
    QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.compare(QStringLiteral("а"), QStringLiteral("б"));
    return c;
  }();
  return collator;
}

// The first tree made has the collator made beside it, in a thread of its
// own, while the tree is filled; a tree that sorts first waits for it.
void PrepareCollator() {
  static const std::jthread preparing = []() -> std::jthread {
    try {
      return std::jthread([] { Collator(); });
    } catch (const std::system_error&) {
      return {};  // no thread to be had: the first sort makes it
    }
  }();
}

TreeNode* AsNode(QTreeWidgetItem* item) { return static_cast<TreeNode*>(item); }

bool IsInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* top) {
  for (; item; item = item->parent())
    if (item == top) return true;
  return false;
}

// The items in the sorted nodes' order (equal texts keep their order).
// Texts that come in order already (records read in the order they show)
// cost one comparison each.
QList<QTreeWidgetItem*> SortedByText(const QList<QTreeWidgetItem*>& items) {
  const auto before = [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    return Collator().compare(static_cast<const TreeNode*>(a)->Text(), static_cast<const TreeNode*>(b)->Text()) < 0;
  };
  if (std::is_sorted(items.begin(), items.end(), before)) return items;
  QList<QTreeWidgetItem*> ordered = items;
  std::stable_sort(ordered.begin(), ordered.end(), before);
  return ordered;
}

const QFont& BoldFont() {
  static const QFont font = [] {
    QFont f;
    f.setBold(true);  // only the weight is set: the rest is the tree's font
    return f;
  }();
  return font;
}

}  // namespace

// ---- TreeNode ----------------------------------------------------------

TreeNode::TreeNode(KeyedTreeView* tree, QString key, const QString& text)
    : QTreeWidgetItem(QTreeWidgetItem::UserType + 1), tree_(tree), key_(std::move(key)), text_(text) {}

KeyedTreeView* TreeNode::Tree() const { return tree_; }

QVariant TreeNode::data(int column, int role) const {
  if (column == 0) {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: return text_;
      case Qt::ForegroundRole: return color_.isValid() ? QVariant(QBrush(color_)) : QVariant();
      case Qt::FontRole: return bold_ ? QVariant(BoldFont()) : QVariant();
      default: break;
    }
  }
  return QTreeWidgetItem::data(column, role);
}

void TreeNode::setData(int column, int role, const QVariant& value) {
  if (column == 0) {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: SetText(value.toString()); return;
      case Qt::ForegroundRole: SetForeColor(value.isValid() ? value.value<QBrush>().color() : QColor()); return;
      case Qt::FontRole: SetBold(value.isValid() && value.value<QFont>().bold()); return;
      default: break;
    }
  }
  QTreeWidgetItem::setData(column, role, value);
}

void TreeNode::SetText(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  emitDataChanged();
}

QColor TreeNode::ForeColor() const { return color_; }

void TreeNode::SetForeColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  emitDataChanged();
}

void TreeNode::SetBold(bool bold) {
  if (bold_ == bold) return;
  bold_ = bold;
  emitDataChanged();
}

void TreeNode::SetExpanded(bool expanded) {
  tree_->Attach(this);
  setExpanded(expanded);
}

void TreeNode::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (sorted && Tree()) Tree()->SortChildren(this);
}

bool TreeNode::Selected() const { return Tree() && Tree()->SelectedNode() == this; }

void TreeNode::SetSelected(bool selected) {
  KeyedTreeView* tree = Tree();
  if (!tree) return;
  if (selected)
    tree->SetSelectedNode(this);
  else if (tree->SelectedNode() == this)
    tree->SetSelectedNode(nullptr);
}

int TreeNode::Children() const {
  const QList<QTreeWidgetItem*>* waiting = tree_->Pending(const_cast<TreeNode*>(this));
  return childCount() + static_cast<int>(waiting ? waiting->size() : 0);
}

TreeNode* TreeNode::Child() const {
  tree_->Flush(const_cast<TreeNode*>(this));
  return childCount() ? AsNode(child(0)) : nullptr;
}

TreeNode* TreeNode::ChildAt(int index) const {
  tree_->Flush(const_cast<TreeNode*>(this));
  return AsNode(child(index));
}

TreeNode* TreeNode::Next() const {
  QTreeWidgetItem* p = tree_->ParentItem(this);
  tree_->Flush(p);
  const int i = p->indexOfChild(const_cast<TreeNode*>(this));
  return i + 1 < p->childCount() ? AsNode(p->child(i + 1)) : nullptr;
}

TreeNode* TreeNode::Previous() const {
  QTreeWidgetItem* p = tree_->ParentItem(this);
  tree_->Flush(p);
  const int i = p->indexOfChild(const_cast<TreeNode*>(this));
  return i > 0 ? AsNode(p->child(i - 1)) : nullptr;
}

TreeNode* TreeNode::Parent() const {
  QTreeWidgetItem* p = tree_->ParentItem(this);
  return p == tree_->invisibleRootItem() ? nullptr : AsNode(p);
}

std::vector<TreeNode*> TreeNode::ChildNodes() const {
  tree_->Flush(const_cast<TreeNode*>(this));
  std::vector<TreeNode*> out;
  out.reserve(childCount());
  for (int i = 0; i < childCount(); ++i) out.push_back(AsNode(child(i)));
  return out;
}

void TreeNode::EnsureVisible() {
  KeyedTreeView* tree = Tree();
  tree->Attach(this);
  for (QTreeWidgetItem* p = parent(); p; p = p->parent())
    if (!p->isExpanded()) p->setExpanded(true);
  tree->scrollToItem(this);
}

// ---- KeyedTreeView -----------------------------------------------------

KeyedTreeView::KeyedTreeView(QWidget* parent) : QTreeWidget(parent) {
  PrepareCollator();
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  setTextElideMode(Qt::ElideNone);
  // Long texts widen the column and bring a horizontal scroll bar, as the
  // program's trees do, rather than being cut.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { emit Expand(AsNode(item)); });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { emit Collapse(AsNode(item)); });
}

KeyedTreeView::~KeyedTreeView() {
  for (auto& [parent, nodes] : pending_) qDeleteAll(nodes);
}

QString KeyedTreeView::Folded(const QString& key) {
  // Full case folding, with ASCII letters then made capitals: the program's
  // keys ("A2000001") are plain ASCII capitals and come back as they are,
  // without a copy, and keys that fold alike still end alike.
  const auto isPlain = [](QChar c) { return c.unicode() < 0x80 && !(c >= u'a' && c <= u'z'); };
  if (std::all_of(key.begin(), key.end(), isPlain)) return key;
  QString folded = key.toCaseFolded();
  for (QChar& c : folded)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  return folded;
}

QTreeWidgetItem* KeyedTreeView::ParentItem(const TreeNode* node) const {
  if (node->pendingParent_) return node->pendingParent_;
  return node->parent() ? node->parent() : invisibleRootItem();
}

KeyedTreeView::PendingList::iterator KeyedTreeView::PendingEntry(QTreeWidgetItem* parent) {
  return std::find_if(pending_.begin(), pending_.end(), [parent](const auto& p) { return p.first == parent; });
}

QList<QTreeWidgetItem*>* KeyedTreeView::Pending(QTreeWidgetItem* parent) {
  const auto it = PendingEntry(parent);
  return it == pending_.end() ? nullptr : &it->second;
}

void KeyedTreeView::Flush(QTreeWidgetItem* parent) {
  const auto it = PendingEntry(parent);
  if (it == pending_.end()) return;
  QList<QTreeWidgetItem*> nodes = std::move(it->second);
  pending_.erase(it);
  for (QTreeWidgetItem* node : nodes) AsNode(node)->pendingParent_ = nullptr;
  const bool sorted = parent == invisibleRootItem() ? rootSorted_ : AsNode(parent)->sorted_;
  // Into a parent without children they go in already in order; among
  // existing children, the whole family is sorted again.
  const bool alone = parent->childCount() == 0;
  if (sorted && alone) nodes = SortedByText(nodes);
  parent->addChildren(nodes);
  if (sorted && !alone) SortChildren(parent);
}

void KeyedTreeView::FlushAll() {
  while (!pending_.empty()) Flush(pending_.front().first);
}

void KeyedTreeView::Attach(TreeNode* node) {
  if (node->treeWidget() != this) FlushAll();
}

void KeyedTreeView::EndBatch() {
  if (batch_ > 0 && --batch_ == 0) FlushAll();
}

int KeyedTreeView::CompareText(const QString& a, const QString& b) { return Collator().compare(a, b); }

TreeNode* KeyedTreeView::Find(const QString& key) const {
  if (key.isEmpty()) return nullptr;
  return byKey_.value(Folded(key), nullptr);
}

TreeNode* KeyedTreeView::Node(const QString& key) const {
  TreeNode* node = Find(key);
  if (!node) RaiseUiError(err::ElementNotFound);
  return node;
}

int KeyedTreeView::SortedPosition(QTreeWidgetItem* parent, const QString& text) const {
  int lo = 0, hi = parent->childCount();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareText(text, AsNode(parent->child(mid))->Text()) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

TreeNode* KeyedTreeView::Add(const QString& relativeKey, Relation relation, const QString& key,
                             const QString& text) {
  TreeNode* relative = nullptr;
  if (!relativeKey.isEmpty()) {
    relative = Find(relativeKey);
    if (!relative) RaiseUiError(err::ElementNotFound);
  }
  if (!key.isEmpty() && byKey_.contains(Folded(key))) RaiseUiError(err::KeyNotUnique);

  QTreeWidgetItem* parent = invisibleRootItem();
  int index = -1;  // -1: after the last child
  if (!relative) {
    if (relation == Relation::First) index = 0;
  } else if (relation == Relation::Child) {
    parent = relative;
  } else {
    parent = ParentItem(relative);
    Flush(parent);
    const int at = parent->indexOfChild(relative);
    switch (relation) {
      case Relation::First: index = 0; break;
      case Relation::Last: index = parent->childCount(); break;
      case Relation::Next: index = at + 1; break;
      case Relation::Previous: index = at; break;
      case Relation::Child: break;
    }
  }
  const bool sorted = parent == invisibleRootItem() ? rootSorted_ : AsNode(parent)->sorted_;
  auto* node = new TreeNode(this, key, text);
  const bool shown = parent == invisibleRootItem() || parent->treeWidget() == this;
  if (batch_ > 0 && shown && (index < 0 || sorted)) {
    // At the end (or in a sorted parent's order): it waits with the others.
    auto it = PendingEntry(parent);
    if (it == pending_.end()) it = pending_.insert(pending_.end(), {parent, {}});
    it->second.append(node);
    node->pendingParent_ = parent;
  } else {
    Flush(parent);
    if (sorted)
      index = SortedPosition(parent, text);
    else if (index < 0)
      index = parent->childCount();
    parent->insertChild(index, node);
  }
  if (!key.isEmpty()) byKey_.insert(Folded(key), node);
  return node;
}

void KeyedTreeView::Unregister(QTreeWidgetItem* item) {
  auto* node = AsNode(item);
  if (!node->key_.isEmpty()) byKey_.remove(Folded(node->key_));
  for (int i = 0; i < item->childCount(); ++i) Unregister(item->child(i));
}

void KeyedTreeView::Remove(const QString& key) { Remove(Node(key)); }

void KeyedTreeView::Remove(TreeNode* node) {
  if (!node || node->Tree() != this) return;
  FlushAll();
  const bool hadSelected = IsInSubtree(currentItem(), node);
  Unregister(node);
  delete node;
  RestoreSelectionAfterRemoval(hadSelected);
}

void KeyedTreeView::RestoreSelectionAfterRemoval(bool hadSelected) {
  // The view moves its current item to a neighbour of the removed one; that
  // neighbour becomes the selected node.
  if (hadSelected && currentItem()) currentItem()->setSelected(true);
}

void KeyedTreeView::Clear() {
  for (auto& [parent, nodes] : pending_) qDeleteAll(nodes);
  pending_.clear();
  // A tree is mostly cleared to be filled again with about as many nodes.
  const qsizetype nodes = byKey_.size();
  byKey_.clear();
  byKey_.reserve(nodes);
  clear();
}

int KeyedTreeView::Count() const {
  const_cast<KeyedTreeView*>(this)->FlushAll();
  int n = 0;
  for (QTreeWidgetItemIterator it(const_cast<KeyedTreeView*>(this)); *it; ++it) ++n;
  return n;
}

std::vector<TreeNode*> KeyedTreeView::RootNodes() const {
  const_cast<KeyedTreeView*>(this)->Flush(invisibleRootItem());
  std::vector<TreeNode*> out;
  out.reserve(topLevelItemCount());
  for (int i = 0; i < topLevelItemCount(); ++i) out.push_back(AsNode(topLevelItem(i)));
  return out;
}

TreeNode* KeyedTreeView::SelectedNode() const {
  QTreeWidgetItem* item = currentItem();
  return item && item->isSelected() ? AsNode(item) : nullptr;
}

void KeyedTreeView::SetSelectedNode(TreeNode* node) {
  if (!node) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  if (node->Tree() != this) return;
  Attach(node);
  setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

void KeyedTreeView::SetSorted(bool sorted) {
  rootSorted_ = sorted;
  if (sorted) SortChildren(invisibleRootItem());
}

void KeyedTreeView::SortChildren(QTreeWidgetItem* parent) {
  if (parent->childCount() == 0) {
    // Only waiting children, if any: they are ordered where they wait.
    if (QList<QTreeWidgetItem*>* waiting = Pending(parent); waiting && waiting->size() > 1)
      *waiting = SortedByText(*waiting);
    return;
  }
  Flush(parent);
  const int n = parent->childCount();
  if (n < 2) return;
  QList<QTreeWidgetItem*> children;
  children.reserve(n);
  for (int i = 0; i < n; ++i) children.append(parent->child(i));
  const QList<QTreeWidgetItem*> ordered = SortedByText(children);
  if (ordered == children) return;
  if (parent != invisibleRootItem() && parent->treeWidget() != this) {
    // Not in the tree yet: no view state to keep.
    parent->takeChildren();
    parent->addChildren(ordered);
    return;
  }

  // Taking the children out forgets their view state; keep it across.
  QList<QTreeWidgetItem*> expanded;
  QList<QTreeWidgetItem*> selected;
  for (QTreeWidgetItem* child : children) {
    for (QTreeWidgetItemIterator it(child); *it && IsInSubtree(*it, child); ++it) {
      if ((*it)->isExpanded()) expanded.append(*it);
      if ((*it)->isSelected()) selected.append(*it);
    }
  }
  QTreeWidgetItem* current = currentItem();
  const bool currentMoves = current && current != parent && IsInSubtree(current, parent);

  const bool wasBlocked = blockSignals(true);
  parent->takeChildren();
  parent->addChildren(ordered);
  for (QTreeWidgetItem* item : expanded) item->setExpanded(true);
  if (currentMoves) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* item : selected) item->setSelected(true);
  blockSignals(wasBlocked);
}

TreeNode* KeyedTreeView::HitTest(const QPoint& viewportPoint) const {
  QTreeWidgetItem* item = itemAt(viewportPoint);
  if (!item) return nullptr;
  const QRect cell = visualItemRect(item);
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const QFont itemFont = item->font(0).resolve(font());
  int width = QFontMetrics(itemFont).horizontalAdvance(AsNode(item)->Text()) + 2 * margin;
  if (!item->icon(0).isNull()) width += iconSize().width() + margin;
  if (viewportPoint.x() < cell.left() || viewportPoint.x() >= cell.left() + width) return nullptr;
  return AsNode(item);
}

TreeNode* KeyedTreeView::NodeOnRow(const QPoint& viewportPoint) const {
  QTreeWidgetItem* item = itemAt(viewportPoint);
  // A click on the expand sign or the indentation is no click on the node.
  return item && viewportPoint.x() >= visualItemRect(item).left() ? AsNode(item) : nullptr;
}

void KeyedTreeView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::RightButton && !rightClickSelects_) {
    // The selection stays where it was; only the event is reported.
    event->accept();
    emit MouseDown(event->button(), event->modifiers(), p);
    return;
  }
  QTreeWidget::mousePressEvent(event);
  emit MouseDown(event->button(), event->modifiers(), p);
  if (event->button() != Qt::LeftButton) return;
  if (TreeNode* node = NodeOnRow(p)) emit NodeClick(node);
}

void KeyedTreeView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  QTreeWidget::mouseReleaseEvent(event);
  emit MouseUp(event->button(), event->modifiers(), p);
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  if (TreeNode* node = NodeOnRow(p)) emit NodeMouseClick(node, event->button());
}

void KeyedTreeView::SetLines(bool on) {
  if (lines_ == on) return;
  lines_ = on;
  viewport()->update();
}

void KeyedTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  if (!lines_) {
    QTreeWidget::drawBranches(painter, rect, index);
    return;
  }
  const QTreeWidgetItem* item = itemFromIndex(index);
  if (!item) return;
  const int indent = indentation();
  const int midY = rect.top() + rect.height() / 2;
  painter->save();
  QPen dots(QColor(128, 128, 128), 0, Qt::DotLine);
  painter->setPen(dots);
  // Whether a node has a sibling after it (a root node among the roots).
  auto hasNext = [this](const QTreeWidgetItem* n) {
    const QTreeWidgetItem* parent = n->parent();
    const int count = parent ? parent->childCount() : topLevelItemCount();
    const int at = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(n)) : indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(n));
    return at + 1 < count;
  };
  auto hasPrevious = [this](const QTreeWidgetItem* n) {
    const QTreeWidgetItem* parent = n->parent();
    return (parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(n)) : indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(n))) > 0;
  };
  // The node's own column: the line up to its parent (or its previous
  // root), the line on to its next sibling, and the line to its text.
  QRect column(rect.right() + 1 - indent, rect.top(), indent, rect.height());
  const int midX = column.left() + indent / 2;
  const bool isRoot = !item->parent();
  if (!isRoot || hasPrevious(item)) painter->drawLine(midX, rect.top(), midX, midY);
  if (hasNext(item)) painter->drawLine(midX, midY, midX, rect.bottom());
  painter->drawLine(midX, midY, column.right(), midY);
  // The columns of the ancestors: a line through for each one that has a
  // sibling still to come below.
  int x = midX - indent;
  for (const QTreeWidgetItem* up = item->parent(); up && x >= rect.left(); up = up->parent(), x -= indent)
    if (hasNext(up)) painter->drawLine(x, rect.top(), x, rect.bottom());
  // The plus or minus box.
  if (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) {
    const int half = 4;
    const QRect box(midX - half, midY - half, 2 * half, 2 * half);
    painter->setPen(QPen(palette().color(QPalette::Dark), 0));
    painter->setBrush(palette().color(QPalette::Base));
    painter->drawRect(box);
    painter->setPen(QPen(palette().color(QPalette::Text), 0));
    painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
    if (!item->isExpanded()) painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
  }
  painter->restore();
}

void KeyedTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  QTreeWidget::mouseDoubleClickEvent(event);
  emit DblClick(AsNode(itemAt(p)));
}

}  // namespace vx::ui
