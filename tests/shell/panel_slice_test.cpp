// A panel added from the tree's context menu, end to end: the choose-type
// dialog, the panel card, its save with the blocks, zones, identifier and
// journal a new panel gets, the node of the new panel; and a block added to
// a panel. Screenshots go to VX_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/cfdevice.h"
#include "editors/cfobject.h"
#include "editors/fchoisetype.h"
#include "editors/panel_card_rules.h"
#include "editors/panel_commands.h"
#include "forms/card_registry.h"
#include "image/settings_file.h"
#include "library/block_creation.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "shell/context_commands.h"
#include "shell/fmain.h"
#include "shell/main_window_fixture.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/ftree.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;

class PanelSlice : public shell::testing::MainWindowTest {
 protected:
  // The settings file's "в файл", as the program registers it.
  void RegisterMoreCommands(core::CommandRegistry& commands) override { image::RegisterSettingsFileCommands(commands); }
  // Turns each record into one string of its fields joined by ":", e.g. "8:1:0" for КОД_ТБ,
  // НОМЕР_БЛОКА, ВЕРСИЯ; the expectations show a true boolean as -1.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) {
      std::string line;
      for (int i = 0; i < rs.FieldCount(); ++i) line += (i ? ":" : "") + rs[i].ToText();
      out.push_back(line);
    }
    return out;
  }
  // Selects the entry whose item data equals `data` stored as a qlonglong; if there is none,
  // ASSERT_GE fails and returns from this helper only, so the caller goes on.
  static void Choose(QComboBox* list, std::int32_t data) {
    const int at = list->findData(QVariant::fromValue<qlonglong>(data));
    ASSERT_GE(at, 0) << data;
    list->setCurrentIndex(at);
  }
  // "Добавить прибор" on the panels of site 1, the dialog answered by
  // `answer`, then OK on the card. Returns the new panel's code (0 when
  // none was made).
  std::int32_t AddPanel(const std::function<void(FChoiseType*)>& answer, const QString& shot = {}) {
    // "B10000001" is the panels group of site 1; menu index 1 on it is "Добавить прибор".
    ClickOn("B10000001", Qt::RightButton);
    QAction* add = main_->MenuItem("MContext", 1);
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->text(), "Добавить прибор");
    // The script's callback receives the modal dialog the trigger opens; it fills the dialog,
    // optionally takes a screenshot, and presses OK so that trigger() can return.
    ui::ModalScript modal;
    modal.Then([&](QWidget* w) {
      auto* d = static_cast<FChoiseType*>(w);
      answer(d);
      if (!shot.isEmpty()) Shot(shot, d);
      d->BOk->click();
    });
    add->trigger();
    auto* card = ui::FindForm<CFDevice>();
    // When the dialog yields no card (cancelled or refused), 0 is returned and nothing else is
    // checked.
    if (!card) return 0;
    EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateNew);
    card->TBDescript->setPlainText("Новый прибор");
    // Button 1 is expected to be enabled once a description is typed, and clicking it saves the
    // new panel.
    EXPECT_TRUE(card->StandartButton(1)->isEnabled());
    card->StandartButton(1)->click();
    QApplication::processEvents();
    EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
    // The new panel is taken to be the one with the highest code, so codes must grow with each
    // insert.
    return Long("SELECT MAX(КОД_ПРИБОРА) FROM ПРИБОР");
  }
  void ExpectNewPanelBasics(std::int32_t panel, int type) {
    const std::string p = std::to_string(panel);
    EXPECT_EQ(Long("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), type);
    EXPECT_EQ(Long("SELECT КОД_ОБЪЕКТА FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), 1);
    EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), 1);
    EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p).ToText(), "Новый прибор");
    const std::int32_t id = Long("SELECT ИДЕНТИФИКАТОР FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p);
    // The identifier must lie between 1 and 2000000 and belong to no other panel.
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 2000000);
    EXPECT_EQ(Long("SELECT Count(*) FROM ПРИБОР WHERE ИДЕНТИФИКАТОР=" + std::to_string(id)), 1);
    // A new panel must have no fire zone (КОД_ТЗ 2) that is not 24-hour, and no zone without its
    // ДАННЫЕ record.
    EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_ТЗ=2 AND КРУГЛОСУТОЧНАЯ=False AND КОД_ПРИБОРА=" + p), 0);
    EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE ДАННЫЕ IS NULL AND КОД_ПРИБОРА=" + p), 0);
    EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=2 AND C=" + p), 1);
    // One journal row for each zone and output the blocks brought, and for
    // the partition of the main block.
    EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D IN (4,5) AND F LIKE 'C011C02" + p + "C*'"),
              Long("SELECT Count(*) FROM ЗОНА WHERE КОД_ПРИБОРА=" + p) +
                  Long("SELECT Count(*) FROM ВЫХОД WHERE КОД_ПРИБОРА=" + p));
    // Exactly one journal row of kind 3 is logged for the panel, the one the comment above ties to
    // the main block's partition.
    EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=3 AND F LIKE 'C011C02" + p + "C*'"), 1);
    // The new panel's node is there and selected.
    const QString key = QString::fromStdString("B2" + model::FormatNodeCode(1) + model::FormatNodeCode(panel));
    // After the save the tree shows the new panel's node selected, and the shared selection's
    // panel code matches it.
    ui::TreeNode* node = view().Node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    EXPECT_EQ(view().SelectedNode(), node);
    EXPECT_EQ(core::Shared().CurrentSelection(sel::Code, cls::Panel), panel);
  }
};

TEST_F(PanelSlice, AMerkanWithLoopAndRelayBlocksIsAddedFromTheTree) {
  const std::int32_t panel = AddPanel(
      [](FChoiseType* d) {
        // Type 1010 with two loop blocks and one relay block; the version entry with data 1 is
        // stored as ВЕРСИЯ 3.
        Choose(d->CBType, 1010);
        d->UDBlock1->setValue(2);
        d->UDBlock2->setValue(1);
        Choose(d->CBVersion, 1);  // "TFT v1.0"
      },
      "choise_type_10");
  ASSERT_NE(panel, 0);
  ExpectNewPanelBasics(panel, 10);
  const std::string p = std::to_string(panel);
  // Two panels already exist on site 1, so the new one is numbered 3.
  EXPECT_EQ(Long("SELECT НОМЕР_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), 3);
  EXPECT_EQ(Long("SELECT ВЕРСИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), 3);
  // Kind:number:version of the blocks.
  EXPECT_EQ(Rows("SELECT КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ FROM БЛОК WHERE КОД_ПРИБОРА=" + p + " ORDER BY КОД_БЛОКА"),
            (std::vector<std::string>{"8:1:0", "9:1:1", "10:1:0", "10:2:0", "12:3:0"}));
  // Zones 1, 2 security and 3, 4 fire of partition 1 on the main block; the
  // loop blocks' zones 25 to 32, fire, 24-hour.
  const std::int32_t partition = Long("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=" + p);
  // Only zones 1 to 4 and the ends of the loop range are sampled; the next check counts all eight
  // loop zones, 25 to 32.
  EXPECT_EQ(Rows("SELECT НОМЕР_ЗОНЫ, КОД_ТЗ, КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE НОМЕР_ЗОНЫ IN (1,2,3,4,25,32) AND "
                 "КОД_РАЗДЕЛА=" +
                 std::to_string(partition) + " ORDER BY НОМЕР_ЗОНЫ"),
            (std::vector<std::string>{"1:1:0", "2:1:0", "3:2:-1", "4:2:-1", "25:2:-1", "32:2:-1"}));
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE НОМЕР_ЗОНЫ BETWEEN 25 AND 32 AND КОД_ПРИБОРА=" + p), 8);
  // The relay block brings outputs of type 9 numbered 33 to 36.
  EXPECT_EQ(Rows("SELECT DISTINCT НОМЕР_ВЫХОДА FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=9 AND КОД_ПРИБОРА=" + p +
                 " ORDER BY НОМЕР_ВЫХОДА"),
            (std::vector<std::string>{"33", "34", "35", "36"}));

  // The card stays in edit on the saved panel after Apply; its tabs list
  // what was made.
  ClickOn(QString::fromStdString("B2" + model::FormatNodeCode(1) + model::FormatNodeCode(panel)), Qt::LeftButton);
  auto* card = ui::FindForm<CFDevice>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text(), "ПРИБОР №3");
  EXPECT_EQ(card->LMessage->text(), "Не было выгрузки параметров!");
  // The card's frame is shown so that the screenshots render it as a user sees it.
  QWidget* frame = ui::WindowFrame(card);
  frame->show();
  Shot("panel_card_tab0", card);
  Shot("panel_card_in_main_window");
  for (int tab = 1; tab <= 3; ++tab) {
    card->SSTab1->setCurrentIndex(tab);
    // Each tab is selected and its click handler is run before the screenshot; the list checks
    // below read tabs filled this way.
    card->SSTab1_Click(tab);
    Shot("panel_card_tab" + QString::number(tab), card);
  }
  // ListView1 lists the 32 zones, 1 to 32; ListView3 lists eight outputs.
  EXPECT_EQ(card->ListView1->Count(), 32);
  EXPECT_EQ(card->ListView3->Count(), 8);  // 4 outputs with a mode, 4 relays
}

TEST_F(PanelSlice, AnOlminIsLaidOutForEachModeItIsAddedIn) {
  struct Case {
    int mode;
    int accessPoints, partitionsOfType1;
    std::vector<std::string> zones;  // number:type
  };
  const std::vector<Case> cases = {
      {0, 0, 1, {"1:1", "2:2", "3:4", "4:4"}}, {1, 1, 1, {"1:1", "2:2", "3:3", "4:3"}},
      {2, 2, 1, {"1:1", "2:3", "3:3", "4:3"}}, {3, 1, 1, {"1:1", "2:3", "3:3", "4:3"}},
      {4, 1, 1, {"1:1", "2:2", "3:3", "4:3"}}, {5, 1, 0, {"1:4", "2:3", "3:3", "4:3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    const std::int32_t panel = AddPanel(
        [&](FChoiseType* d) {
          Choose(d->CBType, 2011);
          Choose(d->CBRegime, c.mode);
        },
        c.mode == 3 ? QStringLiteral("choise_type_11") : QString());
    ASSERT_NE(panel, 0);
    ExpectNewPanelBasics(panel, 11);
    const std::string p = std::to_string(panel);
    EXPECT_EQ(Long("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), c.mode);
    EXPECT_EQ(Long("SELECT ВЕРСИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), 3);
    const db::Value schedule = One("SELECT РАСПИСАНИЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p);
    ASSERT_FALSE(schedule.IsNull());
    // Every mode gets a schedule of 1152 zero bytes and two readers.
    EXPECT_EQ(schedule.AsBytes(), db::Bytes(1152, 0));
    EXPECT_EQ(Rows("SELECT НОМЕР_ЗОНЫ, КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=" + p + " ORDER BY НОМЕР_ЗОНЫ"), c.zones);
    EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=2 AND КОД_ПРИБОРА=" + p), c.accessPoints);
    EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=1 AND КОД_ПРИБОРА=" + p), c.partitionsOfType1);
    EXPECT_EQ(Long("SELECT Count(*) FROM СЧИТЫВАТЕЛЬ WHERE КОД_ОБЪЕКТА=1 AND КОД_ПРИБОРА=" + p), 2);
    // Forms are unloaded and the tree and main window are loaded and rebound to the commands
    // again, so the next case starts with a fresh tree where AddPanel's right-click finds its
    // node.
    ui::UnloadAllForms();
    tree_ = ui::LoadForm<tree::FTree>();
    main_ = ui::LoadForm<shell::FMain>();
    main_->ResolveCommands(commands_);
    tree_->LoadTreeArray();
  }
}

TEST_F(PanelSlice, APeltanGetsItsSecondModuleOnlyWhenAskedFor) {
  for (int modules : {2, 1}) {
    SCOPED_TRACE(modules);
    const std::int32_t panel = AddPanel(
        [&](FChoiseType* d) {
          // Type 17 with the module count in UDBlock1; asking for 2 adds block kind 21 numbered 2
          // and stores РЕЖИМ 0, asking for 1 stores РЕЖИМ 1 with no second block.
          Choose(d->CBType, 17);
          d->UDBlock1->setValue(modules);
        },
        modules == 2 ? QStringLiteral("choise_type_17") : QString());
    ASSERT_NE(panel, 0);
    ExpectNewPanelBasics(panel, 17);
    const std::string p = std::to_string(panel);
    EXPECT_EQ(Long("SELECT Count(*) FROM БЛОК WHERE КОД_ТБ=21 AND НОМЕР_БЛОКА=2 AND КОД_ПРИБОРА=" + p),
              modules == 2 ? 1 : 0);
    EXPECT_EQ(Long("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p), modules == 2 ? 0 : 1);
    // Whichever the module count, every zone of a Пельтан is of type 2.
    EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_ТЗ<>2 AND КОД_ПРИБОРА=" + p), 0);
    ui::UnloadAllForms();
    tree_ = ui::LoadForm<tree::FTree>();
    main_ = ui::LoadForm<shell::FMain>();
    main_->ResolveCommands(commands_);
    tree_->LoadTreeArray();
  }
}

TEST_F(PanelSlice, ACancelledDialogAndAFailedSaveLeaveNothing) {
  const std::int32_t panels = Long("SELECT Count(*) FROM ПРИБОР");
  ClickOn("B10000001", Qt::RightButton);
  {
    ui::ModalScript modal;
    // Cancel closes the dialog: no card opens, the File menu stays enabled and the state stays
    // view.
    modal.Then([](QWidget* w) { static_cast<FChoiseType*>(w)->BCancel->click(); });
    main_->MenuItem("MContext", 1)->trigger();
  }
  EXPECT_FALSE(ui::IsFormLoaded("FChoiseType"));
  EXPECT_EQ(ui::FindForm<CFDevice>(), nullptr);
  EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateView);

  // A block that fails to be made takes the whole new panel back with it.
  int zones = 0;
  // The record-image source throws a DbError on the 30th zone request; three loop blocks give the
  // panel enough zones to reach it.
  library::SetNewRecordImageSource([&](int classId) -> std::vector<std::uint8_t> {
    if (classId == cls::Zone && ++zones == 30) throw db::DbError(3043, "Ошибка диска");
    return std::vector<std::uint8_t>(16, 0);
  });
  const std::int32_t journal = Long("SELECT Count(*) FROM Journal");
  ClickOn("B10000001", Qt::RightButton);
  ui::ModalScript modal;
  modal.Then([](QWidget* w) {
    auto* d = static_cast<FChoiseType*>(w);
    Choose(d->CBType, 1010);
    d->UDBlock1->setValue(3);
    d->BOk->click();
  });
  main_->MenuItem("MContext", 1)->trigger();
  auto* card = ui::FindForm<CFDevice>();
  ASSERT_NE(card, nullptr);
  card->TBDescript->setPlainText("x");
  // Saving fails with one message that carries the error text; no panel, orphan block, orphan zone
  // or journal row remains, and the card stays in StateNew.
  card->StandartButton(2)->click();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_TRUE(boxes_.Texts()[0].contains("Ошибка диска"));
  EXPECT_EQ(Long("SELECT Count(*) FROM ПРИБОР"), panels);
  EXPECT_EQ(Long("SELECT Count(*) FROM БЛОК WHERE КОД_ПРИБОРА NOT IN (SELECT КОД_ПРИБОРА FROM ПРИБОР)"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_ПРИБОРА NOT IN (SELECT КОД_ПРИБОРА FROM ПРИБОР)"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal"), journal);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateNew);
}

TEST_F(PanelSlice, ABlockIsAddedToAPanelFromTheTree) {
  auto& s = core::Shared();
  // Panel 2 (type 10, ВЕРСИЯ 0): a loop block without asking.
  view().Node("A20000001")->SetExpanded(true);
  // "M100000010000002" is the blocks group of panel 2 on site 1; menu index 1 on it adds a block.
  ClickOn("M100000010000002", Qt::RightButton);
  QAction* add = main_->MenuItem("MContext", 1);
  ASSERT_TRUE(add->isVisible());
  {
    // A script with no callback only records which modal forms were shown; with ВЕРСИЯ 0 the type
    // dialog is never among them.
    ui::ModalScript modal;
    add->trigger();
    EXPECT_TRUE(modal.Shown().filter("FChoiseType").isEmpty());
  }
  const std::int32_t block = Long("SELECT MAX(КОД_БЛОКА) FROM БЛОК");
  EXPECT_EQ(Rows("SELECT КОД_ТБ, НОМЕР_БЛОКА FROM БЛОК WHERE КОД_БЛОКА=" + std::to_string(block)),
            std::vector<std::string>{"10:1"});
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
  // The block's node key is "M2" followed by the site, panel and block codes, and that node ends
  // up selected.
  ui::TreeNode* node = view().Node(QString::fromStdString("M2" + model::FormatNodeCode(1) + model::FormatNodeCode(2) +
                                                          model::FormatNodeCode(block)));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(view().SelectedNode(), node);
  EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());

  // ВЕРСИЯ 3: the dialog asks; a relay block numbered on.
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2");
  ClickOn("M100000010000002", Qt::RightButton);
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* w) {
      auto* d = static_cast<FChoiseType*>(w);
      // With ВЕРСИЯ 3 the dialog asks for the kind; choosing 12 adds a relay block numbered 2,
      // after the loop block added just before.
      Choose(d->CBType, 12);
      d->BOk->click();
    });
    main_->MenuItem("MContext", 1)->trigger();
    EXPECT_EQ(modal.Shown(), QStringList{"FChoiseType"});
  }
  EXPECT_EQ(Rows("SELECT КОД_ТБ, НОМЕР_БЛОКА FROM БЛОК WHERE КОД_БЛОКА=" +
                 std::to_string(Long("SELECT MAX(КОД_БЛОКА) FROM БЛОК"))),
            std::vector<std::string>{"12:2"});
  EXPECT_FALSE(ui::IsFormLoaded("FChoiseType"));

  // Every number taken: told, nothing made.
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=0 WHERE КОД_ПРИБОРА=2");
  // Blocks numbered 4 to 57, added to those already there, leave no free number, so the next add
  // shows kNoFreeBlockNumberText and creates no block.
  for (int n = 4; n <= 57; ++n)
    Exec("INSERT INTO БЛОК (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 2, 10, " + std::to_string(n) +
         ")");
  const std::int32_t blocks = Long("SELECT Count(*) FROM БЛОК");
  ClickOn("M100000010000002", Qt::RightButton);
  main_->MenuItem("MContext", 1)->trigger();
  EXPECT_EQ(Long("SELECT Count(*) FROM БЛОК"), blocks);
  ASSERT_FALSE(boxes_.Texts().empty());
  EXPECT_EQ(boxes_.Texts().back(), QString::fromUtf8(kNoFreeBlockNumberText));
  EXPECT_EQ(s.EditState, model::EditStateKind::StateView);
  EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());

  // A Велорит (panel 1) takes no block; a Пельтан its second module once.
  ClickOn("M100000010000001", Qt::RightButton);
  main_->MenuItem("MContext", 1)->trigger();
  EXPECT_EQ(boxes_.Texts().back(), QString::fromUtf8(kNoBlockForPanelTypeText));
  EXPECT_EQ(Long("SELECT Count(*) FROM БЛОК WHERE КОД_ПРИБОРА=1"), 1);
  // Turned into a Пельтан with РЕЖИМ 1, the first add creates its second module (kind 21, number
  // 2, eight outputs of type 8) and sets РЕЖИМ to 0; the second add is refused.
  Exec("UPDATE ПРИБОР SET КОД_ТП=17, РЕЖИМ=1 WHERE КОД_ПРИБОРА=1");
  for (int attempt = 0; attempt < 2; ++attempt) {
    ClickOn("M100000010000001", Qt::RightButton);
    main_->MenuItem("MContext", 1)->trigger();
  }
  EXPECT_EQ(Rows("SELECT КОД_ТБ, НОМЕР_БЛОКА FROM БЛОК WHERE КОД_ТБ=21 AND КОД_ПРИБОРА=1"),
            std::vector<std::string>{"21:2"});
  EXPECT_EQ(Long("SELECT Count(*) FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=8 AND КОД_ПРИБОРА=1"), 8);
  EXPECT_EQ(Long("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 0);
  EXPECT_EQ(boxes_.Texts().back(), "Второй модуль прибора уже добавлен.");

  // A block whose parts fail to be made is not made and the user is told.
  Exec("DELETE * FROM БЛОК WHERE КОД_ТБ=21");
  library::SetNewRecordImageSource([](int) -> std::vector<std::uint8_t> { throw db::DbError(3043, "Ошибка диска"); });
  const std::int32_t before = Long("SELECT Count(*) FROM БЛОК");
  ClickOn("M100000010000001", Qt::RightButton);
  main_->MenuItem("MContext", 1)->trigger();
  EXPECT_EQ(Long("SELECT Count(*) FROM БЛОК"), before);
  EXPECT_TRUE(boxes_.Texts().back().contains("Ошибка диска"));
  EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
}

TEST_F(PanelSlice, AnExportToAFileShowsItsTimeInTheOpenPanelCardAtOnce) {
  const std::int32_t panel = AddPanel([](FChoiseType* d) {
    Choose(d->CBType, 1010);
    // Version data 1 gives ВЕРСИЯ 3, for which the card's export menu offers "в файл".
    Choose(d->CBVersion, 1);  // ВЕРСИЯ 3: the card offers "в файл"
  });
  ASSERT_NE(panel, 0);
  const QString key = QString::fromStdString("B2" + model::FormatNodeCode(1) + model::FormatNodeCode(panel));
  ClickOn(key, Qt::LeftButton);
  auto* card = ui::FindForm<CFDevice>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LMessage->text().toStdString(), kNotWrittenText.toStdString());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // "Экспорт параметров" → "в файл" on the card, the file named `name`.
  auto exportToFile = [&](const QString& name) {
    ui::FileDialogScript files;
    files.Choose(dir.path() + "/" + name);
    card->bExport_Click();
    QMenu* menu = card->LastExportMenu();
    ASSERT_NE(menu, nullptr);
    QAction* toFile = nullptr;
    for (QAction* a : menu->actions())
      if (a->objectName() == "MExportF") toFile = a;
    ASSERT_TRUE(toFile && toFile->isVisible() && toFile->isEnabled());
    // The menu is hidden before the action is triggered, so the export runs with no popup open.
    menu->hide();
    toFile->trigger();
    ASSERT_FALSE(boxes_.Texts().empty());
    EXPECT_TRUE(boxes_.Texts().back().startsWith("Данные успешно выгружены в файл!"))
        << boxes_.Texts().back().toStdString();
  };

  exportToFile("PANEL1.qcf");
  // After the export, LMessage shows the programmed text and LNow2 shows the write time from
  // PanelProgrammingStatus, with no reopening of the card.
  EXPECT_EQ(card->LMessage->text().toStdString(), kProgrammedText.toStdString());
  EXPECT_EQ(card->LNow2->text().toStdString(), PanelProgrammingStatus(panel)->writtenText.toStdString());

  // The card shows an earlier write; a second export replaces its time.
  Exec("UPDATE ПРИБОР SET ВРЕМЯ_ИЗМЕНЕНИЯ=#1/2/2001 10:00:00#, ВРЕМЯ_ВЫГРУЗКИ=#1/3/2001 10:00:00# WHERE КОД_ПРИБОРА=" +
       std::to_string(panel));
  ClickOn(key, Qt::LeftButton);
  card = ui::FindForm<CFDevice>();
  ASSERT_NE(card, nullptr);
  const QString earlier = card->LNow2->text();
  ASSERT_EQ(earlier, PanelProgrammingStatus(panel)->writtenText);
  Shot("panel_card_before_second_export", card);
  exportToFile("PANEL2.qcf");
  EXPECT_EQ(card->LMessage->text().toStdString(), kProgrammedText.toStdString());
  EXPECT_NE(card->LNow2->text().toStdString(), earlier.toStdString());
  EXPECT_EQ(card->LNow2->text().toStdString(), PanelProgrammingStatus(panel)->writtenText.toStdString());
  Shot("panel_card_after_export", card);
}

}  // namespace
}  // namespace vx::editors
