// The exit check: the panels whose ЗАПИСЬ is set are listed, and "НЕТ"
// keeps the program open. The front end is a small file made through the
// database layer.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "library/window_lock.h"
#include "shell/exit_check.h"
#include "shell/fmessage.h"
#include "shell_fixture.h"

namespace vx::shell {
namespace {

using testing::ShellTest;

// The closing question that every exit-check message must end with; the tests compare against it
// word for word.
const char kQuestion[] = "Вы действительно хотите выйти из программы, отложив экспорт обновленных параметров приборов?";

// Each test gets a fresh local base with a type reference and three panels: 3 (type 8, marked), 7
// (type 11, unmarked) and 12 (type 99, marked, missing from the reference).
class ExitCheckTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    auto& s = core::Shared();
    // The shared LocalBase is replaced in every test, so rows written by an earlier test never
    // reach the next one.
    s.LocalBase = vx::db::Database::Create(dir_.filePath("LocalBase.qdx").toStdString());
    s.LocalBase.Execute("CREATE TABLE ТИП_ПРИБОРА (КОД_ТП Long, НАИМЕНОВАНИЕ Text(50))");
    s.LocalBase.Execute("CREATE TABLE ПРИБОР (КОД_ПРИБОРА Counter, НОМЕР_ПРИБОРА Long, КОД_ТП Long, ЗАПИСЬ Long)");
    s.LocalBase.Execute("INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ) VALUES (8, 'Меркан-8')");
    s.LocalBase.Execute("INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ) VALUES (11, 'Ольмин')");
    AddPanel(3, 8, 1);
    AddPanel(7, 11, 0);
    AddPanel(12, 99, 1);  // a type the reference lacks
    // A non-empty IntegrityPath turns the exit check on; the test without a data file clears it to
    // show that no question is asked.
    s.IntegrityPath = dir_.filePath("Integrity.qdx").toStdString();
  }
  // КОД_ПРИБОРА is a Counter column, so it is left for the database to fill; a mark of 1 is what
  // the listing treats as awaiting programming.
  void AddPanel(int number, int type, int mark) {
    core::Shared().LocalBase.Execute("INSERT INTO ПРИБОР (НОМЕР_ПРИБОРА, КОД_ТП, ЗАПИСЬ) VALUES (?, ?, ?)",
                                     {number, type, mark});
  }
  QTemporaryDir dir_;
};

TEST_F(ExitCheckTest, ListsThePanelsWaitingForProgramming) {
  // The listing's order is not relied on, so it is sorted by number; numbers come back padded to
  // four digits, so panel 3 becomes "0003".
  auto panels = ReadPanelsAwaitingProgramming(core::Shared().LocalBase);
  std::sort(panels.begin(), panels.end(), [](auto& a, auto& b) { return a.number < b.number; });
  // Only panels 3 and 12 have ЗАПИСЬ=1, so panel 7 must be absent.
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].number, "0003");
  EXPECT_EQ(panels[0].typeName, "Меркан-8");
  EXPECT_EQ(panels[1].number, "0012");
  EXPECT_EQ(panels[1].typeName, "") << "a panel without a type keeps an empty name";
}

TEST_F(ExitCheckTest, TheQuestionTextListsOnePanelALine) {
  // An empty list gives an empty text, with no heading and no question.
  EXPECT_EQ(ExitCheckText({}), "");
  // Each line is four spaces, "-", two spaces, the number, two spaces and the name; an empty name
  // leaves the two trailing spaces. A blank line follows the heading and precedes the question.
  EXPECT_EQ(ExitCheckText({{"0003", "Меркан-8"}, {"0012", ""}}),
            QString("Следующие приборы нуждаются в программировании:\n\n"
                    "    -  0003  Меркан-8\n"
                    "    -  0012  \n"
                    "\n") +
                kQuestion);
}

TEST_F(ExitCheckTest, NoKeepsTheProgramOpenAndYesEndsIt) {
  FMain* main = LoadMain();
  // A child window is opened so the test can check that Выход closes it even when the program
  // stays open.
  ui::LoadForm("CFCard");
  ui::ModalScript modal;
  QString shown, yes, no;
  // The scripted handler records the message and its button texts before pressing НЕТ.
  modal.Then([&](QWidget* w) {
    auto* m = static_cast<FMessage*>(w);
    shown = m->TBMessage->toPlainText();
    yes = m->bOK->text();
    no = m->bCancel->text();
    m->bCancel->click();  // "НЕТ"
  });
  main->MenuItem("MFileExit")->trigger();
  EXPECT_EQ(modal.Shown(), QStringList{"FMessage"});
  EXPECT_EQ(yes, "ДА");
  EXPECT_EQ(no, "НЕТ");
  EXPECT_TRUE(shown.contains("    -  0003  Меркан-8\n")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("    -  0012  \n"));
  EXPECT_FALSE(shown.contains("0007"));
  EXPECT_TRUE(shown.endsWith(kQuestion));
  EXPECT_TRUE(ui::IsFormLoaded("FMain")) << "НЕТ keeps the program open";
  // UserAnswer is read and reset to 0, so a later exit does not reuse the НЕТ.
  EXPECT_EQ(core::Shared().UserAnswer, 0) << "the answer is consumed";
  EXPECT_TRUE(core::Shared().LocalBase.IsOpen());
  EXPECT_FALSE(ui::IsFormLoaded("CFCard")) << "Выход closes the child windows first";

  // The second step answers ДА; closing the main window runs the same check and this time ends the
  // program.
  modal.Then([](QWidget* w) { static_cast<FMessage*>(w)->bOK->click(); });  // "ДА"
  EXPECT_TRUE(main->close());
  EXPECT_FALSE(ui::IsFormLoaded("FMain"));
  EXPECT_FALSE(core::Shared().LocalBase.IsOpen()) << "both connections are closed at the end";
}

// The question has no close button; a close the window manager forces all
// the same is the safe answer: the program stays open.
TEST_F(ExitCheckTest, AQuestionClosedByTheWindowManagerKeepsTheProgramOpen) {
  FMain* main = LoadMain();
  ui::ModalScript modal;
  // Closing the question without pressing either button must count as НЕТ.
  modal.Then([](QWidget* w) { w->close(); });
  main->MenuItem("MFileExit")->trigger();
  EXPECT_EQ(modal.Shown(), QStringList{"FMessage"});
  EXPECT_FALSE(ui::IsFormLoaded("FMessage"));
  EXPECT_TRUE(ui::IsFormLoaded("FMain"));
  EXPECT_EQ(core::Shared().UserAnswer, 0) << "the answer is consumed";
}

TEST_F(ExitCheckTest, NoQuestionWithoutTheDataFileOrWhenTheSystemEndsTheProgram) {
  ui::ModalScript modal;
  FMain* main = LoadMain();
  core::Shared().IntegrityPath.clear();
  // Panels 3 and 12 still wait, but with no IntegrityPath the unload goes through without a
  // question.
  EXPECT_TRUE(ui::UnloadForm(main, ui::UnloadMode::FormControlMenu));
  EXPECT_TRUE(modal.Shown().isEmpty());

  core::Shared().IntegrityPath = "DL/Integrity.qdx";
  main = LoadMain();
  // An AppWindows unload skips the question even when the path is set.
  EXPECT_TRUE(ui::UnloadForm(main, ui::UnloadMode::AppWindows));
  EXPECT_TRUE(modal.Shown().isEmpty());
}

TEST_F(ExitCheckTest, NoQuestionWhenNoPanelWaits) {
  // With every mark cleared the listing is empty, so no question is shown.
  core::Shared().LocalBase.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=0");
  ui::ModalScript modal;
  FMain* main = LoadMain();
  EXPECT_TRUE(ui::UnloadForm(main, ui::UnloadMode::FormControlMenu));
  EXPECT_TRUE(modal.Shown().isEmpty());
}

TEST_F(ExitCheckTest, AFailingListingDoesNotKeepTheProgramFromEnding) {
  // Dropping the table makes the listing query fail; the exit goes ahead without a question and
  // without being blocked.
  core::Shared().LocalBase.Execute("DROP TABLE ПРИБОР");
  ui::ModalScript modal;
  FMain* main = LoadMain();
  EXPECT_TRUE(ui::UnloadForm(main, ui::UnloadMode::FormControlMenu));
  EXPECT_TRUE(modal.Shown().isEmpty());
}

}  // namespace
}  // namespace vx::shell
