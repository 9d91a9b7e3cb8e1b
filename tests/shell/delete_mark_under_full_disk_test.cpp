// The deletes that change a panel's configuration (a partition, a key, a
// reaction zone, an operator command, an executive device, a block with no
// executive device on it: a loop block, a Пельтан's ППУ module), run from the
// context menu with the disk refusing their writes from each write on in
// turn (core/write_sweep.h): after every run the data file passes SQLite's
// integrity check and holds either none of the delete, with the error said
// (a full disk named as such) and the node still in the tree, or all of it:
// the record gone, its journal row written and the panel marked changed,
// the reminder shown once the delete is saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/panel_marks.h"
#include "shell/full_disk_fixture.h"

namespace vx::shell {
namespace {

struct MarkedDelete {
  const char* what;
  const char* node;
  int answer;          // the answer to the question; 0 when none is asked
  const char* record;  // counts the deleted record
  int classId;
  int panel;                           // the panel to be marked changed
  std::vector<const char*> rows = {};  // rows of the case's own
};

void PrintTo(const MarkedDelete& d, std::ostream* os) { *os << d.what; }

class DeleteUnderFullDisk : public testing::FullDiskTest, public ::testing::WithParamInterface<MarkedDelete> {
 protected:
  // Rows in every table the deletes touch: a function of device 1 that the
  // operator command's reaction and a reaction-zone scenario use, a zone
  // linked to the reaction zone, a second key link; panel 2's loop block 7
  // with its zone 9, and a Пельтан, panel 4, with its ППУ module 9.
  void Prepare() override {
    FullDiskTest::Prepare();
    for (const char* sql : {
             "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (1, 1, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (1, 1)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_СИТУАЦИИ, КОД_ТИПА_РАЗДЕЛА) "
             "VALUES (2, 4, 2, 1, 3)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (2, 1)",
             "INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 4)",
             "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 2)",
             "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (7, 1, 2, 10, 4)",
             "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
             "(9, 1, 2, 7, 2, 1, 37)",
             "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ) VALUES (4, 2, 17, 6, 0)",
             "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (8, 2, 4, 17, 1)",
             "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (9, 2, 4, 21, 2)",
             "UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=Null WHERE КОД_ПРИБОРА IN (1, 2, 4)",
         })
      Exec(sql);
    for (const char* sql : GetParam().rows) Exec(sql);
  }
  // The delete through the menu as a user runs it; true when it said no
  // error. Checks what the user and the file show either way.
  bool Run(const MarkedDelete& d, long& diskFull) {
    std::vector<std::int32_t> told;
    library::SetPanelMarksListener([&told](std::int32_t panel) { told.push_back(panel); });
    core::Shared().ReminderSetting = false;
    ui::ModalScript modal;
    ui::MessageBoxScript boxes;
    if (d.answer != 0) boxes.Answer(d.answer);
    DispatchTest::Run(QString::fromUtf8(d.node), model::cmd::Delete);
    library::SetPanelMarksListener({});
    EXPECT_FALSE(db().InTransaction());
    EXPECT_FALSE(core::Shared().PanelChanged);
    const size_t asked = d.answer != 0 ? 1 : 0;
    const std::string marked =
        "SELECT Count(*) FROM ПРИБОР WHERE ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null AND КОД_ПРИБОРА=" +
        std::to_string(d.panel);
    const std::string journalled = "SELECT Count(*) FROM Journal WHERE B=14 AND D=" + std::to_string(d.classId);
    if (boxes.Shown().size() > asked) {
      EXPECT_EQ(boxes.Shown().size(), asked + 1);
      const ui::ShownMessage& error = boxes.Shown()[asked];
      EXPECT_EQ(error.icon, ui::vbCritical);
      EXPECT_TRUE(NamesTheDisk(error.text, diskFull)) << error.text.toStdString();
      EXPECT_EQ(Committed(d.record), 1) << "the record stays";
      EXPECT_EQ(Committed(marked), 0) << "the panel is not marked";
      EXPECT_EQ(Committed(journalled), 0) << "no journal row";
      EXPECT_TRUE(Has(QString::fromUtf8(d.node))) << "the node stays";
      EXPECT_TRUE(told.empty()) << "no mark to show";
      EXPECT_EQ(modal.Shown().count("FReminding"), 0);
      return false;
    }
    EXPECT_EQ(Committed(d.record), 0) << "the record is gone";
    EXPECT_EQ(Committed(marked), 1) << "the panel is marked changed";
    EXPECT_EQ(Committed(journalled), 1) << "the delete is journalled";
    EXPECT_FALSE(Has(QString::fromUtf8(d.node))) << "the node is gone";
    EXPECT_EQ(told, std::vector<std::int32_t>{d.panel}) << "the panel's node hears of its mark";
    EXPECT_EQ(modal.Shown().count("FReminding"), 1);
    return true;
  }
};

TEST_P(DeleteUnderFullDisk, EveryWriteFailedLeavesTheFileUnchangedOrDeletedWithThePanelMarked) {
  const MarkedDelete& d = GetParam();
  Sweep(
      d.what, [this] { Restart(); }, [&](long& diskFull) { return Run(d, diskFull); });
}

INSTANTIATE_TEST_SUITE_P(
    Deletes, DeleteUnderFullDisk,
    ::testing::Values(
        MarkedDelete{"partition 1", "C2000000100000010000001", 0, "SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=1",
                     model::cls::Partition, 1},
        MarkedDelete{"key 1", "J2000000100000010000001", ui::vbOK, "SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА=1",
                     model::cls::Key, 1},
        MarkedDelete{"reaction zone 4", "Y20000001000000200000030000004", ui::vbYes,
                     "SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4", model::cls::ReactionZone, 2},
        MarkedDelete{"operator command 1", "K20000001000000200000030000001", ui::vbYes,
                     "SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=1", model::cls::OperatorCommand, 2},
        MarkedDelete{"executive device 1 of a panel with a display unit", "N20000001000000200000040000001", ui::vbYes,
                     "SELECT Count(*) FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1", model::cls::ExecutiveDevice, 2},
        MarkedDelete{"loop block 7 with its zone, no executive device on it", "M2000000100000020000007", ui::vbOK,
                     "SELECT Count(*) FROM БЛОК WHERE КОД_БЛОКА=7", model::cls::Block, 2},
        MarkedDelete{"the ППУ module 9 of a Пельтан", "M2000000200000040000009", ui::vbOK,
                     "SELECT Count(*) FROM БЛОК WHERE КОД_БЛОКА=9", model::cls::Block, 4},
        // The site's employee goes with it, and with him the owner's name in
        // the settings file of another site's panel that holds his key.
        MarkedDelete{
            "site 2, whose employee owns a key on site 1's panel offered the settings file",
            "A20000002",
            ui::vbOK,
            "SELECT Count(*) FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=2",
            model::cls::Site,
            2,
            {"INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, ФАМИЛИЯ, ИМЯ) VALUES (2, 2, 0, "
             "'Петрова', 'Анна')",
             "UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=2 WHERE КОД_КЛЮЧА=3", "UPDATE ПРИБОР SET ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2"}}),
    [](const ::testing::TestParamInfo<MarkedDelete>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vx::shell
