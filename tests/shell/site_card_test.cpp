// The site card end to end, driven as a user drives it: a click in the tree
// opens the card, Edit and Apply save it, the context menu adds a site.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/cfobject.h"
#include "forms/card_registry.h"
#include "forms/controls.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "reports/cards.h"
#include "shell/context_commands.h"
#include "shell/fmain.h"
#include "shell/main_window_fixture.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/ftree.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

class SiteCardTest : public shell::testing::MainWindowTest {
 protected:
  void RegisterMoreCommands(core::CommandRegistry& commands) override { reports::RegisterPrintCommands(commands); }
  CFObject* Card() { return ui::FindForm<CFObject>(); }
};

TEST_F(SiteCardTest, ASiteIsViewedEditedAndAddedThroughTheTreeAndTheCard) {
  auto& s = core::Shared();
  // A click on the site opens its card read-only with its values.
  ClickOn("A20000001", Qt::LeftButton);
  CFObject* card = Card();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(s.EditState, model::EditStateKind::StateView);
  EXPECT_EQ(card->TBName->text(), "Склад");
  EXPECT_EQ(card->CBType->currentText(), "Офис");
  EXPECT_EQ(card->LC1->text(), "ОБЪЕКТ №10");
  EXPECT_FALSE(card->FrameMain->isEnabled());
  EXPECT_EQ(forms::BackColor(card->TBName), s.ReadOnlyColor);
  ASSERT_EQ(card->LVItem->Count(), 2);
  EXPECT_EQ(card->LVItem->ColumnText(1), "Тип прибора");
  EXPECT_EQ(card->LVItem->Item(0)->Text(), "0001");
  EXPECT_EQ(card->LVItem->Item(0)->SubItem(2), "2");  // its zones
  EXPECT_TRUE(card->StandartButton(3)->isVisibleTo(card));
  EXPECT_FALSE(card->StandartButton(2)->isVisibleTo(card));
  EXPECT_TRUE(card->StandartButton(4)->isVisibleTo(card));
  EXPECT_TRUE(card->StandartButton(4)->isEnabled());

  // Edit, rename, type a new site type, Apply.
  card->StandartButton(3)->click();
  EXPECT_EQ(s.EditState, model::EditStateKind::StateEdit);
  EXPECT_TRUE(card->FrameMain->isEnabled());
  EXPECT_EQ(forms::BackColor(card->TBName), s.RequiredColor);
  EXPECT_FALSE(tree_->isEnabled());
  card->TBName->setText("Склад запчастей");
  card->CBType->setEditText("  Ангар ");
  EXPECT_EQ(card->StandartButton(0)->text(), "Отменить");
  ASSERT_TRUE(card->StandartButton(2)->isEnabled());
  card->StandartButton(2)->click();
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_EQ(s.EditState, model::EditStateKind::StateEdit);
  EXPECT_FALSE(card->StandartButton(2)->isEnabled());
  EXPECT_TRUE(card->StandartButton(1)->isEnabled());
  EXPECT_EQ(view().Node("A20000001")->Text(), "Склад запчастей");
  const db::Value hangar = One("SELECT КОД_ТИПА_ОБЪЕКТА FROM ТИП_ОБЪЕКТА WHERE НАИМЕНОВАНИЕ='Ангар'");
  ASSERT_FALSE(hangar.IsNull());
  EXPECT_EQ(One("SELECT КОД_ТИПА_ОБЪЕКТА FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToLong(), hangar.ToLong());
  EXPECT_EQ(One("SELECT НОМЕР_ОБЪЕКТА FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToLong(), 10);
  {
    db::Recordset j = db().OpenRecordset("SELECT B, C, D, F, G, H, I, J FROM Journal ORDER BY A");
    ASSERT_FALSE(j.Eof());
    EXPECT_EQ(j["B"].ToLong(), 3);
    EXPECT_EQ(j["C"].ToLong(), 1);
    EXPECT_EQ(j["D"].ToLong(), 1);
    EXPECT_EQ(j["F"].ToText(), "C011");
    // The site's blank address is a value of the name: its separator stays
    // after the trim.
    EXPECT_EQ(j["G"].ToText(), "Склад запчастей,");
    EXPECT_TRUE(j["H"].IsNull());
    EXPECT_EQ(j["I"].ToText(), "");
    j.MoveNext();
    EXPECT_TRUE(j.Eof());
  }
  // OK after Apply only closes.
  card->StandartButton(1)->click();
  QApplication::processEvents();
  EXPECT_EQ(Card(), nullptr);
  EXPECT_TRUE(tree_->isEnabled());

  // "Добавить объект" from the sites' group.
  ClickOn("A1", Qt::RightButton);
  QAction* add = main_->MenuItem("MContext", 1);
  ASSERT_TRUE(add->isVisible());
  EXPECT_EQ(add->text(), "Добавить объект");
  add->trigger();
  card = Card();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(s.EditState, model::EditStateKind::StateNew);
  EXPECT_FALSE(main_->MenuItem("MFile")->isEnabled());  // the main window is locked while the card works
  EXPECT_TRUE(card->TBName->text().isEmpty());
  EXPECT_FALSE(card->StandartButton(2)->isEnabled());
  card->TBName->setText("Новый склад");
  card->CBType->setCurrentIndex(card->CBType->findText("Склад"));
  ASSERT_TRUE(card->StandartButton(2)->isEnabled());
  card->StandartButton(2)->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  const std::int32_t site = One("SELECT MAX(КОД_ОБЪЕКТА) FROM ОБЪЕКТ").ToLong();
  EXPECT_EQ(site, 3);
  EXPECT_EQ(One("SELECT НОМЕР_ОБЪЕКТА FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=3").ToLong(), 21);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=3").ToText(), "Новый склад");
  EXPECT_EQ(One("SELECT Count(*) FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ОБЪЕКТА=3 AND КОД_РОДИТЕЛЯ=0 AND "
                "НАИМЕНОВАНИЕ='Персонал'")
                .ToLong(),
            1);
  ui::TreeNode* node = view().Node("A20000003");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Text(), "Новый склад");
  EXPECT_EQ(view().SelectedNode(), node);
  bool personnel = false;
  for (const std::string& line : tree::testing::Dump(view()))
    if (line.find("P20000003") != std::string::npos && line.find("Персонал") != std::string::npos) personnel = true;
  EXPECT_TRUE(personnel);
  EXPECT_EQ(card->LC1->text(), "ОБЪЕКТ №21");
  EXPECT_FALSE(main_->MenuItem("MFile")->isEnabled());
  EXPECT_FALSE(tree_->isEnabled());
  EXPECT_EQ(One("SELECT B FROM Journal WHERE C=3 AND D=1").ToLong(), 1);
  EXPECT_EQ(One("SELECT F FROM Journal WHERE C=3 AND D=1").ToText(), "C013");
}

TEST_F(SiteCardTest, TypedQuotesSemicolonsAndPlaceholdersAreStoredAsTextAndLongNamesAreCut) {
  struct Case {
    QString typed;
    std::string stored;
  };
  const Case cases[] = {
      {"O'Brien; склад", "O Brien  склад"},
      {"Склад ?0102 и ?0100", "Склад ?0102 и ?0100"},
      {QString(51, QChar(0x0416)), std::string(50 * 2, '\0')},  // Ж: 50 of them stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ClickOn("A20000002", Qt::LeftButton);
    CFObject* card = Card();
    ASSERT_NE(card, nullptr);
    card->StandartButton(3)->click();
    card->TBName->setText(c.typed);
    ASSERT_TRUE(card->StandartButton(2)->isEnabled());
    card->StandartButton(1)->click();  // OK: save and close
    QApplication::processEvents();
    EXPECT_EQ(Card(), nullptr);
    const std::string name = One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=2").ToText();
    if (c.stored[0] == '\0')
      EXPECT_EQ(QString::fromStdString(name), QString(50, QChar(0x0416)));
    else
      EXPECT_EQ(name, c.stored);
  }
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(One("SELECT Count(*) FROM Journal WHERE C=2 AND D=1 AND B=3").ToLong(), 3);
}

TEST_F(SiteCardTest, ASiteTypeTooLongForItsColumnSavesNothingAndSaysWhy) {
  ClickOn("A20000001", Qt::LeftButton);
  CFObject* card = Card();
  ASSERT_NE(card, nullptr);
  // The box holds at most the column's 50 characters; past that limit (as
  // a paste around it would) the save fails whole.
  card->StandartButton(3)->click();
  card->CBType->setEditText(QString(300, QChar(0x0422)));
  EXPECT_EQ(card->CBType->currentText().size(), 50);
  card->CBType->lineEdit()->setMaxLength(32767);
  card->CBType->setEditText(QString(300, QChar(0x0422)));
  card->TBName->setText("Другое имя");
  card->StandartButton(2)->click();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].title, "Ошибка системы");
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), "Склад");
  EXPECT_EQ(One("SELECT Count(*) FROM ТИП_ОБЪЕКТА").ToLong(), 5);
  EXPECT_EQ(One("SELECT Count(*) FROM Journal").ToLong(), 0);
  EXPECT_EQ(view().Node("A20000001")->Text(), "Склад");
  EXPECT_NE(Card(), nullptr);  // still open, in edit mode
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  EXPECT_TRUE(card->StandartButton(2)->isEnabled());
}

TEST_F(SiteCardTest, ARowNamingAMissingControlIsReportedAndTheRestLoadsAndSaves) {
  Exec(
      "INSERT INTO FormControls (FormID, ControlId, Name, ControlType, DataType, Source, Query, Restrictions) "
      "VALUES (1, 6, 'TBPhone', 10, 100, 'АДРЕС', '0', 50)");
  ClickOn("A20000001", Qt::LeftButton);
  CFObject* card = Card();
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], "Не загружен: TBPhone");
  EXPECT_EQ(card->TBName->text(), "Склад");
  card->StandartButton(3)->click();
  card->TBAdr->setPlainText("ул. Лесная, 1");
  card->StandartButton(2)->click();
  EXPECT_EQ(One("SELECT АДРЕС FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), "ул. Лесная, 1");
}

TEST_F(SiteCardTest, WithoutItsFormRowTheCardSaysSoAndDoesNotOpen) {
  Exec("DELETE FROM Form WHERE FormID=1");
  ClickOn("A20000001", Qt::LeftButton);
  EXPECT_EQ(Card(), nullptr);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], "Карточка CFObject не описана в метаданных (Form 1)");
  EXPECT_FALSE(core::Shared().FormLoading);
  EXPECT_TRUE(tree_->isEnabled());
  // "Редактировать" from the menu ends the same way, nothing written.
  ClickOn("A20000001", Qt::RightButton);
  main_->MenuItem("MContext", 3)->trigger();
  EXPECT_EQ(Card(), nullptr);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateView);
  EXPECT_TRUE(tree_->isEnabled());
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), "Склад");
}

TEST_F(SiteCardTest, CommandsWithoutTheirTargetYetSaySoAndF1OpensTheSitePage) {
  view().Node("A20000002")->SetExpanded(true);
  QApplication::processEvents();
  ClickOn("B200000020000003", Qt::RightButton);
  main_->MenuItem("MContext", 23)->trigger();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], tree::CommandNotAvailableText("Журнал событий"));
  EXPECT_EQ(core::Shared().CurrentCommand, 23);
  ClickOn("A20000001", Qt::LeftButton);
  ui::HelpScript help;
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(Card()->TBName, &f1);
  ASSERT_EQ(help.Shown().size(), 1u);
  EXPECT_EQ(help.Shown()[0].topic, "outline_10.htm");
  // Enter while Apply is enabled applies.
  Card()->StandartButton(3)->click();
  Card()->TBName->setText("Склад 2");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Card()->TBName, &enter);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), "Склад 2");
}

// Enter saves the card and the keyboard stays where it was: what is typed
// next goes on into the same field. The keys reach the card as a user's do,
// through the main window to whatever has the focus.
TEST_F(SiteCardTest, AfterEnterSavesTheCardTheTypingGoesOnInTheSameField) {
  main_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
  ClickOn("A20000001", Qt::LeftButton);
  CFObject* card = Card();
  ASSERT_NE(card, nullptr);
  card->StandartButton(3)->click();
  card->TBName->setFocus();
  card->TBName->end(false);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), card->TBName);
  const auto type = [this](const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(main_->windowHandle(), *c);
  };
  type(" A");
  QTest::keyClick(main_->windowHandle(), Qt::Key_Return);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), "Склад A");
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(QApplication::focusWidget(), card->TBName);
  type("B1");
  EXPECT_EQ(card->TBName->text(), "Склад AB1");
  QTest::keyClick(main_->windowHandle(), Qt::Key_Return);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), "Склад AB1");
}

TEST_F(SiteCardTest, ThePrintButtonAndTheContextMenuPrintTheSitesCard) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  ClickOn("A20000001", Qt::LeftButton);
  CFObject* card = Card();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->StandartButton(4)->isEnabled());
  const int ended = print::Printer().EndedDocuments();
  card->StandartButton(4)->click();
  main_->MenuItem("MContext", model::cmd::Print)->trigger();
  EXPECT_EQ(print::Printer().EndedDocuments(), ended + 2);
  EXPECT_TRUE(boxes_.Texts().empty());
  std::vector<QString> texts;
  for (const print::Operation& op : print::Printer().Log())
    if (op.kind == print::Operation::Kind::Text) texts.push_back(op.text);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Карточка объекта");
  EXPECT_EQ(texts[4], "№ 10 Склад");
}

TEST_F(SiteCardTest, EditFromTheMenuOpensTheCardEditableAndCloseGivesTheWindowsBack) {
  ClickOn("A20000002", Qt::RightButton);
  main_->MenuItem("MContext", 3)->trigger();
  CFObject* card = Card();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  EXPECT_EQ(core::Shared().CurrentCommand, model::cmd::Edit);
  EXPECT_EQ(card->TBName->text(), "Администрация");
  EXPECT_TRUE(card->FrameMain->isEnabled());
  EXPECT_FALSE(main_->MenuItem("MFile")->isEnabled());
  EXPECT_FALSE(card->StandartButton(2)->isEnabled());  // nothing changed yet
  card->TBName->setText("Администрация 2");
  EXPECT_EQ(card->StandartButton(0)->text(), "Отменить");
  card->StandartButton(0)->click();  // discard
  QApplication::processEvents();
  EXPECT_EQ(Card(), nullptr);
  EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
  EXPECT_TRUE(tree_->isEnabled());
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=2").ToText(), "Администрация");
  EXPECT_EQ(One("SELECT Count(*) FROM Journal").ToLong(), 0);
}

}  // namespace
}  // namespace vx::editors
