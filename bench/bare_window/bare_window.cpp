// The yardstick of the program's start: a bare Qt main window that opens the
// same data file with the same password, reads its sites once, shows itself
// and ends as soon as its event loop runs.
//   bare_window <data file> <connect text>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "platform/db/database.h"
#include "platform/db/recordset.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data file> <connect text>\n", argv[0]);
    return 2;
  }
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("АРМ Администратора")));
  window.showMaximized();
  vx::db::Database db = vx::db::Database::Open(argv[1], false, false, argv[2]);
  long sites = 0;
  for (auto rs = db.OpenRecordset("SELECT КОД_ОБЪЕКТА FROM ОБЪЕКТ"); !rs.Eof(); rs.MoveNext()) ++sites;
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  const int code = QApplication::exec();
  db.Close();
  return sites > 0 ? code : 1;
}
