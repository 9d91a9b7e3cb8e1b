#pragma once
// The roll-back's program folder: a data file whose sites, keys and journal
// fill several pages each, started as the program starts it, with a main
// window that stands in for the program's own (its tree window among its
// child windows, its end closing both connections), and the request the
// window manager sends when the user presses a window's close button.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QWindow>
#include <string>

#include "platform/db/database.h"
#include "platform/ui/window_registry.h"
#include "program_start_fixture.h"

namespace vx::core::testing {

// The main window as the program's: its tree window among its child
// windows, and its end closing both connections and the program's loop.
class MainStandIn final : public QMainWindow, public ui::FormEvents {
 public:
  MainStandIn() {
    for (const char* name : {"MFile", "MService", "MFindComponent", "MReference", "MJournalGroup", "MHelp"}) {
      auto* a = new QAction(QString::fromUtf8(name), this);
      a->setObjectName(QString::fromUtf8(name));
      addAction(a);
    }
    area_ = new QMdiArea(this);
    setCentralWidget(area_);
    resize(800, 600);
  }
  ~MainStandIn() override {
    if (ui::MdiArea() == area_) ui::SetMdiArea(nullptr);
  }
  void FormLoad() override { ui::SetMdiArea(area_); }
  void FormUnload() override {
    ++unloads;
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    QCoreApplication::quit();
  }
  // How many times a main window ended.
  static inline int unloads = 0;

 private:
  QMdiArea* area_;
};

// What the window manager sends when the user presses a window's close
// button: the window itself gets a spontaneous close.
inline void AskToClose(QWidget* window) {
  if (!window || !window->windowHandle()) return;
  QCloseEvent request;
  QCoreApplication::sendEvent(window->windowHandle(), &request);
}

class RollbackStart : public ProgramStart {
 protected:
  static constexpr int kSites = 60;

  void SetUp() override {
    ProgramStart::SetUp();
    ui::RegisterForm("FMain", [] { return new MainStandIn; });
    MainStandIn::unloads = 0;
  }

  // A fresh DL: the shipped front end and a data file with rows.
  void WithRows() {
    Closed();
    std::filesystem::remove_all(Dl());
    std::filesystem::create_directories(Dl());
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    vx::fixtures::MakeDataFile(DataPath(), 210);
    vx::db::Database db = vx::db::Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
    db.BeginTrans();
    for (int i = 1; i <= kSites; ++i)
      db.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (?, ?)", {i, "Объект " + std::to_string(i)});
    for (int i = 1; i <= 300; ++i) {
      db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                 {i % 7, i % 11, "Событие " + std::to_string(i), "Текст " + std::to_string(i)});
      db.Execute("INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (?, ?, ?, ?)",
                 {1 + i % kSites, 10000 + i, i, std::to_string(1000000 + i)});
    }
    db.CommitTrans();
  }

  // The rows that name a site, a panel or a partition that is not there.
  long RowsNamingNothing(const std::string& path) const {
    long n = 0;
    for (const char* sql : {
             "SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ОБЪЕКТА NOT IN (SELECT КОД_ОБЪЕКТА FROM ОБЪЕКТ)",
             "SELECT Count(*) FROM ПРИБОР WHERE КОД_ОБЪЕКТА NOT IN (SELECT КОД_ОБЪЕКТА FROM ОБЪЕКТ)",
             "SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА NOT IN (SELECT КОД_ПРИБОРА FROM ПРИБОР)",
         })
      n += std::stol("0" + LinesAsItStands(path, sql));
    return n;
  }
};

}  // namespace vx::core::testing
