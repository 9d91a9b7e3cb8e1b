// The reader settings dialog and the reference books, driven through their
// controls: what the lists show, what Apply, OK and Cancel store, the
// COM-to-device map, and the books' adds, renames and refused deletes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstdlib>

#include "core/settings.h"
#include "core/shared_state.h"
#include "platform/ui/input_box.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "shell/freference.h"
#include "shell/fsetting.h"
#include "tree/tree_fixture.h"

namespace vx::shell {
namespace {

// With VX_SCREENSHOT_DIR set (a run under Xvfb), the window's picture.
void SavePicture(QWidget* window, const char* name) {
  // Does nothing unless VX_SCREENSHOT_DIR is set; otherwise it shows the window and processes
  // pending events so the grab holds painted content, then saves it as "<dir>/<name>.png".
  const char* dir = std::getenv("VX_SCREENSHOT_DIR");
  if (!dir) return;
  window->show();
  QApplication::processEvents();
  window->grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
}

// The port settings and the COM-to-device map are process-wide, and FSetting both reads and writes
// them, so the fixture empties them before and after each test; TearDown unloads every form before
// that reset.
class Settings : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    core::Ports() = {};
    core::ComPorts().clear();
  }
  void TearDown() override {
    ui::UnloadAllForms();
    core::Ports() = {};
    core::ComPorts().clear();
    TreeDbTest::TearDown();
  }
  FSetting* Open() {
    FSetting* w = ui::LoadForm<FSetting>();
    w->show();
    return w;
  }
  std::string Row() {
    // Joins the three columns as "TM/PR/Selvin", so a stored True reads as -1 (see "0/0/-1"
    // below), and returns "none" when the table has no row.
    db::Recordset rs = db().OpenRecordset("SELECT ПОРТ_ТМ & '/' & ПОРТ_PR & '/' & UseSelvin FROM НАСТРОЙКИ");
    return rs.Eof() ? "none" : rs[0].ToText();
  }
  static void Choose(QComboBox* list, int port) {
    // Selects the entry whose item data is the port number, then emits activated by hand, since
    // setCurrentIndex alone does not raise that signal and the form reacts to activated.
    list->setCurrentIndex(list->findData(port));
    emit list->activated(list->currentIndex());
  }
};

TEST_F(Settings, TheListsShowTheStoredPortsOnceEach) {
  struct Case {
    const char* stored;
    QString tm, pr;
    bool selvin;
  };
  // Each case is the stored "ПОРТ_ТМ, ПОРТ_PR, UseSelvin" against what the two lists show: the
  // same port 3 in both columns shows in only the first list, port 17 is past the list and shows
  // as unused, and Selvin disables the lists.
  for (const Case& c :
       {Case{"3, 3, False", "COM-3", "Не используется", false}, Case{"2, 16, False", "COM-2", "COM-16", false},
        Case{"17, 0, False", "Не используется", "Не используется", false},
        Case{"Null, Null, True", "Не используется", "Не используется", true}}) {
    const auto parts = QString::fromUtf8(c.stored).split(", ");
    Exec("UPDATE НАСТРОЙКИ SET ПОРТ_ТМ=" + parts[0].toStdString() + ", ПОРТ_PR=" + parts[1].toStdString() +
         ", UseSelvin=" + parts[2].toStdString());
    FSetting* w = Open();
    EXPECT_EQ(w->Combo1->count(), 17);
    EXPECT_EQ(w->Combo1->currentText(), c.tm) << c.stored;
    EXPECT_EQ(w->Combo3->currentText(), c.pr) << c.stored;
    EXPECT_EQ(w->UseSelvin->isChecked(), c.selvin);
    EXPECT_EQ(w->Combo1->isEnabled(), !c.selvin);
    EXPECT_FALSE(w->bApply->isEnabled());
    EXPECT_FALSE(w->bOK->isEnabled());
    ui::UnloadForm(w);
  }
  // A stored port past 16 stays in the running program until a list changes.
  EXPECT_EQ(core::Ports().TouchMemoryPort, 0);
  Exec("UPDATE НАСТРОЙКИ SET ПОРТ_ТМ=17, ПОРТ_PR=0, UseSelvin=False");
  Open();
  EXPECT_EQ(core::Ports().TouchMemoryPort, 17);
}

TEST_F(Settings, ApplyStoresOkStoresAndClosesCancelStoresNothing) {
  FSetting* w = Open();
  // Choosing a port changes the running Ports at once, but the table stays untouched until Apply
  // or OK.
  Choose(w->Combo1, 5);
  EXPECT_EQ(core::Ports().TouchMemoryPort, 5) << "a choice takes effect at once";
  EXPECT_TRUE(w->bApply->isEnabled());
  EXPECT_EQ(Row(), "0/0/0");
  // Cancel closes the form without writing, and the running port it already changed stays at 5.
  w->bCancel->click();
  EXPECT_EQ(ui::FindForm<FSetting>(), nullptr);
  EXPECT_EQ(Row(), "0/0/0");
  EXPECT_EQ(core::Ports().TouchMemoryPort, 5);

  w = Open();
  // The list reflects the table (0), not the running value 5.
  EXPECT_EQ(w->Combo1->currentText(), "Не используется") << "reopening reads the table again";
  Choose(w->Combo1, 4);
  Choose(w->Combo3, 4);
  w->bApply->click();
  // Apply writes and greys itself until the next change, while OK stays enabled.
  EXPECT_EQ(Row(), "4/4/0");
  EXPECT_FALSE(w->bApply->isEnabled());
  EXPECT_TRUE(w->bOK->isEnabled());
  // Ticking Selvin resets the first list to unused and disables the second list, so OK stores 0/0
  // with True.
  w->UseSelvin->click();
  EXPECT_EQ(w->Combo1->currentText(), "Не используется");
  EXPECT_FALSE(w->Combo3->isEnabled());
  w->bOK->click();
  EXPECT_EQ(Row(), "0/0/-1");
  EXPECT_EQ(ui::FindForm<FSetting>(), nullptr);
}

TEST_F(Settings, AMissingRowIsMadeByApply) {
  // With no settings row, the lists show unused ports and Apply inserts a row, leaving the
  // untouched TM column at 0.
  Exec("DELETE FROM НАСТРОЙКИ");
  FSetting* w = Open();
  EXPECT_EQ(w->Combo1->currentText(), "Не используется");
  Choose(w->Combo3, 7);
  w->bApply->click();
  EXPECT_EQ(Row(), "0/7/0");
}

TEST_F(Settings, TheComPortMapIsShownEditedAndStoredOnlyByApply) {
  core::SaveComPortMap(db(), {{3, "/dev/ttyUSB0"}});
  FSetting* w = Open();
  ASSERT_EQ(w->LVPorts->Count(), 1);
  EXPECT_EQ(w->LVPorts->Item(0)->Text(), "COM-3");
  EXPECT_EQ(w->LVPorts->Item(0)->SubItem(1), "/dev/ttyUSB0");
  w->MapPort->setValue(5);
  // The padded device text is entered for port 5, adding a second map row; Cancel then leaves the
  // stored map as it was.
  w->MapDevice->setText("  /dev/ttyACM1 ");
  w->bSetDevice->click();
  EXPECT_EQ(w->LVPorts->Count(), 2);
  EXPECT_TRUE(w->bOK->isEnabled());
  w->bCancel->click();
  EXPECT_EQ(core::LoadComPortMap(db()), (core::ComPortMap{{3, "/dev/ttyUSB0"}}));

  w = Open();
  w->MapPort->setValue(5);
  w->MapDevice->setText("/dev/ttyACM1");
  w->bSetDevice->click();
  w->MapPort->setValue(3);
  // An empty device removes port 3 from the map, so Apply stores only port 5, both in the table
  // and in the running map.
  w->MapDevice->clear();
  w->bSetDevice->click();  // COM3 back to its default device
  SavePicture(w, "fsetting");
  w->bApply->click();
  const core::ComPortMap expected{{5, "/dev/ttyACM1"}};
  EXPECT_EQ(core::LoadComPortMap(db()), expected);
  EXPECT_EQ(core::ComPorts(), expected);
}

// boxes_ and input_ record every message box and input box the forms show, and input_ supplies the
// queued answer to the next input box.
class References : public tree::testing::TreeDbTest {
 protected:
  void TearDown() override {
    ui::UnloadAllForms();
    TreeDbTest::TearDown();
  }
  FReference* Open(int book) {
    // The book number picks the book: 5 is the posts book, 7 the site types.
    OpenReferenceBook(book);
    return ui::FindForm<FReference>();
  }
  std::vector<QString> Names(FReference* w) {
    std::vector<QString> out;
    for (ui::ListItem* i : w->LVItem->Items()) out.push_back(i->Text());
    return out;
  }
  ui::MessageBoxScript boxes_;
  ui::InputBoxScript input_;
};

TEST_F(References, PostsAreAddedRenamedAndDeletedUnlessStillHeld) {
  Exec("INSERT INTO ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ, НАИМЕНОВАНИЕ) VALUES (1, 'Охранник')");
  Exec("INSERT INTO ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ, НАИМЕНОВАНИЕ) VALUES (2, 'Бухгалтер')");
  Exec("UPDATE ПЕРСОНАЛ SET КОД_ДОЛЖНОСТИ=1");
  FReference* w = Open(5);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Справочник должностей");
  // Entries are listed by name, and the first one (code 2) starts selected.
  EXPECT_EQ(Names(w), (std::vector<QString>{"Бухгалтер", "Охранник"}));
  EXPECT_EQ(w->SelectedCode, 2);
  // A name with quotes, a semicolon and a placeholder is stored as typed.
  const QString tricky = "Инженер 'ОПС'; ?0100 \"А\"";
  input_.Answer(tricky);
  w->bAdd->click();
  ASSERT_EQ(input_.Shown().size(), 1u);
  EXPECT_EQ(input_.Shown()[0].prompt, "Введите наименование");
  EXPECT_EQ(input_.Shown()[0].title, "Редактирование справочника");
  EXPECT_EQ(Names(w), (std::vector<QString>{"Бухгалтер", "Инженер 'ОПС'; ?0100 \"А\"", "Охранник"}));
  EXPECT_EQ(w->LVItem->SelectedItem()->Text(), tricky);
  // An empty answer adds nothing.
  input_.Cancel();
  w->bAdd->click();
  EXPECT_EQ(w->LVItem->Count(), 3);
  // Rename the selected entry; it stays selected.
  input_.Answer("Инженер");
  w->bEdit->click();
  EXPECT_EQ(input_.Shown().back().defaultText, tricky);
  EXPECT_EQ(w->LVItem->SelectedItem()->Text(), "Инженер");
  // A post still held by an employee is refused.
  w->LVItem->SetSelectedItem(w->LVItem->Item(2));
  w->LVItem_Click();
  EXPECT_EQ(w->SelectedCode, 1);
  w->bCut->click();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  // The count is the number of ПЕРСОНАЛ rows with the post's code, here 1.
  EXPECT_EQ(boxes_.Texts()[0], "В таблице Персонал существует 1 записей с кодом этой должности! Удаление невозможно!");
  EXPECT_EQ(boxes_.Shown()[0].icon, ui::vbCritical);
  EXPECT_EQ(w->LVItem->Count(), 3);
  // A free one goes without a question; the first entry is selected.
  w->LVItem->SetSelectedItem(w->LVItem->Item(0));
  w->LVItem_Click();
  w->bCut->click();
  // Still one message: deleting an unused entry asks no question.
  EXPECT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(Names(w), (std::vector<QString>{"Инженер", "Охранник"}));
  EXPECT_EQ(w->LVItem->SelectedItem()->Text(), "Инженер");
  SavePicture(w, "freference");
  w->bCancel->click();
  // Cancel clears the open book number.
  EXPECT_EQ(FReference::CurrentReference, 0);
}

TEST_F(References, SiteTypesRefuseADeleteWhileASiteHasTheTypeAndAnEmptyBookDisablesEditing) {
  FReference* w = Open(7);
  EXPECT_EQ(w->windowTitle(), "Справочник типов объектов");
  ASSERT_GE(w->LVItem->Count(), 1);
  const int used = w->SelectedCode;
  // Every site takes the selected type, which the message counts as 2 records.
  Exec("UPDATE ОБЪЕКТ SET КОД_ТИПА_ОБЪЕКТА=" + std::to_string(used));
  w->bCut->click();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], "В таблице Объект существует 2 записей с кодом этого типа! Удаление невозможно!");
  Exec("UPDATE ОБЪЕКТ SET КОД_ТИПА_ОБЪЕКТА=0");
  while (w->LVItem->Count() > 0) w->bCut->click();
  EXPECT_TRUE(w->bAdd->isEnabled());
  EXPECT_FALSE(w->bEdit->isEnabled());
  EXPECT_FALSE(w->bCut->isEnabled());
  // A name longer than the column holds is said and stores nothing.
  input_.Answer(QString(60, QChar(u'Я')));
  w->bAdd->click();
  EXPECT_EQ(boxes_.Texts().size(), 2u);
  EXPECT_EQ(w->LVItem->Count(), 0);
}

}  // namespace
}  // namespace vx::shell
