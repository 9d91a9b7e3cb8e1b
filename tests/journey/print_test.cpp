// The administrator journal's Печать in the built program on a machine
// with no printer: a journal of 20,000 rows, chosen from the real menu,
// shows the readiness box once, prints nothing and writes no painter's
// complaint to the error output; the window's Печать comes back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QString>
#include <chrono>
#include <string>

#include "fixtures/data_files.h"
#include "journey/journey.h"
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

}  // namespace
}  // namespace vx::journey
