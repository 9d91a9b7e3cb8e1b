// The firmware file's choice: the name field read as typed, quotes and all,
// several quoted names refused with the window's message.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "fwupdate/file_choice.h"
#include "fwupdate_fixture.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace vx::fwupdate {
namespace {

// TypedFileNames gets the field's raw text and the folder the dialog shows. Quotes split it into
// names only when the trimmed text is nothing but quoted names, with or without spaces between
// them, and empty quotes are dropped. So "\"a.qfw\"\"b.qfw\" \"\"" gives two paths, while
// "\"a.qfw\" b.qfw" or a lone trailing quote stays one name, taken whole. A relative name is
// joined to the folder and an absolute one is kept. Empty or blank text gives no names.
TEST(TypedFileNames, QuotesDelimitNamesOnlyWhenTheFieldIsNothingButQuotedNames) {
  const struct {
    const char* typed;
    QStringList names;
  } cases[] = {
      {"new.qfw", {"/fw/new.qfw"}},
      {"  /home/оператор/new.qfw  ", {"/home/оператор/new.qfw"}},
      {"\"new.qfw\"", {"/fw/new.qfw"}},
      {"\"/other/new.qfw\"", {"/other/new.qfw"}},
      {"\"a.qfw\" \"b.qfw\"", {"/fw/a.qfw", "/fw/b.qfw"}},
      {"\"a.qfw\"\"b.qfw\" \"\"", {"/fw/a.qfw", "/fw/b.qfw"}},
      {"прошивка \"ЦБ\" v2.qfw", {"/fw/прошивка \"ЦБ\" v2.qfw"}},
      {"/tmp/a\"b\"c.qfw", {"/tmp/a\"b\"c.qfw"}},
      {"\"a.qfw\" b.qfw", {"/fw/\"a.qfw\" b.qfw"}},
      {"x\"", {"/fw/x\""}},
      {"", {}},
      {"   ", {}},
  };
  // The literals hold Cyrillic, so they are read as UTF-8, and the typed text is streamed so a
  // failure names its case.
  for (const auto& c : cases) EXPECT_EQ(TypedFileNames(QString::fromUtf8(c.typed), "/fw"), c.names) << c.typed;
}

using FileChoice = testing::ProgramFolder;

// The dialog itself, with the text typed into its name field and accepted
// as a user's Enter does.
class TypedIntoTheDialog : public FileChoice {
 protected:
  // The dialog opened by Command1_Click is only there while that click runs, so the poll is
  // started before the click and fires from inside it. Each tick looks for a visible QFileDialog
  // among the top-level windows, writes into its "fileNameEdit" field and accepts, as Enter would.
  void TypeWhenShown(const QString& typed) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, typed] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(top);
        if (!dialog || !dialog->isVisible()) continue;
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
        // deleteLater is used because this runs inside the timer's own slot. It ends the polling
        // after a single dialog has been answered.
        poll->deleteLater();
        return;
      }
    });
    poll->start(10);
  }
};

// A name whose quotes are not a list of quoted names comes back exactly as typed, joined to the
// folder. The last pick is an absolute path with a quoted part, and it is kept as it stands.
TEST_F(TypedIntoTheDialog, ANameWithQuotesIsTakenWhole) {
  const auto w = Open();
  for (const QString& name : {QStringLiteral("прошивка \"ЦБ\" v2.qfw"), QStringLiteral("a\"b\"c.qfw")}) {
    TypeWhenShown(name);
    w->Command1_Click();
    EXPECT_EQ(w->Text1->text(), folder_ + "/" + name);
    EXPECT_TRUE(w->Command2->isEnabled());
  }
  TypeWhenShown(folder_ + "/\"x\" y.qfw");
  w->Command1_Click();
  EXPECT_EQ(w->Text1->text(), folder_ + "/\"x\" y.qfw");
}

// A single quoted name is unquoted and taken. Two quoted names empty the field, disable Command2
// and show exactly one message.
TEST_F(TypedIntoTheDialog, SeveralQuotedNamesClearTheChoiceAndSaySo) {
  const auto w = Open();
  TypeWhenShown("\"new.qfw\"");
  w->Command1_Click();
  EXPECT_EQ(w->Text1->text(), folder_ + "/new.qfw");
  ui::MessageBoxScript messages;
  TypeWhenShown("\"a.qfw\" \"b.qfw\"");
  w->Command1_Click();
  EXPECT_TRUE(w->Text1->text().isEmpty());
  EXPECT_FALSE(w->Command2->isEnabled());
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, "Выберите не более одного файла.");
  EXPECT_EQ(messages.Shown()[0].icon, 0);
}

// Scripted answers are used one per Command1_Click, in the order queued. The second is read like
// typed text, so it is refused. The cancel after it leaves the emptied field and the disabled
// button as they were, and adds no second message.
TEST_F(FileChoice, AScriptedAnswerIsReadAsTheNameFieldWouldHoldIt) {
  const auto w = Open();
  ui::FileDialogScript dialogs;
  dialogs.Choose("new.qfw");
  dialogs.Choose("\"a.qfw\" \"b.qfw\"");
  dialogs.Cancel();
  ui::MessageBoxScript messages;
  w->Command1_Click();
  EXPECT_EQ(w->Text1->text(), folder_ + "/new.qfw");
  w->Command1_Click();
  EXPECT_TRUE(w->Text1->text().isEmpty());
  EXPECT_FALSE(w->Command2->isEnabled());
  w->Command1_Click();  // cancelled afterwards: it stays so
  EXPECT_TRUE(w->Text1->text().isEmpty());
  EXPECT_FALSE(w->Command2->isEnabled());
  EXPECT_EQ(messages.Shown().size(), 1u);
}

}  // namespace
}  // namespace vx::fwupdate
