/*
 * Edits the two small reference books, posts and site types, which are held in the local database.
 * kBooks gives each book's table, key column and the table whose rows refer to it, and the window
 * picks one through the static CurrentReference that OpenReferenceBook sets. FormLoad places the
 * window right of the tree and fills the list. The buttons set PendingAction and pass a name to
 * EditReference, which writes the change and reloads the list. RestoreReferenceSelection keeps the
 * entry whose code is SelectedCode selected across reloads, and listLoading_ stops the selection
 * handlers from reacting to the list's own changes during a reload.
 */
#include "shell/freference.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>

#include "core/shared_state.h"
#include "library/window_lock.h"
#include "model/commands.h"
#include "platform/db/recordset.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/input_box.h"
#include "platform/ui/list_view.h"
#include "platform/ui/mdi_frame.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"

namespace vx::shell {

namespace {

// Each entry holds the id used as CurrentReference, the caption, table, key column and using
// table, and the two halves of the refusal placed around the count of using rows. Ids 5 and 7 are
// the ones RegisterReferenceCommands opens.
constexpr ReferenceBook kBooks[] = {
    {5, "Справочник должностей", "ДОЛЖНОСТЬ", "КОД_ДОЛЖНОСТИ", "ПЕРСОНАЛ", "В таблице Персонал существует ",
     " записей с кодом этой должности! "},
    {7, "Справочник типов объектов", "ТИП_ОБЪЕКТА", "КОД_ТИПА_ОБЪЕКТА", "ОБЪЕКТ", "В таблице Объект существует ",
     " записей с кодом этого типа! "},
};

db::Database& Db() { return core::Shared().LocalBase; }

// A CurrentReference with no book falls back to the first book (posts), so the window always has a
// table to read.
const ReferenceBook& Book() {
  const ReferenceBook* b = FindReferenceBook(FReference::CurrentReference);
  return b ? *b : kBooks[0];
}

QWidget* TreeWindow() {
  // An empty TreeForm means the tree window's default name.
  const QString name = core::Shared().TreeForm.isEmpty() ? QStringLiteral("FTree") : core::Shared().TreeForm;
  return ui::FindForm(name);
}

}  // namespace

const ReferenceBook* FindReferenceBook(int id) {
  for (const ReferenceBook& b : kBooks)
    if (b.id == id) return &b;
  return nullptr;
}

std::optional<QString> ReferenceDeleteRefusal(const ReferenceBook& book, std::int32_t code) {
  // The code is bound as a parameter; only the table and column names from kBooks are joined into
  // the SQL. Example: three Персонал rows with this post code give the head, then 3, then the
  // tail, then "Удаление невозможно!".
  db::Recordset rs =
      Db().OpenRecordset(std::string("SELECT Count(*) FROM ") + book.user + " WHERE " + book.key + "=?", {code});
  const long n = rs[0].ToLong();
  // A count of zero or less allows the delete.
  if (n <= 0) return std::nullopt;
  return QString::fromUtf8(book.refusalHead) + QString::number(n) + QString::fromUtf8(book.refusalTail) +
         QStringLiteral("Удаление невозможно!");
}

FReference::FReference() {
  setObjectName(QString::fromUtf8(kFormName));
  resize(ui::TwipsToSize(8000, 6200));
  FrameList = new QGroupBox(QStringLiteral("Список"), this);
  FrameList->setObjectName(QStringLiteral("FrameList"));
  LVItem = new ui::ListView(FrameList);
  LVItem->setObjectName(QStringLiteral("LVItem"));
  bAdd = new QPushButton(QStringLiteral("Добавить"), FrameList);
  bAdd->setObjectName(QStringLiteral("bAdd"));
  bEdit = new QPushButton(QStringLiteral("Редактировать"), FrameList);
  bEdit->setObjectName(QStringLiteral("bEdit"));
  bCut = new QPushButton(QStringLiteral("Удалить"), FrameList);
  bCut->setObjectName(QStringLiteral("bCut"));
  bCancel = new QPushButton(QStringLiteral("Закрыть"), this);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  for (QPushButton* b : {bAdd, bEdit, bCut, bCancel}) b->resize(ui::TwipsToSize(1500, 375));
  connect(LVItem, &ui::ListView::ItemClick, this, [this] { LVItem_Click(); });
  connect(LVItem, &ui::ListView::DblClick, this, [this] { bEdit_Click(); });
  connect(bAdd, &QPushButton::clicked, this, [this] { bAdd_Click(); });
  connect(bEdit, &QPushButton::clicked, this, [this] { bEdit_Click(); });
  connect(bCut, &QPushButton::clicked, this, [this] { bCut_Click(); });
  connect(bCancel, &QPushButton::clicked, this, [this] { bCancel_Click(); });
  ui::MakeMdiChild(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::MakeFixedFrame(this);
}

void FReference::FormLoad() {
  // The hold stays in lock_ while the window is loaded; FormUnload releases it.
  lock_ = library::HoldMainWindow();
  // The area right of the tree, 6200 twips high.
  int left = 0, width = ui::TwipsToPixels(8000);
  const int height = ui::TwipsToPixels(6200);
  QSize client(width, height);
  if (QMdiArea* area = ui::MdiArea()) {
    const int inner = area->viewport()->width();
    if (QWidget* ftree = TreeWindow()) left = ui::WindowGeometry(ftree).width();
    // The window fills the viewport right of the tree but is never narrower than 4000 twips.
    // Example: a 1000-pixel viewport with a 300-pixel tree gives 700 pixels, unless 4000 twips
    // converts to more.
    width = std::max(ui::TwipsToPixels(4000), inner - left);
    ui::MoveWindow(this, QRect(left, 0, width, height));
    // MoveWindow sets the outer frame, so the client size is that frame less the MDI frame's
    // extra. Without an MDI area the design size of 8000 by 6200 twips stays.
    client = QSize(width, height) - ui::MdiFrameExtra(this);
  }
  resize(client);
  const int w = client.width(), h = client.height(), gap = ui::TwipsToPixels(200);
  const int buttonH = bAdd->height();
  // The frame has a 100-twip margin and leaves room below it for one row of buttons: the height is
  // h less three 200-twip gaps and one button height.
  FrameList->setGeometry(ui::TwipsToPixels(100), ui::TwipsToPixels(100), w - gap, h - 3 * gap - buttonH);
  const int fw = FrameList->width(), fh = FrameList->height();
  LVItem->setGeometry(ui::TwipsToPixels(120), ui::TwipsToPixels(300), fw - ui::TwipsToPixels(120) - gap,
                      fh - ui::TwipsToPixels(300) - buttonH - gap);
  // The three edit buttons sit 100 twips below the list and 120 twips apart. "Закрыть" goes below
  // the frame at the right edge.
  const int by = LVItem->geometry().bottom() + ui::TwipsToPixels(100);
  bAdd->move(ui::TwipsToPixels(120), by);
  bEdit->move(bAdd->geometry().right() + ui::TwipsToPixels(120), by);
  bCut->move(bEdit->geometry().right() + ui::TwipsToPixels(120), by);
  bCancel->move(w - bCancel->width() - gap, FrameList->geometry().bottom() + ui::TwipsToPixels(100));
  setWindowTitle(QString::fromUtf8(Book().caption));
  LoadReferenceList();
}

void FReference::LoadReferenceList() {
  const ReferenceBook& book = Book();
  listLoading_ = true;
  LVItem->ClearItems();
  LVItem->ClearColumns();
  // The query returns the name, the key, then seven constant zeros, and each of these becomes a
  // list column. Only the name column gets a width (98). The key goes into subitem 1, the field
  // every selection code is read from.
  db::Recordset rs = Db().OpenRecordset(std::string("SELECT НАИМЕНОВАНИЕ, ") + book.key + ",0,0,0,0,0,0,0 FROM " +
                                        book.table + " ORDER BY НАИМЕНОВАНИЕ");
  LVItem->AddColumn(QStringLiteral("Наименование"), 98);
  for (int i = 1; i < rs.FieldCount(); ++i) LVItem->AddColumn(QString(), 0);
  for (; !rs.Eof(); rs.MoveNext()) {
    ui::ListItem* item = LVItem->AddItem(QString::fromStdString(rs[0].ToText()));
    item->SetSubItem(1, QString::fromStdString(rs[1].ToText()));
  }
  // While listLoading_ is raised the selection is cleared and the edit buttons are disabled;
  // RestoreReferenceSelection then enables them and selects again.
  LVItem->SetSelectedItem(nullptr);
  for (QPushButton* b : {bAdd, bEdit, bCut}) b->setEnabled(false);
  listLoading_ = false;
  RestoreReferenceSelection();
}

void FReference::RestoreReferenceSelection() {
  // A call made during a load does nothing; LoadReferenceList calls it again once listLoading_ is
  // cleared.
  if (listLoading_) return;
  for (QPushButton* b : {bAdd, bEdit, bCut}) b->setEnabled(true);
  // An empty book leaves only "Добавить" enabled.
  if (LVItem->Count() == 0) {
    bEdit->setEnabled(false);
    bCut->setEnabled(false);
    return;
  }
  // listLoading_ is raised while the selection is set, so LVItem_Click returns at once if the list
  // reports the change.
  listLoading_ = true;
  ui::ListItem* found = nullptr;
  for (ui::ListItem* item : LVItem->Items())
    if (item->SubItem(1).toInt() == SelectedCode) {
      found = item;
      break;
    }
  // When no entry carries SelectedCode, for example -1 after a delete, the first entry is selected
  // and its code becomes SelectedCode.
  if (!found) {
    found = LVItem->Item(0);
    SelectedCode = found->SubItem(1).toInt();
  }
  LVItem->SetSelectedItem(found);
  found->EnsureVisible();
  listLoading_ = false;
}

void FReference::LVItem_Click() {
  if (listLoading_) return;
  if (ui::ListItem* item = LVItem->SelectedItem()) SelectedCode = item->SubItem(1).toInt();
  RestoreReferenceSelection();
}

void FReference::EditReference(const QString& name) {
  const ReferenceBook& book = Book();
  const std::string table = book.table, key = book.key;
  try {
    switch (PendingAction) {
      case 1:
        Db().Execute("INSERT INTO " + table + "(НАИМЕНОВАНИЕ) VALUES(?)", {name.toStdString()});
        // The new entry's code is taken as the highest key in the table, so the reload that
        // follows selects it.
        SelectedCode = Db().OpenRecordset("SELECT MAX(" + key + ") FROM " + table + " ")[0].ToLong();
        break;
      case 2:
        Db().Execute("UPDATE " + table + " SET НАИМЕНОВАНИЕ=? WHERE " + key + "=?", {name.toStdString(), SelectedCode});
        break;
      case 3:
        // A refusal is shown and returns before PendingAction is cleared or the list is reloaded.
        if (const std::optional<QString> refusal = ReferenceDeleteRefusal(book, SelectedCode)) {
          ui::MsgBox(*refusal, ui::vbCritical);
          return;
        }
        Db().Execute("DELETE * FROM " + table + " WHERE " + key + "=?", {SelectedCode});
        SelectedCode = -1;
        break;
      default: return;
    }
  } catch (const std::exception& e) {
    // A failing statement is shown, and the list is left as it was.
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
    return;
  }
  // PendingAction goes back to 0 only after a successful write.
  PendingAction = 0;
  LoadReferenceList();
}

void FReference::bAdd_Click() {
  // PendingAction is set before the prompt. An empty answer returns with it still set and writes
  // nothing.
  PendingAction = 1;
  const QString name = ui::InputBox(QStringLiteral("Введите наименование"),
                                    QStringLiteral("Редактирование справочника"), QString(), this);
  if (name.isEmpty()) return;
  EditReference(name);
}

void FReference::bEdit_Click() {
  ui::ListItem* item = LVItem->SelectedItem();
  if (!item) return;
  PendingAction = 2;
  const QString name = ui::InputBox(QStringLiteral("Введите наименование"),
                                    QStringLiteral("Редактирование справочника"), item->Text(), this);
  if (name.isEmpty()) return;
  EditReference(name);
}

void FReference::bCut_Click() {
  if (!LVItem->SelectedItem()) return;
  PendingAction = 3;
  // A delete needs no name and asks no confirmation; the only check is the usage count in
  // EditReference.
  EditReference(QString());
}

void FReference::bCancel_Click() { ui::UnloadForm(this); }

void FReference::FormUnload() {
  // With CurrentReference at 0, a later load that nobody sets up falls back to the first book
  // through Book().
  CurrentReference = 0;
  lock_.Release();
}

void FReference::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    core::Shared().HelpTopic = "outline_27.htm";
    ui::ShowHelp(this, QStringLiteral("Help/Help.chm"), QStringLiteral("outline_27.htm"));
    return;
  }
  QWidget::keyPressEvent(event);
}

void OpenReferenceBook(int id) {
  // CurrentReference must be set before LoadForm, because FormLoad reads it for the caption and
  // the list; the other child windows are closed in between.
  FReference::CurrentReference = static_cast<std::uint8_t>(id);
  library::CloseChildForms();
  if (QWidget* w = ui::LoadForm<FReference>()) {
    ui::WindowFrame(w)->show();
    ui::WindowFrame(w)->raise();
  }
}

void RegisterReferenceCommands(core::CommandRegistry& commands) {
  commands.Register(model::command::PostList, [] { OpenReferenceBook(5); });
  commands.Register(model::command::ObjectTypeList, [] { OpenReferenceBook(7); });
}

}  // namespace vx::shell
