#include "platform/ui/probe.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/app/save_file.h"

namespace vx::ui {

namespace {

QJsonArray RectOf(const QWidget* w, const QRect& local) {
  const QPoint at = w->mapToGlobal(local.topLeft());
  return QJsonArray{at.x(), at.y(), local.width(), local.height()};
}

QJsonArray RectOf(const QWidget* w) { return RectOf(w, w->rect()); }

// What a user reads on a control.
QString TextOf(const QWidget* w) {
  constexpr int kLongest = 4000;
  QString text;
  if (auto* b = qobject_cast<const QAbstractButton*>(w))
    text = b->text();
  else if (auto* l = qobject_cast<const QLabel*>(w))
    text = l->text();
  else if (auto* e = qobject_cast<const QLineEdit*>(w))
    text = e->text();
  else if (auto* t = qobject_cast<const QTextEdit*>(w))
    text = t->toPlainText();
  else if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
    text = p->toPlainText();
  else if (auto* c = qobject_cast<const QComboBox*>(w))
    text = c->currentText();
  else if (auto* g = qobject_cast<const QGroupBox*>(w))
    text = g->title();
  else if (auto* d = qobject_cast<const QDateTimeEdit*>(w))
    text = d->text();
  else if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w))
    text = w->windowTitle();
  return text.left(kLongest);
}

QJsonArray ActionsOf(const QWidget* w) {
  QJsonArray out;
  auto* bar = qobject_cast<const QMenuBar*>(w);
  auto* menu = qobject_cast<const QMenu*>(w);
  for (QAction* a : w->actions()) {
    if (!a->isVisible()) continue;
    QJsonObject item{{"text", a->text()},
                     {"enabled", a->isEnabled()},
                     {"checked", a->isChecked()},
                     {"separator", a->isSeparator()},
                     {"submenu", a->menu() != nullptr}};
    const QRect r = bar ? bar->actionGeometry(a) : menu ? menu->actionGeometry(a) : QRect();
    if (r.isValid()) item.insert("rect", RectOf(w, r));
    if (menu && menu->activeAction() == a) item.insert("active", true);
    out.append(item);
  }
  return out;
}

QJsonObject RowOf(const QAbstractItemView* view, const QModelIndex& index, int columns) {
  QJsonArray texts;
  for (int c = 0; c < columns; ++c) texts.append(index.siblingAtColumn(c).data(Qt::DisplayRole).toString());
  QJsonObject row{{"texts", texts},
                  {"selected", view->selectionModel() && view->selectionModel()->isSelected(index)},
                  {"current", view->currentIndex() == index},
                  {"rect", RectOf(view->viewport(), view->visualRect(index))}};
  const QVariant check = index.data(Qt::CheckStateRole);
  if (check.isValid()) row.insert("check", check.toInt());
  if (auto* tree = qobject_cast<const QTreeView*>(view)) {
    row.insert("expanded", tree->isExpanded(index));
    row.insert("children", view->model()->hasChildren(index));
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++depth;
    row.insert("depth", depth);
  }
  return row;
}

// The rows of an item view that lie in its viewport.
QJsonArray RowsInSight(const QAbstractItemView* view) {
  QJsonArray out;
  const QAbstractItemModel* model = view->model();
  if (!model) return out;
  const int height = view->viewport()->height();
  const int columns = model->columnCount(view->rootIndex());
  constexpr int kMostRows = 400;
  if (auto* tree = qobject_cast<const QTreeView*>(view)) {
    for (QModelIndex i = tree->indexAt(QPoint(1, 1)); i.isValid() && out.size() < kMostRows; i = tree->indexBelow(i)) {
      if (tree->visualRect(i).top() >= height) break;
      out.append(RowOf(view, i, columns));
    }
    return out;
  }
  const int rows = model->rowCount(view->rootIndex());
  for (int r = 0; r < rows && out.size() < kMostRows; ++r) {
    const QModelIndex i = model->index(r, 0, view->rootIndex());
    const QRect place = view->visualRect(i);
    if (place.isValid() && place.bottom() >= 0 && place.top() < height) out.append(RowOf(view, i, columns));
  }
  return out;
}

QJsonObject ControlOf(const QWidget* w) {
  QJsonObject c{{"class", w->metaObject()->className()},
                {"name", w->objectName()},
                {"text", TextOf(w)},
                {"enabled", w->isEnabled()},
                {"focus", w->hasFocus()},
                {"rect", RectOf(w)}};
  if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) c.insert("checked", b->isChecked());
  // A window of the main window's area: whether it is the area's active one.
  if (auto* sub = qobject_cast<const QMdiSubWindow*>(w))
    c.insert("active", sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub);
  if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w)) c.insert("actions", ActionsOf(w));
  if (auto* view = qobject_cast<const QAbstractItemView*>(w)) c.insert("rows", RowsInSight(view));
  if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
    QJsonArray list;
    for (int i = 0; i < tabs->count(); ++i)
      list.append(QJsonObject{{"text", tabs->tabText(i)},
                              {"enabled", tabs->isTabEnabled(i)},
                              {"current", tabs->currentIndex() == i},
                              {"rect", RectOf(w, tabs->tabRect(i))}});
    c.insert("tabs", list);
  }
  if (auto* box = qobject_cast<const QComboBox*>(w)) {
    QJsonArray items;
    for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
    c.insert("items", items);
  }
  return c;
}

void ControlsOf(const QWidget* parent, QJsonArray& out) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || !w->isVisible()) continue;
    out.append(ControlOf(w));
    ControlsOf(w, out);
  }
}

QByteArray Look() {
  QJsonArray windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    QJsonObject window = ControlOf(w);
    window.insert("title", w->windowTitle());
    window.insert("modal", w->isModal());
    window.insert("active", w->isActiveWindow());
    window.insert("window", QString::number(static_cast<qulonglong>(w->internalWinId())));
    QJsonArray controls;
    ControlsOf(w, controls);
    window.insert("controls", controls);
    windows.append(window);
  }
  auto nameOf = [](const QWidget* w) {
    return w ? QJsonValue(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                    : w->objectName())
             : QJsonValue();
  };
  // The keys' way: the widget with the keyboard's focus and each widget
  // holding it, up to its window.
  QJsonArray focusPath;
  for (const QWidget* w = QApplication::focusWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
    focusPath.append(nameOf(w));
  QJsonObject all{{"windows", windows},
                  {"modal", nameOf(QApplication::activeModalWidget())},
                  {"popup", nameOf(QApplication::activePopupWidget())},
                  {"active", nameOf(QApplication::activeWindow())},
                  {"focus", nameOf(QApplication::focusWidget())},
                  {"focusPath", focusPath}};
  return QJsonDocument(all).toJson(QJsonDocument::Compact) + '\n';
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// One request per connection: a line in, the answer out, closed.
void Answer(int listener) {
  const int fd = ::accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  timeval wait{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  std::string request;
  char c = 0;
  while (request.size() < 64 && ::recv(fd, &c, 1, 0) == 1 && c != '\n') request += c;
  if (request == "look")
    WriteAll(fd, Look());
  else
    WriteAll(fd, QByteArrayLiteral("{\"error\":\"unknown request\"}\n"));
  ::close(fd);
}

}  // namespace

void InstallProbe() {
  static bool installed = false;
  const QByteArray path = qgetenv("VX_PROBE");
  if (installed || path.isEmpty() || !QCoreApplication::instance()) return;
  installed = true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  // A socket of one name an earlier run left is replaced; anything else
  // there (a link, a second name, a file) is not the probe's, stays as it
  // is, and the probe is not installed.
  if (!vx::app::RemoveOwnSocket(path.toStdString())) return;
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 8) != 0) {
    ::close(listener);
    return;
  }
  auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [listener] { Answer(listener); });
}

}  // namespace vx::ui
