// Outputs through the tree's context menu: the outputs group offers no add
// (outputs come with their block); an output its panel's image cannot take
// offers "Удалить", which deletes it with its journal row and the panel's
// changed mark, after which the panel's images build; an output the image
// takes offers no delete, and a delete asked for anyway is refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>
#include <set>
#include <string>

#include "editors/cfpcn.h"
#include "forms/buttons.h"
#include "image/panel_image.h"
#include "library/output_slots.h"
#include "model/commands.h"
#include "model/node_key.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"
#include "shell/dispatch_fixture.h"

namespace vx::shell {
namespace {

QString OutputNode(int site, int panel, long output) {
  return QString::fromStdString("O2" + model::FormatNodeCode(site) + model::FormatNodeCode(panel) +
                                model::FormatNodeCode(static_cast<std::int32_t>(output)));
}

class OutputDelete : public testing::DispatchTest {
 protected:
  // Panel 1 (a Велорит-16, site 1): its four outputs, a row as the old
  // "Добавить выход" wrote it (no site, type 0, number 0, no parameters) and a
  // second output 2; panel 3 (an Ольмин-100, site 2): its two relays and a
  // third. Panel 2 (a Меркан-Л) has its relay 1 on a line the image gives
  // the main zones.
  void Prepare() override {
    DispatchTest::Prepare();
    for (int n = 1; n <= 4; ++n) Add(100 + n, 1, 1, 1, 1, n);
    Exec("INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (105, 1, 0, 0)");
    Add(106, 1, 1, 1, 1, 2);
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (5, 2, 3, 11, 1)");
    for (int n = 1; n <= 3; ++n) Add(300 + n, 2, 3, 5, 9, n);
    image::InstallPanelImageBuilder();
  }
  void TearDown() override {
    library::SetPanelImageBuilder({});
    DispatchTest::TearDown();
  }
  void Add(int code, int site, int panel, int block, int type, int number) {
    db().Execute(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
        "КОД_РЕЖИМА, ДАННЫЕ) VALUES (" +
            std::to_string(code) + ", " + std::to_string(site) + ", " + std::to_string(panel) + ", " +
            std::to_string(block) + ", " + std::to_string(type) + ", " + std::to_string(number) + ", 0, ?)",
        {db::Value(model::NewClassImage(db(), model::cls::Output))});
  }
  // The outputs whose node offers "Удалить".
  std::set<long> Deletable() {
    std::set<long> out;
    for (db::Recordset o = db().OpenRecordset(
             "SELECT ВЫХОД.КОД_ВЫХОДА, ПРИБОР.КОД_ОБЪЕКТА, ВЫХОД.КОД_ПРИБОРА FROM ВЫХОД INNER JOIN ПРИБОР ON "
             "ПРИБОР.КОД_ПРИБОРА=ВЫХОД.КОД_ПРИБОРА ORDER BY ВЫХОД.КОД_ВЫХОДА");
         !o.Eof(); o.MoveNext()) {
      const long code = o[0].ToLong();
      Click(OutputNode(o[1].ToLong(), o[2].ToLong(), code), Qt::RightButton);
      QAction* del = main_->MenuItem("MContext", model::cmd::Delete);
      EXPECT_NE(del, nullptr);
      const bool offered = del && del->isVisible() && del->isEnabled();
      EXPECT_EQ(offered, !library::OutputRefusal(code).empty()) << code << ": the menu and the builder agree";
      if (offered) out.insert(code);
    }
    return out;
  }
};

TEST_F(OutputDelete, TheGroupOffersNoAdd) {
  for (const char* group : {"O100000010000001", "O100000020000003"}) {
    ASSERT_TRUE(Has(group)) << group;
    Click(group, Qt::RightButton);
    for (int index : {model::cmd::Add, model::cmd::AddSecond}) {
      QAction* add = main_->MenuItem("MContext", index);
      EXPECT_TRUE(add == nullptr || !add->isVisible() || !add->text().startsWith(QStringLiteral("Добавить")))
          << group << " " << add->text().toStdString();
    }
  }
}

TEST_F(OutputDelete, AnOutputTheImageCannotTakeIsDeletedFromItsNode) {
  EXPECT_EQ(Deletable(), (std::set<long>{1, 105, 106, 303})) << "panel 2's relay 1, the old menu's row, the "
                                                                "second output 2, the third relay";
  for (const int panel : {1, 3}) EXPECT_NE(library::PanelOutputsRefusal(panel), "");
  EXPECT_FALSE(image::BuildImage(3, {1, 0}).ok());
  EXPECT_FALSE(image::BuildImage(5054, {3, 0}).ok());

  struct Case {
    int site, panel;
    long output;
  };
  for (const Case& c : {Case{1, 1, 105}, Case{1, 1, 106}, Case{2, 3, 303}, Case{1, 2, 1}}) {
    SCOPED_TRACE(c.output);
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
    const long journal = Count("Journal");
    const std::size_t said = boxes_.Texts().size();
    boxes_.Answer(ui::vbOK);
    Run(OutputNode(c.site, c.panel, c.output), model::cmd::Delete);
    ASSERT_EQ(boxes_.Texts().size(), said + 1);
    EXPECT_EQ(boxes_.Texts()[said], "Вы действительно хотите удалить выход из базы данных?");
    EXPECT_EQ(Count("ВЫХОД WHERE КОД_ВЫХОДА=" + std::to_string(c.output)), 0);
    EXPECT_FALSE(Has(OutputNode(c.site, c.panel, c.output)));
    EXPECT_EQ(Count("Journal"), journal + 1);
    EXPECT_EQ(Count("Journal WHERE B=14 AND D=5 AND C=" + std::to_string(c.output)), 1);
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(c.panel)).ToLong(), 1);
    EXPECT_EQ(Count("ПРИБОР WHERE ЗАПИСЬ=1"), 1) << "no other panel marked";
  }
  EXPECT_EQ(Deletable(), std::set<long>{});
  const library::PanelImageResult velorit = image::BuildImage(3, {1, 0});
  EXPECT_TRUE(velorit.ok()) << velorit.error;
  const library::PanelImageResult olmin = image::BuildImage(5054, {3, 0});
  EXPECT_TRUE(olmin.ok()) << olmin.error;
  EXPECT_EQ(Count("ВЫХОД"), 6);
}

TEST_F(OutputDelete, AnOutputTheImageTakesIsNotDeletedOnItsOwn) {
  // The command asked for on a taken output (no menu offers it): refused
  // with a word, nothing written.
  Click(OutputNode(1, 1, 102), Qt::RightButton);
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
  const long journal = Count("Journal");
  MContext_Click(model::cmd::Delete);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], "Выход удаляется только вместе со своим блоком.");
  EXPECT_EQ(Count("ВЫХОД WHERE КОД_ВЫХОДА=102"), 1);
  EXPECT_TRUE(Has(OutputNode(1, 1, 102)));
  EXPECT_EQ(Count("Journal"), journal);
  EXPECT_EQ(Count("ПРИБОР WHERE ЗАПИСЬ<>0"), 0);
}

// As the user sees it, on the whole screen (run on a display of 1366×768 or
// 800×600): the menu of an output the image cannot take (Редактировать,
// Удалить, Журнал администратора), the output card it edits, and the menu
// of a taken output (no Удалить). The pictures are saved with
// VX_SCREENSHOT_DIR set; the menus are checked always.
TEST_F(OutputDelete, TheMenusAndTheCardOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  main_->setGeometry(screen);
  const QString at = QString("-%1x%2").arg(screen.width()).arg(screen.height());
  const auto shoot = [&](const QString& name) {
    QApplication::processEvents();
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR"))
      QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + name + at + ".png");
  };
  for (const auto& [output, deletable] : {std::pair{105L, true}, std::pair{102L, false}}) {
    Click(OutputNode(1, 1, output), Qt::RightButton);
    QAction* del = main_->MenuItem("MContext", model::cmd::Delete);
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->isVisible(), deletable) << output;
    QMenu* menu = main_->MenuItem(QString::fromUtf8(model::menu::Edit), -1)->menu();
    ASSERT_NE(menu, nullptr);
    const QRect node = view().NodeRect(view().Node(OutputNode(1, 1, output)));
    menu->popup(view().viewport()->mapToGlobal(node.center()));
    shoot(QString("output-menu-%1").arg(output));
    menu->hide();
  }
  Run(OutputNode(1, 1, 105), model::cmd::Edit);
  auto* card = ui::FindForm<editors::CFPCN>();
  ASSERT_NE(card, nullptr);
  shoot("output-card");
  card->StandartButton(forms::ButtonClose)->click();
  QApplication::processEvents();
}

}  // namespace
}  // namespace vx::shell
