#include "tree/ftree.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "core/shared_state.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "library/window_lock.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/redraw.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

namespace {

std::int32_t Slice(const std::string& key, size_t from) {
  if (key.size() < from + 7) return 0;
  return std::stoi(key.substr(from, 7));
}

// The hourglass over the main window and the redraw lock of the tree window
// for one expansion; both go back whatever happens.
class ExpansionGuard {
 public:
  explicit ExpansionGuard(QWidget* tree) : lock_(tree) {
    main_ = ui::FindForm(QStringLiteral("FMain"));
    if (main_) ui::SetMousePointer(main_, ui::vbHourglass);
  }
  ~ExpansionGuard() {
    if (main_) ui::SetMousePointer(main_, ui::vbDefault);
  }

 private:
  ui::RedrawLock lock_;
  QWidget* main_;
};

}  // namespace

TreeHooks& Hooks() {
  static TreeHooks hooks;
  return hooks;
}

void RegisterTreeForm() {
  ui::RegisterForm(QString::fromUtf8(FTree::kFormName), [] { return new FTree; });
}

void LoadComponentTree() {
  auto* window = ui::LoadForm<FTree>();
  if (!window) vx::db::Raise(vx::db::err::ObjectVariableNotSet);
  window->MainTree(1)->Clear();
  window->LoadTreeArray();
}

FTree::FTree() {
  setObjectName(QString::fromUtf8(kFormName));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  SSTab1 = new QTabWidget(this);
  SSTab1->setObjectName(QStringLiteral("SSTab1"));
  // The page has no frame of its own: the tree draws its frame. A frame
  // around the page was drawn line by line under the tree's clip and cost
  // several milliseconds at every repaint of the window.
  SSTab1->setDocumentMode(true);
  layout->addWidget(SSTab1);
  tree_ = new ui::KeyedTreeView;
  tree_->setObjectName(QStringLiteral("MainTree"));
  // A right press selects the node under it, so that the context menu the
  // release opens is that node's and the selection shows which node it is.
  tree_->SetRightClickSelects(true);
  ui::SetControlIndex(tree_, 1);
  SSTab1->addTab(tree_, QStringLiteral("Компоненты"));

  connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) { SSTab1_Click(); });
  connect(tree_, &ui::KeyedTreeView::MouseUp, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point) { MainTree_MouseUp(1, button, point); });
  connect(tree_, &ui::KeyedTreeView::Expand, this, [this](ui::TreeNode* node) { MainTree_Expand(node); });

  ui::MakeMdiChild(this, Qt::FramelessWindowHint);
  RegisterTreeControl(1, tree_);
}

FTree::~FTree() { FormUnload(); }

ui::KeyedTreeView* FTree::MainTree(int index) const { return index == 1 ? tree_ : nullptr; }

void FTree::FormLoad() {
  if (QMdiArea* area = ui::MdiArea()) {
    const QSize inner = area->viewport()->size();
    ui::MoveWindow(this, QRect(0, 0, static_cast<int>(inner.width() * 0.52), inner.height()));
  }
  core::Shared().TreeForm = QString::fromUtf8(kFormName);
  RegisterTreeControl(1, tree_);
  ArrangeTreeControls();
}

void FTree::FormUnload() {
  if (FindTreeControl(1) == tree_) RegisterTreeControl(1, nullptr);
  if (State().CurrentTree == tree_) State().CurrentTree = nullptr;
}

void FTree::ArrangeTreeControls() {
  // The layout keeps the tab control and the tree fitted to the window.
  State().CurrentTree = tree_;
  core::Shared().CurrentTreeIndex = 1;
}

void FTree::LoadTreeArray() {
  core::SharedState& s = core::Shared();
  TreeState& t = State();
  // "Tree1" is made again only when the front end's differs from the
  // program's text (or is missing): a current front end is not written.
  bool current = false;
  for (const vx::db::QueryDef& q : s.LocalBase.QueryDefs())
    if (q.name == kTree1Name) current = q.sql == kTree1Sql;
  if (!current) {
    try {
      s.LocalBase.DeleteQueryDef(kTree1Name);
    } catch (const vx::db::DbError&) {
      // there was none
    }
    s.LocalBase.CreateQueryDef(kTree1Name, kTree1Sql);
  }
  t.TreeQueries[1] = kTree1Name;

  ui::RedrawLock lock(this);
  t.InitialTreeLoad = true;
  struct Reset {
    ~Reset() { State().InitialTreeLoad = false; }
  } reset;
  if (QWidget* splash = ui::LoadForm(QStringLiteral("FSplash")))
    if (auto* timer = ui::FindControl<QTimer>(splash, QStringLiteral("Timer1"))) timer->start();
  RefreshTree(RefreshKind::Insert, 0, 0, 0, 0, true);
  ArrangeTreeControls();
  t.InitialTreeLoad = false;
  s.CurrentTreeIndex = 1;
  t.CurrentTree = tree_;
  if (ui::TreeNode* root = tree_->Find(QStringLiteral("A1"))) tree_->SetSelectedNode(root);
}

void FTree::SSTab1_Click() {
  core::SharedState& s = core::Shared();
  if (SSTab1->currentIndex() + 1 != s.CurrentTreeIndex) s.CurrentTreeIndex = SSTab1->currentIndex() + 1;
  try {
    if (!s.FormLoading) library::CloseChildForms();
    if (ui::KeyedTreeView* tree = MainTree(s.CurrentTreeIndex)) {
      State().CurrentTree = tree;
      tree->setVisible(true);
    }
  } catch (const std::exception&) {
    // each failing step of a tab change is passed by; at worst the earlier tree stays current
  }
}

void FTree::MainTree_MouseUp(int index, Qt::MouseButton button, const QPoint& viewportPoint) {
  core::SharedState& s = core::Shared();
  if (s.IntegrityPath.empty()) return;
  s.CurrentTreeIndex = index;
  s.EditState = model::EditStateKind::StateView;
  // The main window is locked for the click's work, whatever ends it.
  const library::MainWindowHold lock = library::HoldMainWindow();
  try {
    ui::KeyedTreeView* tree = MainTree(index);
    if (tree && tree->HitTest(viewportPoint)) {
      SetCurrentContext(0, 0);
      // Group nodes of reaction zones and operator commands carry the site,
      // the panel and the scenario type in their key.
      if (State().CurrentNodeKind == kGroupNode &&
          (s.CurrentClassId == model::cls::ReactionZone || s.CurrentClassId == model::cls::OperatorCommand)) {
        const std::string key = tree->SelectedNode()->Key().toStdString();
        s.CurrentSelection(model::sel::Code, model::cls::Site) = Slice(key, 2);
        s.CurrentSelection(model::sel::Code, model::cls::Panel) = Slice(key, 9);
        s.CurrentSelection(model::sel::Code, model::cls::ScenarioType) = Slice(key, 16);
        if (s.CurrentClassId == model::cls::ReactionZone)
          s.CurrentSelection(model::sel::Type, model::cls::ReactionZone) = Slice(key, 16);
      }
      if (s.CurrentSelection(model::sel::Code, s.CurrentClassId) != 0 || button == Qt::RightButton) {
        forms::SetCurrentFormId(0);
        forms::SetCurrentForm(nullptr);
        if (Hooks().SelectCardForm) Hooks().SelectCardForm();
        SetClassHelpTopic();
        if (button == Qt::LeftButton) {
          for (QWidget* w : ui::LoadedForms()) {
            const QString name = ui::FormName(w);
            if (name == QLatin1String("FFind")) {
              ui::WindowFrame(w)->setVisible(State().CurrentNodeKind == kGroupNode);
            } else if (name != QLatin1String("FMain") && name != QLatin1String("FTree") &&
                       name != QLatin1String("FSubstrate")) {
              // An open card goes too: the load below reads the new record.
              ui::UnloadForm(w);
              ui::SetWindowEnabled(this, false);
            }
          }
          ui::SetWindowEnabled(this, false);
          if (forms::CurrentForm() || !forms::SelectedCardName().isEmpty()) {
            if (QWidget* card = forms::LoadSelectedCard()) ui::WindowFrame(card)->show();
          }
          ui::SetWindowEnabled(this, true);
        } else if (button == Qt::RightButton) {
          library::CloseChildForms();
          if (Hooks().ContextMenu && tree) Hooks().ContextMenu(tree->viewport()->mapToGlobal(viewportPoint));
        }
      }
    }
  } catch (const std::exception&) {
    // the click ends here without a message
  }
}

void FTree::MainTree_Expand(ui::TreeNode* node) {
  TreeState& t = State();
  core::SharedState& s = core::Shared();
  if (t.InitialTreeLoad || !node) return;
  if (node->Tag() == kTagNoLoaded) {
    ExpansionGuard guard(this);
    const QString key = node->Key();
    try {
      node->Tree()->SetSelectedNode(node);
      SetCurrentContext(0, 0);
      RefreshTree(RefreshKind::Refresh, s.CurrentClassId, s.CurrentSelection(model::sel::Code, s.CurrentClassId),
                  s.CurrentTreeIndex, 0, false);
      if (ui::TreeNode* again = tree_->Find(key)) again->SetTag(QString());
    } catch (const std::exception& e) {
      // The node keeps its tag, so the next expansion tries again.
      ui::MsgBox(QStringLiteral("Ошибка!   ") + QString::fromUtf8(e.what()), ui::vbOKOnly);
    }
    return;
  }
  if (node->Tag() != kTagSuspended) return;
  ExpansionGuard guard(this);
  try {
    node->Tree()->SetSelectedNode(node);
    SetCurrentContext(0, 0);
    const std::string query = QueryOfCurrentTree();
    // The group's own class node (by its letter): a class may stand at
    // several places of the tree, keys under partitions, access points and
    // panels.
    vx::db::Recordset c = OpenClassNodeOfClass(s.CurrentClassId, node->Key().left(1).toStdString(), query);
    if (c.Eof()) return;
    vx::db::Recordset p = OpenClassNode(c["Kin"].ToText(), query);
    if (p.Eof()) return;
    const vx::db::Value v(s.CurrentSelection(model::sel::Code, p[0].ToLong()));
    const std::string select = "SELECT 0, " + c["TableId"].ToText() + "," + c["Description"].ToText() + "," +
                               c["ChoiseColor"].ToText() + " FROM " + c["Table"].ToText();
    const std::string from = " WHERE " + p["TableId"].ToText() + "=?";  // the parent's code, bound
    const std::string condition = c["Condition"].ToText();
    const char first = condition.empty() ? '\0' : condition[0];
    const std::string x = (first == '@' || first == '#') ? ExpandContextPlaceholders(condition.substr(1)) : condition;
    std::string sql;
    if (first == '0')
      sql = select + from;
    else if (first == '#')
      sql = "SELECT ?" + select.substr(select.find(',')) + " WHERE " + x;  // the parent's code, bound
    else
      sql = select + from + " AND " + x;
    const std::string nodeKey = node->Key().toStdString();
    // The group's nodes go into the tree together.
    ui::KeyedTreeView::Batch batch(node->Tree());
    for (vx::db::Recordset rs = s.LocalBase.OpenRecordset(sql, {v}); !rs.Eof(); rs.MoveNext()) {
      const std::string key = nodeKey.substr(0, 1) + "2" + nodeKey.substr(2) + FormatNodeCode(rs[1]);
      ui::TreeNode* child = nullptr;
      try {
        child =
            node->Tree()->Add(node->Key(), ui::KeyedTreeView::Relation::Child, QString::fromStdString(key), QString());
      } catch (const ui::UiError& e) {
        if (e.Number() != ui::err::KeyNotUnique) throw;
        continue;  // the record's node is there already
      }
      child->SetText(QString::fromStdString(rs[2].ToText()));
      try {
        child->SetForeColor(ParseNodeColor(rs[3].ToText()));
      } catch (const std::exception&) {
        // the node keeps the tree's colour
      }
    }
    node->SetTag(QString());
  } catch (const std::exception&) {
    // the nodes added so far stay; the tag stays for the next expansion
  }
}

}  // namespace vx::tree
