/*
 * Provides a full-size MDI child for copying keys from the open panel into a partition of another
 * panel. On load it sets aside the current selection and builds two trees. Each tree is drawn by
 * writing a saved query that the tree engine reads as its tree-1 definition. The first is a
 * checkable tree of the source panel's partitions and keys; the second lists other panels and
 * their partitions. Ticks fill ChosenKeys and a partition click sets PickedRecordId. Copy is
 * enabled only when both are set; it calls CopyKeys, refreshes the main tree and reports a full
 * panel or skipped keys. The main window stays held until unload.
 */
#include "editors/fcopykey.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

#include "core/shared_state.h"
#include "editors/key_copy.h"
#include "forms/card_widgets.h"
#include "library/selection_context.h"
#include "library/window_lock.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_fit.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

namespace cls = model::cls;
// Names of the saved queries written into LocalBase for the two trees; each is dropped and
// recreated on every build.
constexpr char kKeyTree[] = "KeyTree";
constexpr char kPartTree[] = "PartTree";

std::string Num(std::int64_t n) { return std::to_string(n); }

// The tree key of a panel node: "B2" and the code padded to seven digits, e.g. panel 42 gives
// B20000042. SourceKey uses it to find the source panel in the key tree.
QString PanelKey(std::int32_t panel) {
  char key[32];
  std::snprintf(key, sizeof key, "B2%07d", panel);
  return QString::fromLatin1(key);
}

// Ignores only error 3265; any other database error propagates to the caller.
void DropQuery(const char* name) {
  try {
    core::Shared().LocalBase.DeleteQueryDef(name);
  } catch (const vx::db::DbError& e) {
    if (e.Number() != 3265) throw;  // there was none
  }
}

// Visits every descendant of `node` depth-first, parent before children, but not `node` itself;
// callers handle the node separately.
void ForEachBelow(const ui::TreeNode* node, const std::function<void(ui::TreeNode*)>& fn) {
  for (ui::TreeNode* child : node->ChildNodes()) {
    fn(child);
    ForEachBelow(child, fn);
  }
}

// Draws `tree` afresh from the saved query `query`, from its panel nodes
// down to `depth`. The tree engine reads the class letters of tree 1, so
// the window's tree stands in slot 1 for the build; the main tree and its
// query are given back after it.
void DrawTree(ui::KeyedTreeView* tree, const char* query, std::uint8_t depth) {
  core::SharedState& s = core::Shared();
  // The tree index, the main tree control and the tree-1 query are saved so they can be put back
  // whether the refresh succeeds or throws.
  const int index = s.CurrentTreeIndex;
  ui::KeyedTreeView* main = tree::FindTreeControl(1);
  const std::string mainQuery = tree::State().TreeQueries[1];
  tree::RegisterTreeControl(1, tree);
  tree::State().TreeQueries[1] = query;
  try {
    // Depth 3 gives the key tree's partitions and keys; the target tree is drawn with depth 1,
    // only its panels.
    tree::RefreshTree(tree::RefreshKind::Insert, cls::Panel, 0, 1, depth, false);
  } catch (...) {
    tree::RegisterTreeControl(1, main);
    tree::State().TreeQueries[1] = mainQuery;
    throw;
  }
  tree::RegisterTreeControl(1, main);
  tree::State().TreeQueries[1] = mainQuery;
  // On success the engine's current tree and query are also pointed back at the main tree; the
  // throwing path restores only slot 1 and its query.
  tree::State().CurrentTreeQuery = mainQuery;
  tree::State().CurrentTree = main;
  s.CurrentTreeIndex = index;
}

// The partitions under the panel nodes of `tree`, read for every panel in
// one statement: the tree engine reads a level below each record with a
// statement of its own, thousands of them on a large file. The class node
// "C" of the saved query `query` gives the table, the node's text, colour,
// condition (a plain one, as PartTreeSql writes it) and order as the engine
// takes them, and the nodes get the engine's keys ("C2", the panel's code,
// the partition's), in the order the engine would give them under each
// panel. A partition of a panel the tree does not list (one that is gone)
// is passed by.
void AddPartitionsOfListedPanels(ui::KeyedTreeView* tree, const char* query, std::int32_t sourcePanel) {
  vx::db::Database& db = core::Shared().LocalBase;
  const std::string from = std::string(" FROM ") + query + " WHERE ID=?";
  // Class node B gives the parent field name and class node C gives the partition settings; if
  // either row is absent, nothing is added.
  vx::db::Recordset panel = db.OpenRecordset("SELECT TableId" + from, {std::string("B")});
  vx::db::Recordset part = db.OpenRecordset("SELECT *" + from, {std::string("C")});
  if (panel.Eof() || part.Eof()) return;
  auto text = [&part](const char* field) { return part[field].ToText(); };
  const std::string parent = panel[0].ToText(), code = text("TableId");
  // Every name comes from the query's columns, so the statement has the form SELECT parent, code,
  // text, colour FROM table WHERE parent<>source AND condition ORDER BY parent, and rows arrive
  // grouped by panel.
  std::string sql = "SELECT " + parent + ", " + code + "," + text("Description") + "," + text("ChoiseColor") +
                    " FROM " + text("Table") + " WHERE " + parent + "<>" + Num(sourcePanel) + " AND " +
                    text("Condition") + " ORDER BY " + parent;
  const vx::db::Value& sorted = part["Sorted"];
  // A Sorted value other than Alphabetical adds a second sort key within each panel; null or
  // Alphabetical keeps only the panel order.
  if (!sorted.IsNull() && sorted.ToText() != "Alphabetical") sql += ", " + sorted.ToText() + " ASC ";
  // A level without a group node takes the boldness of the header above it.
  const bool bold = tree::State().HeaderBold;
  // Selected is read once for the whole class, so when it is set each added node is selected in
  // turn and the last one added stays selected.
  const bool selected = !part["Selected"].IsNull() && part["Selected"].ToBool();
  // The nodes of each panel go into the tree together, a panel at a time.
  std::optional<ui::KeyedTreeView::Batch> batch;
  QString batchParent;
  for (vx::db::Recordset rs = db.OpenRecordset(tree::ExpandContextPlaceholders(sql)); !rs.Eof(); rs.MoveNext()) {
    // Rows that lack a panel code, a partition code or a text are skipped.
    if (rs[0].IsNull() || rs[1].IsNull() || rs[2].IsNull()) continue;
    std::string panelCode, partCode;
    try {
      panelCode = tree::FormatNodeCode(rs[0]);
      partCode = tree::FormatNodeCode(rs[1]);
    } catch (const vx::db::DbError&) {
      continue;  // a code the keys cannot carry: the engine leaves its node out too
    }
    const QString parentKey = QString::fromStdString("B2" + panelCode);
    // A new panel code closes the previous batch and opens one for this panel, but only if the
    // panel's node is in the tree. batchParent is not updated for a missing panel, so each of its
    // rows repeats the Find and is skipped.
    if (parentKey != batchParent) {
      if (!tree->Find(parentKey)) continue;
      batch.reset();
      batch.emplace(tree);
      batchParent = parentKey;
    }
    // TVPart_Click takes the last seven characters of such a key as the partition id.
    ui::TreeNode* node =
        tree->Add(parentKey, ui::KeyedTreeView::Relation::Child, QString::fromStdString("C2" + panelCode + partCode),
                  QString::fromStdString(rs[2].ToText()));
    node->SetBold(bold);
    try {
      node->SetForeColor(tree::ParseNodeColor(rs[3].ToText()));
    } catch (const vx::db::DbError&) {
      // the node keeps the tree's colour
    }
    if (selected) {
      tree->SetSelectedNode(node);
      node->SetBold(true);
    }
  }
}

}  // namespace

FCopyKey::FCopyKey() {
  setObjectName(QString::fromUtf8(kFormName));
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  L1 = new QLabel(QStringLiteral("1. Укажите ключи для копирования -->"), this);
  L2 = new QLabel(QStringLiteral("2. Укажите раздел (или ТД) в который будут скопированы ключи"), this);
  for (QLabel* l : {L1, L2}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
  }
  L1->setObjectName(QStringLiteral("L1"));
  L2->setObjectName(QStringLiteral("L2"));
  TVKey = new ui::KeyedTreeView(this);
  TVKey->setObjectName(QStringLiteral("TVKey"));
  TVPart = new ui::KeyedTreeView(this);
  TVPart->setObjectName(QStringLiteral("TVPart"));
  FrameButtons = new QGroupBox(this);
  FrameButtons->setFlat(true);
  FrameButtons->setStyleSheet(QStringLiteral("QGroupBox { border: 0; }"));
  bApply = new QPushButton(QStringLiteral("Копировать"), FrameButtons);
  bApply->setObjectName(QStringLiteral("bApply"));
  bCancel = new QPushButton(QStringLiteral("Отменить"), FrameButtons);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  connect(bApply, &QPushButton::clicked, this, [this] { bApply_Click(); });
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });
  // Only the user's ticks come here: the window's own SetChecked raises none.
  connect(TVKey, &ui::KeyedTreeView::NodeCheck, this,
          [this](ui::TreeNode* node, bool checked) { TVKey_NodeCheck(node, checked); });
  connect(TVPart, &ui::KeyedTreeView::NodeClick, this, [this](ui::TreeNode* n) { TVPart_Click(n); });
  installEventFilter(this);
  // A frameless MDI child; Layout sizes it to the whole MDI viewport.
  ui::MakeMdiChild(this, Qt::FramelessWindowHint);
}

// Fills the MDI viewport, or 900×640 when there is no area, and grows the outer frame by its
// border so the client area matches. Labels and trees split the width in half; the trees run from
// below the labels down to a 555-twip strip that holds the buttons, right-aligned and 15 pixels
// apart.
void FCopyKey::Layout() {
  QSize inner(900, 640);
  if (QMdiArea* area = ui::MdiArea()) inner = area->viewport()->size();
  resize(inner);
  if (QWidget* frame = ui::WindowFrame(this); frame != this) {
    frame->move(0, 0);
    frame->resize(frame->size() - frame->contentsRect().size() + inner);
  }
  const int half = inner.width() / 2;
  const int labelTop = ui::TwipsToPixels(100);
  const int labelHeight = ui::TwipsToPixels(600);
  const int buttons = ui::TwipsToPixels(555);
  const int treeTop = labelHeight + ui::TwipsToPixels(200);
  const int treeHeight = inner.height() - buttons - treeTop;
  L1->setGeometry(0, labelTop, half, labelHeight);
  L2->setGeometry(half, labelTop, half, labelHeight);
  TVKey->setGeometry(0, treeTop, half, treeHeight);
  TVPart->setGeometry(half, treeTop, inner.width() - half, treeHeight);
  const int bw = ui::TwipsToPixels(1800), bh = ui::TwipsToPixels(375);
  FrameButtons->setGeometry(inner.width() - 2 * bw - 30, inner.height() - buttons, 2 * bw + 30, buttons);
  bApply->setGeometry(0, (buttons - bh) / 2, bw, bh);
  bCancel->setGeometry(bw + 15, (buttons - bh) / 2, bw, bh);
}

void FCopyKey::FormLoad() {
  core::SharedState& s = core::Shared();
  lock_ = library::HoldMainWindow();
  Layout();
  bApply->setEnabled(false);
  ChosenKeys.clear();
  // The opening selection is copied aside first; the source panel's code and number come from that
  // copy, and BuildChoiceTrees and bCancel_Click restore the shared selection from it.
  library::CopySelectionState(s.CurrentSelection, openSelection_, false);
  sourcePanel_ = openSelection_(model::sel::Code, cls::Panel);
  sourceNumber_ = openSelection_(model::sel::Number, cls::Panel);
  // A failed build is reported and the form stays open with whatever the trees hold.
  try {
    BuildChoiceTrees();
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
  }
}

// Releases the main window and points the engine's tree-1 query, current query and current tree
// back at the main tree.
void FCopyKey::FormUnload() {
  lock_.Release();
  tree::State().TreeQueries[1] = tree::kTree1Name;
  tree::State().CurrentTreeQuery = tree::kTree1Name;
  if (ui::KeyedTreeView* main = tree::FindTreeControl(1)) tree::State().CurrentTree = main;
}

// The key tree's class definition: only the source panel, its partitions of type 1 and 2 that hold
// keys, and those partitions' keys. Type-1 keys are limited to numbers below 256 when ?0201 is 10.
// The ?NNNN tokens are left for the tree engine to fill, and class 7's node is marked Selected.
std::string FCopyKey::KeyTreeSql(std::int32_t sourcePanel) {
  return "SELECT  Class.*, 1 as TreeID, NodeID, ID, Number,"
         " Switch(ID='B',1,ID='C',2,ID='E',3,ID='F',2,ID='G',3)as CLevel, Kin, Name, '0' as InitialCondition, "
         " Switch(ID='B','КОД_ПРИБОРА=" +
         Num(sourcePanel) +
         "',"
         "ID='C','КОД_ТИПА_РАЗДЕЛА=1 AND EXISTS (SELECT 1 FROM [Р-К] WHERE [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА)',"
         "ID='E','#КОД_ТИПА_КЛЮЧА=2 AND (КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К]  WHERE КОД_РАЗДЕЛА=?0300)) AND "
         "((?0201=10 AND НОМЕР_КЛЮЧА<256) OR ?0201<>10)',"
         "ID='F','КОД_ТИПА_РАЗДЕЛА=2 AND EXISTS (SELECT 1 FROM [Р-К] WHERE [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА)',"
         "ID='G','#КОД_ТИПА_КЛЮЧА=3 AND (КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К]  WHERE КОД_РАЗДЕЛА=?2000))') "
         "as Condition, Sorted, Description,"
         " Switch(ID='B',True,ID='C',False,ID='E',False,ID='F',False,ID='G',False) as Grouping,"
         " ChoiseHeader, ChoiseColor, IIF(Class.ClassId=7,True,False) as Selected, Suspended "
         " FROM Class INNER JOIN ClassesTree ON Class.ClassID = ClassesTree.ClassID "
         " WHERE ClassesTree.TreeID IN(1) AND Class.ClassID IN (0,2,3,7,20) and  ClassesTree.ID NOT IN('J')"
         " ORDER BY Number";
}

// The target tree's definition: panels other than the source that have at least one partition, and
// partitions of type below 3. The engine draws only the panel level; AddPartitionsOfListedPanels
// reads class C's condition from here.
std::string FCopyKey::PartTreeSql(std::int32_t sourcePanel) {
  return "SELECT  Class.*, 1 as TreeID, NodeID, ID, Number, Switch(ID='B',1,ID='C',2) as CLevel,"
         " Switch(ID='B','Z',ID='C','B') as Kin, Name, '0' as InitialCondition, "
         " Switch(ID='B','КОД_ПРИБОРА<>" +
         Num(sourcePanel) +
         " AND EXISTS (SELECT 1 FROM РАЗДЕЛ WHERE РАЗДЕЛ.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА)',"
         "ID='C',' КОД_ТИПА_РАЗДЕЛА<3 ') as Condition, Sorted, Description,"
         " Switch(ID='B',True,ID='C',False) as Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended "
         " FROM Class INNER JOIN ClassesTree ON Class.ClassID = ClassesTree.ClassID "
         " WHERE ClassesTree.TreeID=1 AND Class.ClassID IN (0,2,3) ORDER BY Number";
}

void FCopyKey::BuildChoiceTrees() {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  DropQuery(kKeyTree);
  db.CreateQueryDef(kKeyTree, KeyTreeSql(sourcePanel_));
  TVKey->Clear();
  DrawTree(TVKey, kKeyTree, 3);
  // The opening selection is restored after each tree is drawn, so the second build and the caller
  // both start from it.
  library::CopySelectionState(openSelection_, s.CurrentSelection, true);
  // Only the source panel's subtree becomes checkable, all unticked and fully expanded.
  if (ui::TreeNode* top = TVKey->Find(SourceKey())) {
    MakeCheckable(top);
    ForEachBelow(top, [this](ui::TreeNode* n) { MakeCheckable(n); });
    top->SetExpanded(true);
    ForEachBelow(top, [](ui::TreeNode* n) { n->SetExpanded(true); });
  }

  DropQuery(kPartTree);
  db.CreateQueryDef(kPartTree, PartTreeSql(sourcePanel_));
  TVPart->Clear();
  DrawTree(TVPart, kPartTree, 1);
  AddPartitionsOfListedPanels(TVPart, kPartTree, sourcePanel_);
  for (ui::TreeNode* n : TVPart->RootNodes()) {
    n->SetExpanded(true);
    ForEachBelow(n, [](ui::TreeNode* c) { c->SetExpanded(true); });
  }
  library::CopySelectionState(openSelection_, s.CurrentSelection, true);
}

QString FCopyKey::SourceKey() const { return PanelKey(sourcePanel_); }

void FCopyKey::MakeCheckable(ui::TreeNode* node) {
  node->SetCheckable(true);
  node->SetChecked(false);
}

// A tick spreads to every descendant; then the key list is rebuilt from scratch and the copy
// button re-checked.
void FCopyKey::TVKey_NodeCheck(ui::TreeNode* node, bool ticked) {
  if (!node) return;
  node->SetChecked(ticked);
  ForEachBelow(node, [ticked](ui::TreeNode* n) { n->SetChecked(ticked); });
  CollectTickedKeys();
  UpdateApply();
}

void FCopyKey::CollectTickedKeys() {
  ChosenKeys.clear();
  ui::TreeNode* top = TVKey->Find(SourceKey());
  if (!top) return;
  ForEachBelow(top, [this](ui::TreeNode* n) {
    const QString key = n->Key();
    if (key.isEmpty() || !n->Checked()) return;
    const QChar letter = key.at(0);
    if ((letter == QLatin1Char('E') || letter == QLatin1Char('G') || letter == QLatin1Char('I')) && key.size() > 2 &&
        key.at(1) == QLatin1Char('2'))
      ChosenKeys.push_back(key.right(7).toInt());
  });
}

void FCopyKey::UpdateApply() { bApply->setEnabled(PickedRecordId != 0 && !ChosenKeys.empty()); }

void FCopyKey::TVPart_Click(ui::TreeNode* node) {
  const QString key = node ? node->Key() : QString();
  // Only partition nodes (keys starting "C2") set a target; a click on a panel or on empty space
  // sets 0, which disables copy.
  PickedRecordId = key.startsWith(QStringLiteral("C2")) ? key.right(7).toInt() : 0;
  UpdateApply();
}

void FCopyKey::bApply_Click() {
  core::SharedState& s = core::Shared();
  // A copy error is shown under the normal cursor, and the busy cursor is put back for the tree
  // refresh, which runs whether or not the copy failed.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  KeyCopyOutcome outcome;
  bool failed = false;
  try {
    outcome = CopyKeys(ChosenKeys, PickedRecordId, sourceNumber_);
  } catch (const std::exception& e) {
    failed = true;
    QApplication::restoreOverrideCursor();
    ui::ShowSystemError(e);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // The main tree is refreshed at the current panel selection, after tree 1's standard query has
  // been restored.
  const std::int32_t target = s.CurrentSelection(model::sel::Code, cls::Panel);
  tree::State().TreeQueries[1] = tree::kTree1Name;
  tree::State().CurrentTreeQuery = tree::kTree1Name;
  try {
    if (ui::KeyedTreeView* main = tree::FindTreeControl(1)) {
      tree::State().CurrentTree = main;
      tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, target, 1, 0, false);
    }
  } catch (const std::exception&) {
    // The copies are saved; the tree shows them at its next refresh.
  }
  // Unticking the source node clears every tick, empties ChosenKeys and updates the button; Cancel
  // becomes Close. Messages follow only a successful copy, and the full-panel warning takes
  // precedence over the skipped-keys list.
  if (ui::TreeNode* top = TVKey->Find(SourceKey())) TVKey_NodeCheck(top, false);
  bApply->setEnabled(false);
  bCancel->setText(QStringLiteral("Закрыть"));
  ChosenKeys.clear();
  QApplication::restoreOverrideCursor();
  if (failed) return;
  if (outcome.panelFull)
    ui::MsgBox(QString::fromStdString(FullPanelCopyText()), ui::vbExclamation);
  else if (!outcome.skipped.empty())
    ui::MsgBox(QString::fromStdString(SkippedKeysText(outcome.skipped)), ui::vbInformation);
}

void FCopyKey::bCancel_Click() {
  // Copied into a local first because the opening selection is still needed after the form has
  // been unloaded.
  const model::SelectionArray opened = openSelection_;
  ui::UnloadForm(this);
  library::CopySelectionState(opened, core::Shared().CurrentSelection, true);
}

bool FCopyKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    // F1 records this window's help topic in shared state as well as opening it.
    core::Shared().HelpTopic = "outline_53.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_53.htm"));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CopyKeysCommand() {
  // Other child forms are closed before the copy form is loaded and brought to the front.
  library::CloseChildForms();
  if (QWidget* w = ui::LoadForm(QString::fromUtf8(FCopyKey::kFormName))) {
    ui::WindowFrame(w)->show();
    ui::WindowFrame(w)->raise();
  }
}

}  // namespace vx::editors
