#include "platform/ui/tree_view.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <algorithm>
#include <system_error>
#include <thread>
#include <unordered_map>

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

bool IsInSubtree(const TreeNode* node, const TreeNode* top) {
  for (; node; node = node->Parent())
    if (node == top) return true;
  return false;
}

// The nodes in the sorted nodes' order (equal texts keep their order).
// Texts that come in order already (records read in the order they show)
// cost one comparison each.
std::vector<TreeNode*> SortedByText(const std::vector<TreeNode*>& nodes) {
  const auto before = [](const TreeNode* a, const TreeNode* b) { return Collator().compare(a->Text(), b->Text()) < 0; };
  if (std::is_sorted(nodes.begin(), nodes.end(), before)) return nodes;
  std::vector<TreeNode*> ordered = nodes;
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

// ---- KeyedTreeModel ----------------------------------------------------

// The model the view shows: its items are the nodes (an index carries its
// node), one column. Every change to the children of a node that shows goes
// through it, so that the view and its selection follow.
class KeyedTreeModel final : public QAbstractItemModel {
 public:
  explicit KeyedTreeModel(KeyedTreeView* tree) : QAbstractItemModel(tree), tree_(tree) {}

  static TreeNode* NodeOf(const QModelIndex& index) { return static_cast<TreeNode*>(index.internalPointer()); }

  QModelIndex IndexOf(const TreeNode* node) const {
    if (node == &tree_->root_) return {};
    return createIndex(node->row_, 0, const_cast<TreeNode*>(node));
  }

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    const TreeNode* p = parent.isValid() ? NodeOf(parent) : &tree_->root_;
    if (column != 0 || row < 0 || row >= static_cast<int>(p->children_.size())) return {};
    return createIndex(row, 0, p->children_[static_cast<size_t>(row)]);
  }

  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    return IndexOf(NodeOf(child)->parent_);
  }

  int rowCount(const QModelIndex& parent) const override {
    if (parent.column() > 0) return 0;
    const TreeNode* p = parent.isValid() ? NodeOf(parent) : &tree_->root_;
    return static_cast<int>(p->children_.size());
  }

  int columnCount(const QModelIndex&) const override { return 1; }

  bool hasChildren(const QModelIndex& parent) const override { return rowCount(parent) > 0; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const TreeNode* node = NodeOf(index);
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: return node->text_;
      case Qt::ForegroundRole: return node->color_.isValid() ? QVariant(QBrush(node->color_)) : QVariant();
      case Qt::FontRole: return node->bold_ ? QVariant(BoldFont()) : QVariant();
      case Qt::CheckStateRole:
        if (!node->checkable_) return {};
        return node->checked_ ? Qt::Checked : Qt::Unchecked;
      default: return {};
    }
  }

  // The view's way in for the user's ticks.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    TreeNode* node = NodeOf(index);
    if (!node->checkable_) return false;
    const bool checked = value.toInt() == Qt::Checked;
    node->SetChecked(checked);
    emit tree_->NodeCheck(node, checked);
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (NodeOf(index)->checkable_) f |= Qt::ItemIsUserCheckable;
    return f;
  }

  // The rows first to last of a parent changed in the roles given.
  void Changed(TreeNode* parent, int first, int last, unsigned roles) {
    QList<int> changed;
    if (roles & TreeNode::kTextRole) changed << Qt::DisplayRole << Qt::EditRole;
    if (roles & TreeNode::kColorRole) changed << Qt::ForegroundRole;
    if (roles & TreeNode::kFontRole) changed << Qt::FontRole;
    if (roles & TreeNode::kCheckRole) changed << Qt::CheckStateRole;
    const auto& children = parent->children_;
    emit dataChanged(IndexOf(children[static_cast<size_t>(first)]), IndexOf(children[static_cast<size_t>(last)]),
                     changed);
  }

  void Insert(TreeNode* parent, int at, const std::vector<TreeNode*>& nodes) {
    const int n = static_cast<int>(nodes.size());
    beginInsertRows(IndexOf(parent), at, at + n - 1);
    parent->Link(at, nodes);
    endInsertRows();
  }

  void Take(TreeNode* node) {
    beginRemoveRows(IndexOf(node->parent_), node->row_, node->row_);
    node->Unlink();
    endRemoveRows();
  }

  // The children of a parent in a new order; the view keeps its expanded
  // nodes, its selection and its current node across.
  void Reorder(TreeNode* parent, std::vector<TreeNode*> ordered) {
    const QList<QPersistentModelIndex> parents{QPersistentModelIndex(IndexOf(parent))};
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    parent->Reorder(std::move(ordered));
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) after.append(createIndex(NodeOf(i)->row_, i.column(), NodeOf(i)));
    changePersistentIndexList(before, after);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
  }

  // Every root node deleted.
  void Reset() {
    beginResetModel();
    tree_->root_.DeleteChildren();
    endResetModel();
  }

 private:
  KeyedTreeView* tree_;
};

// ---- TreeNode ----------------------------------------------------------

TreeNode::TreeNode(KeyedTreeView* tree, QString key, const QString& text)
    : tree_(tree), key_(std::move(key)), text_(text) {}

TreeNode::~TreeNode() {
  if (changedAt_ >= 0) tree_->DropChange(this);
  DeleteChildren();
}

void TreeNode::DeleteChildren() {
  for (TreeNode* child : children_) delete child;
  children_.clear();
}

void TreeNode::Link(int at, const std::vector<TreeNode*>& nodes) {
  for (TreeNode* node : nodes) node->parent_ = this;
  children_.insert(children_.begin() + at, nodes.begin(), nodes.end());
  Renumber(static_cast<size_t>(at));
}

void TreeNode::Unlink() {
  TreeNode* parent = parent_;
  parent->children_.erase(parent->children_.begin() + row_);
  parent->Renumber(static_cast<size_t>(row_));
  parent_ = nullptr;
}

void TreeNode::Reorder(std::vector<TreeNode*> ordered) {
  children_ = std::move(ordered);
  Renumber(0);
  tree_->Touch();
}

void TreeNode::Renumber(size_t from) {
  for (size_t i = from; i < children_.size(); ++i) children_[i]->row_ = static_cast<int>(i);
}

void TreeNode::Changed(unsigned roles) {
  if (!tree_->Shows(this)) return;
  if (tree_->batch_ > 0) {
    tree_->HoldChange(this, roles);
    return;
  }
  tree_->model_->Changed(parent_, row_, row_, roles);
}

template <typename T>
void TreeNode::Assign(T& member, const T& value, unsigned roles) {
  if (member == value) return;
  member = value;
  tree_->Touch();
  Changed(roles);
}

void TreeNode::SetTag(const QString& tag) {
  if (tag_ == tag) return;
  tag_ = tag;
  tree_->Touch();
}

void TreeNode::SetText(const QString& text) { Assign(text_, text, kTextRole); }
void TreeNode::SetForeColor(const QColor& color) { Assign(color_, color, kColorRole); }
void TreeNode::SetBold(bool bold) { Assign(bold_, bold, kFontRole); }
void TreeNode::SetCheckable(bool on) { Assign(checkable_, on, kCheckRole); }
void TreeNode::SetChecked(bool on) { Assign(checked_, on, kCheckRole); }

bool TreeNode::Expanded() const { return tree_->Shows(this) && tree_->isExpanded(tree_->IndexOf(this)); }

void TreeNode::SetExpanded(bool expanded) {
  tree_->Attach(this);
  tree_->setExpanded(tree_->IndexOf(this), expanded);
}

void TreeNode::SetSorted(bool sorted) {
  if (sorted_ != sorted) tree_->Touch();
  sorted_ = sorted;
  if (sorted) tree_->SortChildren(this);
}

bool TreeNode::Selected() const { return tree_->SelectedNode() == this; }

void TreeNode::SetSelected(bool selected) {
  if (selected)
    tree_->SetSelectedNode(this);
  else if (tree_->SelectedNode() == this)
    tree_->SetSelectedNode(nullptr);
}

int TreeNode::Children() const {
  const std::vector<TreeNode*>* waiting = tree_->Pending(this);
  return static_cast<int>(children_.size() + (waiting ? waiting->size() : 0));
}

TreeNode* TreeNode::Child() const { return ChildAt(0); }

TreeNode* TreeNode::ChildAt(int index) const {
  tree_->Flush(const_cast<TreeNode*>(this));
  return index >= 0 && index < static_cast<int>(children_.size()) ? children_[static_cast<size_t>(index)] : nullptr;
}

TreeNode* TreeNode::Next() const {
  TreeNode* p = tree_->ParentItem(this);
  tree_->Flush(p);
  return row_ + 1 < static_cast<int>(p->children_.size()) ? p->children_[static_cast<size_t>(row_ + 1)] : nullptr;
}

TreeNode* TreeNode::Previous() const {
  TreeNode* p = tree_->ParentItem(this);
  tree_->Flush(p);
  return row_ > 0 ? p->children_[static_cast<size_t>(row_ - 1)] : nullptr;
}

TreeNode* TreeNode::Parent() const {
  TreeNode* p = tree_->ParentItem(this);
  return p == &tree_->root_ ? nullptr : p;
}

std::vector<TreeNode*> TreeNode::ChildNodes() const {
  tree_->Flush(const_cast<TreeNode*>(this));
  return children_;
}

void TreeNode::EnsureVisible() {
  tree_->Attach(this);
  for (TreeNode* p = parent_; p && p != &tree_->root_; p = p->parent_)
    if (!p->Expanded()) p->SetExpanded(true);
  tree_->scrollTo(tree_->IndexOf(this));
}

// ---- KeyedTreeView -----------------------------------------------------

KeyedTreeView::KeyedTreeView(QWidget* parent)
    : QTreeView(parent), root_(this, QString(), QString()), model_(new KeyedTreeModel(this)) {
  PrepareCollator();
  setModel(model_);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  setTextElideMode(Qt::ElideNone);
  // Long texts widen the column and bring a horizontal scroll bar, as the
  // program's trees do, rather than being cut.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { emit Expand(NodeAt(i)); });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { emit Collapse(NodeAt(i)); });
}

// The nodes go while the view can still be told.
KeyedTreeView::~KeyedTreeView() { DeleteNodes(); }

void KeyedTreeView::Touch() {
  // One count for every tree: a number no tree has had before.
  static std::uint64_t last = 0;
  revision_ = ++last;
}

void KeyedTreeView::DeleteNodes() {
  Touch();
  // Every node goes: no held change is told.
  for (TreeNode* node : changed_) node->changedAt_ = -1;
  changed_.clear();
  for (auto& [parent, nodes] : pending_)
    for (TreeNode* node : nodes) delete node;
  pending_.clear();
  model_->Reset();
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

QModelIndex KeyedTreeView::IndexOf(const TreeNode* node) const {
  if (!node || node->tree_ != this || !Shows(node)) return {};
  return model_->IndexOf(node);
}

TreeNode* KeyedTreeView::NodeAt(const QModelIndex& index) const {
  return index.isValid() && index.model() == model_ ? KeyedTreeModel::NodeOf(index) : nullptr;
}

bool KeyedTreeView::Shows(const TreeNode* node) const {
  for (; node != &root_; node = node->parent_)
    if (!node || !node->parent_) return false;
  return true;
}

TreeNode* KeyedTreeView::ParentItem(const TreeNode* node) const {
  return node->pendingParent_ ? node->pendingParent_ : node->parent_;
}

KeyedTreeView::PendingList::iterator KeyedTreeView::PendingEntry(const TreeNode* parent) {
  return std::find_if(pending_.begin(), pending_.end(), [parent](const auto& p) { return p.first == parent; });
}

std::vector<TreeNode*>* KeyedTreeView::Pending(const TreeNode* parent) {
  const auto it = PendingEntry(parent);
  return it == pending_.end() ? nullptr : &it->second;
}

void KeyedTreeView::InsertChildren(TreeNode* parent, int at, std::vector<TreeNode*> nodes) {
  if (nodes.empty()) return;
  if (Shows(parent)) {
    model_->Insert(parent, at, nodes);
    return;
  }
  parent->Link(at, nodes);
}

void KeyedTreeView::Flush(TreeNode* parent) {
  const auto it = PendingEntry(parent);
  if (it == pending_.end()) return;
  std::vector<TreeNode*> nodes = std::move(it->second);
  pending_.erase(it);
  for (TreeNode* node : nodes) node->pendingParent_ = nullptr;
  // Into a parent without children they go in already in order; among
  // existing children, the whole family is sorted again.
  const bool alone = parent->children_.empty();
  if (parent->sorted_ && alone) nodes = SortedByText(nodes);
  InsertChildren(parent, static_cast<int>(parent->children_.size()), std::move(nodes));
  if (parent->sorted_ && !alone) SortChildren(parent);
}

void KeyedTreeView::FlushAll() {
  while (!pending_.empty()) Flush(pending_.front().first);
}

void KeyedTreeView::Attach(TreeNode* node) {
  if (!Shows(node)) FlushAll();
}

void KeyedTreeView::EndBatch() {
  if (batch_ > 0 && --batch_ == 0) {
    FlushAll();
    TellChanges();
  }
}

void KeyedTreeView::HoldChange(TreeNode* node, unsigned roles) {
  if (node->changedAt_ < 0) {
    node->changedAt_ = static_cast<int>(changed_.size());
    changed_.push_back(node);
  }
  node->changedRoles_ |= roles;
}

void KeyedTreeView::DropChange(TreeNode* node) {
  const auto at = static_cast<size_t>(node->changedAt_);
  changed_[at] = changed_.back();
  changed_[at]->changedAt_ = static_cast<int>(at);
  changed_.pop_back();
  node->changedAt_ = -1;
  node->changedRoles_ = 0;
}

void KeyedTreeView::TellChanges() {
  if (changed_.empty()) return;
  // Per parent: the rows from the first changed to the last, and what
  // changed in any of them. A held node still shows: one that goes is taken
  // off, and a shown node never goes back to waiting.
  struct Rows {
    TreeNode* parent;
    int first, last;
    unsigned roles;
  };
  std::vector<Rows> rows;
  std::unordered_map<const TreeNode*, size_t> ofParent;
  const std::vector<TreeNode*> changed = std::move(changed_);
  changed_.clear();
  for (TreeNode* node : changed) {
    const unsigned roles = node->changedRoles_;
    node->changedAt_ = -1;
    node->changedRoles_ = 0;
    const auto [it, added] = ofParent.try_emplace(node->parent_, rows.size());
    if (added) {
      rows.push_back({node->parent_, node->row_, node->row_, roles});
      continue;
    }
    Rows& r = rows[it->second];
    r.first = std::min(r.first, node->row_);
    r.last = std::max(r.last, node->row_);
    r.roles |= roles;
  }
  for (const Rows& r : rows) model_->Changed(r.parent, r.first, r.last, r.roles);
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

int KeyedTreeView::SortedPosition(const TreeNode* parent, const QString& text) const {
  int lo = 0, hi = static_cast<int>(parent->children_.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareText(text, parent->children_[static_cast<size_t>(mid)]->Text()) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

TreeNode* KeyedTreeView::Add(const QString& relativeKey, Relation relation, const QString& key, const QString& text) {
  TreeNode* relative = nullptr;
  if (!relativeKey.isEmpty()) {
    relative = Find(relativeKey);
    if (!relative) RaiseUiError(err::ElementNotFound);
  }
  const QString folded = Folded(key);
  if (!folded.isEmpty() && byKey_.contains(folded)) RaiseUiError(err::KeyNotUnique);

  TreeNode* parent = &root_;
  int index = -1;  // -1: after the last child
  if (!relative) {
    if (relation == Relation::First) index = 0;
  } else if (relation == Relation::Child) {
    parent = relative;
  } else {
    parent = ParentItem(relative);
    Flush(parent);
    const int at = relative->row_;
    switch (relation) {
      case Relation::First: index = 0; break;
      case Relation::Last: index = static_cast<int>(parent->children_.size()); break;
      case Relation::Next: index = at + 1; break;
      case Relation::Previous: index = at; break;
      case Relation::Child: break;
    }
  }
  const bool sorted = parent->sorted_;
  auto* node = new TreeNode(this, key, text);
  Touch();
  if (batch_ > 0 && Shows(parent) && (index < 0 || sorted)) {
    // At the end (or in a sorted parent's order): it waits with the others.
    auto it = PendingEntry(parent);
    if (it == pending_.end()) it = pending_.insert(pending_.end(), {parent, {}});
    it->second.push_back(node);
    node->pendingParent_ = parent;
  } else {
    Flush(parent);
    if (sorted)
      index = SortedPosition(parent, text);
    else if (index < 0)
      index = static_cast<int>(parent->children_.size());
    InsertChildren(parent, index, {node});
  }
  if (!folded.isEmpty()) byKey_.insert(folded, node);
  return node;
}

void KeyedTreeView::Unregister(const TreeNode* node) {
  if (!node->key_.isEmpty()) byKey_.remove(Folded(node->key_));
  for (const TreeNode* child : node->children_) Unregister(child);
}

void KeyedTreeView::Remove(const QString& key) { Remove(Node(key)); }

void KeyedTreeView::Remove(TreeNode* node) {
  if (!node || node->tree_ != this || node == &root_) return;
  FlushAll();
  const bool hadSelected = IsInSubtree(NodeAt(currentIndex()), node);
  Touch();
  Unregister(node);
  if (Shows(node))
    model_->Take(node);
  else
    node->Unlink();
  delete node;
  RestoreSelectionAfterRemoval(hadSelected);
}

void KeyedTreeView::RestoreSelectionAfterRemoval(bool hadSelected) {
  // The view moves its current node to a neighbour of the removed one; that
  // neighbour becomes the selected node.
  if (hadSelected && currentIndex().isValid()) selectionModel()->select(currentIndex(), QItemSelectionModel::Select);
}

void KeyedTreeView::Clear() {
  // A tree is mostly cleared to be filled again with about as many nodes.
  const qsizetype nodes = byKey_.size();
  byKey_.clear();
  byKey_.reserve(nodes);
  DeleteNodes();
}

int KeyedTreeView::Count() const {
  const_cast<KeyedTreeView*>(this)->FlushAll();
  int n = 0;
  std::vector<const TreeNode*> open{&root_};
  while (!open.empty()) {
    const TreeNode* node = open.back();
    open.pop_back();
    n += static_cast<int>(node->children_.size());
    open.insert(open.end(), node->children_.begin(), node->children_.end());
  }
  return n;
}

std::vector<TreeNode*> KeyedTreeView::RootNodes() const {
  auto* self = const_cast<KeyedTreeView*>(this);
  self->Flush(&self->root_);
  return root_.children_;
}

TreeNode* KeyedTreeView::SelectedNode() const {
  const QModelIndex current = currentIndex();
  return current.isValid() && selectionModel()->isSelected(current) ? NodeAt(current) : nullptr;
}

void KeyedTreeView::SetSelectedNode(TreeNode* node) {
  if (!node) {
    clearSelection();
    setCurrentIndex(QModelIndex());
    return;
  }
  if (node->tree_ != this || node == &root_) return;
  Attach(node);
  selectionModel()->setCurrentIndex(IndexOf(node), QItemSelectionModel::ClearAndSelect);
}

void KeyedTreeView::SetSorted(bool sorted) { root_.SetSorted(sorted); }

void KeyedTreeView::SortChildren(TreeNode* parent) {
  if (parent->children_.empty()) {
    // Only waiting children, if any: they are ordered where they wait.
    if (std::vector<TreeNode*>* waiting = Pending(parent); waiting && waiting->size() > 1)
      *waiting = SortedByText(*waiting);
    return;
  }
  Flush(parent);
  if (parent->children_.size() < 2) return;
  std::vector<TreeNode*> ordered = SortedByText(parent->children_);
  if (ordered == parent->children_) return;
  if (Shows(parent)) {
    model_->Reorder(parent, std::move(ordered));
    return;
  }
  parent->Reorder(std::move(ordered));  // not in the tree yet: no view state to keep
}

TreeNode* KeyedTreeView::HitTest(const QPoint& viewportPoint) const {
  const QModelIndex index = indexAt(viewportPoint);
  TreeNode* node = NodeAt(index);
  if (!node) return nullptr;
  const QRect cell = visualRect(index);
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  QFont nodeFont = font();
  if (node->Bold()) nodeFont.setBold(true);
  const int width = QFontMetrics(nodeFont).horizontalAdvance(node->Text()) + 2 * margin;
  if (viewportPoint.x() < cell.left() || viewportPoint.x() >= cell.left() + width) return nullptr;
  return node;
}

TreeNode* KeyedTreeView::NodeOnRow(const QPoint& viewportPoint) const {
  const QModelIndex index = indexAt(viewportPoint);
  // A click on the expand sign or the indentation is no click on the node.
  return index.isValid() && viewportPoint.x() >= visualRect(index).left() ? NodeAt(index) : nullptr;
}

void KeyedTreeView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::RightButton && !rightClickSelects_) {
    // The selection stays where it was; only the event is reported.
    event->accept();
    emit MouseDown(event->button(), event->modifiers(), p);
    return;
  }
  QTreeView::mousePressEvent(event);
  emit MouseDown(event->button(), event->modifiers(), p);
  if (event->button() != Qt::LeftButton) return;
  if (TreeNode* node = NodeOnRow(p)) emit NodeClick(node);
}

void KeyedTreeView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  QTreeView::mouseReleaseEvent(event);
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
    QTreeView::drawBranches(painter, rect, index);
    return;
  }
  const TreeNode* node = NodeAt(index);
  if (!node) return;
  const int indent = indentation();
  const int midY = rect.top() + rect.height() / 2;
  painter->save();
  QPen dots(QColor(128, 128, 128), 0, Qt::DotLine);
  painter->setPen(dots);
  // Whether a node has a sibling after it (a root node among the roots).
  const auto hasNext = [](const TreeNode* n) { return n->row_ + 1 < static_cast<int>(n->parent_->children_.size()); };
  // The node's own column: the line up to its parent (or its previous
  // root), the line on to its next sibling, and the line to its text.
  QRect column(rect.right() + 1 - indent, rect.top(), indent, rect.height());
  const int midX = column.left() + indent / 2;
  const bool isRoot = node->parent_ == &root_;
  if (!isRoot || node->row_ > 0) painter->drawLine(midX, rect.top(), midX, midY);
  if (hasNext(node)) painter->drawLine(midX, midY, midX, rect.bottom());
  painter->drawLine(midX, midY, column.right(), midY);
  // The columns of the ancestors: a line through for each one that has a
  // sibling still to come below.
  int x = midX - indent;
  for (const TreeNode* up = node->parent_; up != &root_ && x >= rect.left(); up = up->parent_, x -= indent)
    if (hasNext(up)) painter->drawLine(x, rect.top(), x, rect.bottom());
  // The plus or minus box.
  if (!node->children_.empty()) {
    const int half = 4;
    const QRect box(midX - half, midY - half, 2 * half, 2 * half);
    painter->setPen(QPen(palette().color(QPalette::Dark), 0));
    painter->setBrush(palette().color(QPalette::Base));
    painter->drawRect(box);
    painter->setPen(QPen(palette().color(QPalette::Text), 0));
    painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
    if (!isExpanded(index)) painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
  }
  painter->restore();
}

void KeyedTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  QTreeView::mouseDoubleClickEvent(event);
  emit DblClick(NodeAt(indexAt(p)));
}

}  // namespace vx::ui
