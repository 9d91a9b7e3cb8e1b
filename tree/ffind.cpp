/*
 * Implements the search window. FormLoad takes the class from CurrentClassId, places the window to
 * the right of the tree window and fills the list ordered by the first column. A header click
 * refills it by that column, and a row click passes the row's code to GoToSearchHit, which expands
 * and selects the record in the main tree. FillListFromQuery turns a list query into columns and
 * rows, and OpenSearchWindow and RegisterSearchCommands tie the Поиск commands to the window.
 */
#include "tree/ffind.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QResizeEvent>

#include "core/shared_state.h"
#include "forms/current_form.h"
#include "library/window_lock.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"
#include "tree/search_query.h"
#include "tree/tree_engine.h"

namespace vx::tree {
namespace {

// Keeps the list and the button placed in the window's inner area.
class FindLayout : public QObject {
 public:
  // Parented to the window, so it is destroyed with it, and it filters only the window's own
  // events.
  FindLayout(FFind* window) : QObject(window), window_(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Lays out again on every resize and never consumes the event.
    if (watched == window_ && event->type() == QEvent::Resize) Place();
    return false;
  }
  void Place() {
    const int w = window_->width();
    const int h = window_->height();
    // The list takes the full width and all but 600 twips of the height, clamped at 0 for a tiny
    // window. The button sits 100 twips from the right and 450 from the bottom.
    window_->LV->setGeometry(0, 0, w, std::max(0, h - ui::TwipsToPixels(600)));
    const QSize b = window_->bClose->size();
    window_->bClose->move(w - b.width() - ui::TwipsToPixels(100), h - ui::TwipsToPixels(450));
  }

 private:
  FFind* window_;
};

QString RowText(const vx::db::Value& v) {
  QString text = QString::fromStdString(v.ToText());
  // CR LF pairs are removed so a multi-line field shows on one row; a lone CR or LF stays.
  text.remove(QStringLiteral("\r\n"));
  return text;
}

}  // namespace

FFind::FFind() {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Поиск"));
  LV = new ui::ListView(this);
  LV->setObjectName(QStringLiteral("LV"));
  bClose = new QPushButton(QStringLiteral("Закрыть"), this);
  ui::SetCancelButton(this, bClose);
  bClose->setObjectName(QStringLiteral("bClose"));
  bClose->resize(ui::TwipsToSize(1215, 375));
  auto* layout = new FindLayout(this);
  // Placed once here because no resize event has arrived yet.
  layout->Place();
  connect(LV, &ui::ListView::ColumnClick, this, [this](int column) { LV_ColumnClick(column); });
  connect(LV, &ui::ListView::ItemClick, this, [this](ui::ListItem* item) { LV_ItemClick(item); });
  connect(bClose, &QPushButton::clicked, this, [this] { bClose_Click(); });
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::MakeFixedFrame(this);
}

void FFind::FormLoad() {
  core::SharedState& s = core::Shared();
  SearchClass = s.CurrentClassId;
  setWindowTitle(QString::fromStdString(SearchCaption(SearchClass)));
  // Over the card area, to the right of the tree.
  if (QMdiArea* area = ui::MdiArea()) {
    const QSize inner = area->viewport()->size();
    // Without a tree window the tree is taken as the left half. With an inner width of 1000 the
    // search window then starts at x 500 and is 500 wide.
    QRect tree(0, 0, inner.width() / 2, inner.height());
    if (QWidget* ftree = s.TreeForm.isEmpty() ? nullptr : ui::FindForm(s.TreeForm)) tree = ui::WindowGeometry(ftree);
    ui::MoveWindow(this, QRect(tree.width(), tree.top(), inner.width() - tree.width(), inner.height()));
  }
  Fill(1);
}

void FFind::Fill(int sortColumn) {
  forms::SetCurrentForm(this);
  SortColumn = sortColumn;
  FillListFromQuery(*LV, BuildSearchQuery(SearchClass, sortColumn));
}

void FFind::LV_ColumnClick(int column) {
  try {
    // The list numbers columns from 0 and the query from 1, so a click on column 2 sorts by 3. A
    // refill whose query fails to open keeps the old rows, since the list is cleared only after
    // opening.
    Fill(column + 1);
  } catch (const std::exception& e) {
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
  }
}

void FFind::LV_ItemClick(ui::ListItem* item) {
  if (!item) return;
  bool ok = false;
  // The row's text is the record code; text that is not a number, such as an empty row, does
  // nothing.
  const std::int32_t code = item->Text().trimmed().toInt(&ok);
  if (!ok) return;
  GoToSearchHit(SearchClass, code);
}

void FFind::bClose_Click() {
  const core::SharedState& s = core::Shared();
  if (QWidget* ftree = s.TreeForm.isEmpty() ? nullptr : ui::FindForm(s.TreeForm)) ui::SetWindowEnabled(ftree, true);
  ui::UnloadForm(this);
}

void FFind::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // The topic is also stored in the shared state before the help opens.
    core::Shared().HelpTopic = "outline_8.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_8.htm"));
    return;
  }
  QWidget::keyPressEvent(event);
}

void FillListFromQuery(ui::ListView& list, const std::string& listQuery) {
  // An empty query leaves the list as it is.
  if (listQuery.empty()) return;
  const std::optional<ListQueryParts> parts = SplitListQuery(listQuery);
  // Text that does not split into SQL and widths is a syntax error quoting the whole text.
  if (!parts) throw vx::db::DbError(vx::db::err::SyntaxError, "Неверный текст списка: " + listQuery);
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(parts->sql);
  list.ClearItems();
  list.ClearColumns();
  // Uses the lesser of the width and field counts: three widths over five fields give three
  // columns, and the extra fields are not read.
  const int columns = std::min<int>(static_cast<int>(parts->widths.size()), rs.FieldCount());
  for (int i = 0; i < columns; ++i)
    list.AddColumn(QString::fromStdString(rs.Fields()[static_cast<size_t>(i)].name),
                   parts->widths[static_cast<size_t>(i)]);
  std::vector<std::vector<QString>> rows;
  for (; !rs.Eof(); rs.MoveNext()) {
    std::vector<QString> row;
    for (int i = 0; i < columns; ++i) row.push_back(RowText(rs[i]));
    rows.push_back(std::move(row));
  }
  // All rows are added in one call after the recordset is read through.
  list.AddItems(rows);
}

void GoToSearchHit(int searchClass, std::int32_t recordId) {
  core::SharedState& s = core::Shared();
  QWidget* ftree = s.TreeForm.isEmpty() ? nullptr : ui::FindForm(s.TreeForm);
  // The Restore guard undoes the tree window's disabling and FormLoading on every return path,
  // exceptions included.
  if (ftree) ui::SetWindowEnabled(ftree, false);
  s.FormLoading = true;
  struct Restore {
    QWidget* ftree;
    ~Restore() {
      core::Shared().FormLoading = false;
      if (ftree) ui::SetWindowEnabled(ftree, true);
    }
  } restore{ftree};
  std::optional<SearchTarget> target;
  try {
    target = FindSearchTarget(searchClass, recordId);
  } catch (const std::exception&) {
    return;  // the record's row cannot be read: nothing is selected
  }
  // No target means the record has no place in the tree and nothing is expanded.
  if (!target) return;
  ui::KeyedTreeView* tree = FindTreeControl(1);
  if (!tree) return;
  // Keys are expanded in the given order; a key with no node, or a failure, skips only that step.
  for (const std::string& key : target->expand) {
    try {
      if (ui::TreeNode* node = tree->Find(QString::fromStdString(key))) node->SetExpanded(true);
    } catch (const std::exception&) {
      // the next step runs
    }
  }
  try {
    if (ui::TreeNode* node = tree->Find(QString::fromStdString(target->select))) {
      tree->SetSelectedNode(node);
      node->EnsureVisible();
    }
  } catch (const std::exception&) {
    // an earlier node stays selected
  }
}

void OpenSearchWindow(int searchClass) {
  try {
    // Old windows go before CurrentClassId is set, because the new window's FormLoad reads the
    // class from it.
    library::CloseChildForms();
    ui::UnloadForm(QString::fromUtf8(FFind::kFormName));
    ui::UnloadForm(QStringLiteral("FSubTree"));
    core::Shared().CurrentClassId = searchClass;
    if (FFind* window = ui::LoadForm<FFind>()) ui::WindowFrame(window)->show();
  } catch (const std::exception&) {
    // the command ends without a message
  }
}

void RegisterSearchCommands(core::CommandRegistry& commands) {
  // One command per class in kSearchClasses, each capturing its own class.
  for (int searchClass : kSearchClasses)
    commands.Register(model::command::Find(searchClass), [searchClass] { OpenSearchWindow(searchClass); });
}

}  // namespace vx::tree
