// The yardstick of the program's start: a bare Qt main window that opens the
// same data file with the same password, reads its sites once, shows itself
// and ends as soon as it has been painted (a window that ends before it is
// drawn has not started as far as its user can tell). It writes the moment
// it has been painted ("ready" and the monotonic clock in nanoseconds).
//   bare_window <data file> <connect text>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "platform/app/ready_moment.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace {

// The window's only content; the program ends once it has been painted.
class Content final : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (reported_) return;
    reported_ = true;
    vx::app::WriteReadyMoment();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data file> <connect text>\n", argv[0]);
    return 2;
  }
  QMainWindow window;
  window.setCentralWidget(new Content(QStringLiteral("АРМ Администратора")));
  window.showMaximized();
  vx::db::Database db = vx::db::Database::Open(argv[1], false, false, argv[2]);
  long sites = 0;
  for (auto rs = db.OpenRecordset("SELECT КОД_ОБЪЕКТА FROM ОБЪЕКТ"); !rs.Eof(); rs.MoveNext()) ++sites;
  const int code = QApplication::exec();
  db.Close();
  return sites > 0 ? code : 1;
}
