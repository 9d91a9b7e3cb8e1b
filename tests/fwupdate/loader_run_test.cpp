// "Прошить": the loader of the program folder gets the file and the port,
// and the window waits for it to end without taking input.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <thread>

#include "fwupdate/loader_console.h"
#include "fwupdate_fixture.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace vx::fwupdate {
namespace {

// Long enough for any machine; only a hang reaches it.
constexpr int kDeadlineMs = 20000;

// The fixture opens the window with a firmware file already chosen, so Command2 is enabled. The
// poll interval is set short so the waits in these tests stay short.
class LoaderRun : public testing::ProgramFolder {
 protected:
  std::unique_ptr<MerkanUpd> OpenWithFile(const QString& firmware) {
    auto w = Open();
    w->SetPollInterval(5);
    // The script lives only until this function returns, so its single choice is used by the click
    // below.
    ui::FileDialogScript dialogs;
    dialogs.Choose(firmware);
    w->Command1_Click();
    EXPECT_TRUE(w->Command2->isEnabled());
    return w;
  }
  // The loader script writes "args.part" and then renames it to "args". So once "args" exists, the
  // whole argument list is in it.
  bool WaitForArguments() {
    return QTest::qWaitFor([&] { return QFile::exists(Path("args")); }, kDeadlineMs);
  }
};

TEST_F(LoaderRun, GetsTheFileAndPortExactlyAndKeepsFlashingDisabledUntilItEnds) {
  WriteLoader();
  // The name holds quotes, spaces and "-COM9". Any splitting or reparsing of the command would
  // show up in the arguments the loader receives.
  const QString firmware = folder_ + QStringLiteral("/прошивка \"ЦБ\" v2 -COM9.qfw");
  const auto w = OpenWithFile(firmware);
  // The items run Com1 to Com16, so index 15 is Com16.
  w->Combo1->setCurrentIndex(15);
  w->show();
  QSignalSpy ended(w.get(), &MerkanUpd::LoaderEnded);
  ui::MessageBoxScript messages;

  w->Command2->click();
  // The click disables the button before the loader has printed anything.
  EXPECT_FALSE(w->Command2->isEnabled());
  ASSERT_TRUE(WaitForArguments());
  EXPECT_EQ(LoaderArguments(), QStringList({firmware, "-COM16"}));
  EXPECT_TRUE(w->LoaderRunning());
  EXPECT_FALSE(w->Command2->isEnabled());
  EXPECT_EQ(ended.count(), 0);
  // Its console shows what it prints, titled with its command line.
  ASSERT_NE(w->Console(), nullptr);
  EXPECT_TRUE(w->Console()->isVisible());
  // The console title is the quoted form LoaderCommandLine gives.
  EXPECT_EQ(w->Console()->windowTitle(), "\"" + folder_ + "/flashrun\" \"" + firmware + "\" -COM16");
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->Console()->Text().contains("Загрузка " + firmware); }, kDeadlineMs));

  // Creating "go" lets the script print "done", create "ended" and exit with code 3.
  ReleaseLoader();
  ASSERT_TRUE(ended.wait(kDeadlineMs));
  EXPECT_TRUE(w->Command2->isEnabled());
  EXPECT_FALSE(w->LoaderRunning());
  EXPECT_TRUE(w->Console()->Text().endsWith("done\n"));
  // Its console closes with it, as the loader's own console does.
  EXPECT_FALSE(w->Console()->isVisible());
  // An exit code other than 0 shows nothing either.
  EXPECT_TRUE(messages.Shown().empty());
}

// While the loader runs, a key typed into the port field and a click on Command1 both go nowhere.
// The combo stays Com1, no dialog is shown and the file is unchanged. close() is refused, and the
// close happens once LoaderEnded is emitted.
TEST_F(LoaderRun, TakesNoInputAndPutsOffClosingUntilTheLoaderEnds) {
  WriteLoader();
  const auto w = OpenWithFile(folder_ + "/new.qfw");
  w->show();
  QSignalSpy ended(w.get(), &MerkanUpd::LoaderEnded);
  w->Command2->click();
  ASSERT_TRUE(WaitForArguments());

  QLineEdit* portField = w->Combo1->lineEdit();
  QTest::keyClicks(portField, "7");
  ui::FileDialogScript dialogs;
  dialogs.Choose(folder_ + "/other.qfw");
  QTest::mouseClick(w->Command1, Qt::LeftButton);
  EXPECT_EQ(w->Combo1->currentText(), "Com1");
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_EQ(w->Text1->text(), folder_ + "/new.qfw");
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());

  ReleaseLoader();
  ASSERT_TRUE(ended.wait(kDeadlineMs));
  EXPECT_FALSE(w->isVisible());  // the close asked for meanwhile
  // And input reaches the window again.
  w->show();
  // The field still holds "Com1", so End followed by "2" makes it "Com12". That shows keys reach
  // the window again.
  QTest::keyClick(portField, Qt::Key_End);
  QTest::keyClicks(portField, "2");
  EXPECT_EQ(w->Combo1->currentText(), "Com12");
}

// The window is destroyed while the loader still waits for "go", which another thread writes at
// the same time. "ended" exists only if the loader ran to its own end after the window went away.
TEST_F(LoaderRun, IsNeverCutOffWhenTheWindowGoesAway) {
  WriteLoader();
  auto w = OpenWithFile(folder_ + "/new.qfw");
  w->Command2_Click();
  ASSERT_TRUE(WaitForArguments());
  // The program ends (SIGTERM ends the event loop) while the loader writes.
  std::thread release([this] { ReleaseLoader(); });
  w.reset();
  release.join();
  EXPECT_TRUE(QFile::exists(Path("ended")));
}

// Only "flashrun.exe" is present, so it is the program started. Index 0 is Com1.
TEST_F(LoaderRun, StartsTheWindowsNamedLoaderWhenOnlyItIsThere) {
  WriteLoader("flashrun.exe");
  const auto w = OpenWithFile(folder_ + "/new.qfw");
  QSignalSpy ended(w.get(), &MerkanUpd::LoaderEnded);
  w->Combo1->setCurrentIndex(0);
  w->Command2_Click();
  ASSERT_TRUE(WaitForArguments());
  EXPECT_EQ(LoaderArguments(), QStringList({folder_ + "/new.qfw", "-COM1"}));
  ReleaseLoader();
  ASSERT_TRUE(ended.wait(kDeadlineMs));
  EXPECT_TRUE(w->Command2->isEnabled());
}

// There are three ways the start fails: no file, a file without execute permission, and a folder
// under the loader's name. Each must give the button back at once and emit LoaderEnded exactly
// once, with no console and no message.
TEST_F(LoaderRun, GivesTheButtonBackAtOnceWhenTheLoaderCannotStart) {
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"missing", [] {}},
      {"not executable", [this] { WriteFile("flashrun", testing::kStandInLoader); }},
      {"a folder", [this] { ASSERT_TRUE(QDir(folder_).mkdir("flashrun")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so a file or folder left by one case does not change the
    // next.
    UseNewFolder(QString::fromUtf8(c.name));
    c.prepare();
    const auto w = OpenWithFile(folder_ + "/new.qfw");
    QSignalSpy ended(w.get(), &MerkanUpd::LoaderEnded);
    ui::MessageBoxScript messages;
    w->Command2_Click();
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_FALSE(w->LoaderRunning());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(w->Console(), nullptr);
    EXPECT_TRUE(messages.Shown().empty());
  }
}

// A port typed into the editable combo is checked before any start. A name outside the list is
// shown trimmed, as the " /dev/ttyS0 " row shows. Empty text gets its own message, and the text is
// left as typed.
TEST_F(LoaderRun, DoesNotStartForAPortTypedOutsideTheListAndSaysWhy) {
  WriteLoader();
  const auto w = OpenWithFile(folder_ + "/new.qfw");
  const struct {
    const char* typed;
    const char* said;
  } cases[] = {
      {"Com17", "Порта «Com17» нет в списке. Выберите порт от Com1 до Com16."},
      {"Com0", "Порта «Com0» нет в списке. Выберите порт от Com1 до Com16."},
      {"COM", "Порта «COM» нет в списке. Выберите порт от Com1 до Com16."},
      {" /dev/ttyS0 ", "Порта «/dev/ttyS0» нет в списке. Выберите порт от Com1 до Com16."},
      {"", "Порт не выбран. Выберите порт от Com1 до Com16."},
  };
  for (const auto& c : cases) {
    ui::MessageBoxScript messages;
    w->Combo1->setEditText(c.typed);
    w->Command2_Click();
    EXPECT_FALSE(w->LoaderRunning()) << c.typed;
    EXPECT_TRUE(w->Command2->isEnabled()) << c.typed;
    ASSERT_EQ(messages.Shown().size(), 1u) << c.typed;
    EXPECT_EQ(messages.Shown()[0].text, QString::fromUtf8(c.said));
    EXPECT_EQ(messages.Shown()[0].icon, ui::vbExclamation);
    EXPECT_EQ(messages.Shown()[0].title, "Обновление прошивки ЦБ МЕРКАН");
    EXPECT_EQ(w->Combo1->currentText(), QString::fromUtf8(c.typed));  // left as typed
  }
  // No "args" file means the loader was never started by any of the refused ports.
  EXPECT_FALSE(QFile::exists(Path("args")));
  // A typed entry of the list counts.
  w->Combo1->setEditText("com5");
  QSignalSpy ended(w.get(), &MerkanUpd::LoaderEnded);
  w->Command2_Click();
  ASSERT_TRUE(WaitForArguments());
  EXPECT_EQ(LoaderArguments(), QStringList({folder_ + "/new.qfw", "-COM5"}));
  ReleaseLoader();
  ASSERT_TRUE(ended.wait(kDeadlineMs));
}

}  // namespace
}  // namespace vx::fwupdate
