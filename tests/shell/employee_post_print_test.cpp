// The site card's printout names an employee's post as the employee card
// shows it: the card opened from the tree, then the site printed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <string>

#include "editors/cfpersonal.h"
#include "main_window_fixture.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "reports/cards.h"

namespace vx::shell {
namespace {

class EmployeePostPrintTest : public testing::MainWindowTest {
 protected:
  void Prepare() override {
    Exec("INSERT INTO ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ, НАИМЕНОВАНИЕ) VALUES (1, 'Охранник')");
    Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1 WHERE КОД_КЛЮЧА=1");
  }
  void TearDown() override {
    print::Printer().Discard();
    print::Printer().SetMetrics({});
    MainWindowTest::TearDown();
  }
  static bool Drew(const QString& text) {
    for (const print::Operation& op : print::Printer().Log())
      if (op.kind == print::Operation::Kind::Text && op.text == text) return true;
    return false;
  }
};

TEST_F(EmployeePostPrintTest, TheSiteCardNamesThePostTheEmployeeCardShows) {
  struct Case {
    const char* name;
    const char* post;  // ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ
  } cases[] = {{"none stored", "Null"}, {"none chosen", "0"}, {"a post of the list", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(std::string("UPDATE ПЕРСОНАЛ SET КОД_ДОЛЖНОСТИ=") + c.post + " WHERE КОД_ПЕРСОНАЛА=1");
    ClickOn("Q2000000100000020000001", Qt::LeftButton);
    auto* card = ui::FindForm<editors::CFPersonal>();
    ASSERT_NE(card, nullptr);
    const QString shown = card->CBPost->currentText().trimmed();
    EXPECT_FALSE(shown.isEmpty());
    ui::UnloadForm(card);

    print::ScopedPrintTarget target(print::LogOnlyTarget());
    print::Printer().ClearLog();
    // Every character as wide as any other: no cell of the card wraps.
    print::Printer().SetMetrics(print::FixedPitchMetrics(40, 200));
    core::Shared().CurrentSelection(model::sel::Code, model::cls::Site) = 1;
    reports::PrintObjectCard();
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_TRUE(Drew(QStringLiteral("|Иванов И. И. - ") + shown)) << "the owner of key 1";
    EXPECT_TRUE(Drew(QStringLiteral("|") + shown)) << "the post in the personnel";
  }
}

}  // namespace
}  // namespace vx::shell
