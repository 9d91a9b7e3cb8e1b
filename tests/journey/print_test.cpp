// Печать in the built program. The administrator journal on a machine with
// no printer: a journal of 20,000 rows, chosen from the real menu, shows
// the readiness box once, prints nothing and writes no painter's complaint
// to the error output; the window's Печать comes back. Every window that
// prints (the journal, the event-log file viewer, a panel's event log and a
// panel's card), with no printer and with a printer that prints into a
// file: after the printout, and after its box, the window that printed is
// the active one of the main window's area and its "Закрыть" takes a real
// click at its place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "journey/journey.h"
#include "links/panel_emulators.h"
#include "platform/db/database.h"

namespace vx::journey {
namespace {

using namespace std::chrono_literals;

// A tab of a window's tab bar by its text.
std::optional<Seen> Tab(const Seen& window, const QString& text) {
  for (const Seen& control : window.Controls())
    for (const auto& tab : control.Json().value("tabs").toArray())
      if (tab.toObject().value("text").toString() == text) return Seen(tab.toObject());
  return std::nullopt;
}

TEST(PrintJourney, TheJournalsPrintWithoutAPrinterTellsItOnceAndLaysNothingOut) {
  Display display;
  // No print server answers: the system names no default printer.
  Program ventrix(display, {.environment = {"CUPS_SERVER=/nonexistent/vx-cups.sock"}});
  {
    db::Database data = db::Database::Open(ventrix.Dl() + "/Integrity.qdx", true, false, fixtures::ShippedConnect());
    data.BeginTrans();
    for (int i = 0; i < 20000; ++i)
      data.Execute("INSERT INTO Journal (B, C, D, E, F, G, I, J) VALUES (1, ?, 2, #3/15/2015 10:00:00#, ?, ?, '', '')",
                   {db::Value(i), db::Value("номер " + std::to_string(i)), db::Value("Администратор")});
    data.CommitTrans();
    data.Close();
  }
  ventrix.StartToMainWindow();
  ventrix.ChooseMenu({QStringLiteral("Журналы"), QStringLiteral("Журнал администратора")});
  // The journal opens in the main window's area.
  const auto journal = [](const Screen& s) {
    const std::optional<Seen> main = s.Window("FMain");
    return main && main->Control("FJournal") ? main : std::nullopt;
  };
  Screen s = ventrix.WaitFor("the journal", [&](const Screen& s) { return journal(s).has_value(); });
  const std::optional<Seen> results = Tab(*journal(s), QStringLiteral("Результаты"));
  ASSERT_TRUE(results.has_value());
  display.Click(*results);
  ventrix.WaitFor("the journal's rows and its Печать", [&](const Screen& s) {
    const std::optional<Seen> j = journal(s);
    const std::optional<Seen> print = j ? j->Control("bPrint") : std::nullopt;
    const std::optional<Seen> rows = j ? j->Control("LVw") : std::nullopt;
    return print && print->Enabled() && rows && !rows->Rows().empty();
  });

  ventrix.ClickControl("FMain", "bPrint");
  EXPECT_EQ(ventrix.AnswerBox(QStringLiteral("ОК"), 10s),
            QStringLiteral("Принтер недоступен! Назначьте другой принтер по умолчанию и повторите попытку."));
  EXPECT_TRUE(ventrix.Stays([](const Screen& s) { return s.Boxes().empty(); }, 2s)) << "one box";
  ventrix.WaitFor("the journal's Печать back", [&](const Screen& s) {
    const std::optional<Seen> j = journal(s);
    const std::optional<Seen> print = j ? j->Control("bPrint") : std::nullopt;
    return print && print->Enabled();
  });
  EXPECT_EQ(ventrix.Errors().find("QPainter"), std::string::npos) << ventrix.Errors();
}

// ------------------------------------------------ the window that printed

constexpr std::uint32_t kIdentity = 777;
const QString kNotReady =
    QStringLiteral("Принтер недоступен! Назначьте другой принтер по умолчанию и повторите попытку.");

// The frame of a window of the main window's area, by the window's name.
std::optional<Seen> InArea(const Screen& s, const QString& form) {
  const std::optional<Seen> main = s.Window(QStringLiteral("FMain"));
  return main ? main->Control(form + QStringLiteral("Frame"), "QMdiSubWindow") : std::nullopt;
}

// The controls of a window of the main window's area: those that follow
// its frame in the main window's list, up to the next frame.
std::vector<Seen> ControlsIn(const Screen& s, const QString& form) {
  std::vector<Seen> out;
  const std::optional<Seen> main = s.Window(QStringLiteral("FMain"));
  if (!main) return out;
  bool in = false;
  for (const Seen& c : main->Controls()) {
    if (c.Class() == QLatin1String("QMdiSubWindow")) {
      if (in) break;
      in = c.Name() == form + QStringLiteral("Frame");
      continue;
    }
    if (in) out.push_back(c);
  }
  return out;
}

// A button of such a window by its name or its text.
std::optional<Seen> ButtonIn(const Screen& s, const QString& form, const QString& nameOrText) {
  for (const Seen& c : ControlsIn(s, form))
    if (c.Class() == QLatin1String("QPushButton") &&
        (c.Name() == nameOrText || QString(c.Text()).remove('&') == nameOrText))
      return c;
  return std::nullopt;
}

// A view of such a window with rows in sight.
bool HasRows(const Screen& s, const QString& form, const QString& view) {
  for (const Seen& c : ControlsIn(s, form))
    if (c.Name() == view) return !c.Rows().empty();
  return false;
}

class PrintingWindow : public ::testing::Test {
 protected:
  // The configured data file with its type-11 panel (4, "Офис") on COM 1,
  // emulated with eight events in its log; 150 journal rows; an event-log
  // file of 150 events in the program folder. `toFile`: the printer prints
  // into printer.pdf of a folder of the test's; otherwise there is none.
  void Begin(bool toFile) {
    ASSERT_TRUE(out_.isValid());
    pdf_ = out_.filePath(QStringLiteral("printer.pdf")).toStdString();
    std::vector<std::string> environment = {"CUPS_SERVER=/nonexistent/vx-cups.sock"};
    if (toFile) environment.push_back("VX_PRINTER_FILE=" + pdf_);
    ventrix_ = std::make_unique<Program>(display_, Program::Options{.environment = environment});
    portLink_ = ventrix_->Folder() + "/com1";
    panel_ = std::make_unique<links::testing::OlminEmulator>(3, kIdentity);
    panel_->SetLog(links::testing::DailyAtNoon(8), 8);
    ASSERT_EQ(::symlink(panel_->DevicePath().c_str(), portLink_.c_str()), 0);
    {
      db::Database data =
          db::Database::Open(ventrix_->Dl() + "/Integrity.qdx", true, false, fixtures::ShippedConnect());
      fixtures::FillConfiguration(data, 210);
      data.Execute(
          "UPDATE ПРИБОР SET ВЕРСИЯ=3, ИДЕНТИФИКАТОР=?, ДАТА_ВВОДА=#6/1/2025#, РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=4",
          {db::Value(static_cast<long long>(kIdentity)), db::Value(std::vector<std::uint8_t>(1152, 0))});
      data.BeginTrans();
      for (int i = 0; i < 150; ++i)
        data.Execute(
            "INSERT INTO Journal (B, C, D, E, F, G, I, J) VALUES (1, ?, 2, #3/15/2015 10:00:00#, ?, ?, '', '')",
            {db::Value(i), db::Value("номер " + std::to_string(i)), db::Value("Администратор")});
      data.CommitTrans();
      data.Close();
    }
    {
      db::Database front =
          db::Database::Open(ventrix_->Dl() + "/LocalBase.qdx", true, false, fixtures::ShippedConnect());
      for (int n = 1; n <= 16; ++n)
        front.Execute("INSERT INTO PortMap (ComNumber, DevicePath) VALUES (?, ?)",
                      {db::Value(n), db::Value(n == 1 ? portLink_ : "/nonexistent/ttyVX" + std::to_string(n))});
      front.Close();
    }
    {
      QFile log(QString::fromStdString(logFile_ = ventrix_->Folder() + "/ID2_15.03.2015.txt"));
      ASSERT_TRUE(log.open(QIODevice::WriteOnly));
      log.write(QByteArray::fromStdString(vx::fixtures::AlarmEventLog(150)));
    }
    ventrix_->StartToMainWindow();
  }
  void TearDown() override {
    if (ventrix_ && ventrix_->Running()) ventrix_->Stop();
    if (!portLink_.empty()) ::unlink(portLink_.c_str());
  }

  // A click on the label of the tree's row of `path` with `button`.
  void ClickRow(const std::vector<QString>& path, int button) {
    const Seen node = ventrix_->OpenTreeTo(path);
    display_.Click(node.Place().x + std::min(node.Place().width / 2, 12), node.Place().CenterY(), button);
  }
  // The item `text` of the popup menu on the screen, clicked.
  void ClickPopupItem(const QString& text) {
    const Screen s = ventrix_->WaitFor("the menu item \"" + text.toStdString() + "\"", [&](const Screen& s) {
      for (const Seen& w : s.Windows())
        if (w.Class() == QLatin1String("QMenu") && w.Action(text)) return true;
      return false;
    });
    for (const Seen& w : s.Windows())
      if (w.Class() == QLatin1String("QMenu"))
        if (const std::optional<Seen> item = w.Action(text)) {
          ASSERT_TRUE(item->Enabled()) << text.toStdString();
          display_.Click(*item);
          return;
        }
  }
  // Waits until the window `form` of the area is the active one with no
  // box and none of the program's other windows over it, its `print`
  // button enabled; gives back what was on the screen.
  Screen WaitActive(const QString& form, const QString& print, const std::string& what,
                    const std::function<bool()>& more = {}) {
    return ventrix_->WaitFor(what, [&](const Screen& s) {
      const std::optional<Seen> frame = InArea(s, form);
      const std::optional<Seen> button = ButtonIn(s, form, print);
      return frame && frame->Active() && s.Boxes().empty() && !InArea(s, QStringLiteral("FSplash")) && button &&
             button->Enabled() && (!more || more());
    });
  }

  // One window that prints: how it is opened (until its rows are there),
  // its Печать and its Закрыть.
  struct Window {
    const char* name;
    QString form;
    std::function<void(PrintingWindow&)> open;
    QString print;
    // A window the printout opens beneath it and leaves open: the journal
    // window, whose conditions the viewer's printout reads.
    QString leaves = {};
    QString close = QStringLiteral("Закрыть");
  };
  std::vector<Window> Windows() {
    const std::vector<QString> panel = {"Объекты", "Офис", "Приборы", "0004 Ольмин-100"};
    return {
        {"the administrator journal", QStringLiteral("FJournal"),
         [](PrintingWindow& t) {
           t.ventrix_->ChooseMenu({QStringLiteral("Журналы"), QStringLiteral("Журнал администратора")});
           const Screen s = t.ventrix_->WaitFor(
               "the journal", [](const Screen& s) { return InArea(s, QStringLiteral("FJournal")).has_value(); });
           std::optional<Seen> results;
           for (const Seen& c : ControlsIn(s, QStringLiteral("FJournal")))
             for (const auto& tab : c.Json().value("tabs").toArray())
               if (tab.toObject().value("text").toString() == QStringLiteral("Результаты"))
                 results = Seen(tab.toObject());
           ASSERT_TRUE(results.has_value());
           t.display_.Click(*results);
           t.ventrix_->WaitFor("the journal's rows", [](const Screen& s) {
             const std::optional<Seen> print = ButtonIn(s, QStringLiteral("FJournal"), QStringLiteral("bPrint"));
             return print && print->Enabled() && HasRows(s, QStringLiteral("FJournal"), QStringLiteral("LVw"));
           });
         },
         QStringLiteral("bPrint")},
        {"the event-log file viewer", QStringLiteral("FMerkanLog"),
         [](PrintingWindow& t) {
           t.ventrix_->ChooseMenu({QStringLiteral("Файл"), QStringLiteral("Файл журнала событий прибора")});
           // The file is named in the dialog's name field once the dialog
           // takes the keys, read back, then confirmed.
           const auto dialog = [](const Screen& s) -> std::optional<Seen> {
             for (const Seen& w : s.Windows())
               if (w.Class() == QLatin1String("QFileDialog")) return w;
             return std::nullopt;
           };
           const auto field = [&](const Screen& s) -> std::optional<Seen> {
             const std::optional<Seen> d = dialog(s);
             return d ? d->Control(QStringLiteral("fileNameEdit")) : std::nullopt;
           };
           t.ventrix_->WaitFor("the file dialog", [&](const Screen& s) {
             const std::optional<Seen> f = field(s);
             return f && dialog(s)->Active() && f->Json().value("focus").toBool();
           });
           const QString path = QString::fromStdString(t.logFile_);
           t.display_.Type(path);
           // The name typed may open the name field's completion list, which
           // takes the keys: a Return closes it, the next one opens the file.
           const auto completion = [](const Screen& s) {
             for (const Seen& w : s.Windows())
               if (w.Class() == QLatin1String("QListView") && w.Active()) return true;
             return false;
           };
           for (;;) {
             const Screen s = t.ventrix_->WaitFor("the file's name in the dialog", [&](const Screen& s) {
               const std::optional<Seen> f = field(s);
               return !f || (f->Text() == path && (dialog(s)->Active() || completion(s)));
             });
             if (!field(s)) break;
             const bool listed = completion(s);
             t.display_.Key("Return");
             if (!listed) break;
             t.ventrix_->WaitFor("the completion list closed",
                                 [&](const Screen& now) { return !field(now) || !completion(now); });
           }
           t.ventrix_->WaitFor("the viewer's rows", [](const Screen& s) {
             return HasRows(s, QStringLiteral("FMerkanLog"), QStringLiteral("LV")) && s.Boxes().empty();
           });
         },
         QStringLiteral("bPrint"), QStringLiteral("FJournal")},
        {"a panel's event log", QStringLiteral("FLog"),
         [panel](PrintingWindow& t) {
           t.ClickRow(panel, 3);
           t.ClickPopupItem(QStringLiteral("Журнал событий"));
           t.ventrix_->WaitFor("the log's period", [](const Screen& s) {
             return ButtonIn(s, QStringLiteral("FDiapason"), QStringLiteral("bApply")).has_value() && s.Boxes().empty();
           });
           t.ventrix_->ClickControl(QStringLiteral("FMain"), QStringLiteral("bApply"));
           t.ventrix_->WaitFor("the log's rows", [](const Screen& s) {
             const std::optional<Seen> print = ButtonIn(s, QStringLiteral("FLog"), QStringLiteral("bPrint"));
             return !InArea(s, QStringLiteral("FDiapason")) && !InArea(s, QStringLiteral("FSplash")) &&
                    s.Boxes().empty() && print && print->Enabled() && HasRows(s, QStringLiteral("FLog"), "LV");
           });
         },
         QStringLiteral("bPrint")},
        {"a panel's card", QStringLiteral("CFDevice"),
         [panel](PrintingWindow& t) {
           t.ClickRow(panel, 1);
           t.ventrix_->WaitFor("the panel's card", [](const Screen& s) {
             const std::optional<Seen> print =
                 ButtonIn(s, QStringLiteral("CFDevice"), QStringLiteral("Печать карточки прибора"));
             return print && print->Enabled() && s.Boxes().empty();
           });
         },
         QStringLiteral("Печать карточки прибора")},
    };
  }

  // Each window opened, printed and closed by its Закрыть.
  void PrintFromEveryWindow(bool toFile) {
    for (const Window& w : Windows()) {
      SCOPED_TRACE(w.name);
      w.open(*this);
      if (HasFatalFailure()) return;
      const Screen before = WaitActive(w.form, w.print, std::string(w.name) + " open and active");
      ::unlink(pdf_.c_str());
      display_.Click(*ButtonIn(before, w.form, w.print));
      if (toFile) {
        WaitActive(w.form, w.print, std::string(w.name) + " printed into the file and active again",
                   [this] { return QFile::exists(QString::fromStdString(pdf_)); });
      } else {
        EXPECT_EQ(ventrix_->AnswerBox(QStringLiteral("ОК"), 20s), kNotReady);
        WaitActive(w.form, w.print, std::string(w.name) + " active again after the box");
      }
      // A real click where its Закрыть is: the window takes it and goes.
      CloseByClick(w.form, w.name);
      if (!w.leaves.isEmpty()) CloseByClick(w.leaves, "the window the printout left beneath");
    }
  }
  // A real click where the window's Закрыть is; the window goes.
  void CloseByClick(const QString& form, const std::string& name) {
    const Screen s = ventrix_->WaitFor(name + "'s Закрыть", [&](const Screen& s) {
      const std::optional<Seen> frame = InArea(s, form);
      return frame && frame->Active() && s.Boxes().empty() && ButtonIn(s, form, QStringLiteral("Закрыть"));
    });
    display_.Click(*ButtonIn(s, form, QStringLiteral("Закрыть")));
    ventrix_->WaitFor(
        name + " closed by its Закрыть", [&](const Screen& s) { return !InArea(s, form); }, 20s);
  }

  Display display_;
  QTemporaryDir out_;
  std::unique_ptr<Program> ventrix_;
  std::unique_ptr<links::testing::OlminEmulator> panel_;
  std::string portLink_, pdf_, logFile_;
};

TEST_F(PrintingWindow, WithoutAPrinterEachWindowIsInFrontAfterTheBox) {
  Begin(false);
  PrintFromEveryWindow(false);
}

TEST_F(PrintingWindow, PrintedIntoAFileEachWindowIsInFrontAfterwards) {
  Begin(true);
  PrintFromEveryWindow(true);
}

}  // namespace
}  // namespace vx::journey
