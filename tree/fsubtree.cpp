/*
 * Implements the choice window in two regimes, chosen by the static RegimeSubTree before loading.
 * Key search builds its own tree over classes 1, 2, 7 and 0, filtered by RomKey's last 14
 * characters, and a click there expands and selects the same node in the main tree. Zone copy
 * lists the panel's other zones with check boxes, and Apply copies the source zone's settings to
 * the checked ones. FormLoad locks the main window, places the controls and builds the content;
 * FormUnload stops the timer, drops the temporary query, points the tree state back at the main
 * tree and releases the lock.
 */
#include "tree/fsubtree.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/selection_state.h"
#include "core/shared_state.h"
#include "forms/parameter_values.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "library/window_lock.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/mdi_frame.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"
#include "tree/tree_engine.h"

namespace vx::tree {

namespace {

core::SharedState& S() { return core::Shared(); }
vx::db::Database& Db() { return S().LocalBase; }
std::string N(std::int64_t v) { return std::to_string(v); }

// The two colours TimerInfo alternates on the hint text.
const QColor kHintWhite(255, 255, 255);
const QColor kHintRed(250, 100, 100);

void SetTextColor(QLineEdit* box, const QColor& c) {
  QPalette p = box->palette();
  p.setColor(QPalette::Text, c);
  box->setPalette(p);
}

// Deleting a query that does not exist throws, and that is ignored, so this can run both before a
// build and on unload.
void DropKeySearchQuery() {
  try {
    Db().DeleteQueryDef(kKeySearchQueryName);
  } catch (const std::exception&) {
    // normally there is none
  }
}

}  // namespace

// Only the last 14 characters are compared, and they must all be ASCII letters or digits.
// "XY12345678901234" compares as "12345678901234", while an empty key or any other character gives
// "-", which also keeps quotes out of the quoted SQL literal.
std::string KeySearchTreeSql(const QString& romKey, int classNumber, int treeIndex) {
  QString r = romKey.right(14);
  bool plain = !r.isEmpty();
  for (QChar c : r) plain = plain && c.isLetterOrNumber() && c.unicode() < 128;
  // An identifier no stored key can hold: nothing is found.
  const std::string id = plain ? r.toStdString() : "-";
  const std::string match = "right(ИДЕНТИФИКАТОР,14)=\"" + id + "\"";
  // A Condition column per class: classes 1 and 7 keep records with a matching key, class 2 adds a
  // placeholder condition on КОД_ОБЪЕКТА to its key match, and class 3 gets '0'.
  const std::string condition =
      " Switch(Class.ClassID=1,'КОД_ОБЪЕКТА IN (SELECT DISTINCT КОД_ОБЪЕКТА FROM КЛЮЧИ WHERE " + match +
      ")',Class.ClassID=3,'0',Class.ClassID=2,'#КОД_ОБЪЕКТА=?0100 AND КОД_ПРИБОРА IN (SELECT DISTINCT КОД_ПРИБОРА FROM "
      "КЛЮЧИ WHERE " +
      match + ")',Class.ClassID=7,'КОД_КЛЮЧА IN (SELECT DISTINCT КОД_КЛЮЧА FROM КЛЮЧИ WHERE " + match +
      ")') as Condition, ";
  // Selected is true only on classNumber's row, and only classes 1, 2, 7 and 0 of the given tree
  // are included.
  return "SELECT  Class.*, TreeID, NodeID, ID, Number, CLevel, Kin, Name, '0' as InitialCondition,  " + condition +
         " Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, IIF(Class.ClassId=" + N(classNumber) +
         ",True,False) as Selected  FROM Class INNER JOIN ClassesTree ON Class.ClassID = ClassesTree.ClassID  WHERE "
         "ClassesTree.TreeID =" +
         N(treeIndex) + " AND Class.ClassID IN (1,2,7,0)";
}

// Pairs an odd number with the next even one: 5 gives 6 and 6 gives 5.
std::int32_t PairedLoopNumber(std::int32_t n) { return n % 2 != 0 ? n + 1 : n - 1; }

// Returns how many zone rows were updated, partners included; a missing source returns 0 before
// any transaction opens.
int CopyZoneSettings(std::int32_t sourceZone, std::int32_t panel, const std::vector<std::int32_t>& targets) {
  vx::db::Recordset source = Db().OpenRecordset("SELECT * FROM ЗОНА Where КОД_ЗОНЫ =?", {sourceZone});
  if (source.Eof()) return 0;
  const vx::db::Value type = source["КОД_ТЗ"], allDay = source["КРУГЛОСУТОЧНАЯ"], data = source["ДАННЫЕ"];
  bool paired = false;
  // Partners are copied only when the source's type is 2 and its parameter 400 reads 2.
  if (!type.IsNull() && type.ToLong() == 2) {
    const vx::db::Value tactic = forms::ReadParametrValue(400, model::cls::Zone, sourceZone);
    paired = !tactic.IsNull() && tactic.ToLong() == 2;
  }
  int changed = 0;
  // All updates and the panel's changed mark go into one transaction, committed at the end.
  db::Transaction t(Db());
  const std::string set = "UPDATE ЗОНА SET КОД_ТЗ=?, КРУГЛОСУТОЧНАЯ=?, ДАННЫЕ=?";
  for (std::int32_t zone : targets) {
    vx::db::Recordset target = Db().OpenRecordset("SELECT * FROM ЗОНА Where КОД_ЗОНЫ=?", {zone});
    // Target codes with no row are skipped and not counted.
    if (target.Eof()) continue;
    ++changed;
    Db().Execute(set + " WHERE КОД_ЗОНЫ=?", {type, allDay, data, zone});
    // The partner is found by the paired number on the same panel and also gets the target's
    // section: target number 7 updates zone 8.
    if (!paired || target["НОМЕР_ЗОНЫ"].IsNull()) continue;
    const std::int32_t partner = PairedLoopNumber(target["НОМЕР_ЗОНЫ"].ToLong());
    vx::db::Recordset other =
        Db().OpenRecordset("SELECT КОД_ЗОНЫ FROM ЗОНА Where КОД_ПРИБОРА=? and НОМЕР_ЗОНЫ=?", {panel, partner});
    if (other.Eof()) continue;
    ++changed;
    Db().Execute(set + ", КОД_РАЗДЕЛА=? WHERE КОД_ЗОНЫ=?", {type, allDay, data, target["КОД_РАЗДЕЛА"], other[0]});
  }
  // The panel is marked only when some row changed.
  if (changed > 0) library::WritePanelChangedMark(panel);
  t.Commit();
  return changed;
}

FSubTree::FSubTree() {
  setObjectName(QString::fromUtf8(kFormName));
  // Shown, it takes the keyboard as the other windows of the main window's
  // area do (the tree that had it is locked meanwhile): Escape reaches its
  // "Закрыть".
  setFocusPolicy(Qt::StrongFocus);
  TreeViewKey = new ui::KeyedTreeView(this);
  TreeViewKey->setObjectName(QStringLiteral("TreeViewKey"));
  LV = new ui::ListView(this);
  LV->setObjectName(QStringLiteral("LV"));
  LV->SetCheckBoxes(true);
  TInfo = new QLineEdit(this);
  TInfo->setObjectName(QStringLiteral("TInfo"));
  TInfo->setFrame(false);
  TInfo->setReadOnly(true);
  TInfo->setAlignment(Qt::AlignCenter);
  QFont bold = TInfo->font();
  bold.setBold(true);
  TInfo->setFont(bold);
  TimerInfo = new QTimer(this);
  TimerInfo->setObjectName(QStringLiteral("TimerInfo"));
  // Half-second blink of the hint text.
  TimerInfo->setInterval(500);
  bApply = new QPushButton(QStringLiteral("Применить"), this);
  bApply->setObjectName(QStringLiteral("bApply"));
  bApply->resize(ui::TwipsToSize(1215, 375));
  // Only the zone-copy regime shows Apply.
  bApply->hide();
  bCancel = new QPushButton(QStringLiteral("Закрыть"), this);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCancel->resize(ui::TwipsToSize(1215, 375));
  connect(TreeViewKey, &QTreeView::clicked, this, [this] { TreeViewKey_Click(); });
  connect(LV, &ui::ListView::ItemCheck, this, [this] { LV_ItemCheck(); });
  connect(TimerInfo, &QTimer::timeout, this, [this] { TimerInfo_Timer(); });
  connect(bApply, &QPushButton::clicked, this, [this] { bApply_Click(); });
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::MakeFixedFrame(this);
}

void FSubTree::FormLoad() {
  // Disabled while it locks the main window and builds, and enabled again at the end.
  setEnabled(false);
  // The lock is held until FormUnload releases it.
  lock_ = library::HoldMainWindow();
  // Over the card area to the right of the tree.
  QSize inner(800, 600);
  if (QMdiArea* area = ui::MdiArea()) {
    inner = area->viewport()->size();
    QRect tree(0, 0, inner.width() / 2, inner.height());
    if (QWidget* ftree = S().TreeForm.isEmpty() ? nullptr : ui::FindForm(S().TreeForm))
      tree = ui::WindowGeometry(ftree);
    const QRect frame(tree.width(), tree.top(), inner.width() - tree.width(), inner.height());
    ui::MoveWindow(this, frame);
    // The frame rectangle is the outer size, so the widget itself gets that size less the MDI
    // frame.
    resize(frame.size() - ui::MdiFrameExtra(this));
  } else {
    resize(inner);
  }
  const int w = width(), h = height();
  bCancel->move(w - bCancel->width() - ui::TwipsToPixels(100), h - ui::TwipsToPixels(450));
  // Apply sits left of Cancel with a 60-twip gap, on the same line.
  bApply->move(w - bCancel->width() - ui::TwipsToPixels(100) - bApply->width() - ui::TwipsToPixels(60),
               h - ui::TwipsToPixels(450));
  bApply->setEnabled(false);
  // The tree takes all but 800 twips of the height, and the hint line goes right below it at the
  // same width.
  TreeViewKey->setGeometry(0, 0, std::max(0, w - ui::TwipsToPixels(50)), std::max(0, h - ui::TwipsToPixels(800)));
  SetTextColor(TInfo, kHintWhite);
  TInfo->setGeometry(0, TreeViewKey->geometry().bottom() + 1, TreeViewKey->width(), ui::TwipsToPixels(285));
  // Cleared before the build so no record picked earlier carries over.
  S().PickedRecordId = 0;
  BuildChoiceTree();
  TimerInfo->start();
  setEnabled(true);
}

void FSubTree::BuildChoiceTree() {
  core::SharedState& s = S();
  DropKeySearchQuery();
  if (RegimeSubTree == RegimeZoneCopy) {
    // The zone copy reads the zone it copies from SavedSelection.
    library::CopySelectionState(s.CurrentSelection, s.SavedSelection, false);
    S().HelpTopic = "outline_63.htm";
    setWindowTitle(QStringLiteral("Копирование настроек ШС"));
    bApply->show();
    TreeViewKey->hide();
    LV->setGeometry(TreeViewKey->geometry());
    // The list takes the tree's rectangle, as the tree stays hidden in this regime.
    FillZoneList();
    TInfo->setText(QStringLiteral("Укажите зоны, которым будут применены те же настройки, что и зоне №") +
                   QString::number(s.CurrentSelection(model::sel::Number, model::cls::Zone)) + ".");
    return;
  }
  // Restored after the build, so the build's changes to the selection do not outlast it.
  core::SelectionSnapshot selection;
  setWindowTitle(QStringLiteral("Поиск ключа"));
  LV->hide();
  ClassNumber = model::cls::Key;
  s.CurrentTreeIndex = 1;
  TreeState& t = State();
  // The build lets events through (and its failure's box waits with them
  // running): the main tree's window may go meanwhile.
  const QPointer<ui::KeyedTreeView> mainTree = FindTreeControl(1);
  t.CurrentTree = TreeViewKey;
  // Tree index 1 and its query are pointed at this window's tree and the temporary query while
  // BuildTreeNodes runs, and both are set back after it, success or failure.
  t.TreeQueries[1] = kKeySearchQueryName;
  try {
    Db().CreateQueryDef(kKeySearchQueryName, KeySearchTreeSql(RomKey, ClassNumber, 1));
    // The top node is the class with the lowest level other than 0; with no such row the tree
    // stays empty.
    vx::db::Recordset top = Db().OpenRecordset(
        "SELECT ID FROM ATmpClasses WHERE CLevel IN(SELECT MIN(CLevel) FROM "
        "ATmpClasses WHERE ClassId<>0)");
    TreeViewKey->Clear();
    SetTreeAppearance();
    if (!top.Eof()) BuildTreeNodes(top[0].ToText(), 0, false, kKeySearchQueryName, kMaxLevel);
  } catch (const std::exception& e) {
    // The message shows before the tree state is set back, so the restoration still runs.
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
  }
  selection.Restore();
  t.TreeQueries[1] = kTree1Name;
  // The QPointer reads null if the main tree went away during the build.
  t.CurrentTree = mainTree;
}

void FSubTree::FillZoneList() {
  LV->ClearItems();
  LV->ClearColumns();
  // The last column has width 0 and holds the zone code that Apply reads.
  for (const auto& [caption, width] : std::vector<std::pair<QString, double>>{
           {"№", 20}, {"Тип", 30}, {"Раздел", 20}, {"Кругл", 20}, {"Характеристика", 50}, {"", 0}})
    LV->AddColumn(caption, width);
  // Lists the panel's zones of types 1 and 2 except the source zone, ordered by number.
  vx::db::Recordset rs = Db().OpenRecordset(
      "SELECT  ЗОНА.КОД_ЗОНЫ, ЗОНА.НОМЕР_ЗОНЫ as №, ТИП_ЗОНЫ.НАИМЕНОВАНИЕ as Тип, НОМЕР_РАЗДЕЛА as Раздел, "
      "IIf(КРУГЛОСУТОЧНАЯ = True, ' + ', '') as Кругл,  ЗОНА.ХАРАКТЕРИСТИКА as Характеристика  FROM (ЗОНА LEFT JOIN "
      "РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА = РАЗДЕЛ.КОД_РАЗДЕЛА) LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ = ТИП_ЗОНЫ.КОД_ТЗ  Where "
      "ЗОНА.КОД_ТЗ In(1,2) AND ЗОНА.КОД_ПРИБОРА =? AND ЗОНА.КОД_ЗОНЫ<>? ORDER BY НОМЕР_ЗОНЫ",
      {S().CurrentSelection(model::sel::Code, model::cls::Panel),
       S().CurrentSelection(model::sel::Code, model::cls::Zone)});
  for (; !rs.Eof(); rs.MoveNext()) {
    ui::ListItem* item = LV->AddItem(QString::fromStdString(rs[1].ToText()));
    // Fields 2 to 5 go into sub-items 1 to 4, and field 0, the code, into hidden sub-item 5.
    for (int c = 1; c <= 4; ++c) item->SetSubItem(c, QString::fromStdString(rs[c + 1].ToText()));
    item->SetSubItem(5, QString::fromStdString(rs[0].ToText()));
  }
}

void FSubTree::TreeViewKey_Click() {
  if (RegimeSubTree != RegimeKeySearch) return;
  ui::TreeNode* picked = TreeViewKey->SelectedNode();
  ui::KeyedTreeView* mainTree = FindTreeControl(1);
  if (!picked || !mainTree) return;
  const QString k = picked->Key();
  S().CurrentTreeIndex = 1;
  State().CurrentTree = mainTree;
  // Main-tree keys nest by prefix: after its two-letter prefix each level adds 7 more characters
  // of the picked key, so A2 takes 7, B2 14 and J2 21. The first missing step stops without
  // selecting anything.
  const QString path[] = {QStringLiteral("A1"), "A2" + k.mid(2, 7),  "B1" + k.mid(2, 7),
                          "B2" + k.mid(2, 14),  "J1" + k.mid(2, 14), "J2" + k.mid(2, 21)};
  for (const QString& key : path) {
    ui::TreeNode* node = mainTree->Find(key);
    if (!node) return;
    node->SetExpanded(true);
  }
  if (ui::TreeNode* node = mainTree->Find(k)) {
    node->EnsureVisible();
    mainTree->SetSelectedNode(node);
  }
}

// Any change of a check enables Apply, unchecking included.
void FSubTree::LV_ItemCheck() { bApply->setEnabled(true); }

void FSubTree::TimerInfo_Timer() {
  // Toggles between white and red on each tick; any other colour turns white.
  SetTextColor(TInfo, TInfo->palette().color(QPalette::Text) == kHintWhite ? kHintRed : kHintWhite);
}

void FSubTree::bApply_Click() {
  if (RegimeSubTree != RegimeZoneCopy) return;
  const std::int32_t panel = S().CurrentSelection(model::sel::Code, model::cls::Panel);
  const std::int32_t zone = S().CurrentSelection(model::sel::Code, model::cls::Zone);
  std::vector<std::int32_t> targets;
  for (ui::ListItem* item : LV->Items())
    if (item->Checked()) targets.push_back(item->SubItem(5).toInt());
  try {
    if (CopyZoneSettings(zone, panel, targets) > 0) {
      // Only after a change: the committed mark is set and the panel is refreshed in tree 1.
      library::PanelChangedMarkCommitted(panel);
      RefreshTree(RefreshKind::Refresh, model::cls::Panel, panel, 1, 0, false);
    }
  } catch (const std::exception& e) {
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
    // On failure the window stays open so the user can try again.
    return;
  }
  ui::UnloadForm(this);
}

void FSubTree::bCancel_Click() { ui::UnloadForm(this); }

void FSubTree::FormUnload() {
  TimerInfo->stop();
  DropKeySearchQuery();
  State().TreeQueries[1] = kTree1Name;
  if (ui::KeyedTreeView* mainTree = FindTreeControl(1)) State().CurrentTree = mainTree;
  lock_.Release();
}

void FSubTree::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // Zone copy set the topic to outline_63.htm; otherwise it is whatever the shared state holds.
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QString::fromStdString(S().HelpTopic));
    return;
  }
  QWidget::keyPressEvent(event);
}

void RegisterSubTreeForm() {
  ui::RegisterForm(QString::fromUtf8(FSubTree::kFormName), [] { return new FSubTree; });
}

namespace {

// A choice window already open (in either regime) goes before a new one.
void UnloadOpenChoiceWindow() {
  if (FSubTree* open = ui::FindForm<FSubTree>()) ui::UnloadForm(open);
}

}  // namespace

void OpenZoneSettingsCopy() {
  UnloadOpenChoiceWindow();
  // The statics are set before loading, because BuildChoiceTree reads them during FormLoad.
  FSubTree::RegimeSubTree = RegimeZoneCopy;
  if (QWidget* w = ui::LoadForm<FSubTree>()) {
    ui::WindowFrame(w)->show();
    ui::WindowFrame(w)->raise();
  }
}

void OpenKeySearch(const QString& romKey) {
  UnloadOpenChoiceWindow();
  // RomKey is set before the regime and the load, because KeySearchTreeSql reads it during the
  // build.
  FSubTree::RomKey = romKey;
  FSubTree::RegimeSubTree = RegimeKeySearch;
  if (QWidget* w = ui::LoadForm<FSubTree>()) {
    ui::WindowFrame(w)->show();
    ui::WindowFrame(w)->raise();
  }
}

}  // namespace vx::tree
