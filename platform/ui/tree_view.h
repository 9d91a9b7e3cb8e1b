#pragma once
// The keyed tree view: a tree of nodes found by unique text keys, with the
// node properties the program's trees use (text, tag, colour, bold,
// expanded, per-node sorting of the children) and the mouse events and hit
// test its handlers work with. Built on QTreeView over a model of its own
// whose items are the nodes themselves; a key → node hash makes every lookup
// by key O(1).
//
// Failures that callers tell apart carry the number of the tree control the
// program was designed against: 35601 when a key names no node, 35602 when a
// new node's key is taken already.
#include <QColor>
#include <QHash>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTreeView>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::ui {

namespace err {
inline constexpr int ElementNotFound = 35601;  // "Элемент не найден"
inline constexpr int KeyNotUnique = 35602;     // "Ключ не уникален в коллекции"
}  // namespace err

// A failure of the shared widgets: the control's error number and its text,
// in Russian, as the user may see it in a message.
class UiError : public std::runtime_error {
 public:
  UiError(int number, std::string description)
      : std::runtime_error(description), number_(number), description_(std::move(description)) {}
  int Number() const noexcept { return number_; }
  const std::string& Description() const noexcept { return description_; }

 private:
  int number_;
  std::string description_;
};

// Throws UiError with the number and the control's text for it.
[[noreturn]] void RaiseUiError(int number);

class KeyedTreeView;
class KeyedTreeModel;

// One node. A pointer to a node stays valid until the node (or an ancestor)
// is removed or the tree is cleared.
class TreeNode {
 public:
  ~TreeNode();  // with its children
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  const QString& Key() const { return key_; }

  const QString& Text() const { return text_; }
  void SetText(const QString& text);  // does not move the node in a sorted parent

  const QString& Tag() const { return tag_; }
  void SetTag(const QString& tag);

  // The text colour; an invalid colour is the tree's own text colour.
  QColor ForeColor() const { return color_; }
  void SetForeColor(const QColor& color);

  bool Bold() const { return bold_; }
  void SetBold(bool bold);

  bool Expanded() const;
  void SetExpanded(bool expanded);  // raises the tree's Expand / Collapse

  // Setting True sorts the children by text at once and keeps every child
  // added later in that order; setting False leaves the order as it is.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);

  bool Selected() const;
  void SetSelected(bool selected);  // True makes it the tree's selected node

  // A check box before the text, off by default. The user's ticks raise the
  // tree's NodeCheck; SetChecked does not.
  bool Checkable() const { return checkable_; }
  void SetCheckable(bool on);
  bool Checked() const { return checked_; }
  void SetChecked(bool on);

  int Children() const;
  TreeNode* Child() const;     // the first child, or nullptr
  TreeNode* Next() const;      // the next sibling, or nullptr
  TreeNode* Previous() const;  // the previous sibling, or nullptr
  TreeNode* Parent() const;    // nullptr for a root node
  TreeNode* ChildAt(int index) const;
  std::vector<TreeNode*> ChildNodes() const;

  // Expands the ancestors and scrolls the tree so that the node shows.
  void EnsureVisible();

  KeyedTreeView* Tree() const { return tree_; }

 private:
  friend class KeyedTreeView;
  friend class KeyedTreeModel;
  TreeNode(KeyedTreeView* tree, QString key, const QString& text);
  // The children's structure, without telling the view: nodes put among the
  // children at a position, the node taken from its parent's children, the
  // children in a new order.
  void Link(int at, const std::vector<TreeNode*>& nodes);
  void Unlink();
  void Reorder(std::vector<TreeNode*> ordered);
  void Renumber(size_t from);  // gives the children from `from` their places again
  void DeleteChildren();       // with their children
  // What a change touched, as the view's roles: text, colour, weight, check
  // box.
  enum ChangedRole : unsigned { kTextRole = 1, kColorRole = 2, kFontRole = 4, kCheckRole = 8 };
  // Tells the view that the text, colour, weight or check box changed (at
  // once, or within a batch at its end).
  void Changed(unsigned roles);
  // Sets a property the view shows, telling the view when it changes.
  template <typename T>
  void Assign(T& member, const T& value, unsigned roles);

  KeyedTreeView* tree_;
  // The node it is a child of (the tree's root node for a root node);
  // nullptr while it waits in a batch.
  TreeNode* parent_ = nullptr;
  std::vector<TreeNode*> children_;
  int row_ = 0;  // its place among its parent's children
  QString key_;
  QString text_;
  QString tag_;
  QColor color_;  // invalid: the tree's own text colour
  bool bold_ = false;
  bool sorted_ = false;
  bool checkable_ = false;
  bool checked_ = false;
  // Within a batch: the parent (the tree's root node for a root node) that
  // the node waits to be put under.
  TreeNode* pendingParent_ = nullptr;
  // Within a batch: the node's place among the changed nodes the view is
  // told of at its end (-1: none), and what changed.
  int changedAt_ = -1;
  unsigned changedRoles_ = 0;
};

class KeyedTreeView : public QTreeView {
  Q_OBJECT

 public:
  // Where a new node goes relative to the node named by the relative key.
  enum class Relation { First, Last, Next, Previous, Child };

  explicit KeyedTreeView(QWidget* parent = nullptr);
  ~KeyedTreeView() override;

  // Adds a node. An empty relativeKey adds a root node (the relation is then
  // First or Last; any other counts as Last). A parent whose Sorted is set
  // (the tree itself for root nodes) places the node by its text instead.
  // An empty key adds a node that cannot be looked up by key.
  // Throws UiError 35601 when relativeKey names no node, 35602 when key is
  // taken; the tree is then unchanged.
  TreeNode* Add(const QString& relativeKey, Relation relation, const QString& key, const QString& text);

  // A batch of additions and changes (they nest; the outermost EndBatch
  // ends it). Nodes added at the end of a parent that shows in the tree wait
  // aside and go in together, one insertion (and for a sorted parent one
  // sort) per parent, when the batch ends or when anything asks about that
  // parent's children or needs the node on screen; every question about the
  // tree is answered as if each node had gone in when it was added. Nodes
  // added under a node that waits go straight in: nothing shows them yet.
  // The view hears of changed texts, colours, weights and check boxes at the
  // batch's end, once for the changed children of each parent (the rows
  // from the first changed to the last), so that a shown tree lays out and
  // measures its column once per batch rather than once per node.
  void BeginBatch() { ++batch_; }
  void EndBatch();
  // A tree that goes before the batch's end (its window closed while the
  // events ran) is not touched.
  class Batch {
   public:
    explicit Batch(KeyedTreeView* tree) : tree_(tree) {
      if (tree_) tree_->BeginBatch();
    }
    ~Batch() {
      if (tree_) tree_->EndBatch();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    QPointer<KeyedTreeView> tree_;
  };

  // The node of a key (keys compare case-insensitively), or nullptr.
  TreeNode* Find(const QString& key) const;
  // The node of a key; throws UiError 35601 when there is none.
  TreeNode* Node(const QString& key) const;
  bool Contains(const QString& key) const { return Find(key) != nullptr; }

  // Removes the node of the key with its whole subtree; throws 35601 when
  // there is none. When the selected node goes, the tree selects the node
  // that takes its place.
  void Remove(const QString& key);
  void Remove(TreeNode* node);
  void Clear();

  int Count() const;  // every node of the tree

  // A number that changes with every change of the nodes: a node added or
  // removed, its text, tag, colour, weight, check box, sorting or its
  // children's order changed, the tree cleared. No two states of any trees
  // of the program share a number: the same number, the same tree with its
  // nodes as they were (expanding, collapsing and selecting change none).
  std::uint64_t Revision() const { return revision_; }
  std::vector<TreeNode*> RootNodes() const;

  TreeNode* SelectedNode() const;
  void SetSelectedNode(TreeNode* node);  // nullptr clears the selection

  // Sorting of the root nodes, as TreeNode::SetSorted for children.
  bool Sorted() const { return root_.sorted_; }
  void SetSorted(bool sorted);

  // The node whose text lies under a point of the viewport (the
  // coordinates of MouseDown and MouseUp); nullptr elsewhere, also on the
  // empty part of a row, the indentation and the expand sign.
  TreeNode* HitTest(const QPoint& viewportPoint) const;

  // The model index of a node in the tree (invalid while it waits in a
  // batch), the node of an index, and the rectangle of a node's row in the
  // viewport (empty where it does not show).
  QModelIndex IndexOf(const TreeNode* node) const;
  TreeNode* NodeAt(const QModelIndex& index) const;
  QRect NodeRect(const TreeNode* node) const { return visualRect(IndexOf(node)); }

  // Whether a right click moves the selection to the clicked node. Off by
  // default: the selected node stays, and handlers ask HitTest where the
  // click went.
  bool RightClickSelects() const { return rightClickSelects_; }
  void SetRightClickSelects(bool on) { rightClickSelects_ = on; }

  // Tree lines: dotted lines from each node to its parent and between
  // siblings (also between the root nodes), and a plus or minus box on
  // nodes with children. Off by default (the style's own branch signs).
  bool Lines() const { return lines_; }
  void SetLines(bool on);

  // Orders two texts as the sorted nodes are ordered: case-insensitively,
  // in the Russian alphabet's order. Negative, zero or positive.
  static int CompareText(const QString& a, const QString& b);

 signals:
  void NodeClick(vx::ui::TreeNode* node);  // a left button pressed on a node
  // A left or right button released over a node (after MouseUp).
  void NodeMouseClick(vx::ui::TreeNode* node, Qt::MouseButton button);
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewportPoint);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewportPoint);
  void DblClick(vx::ui::TreeNode* node);  // the node double-clicked, nullptr off the nodes
  void Expand(vx::ui::TreeNode* node);    // also when the program expands a node
  void Collapse(vx::ui::TreeNode* node);
  void NodeCheck(vx::ui::TreeNode* node, bool checked);  // the user ticked or cleared a box

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

 private:
  friend class TreeNode;
  friend class KeyedTreeModel;
  static QString Folded(const QString& key);
  // The node on whose row (not its expand sign) a point lies, or nullptr.
  TreeNode* NodeOnRow(const QPoint& viewportPoint) const;
  void Unregister(const TreeNode* node);
  // Whether a node is in the model (not waiting, nor under a node that waits).
  bool Shows(const TreeNode* node) const;
  // The position among the existing children where a new text goes under a
  // sorted parent (after the equal ones).
  int SortedPosition(const TreeNode* parent, const QString& text) const;
  void SortChildren(TreeNode* parent);
  // Puts nodes among a parent's children at a position, through the model
  // where the parent shows.
  void InsertChildren(TreeNode* parent, int at, std::vector<TreeNode*> nodes);
  // The nodes waiting under a parent: its entry of pending_ (end() when none)
  // or the list itself (nullptr when none).
  using PendingList = std::vector<std::pair<TreeNode*, std::vector<TreeNode*>>>;
  PendingList::iterator PendingEntry(const TreeNode* parent);
  std::vector<TreeNode*>* Pending(const TreeNode* parent);
  void RestoreSelectionAfterRemoval(bool hadSelected);
  // Deletes every node, waiting ones too (the keys stay to the caller).
  void DeleteNodes();
  void Touch();  // the nodes changed: a new Revision
  // The parent a node is (or waits to be) under; root_ for a root node.
  TreeNode* ParentItem(const TreeNode* node) const;
  // Puts the nodes waiting under a parent in (Flush) or all of them.
  void Flush(TreeNode* parent);
  void FlushAll();
  // Makes sure the node is in the tree (puts every waiting node in).
  void Attach(TreeNode* node);
  // A shown node's change, held for the batch's end; a node that goes is
  // taken off; the view told of every held change.
  void HoldChange(TreeNode* node, unsigned roles);
  void DropChange(TreeNode* node);
  void TellChanges();

  TreeNode root_;  // the parent of the root nodes; never shown
  KeyedTreeModel* model_;
  QHash<QString, TreeNode*> byKey_;
  int batch_ = 0;
  std::uint64_t revision_ = 0;
  PendingList pending_;             // in order of first use
  std::vector<TreeNode*> changed_;  // within a batch: the shown nodes changed
  bool rightClickSelects_ = false;
  bool lines_ = false;
};

}  // namespace vx::ui
