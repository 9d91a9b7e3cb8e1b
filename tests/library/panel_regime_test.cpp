// The mode of a type-11 panel laid out in its zones 1 to 4, access points
// and readers, mode by mode, and what the mode switch leaves alone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "library/block_creation.h"
#include "library/panel_regime.h"
#include "platform/db/error.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::library {
namespace {

namespace cls = model::cls;

// Tests ApplyPanelRegime, which lays out a type-11 panel by its mode: which partitions remain, the
// zone types and partitions of zones 1 to 4, and the readers it creates. MakePanel inserts a new
// panel in site 2, makes it the current context, creates its main block and adds a fifth zone in
// partition 1, storing the panel, block and partition codes in the fixture. Zones, Readers and
// Partitions then read the result back as short strings through Name: "P" for the main partition,
// "A" plus the number for an access point, "-" for none, "?" for a missing row.
class PanelRegime : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
  }
  std::int32_t Long(const std::string& sql) { return One(sql).ToLong(); }

  // A new type-11 panel of site 2 with its main block (zones 1 to 4 in
  // partition 1) and a fifth zone in that partition.
  void MakePanel(const std::string& mode) {
    // The mode goes into the SQL as text, so the case "Null" stores NULL.
    Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ) VALUES (2, 11, 60, " + mode + ")");
    // The new panel is taken as the largest code, which holds while panels get growing codes.
    panel_ = Long("SELECT MAX(КОД_ПРИБОРА) FROM ПРИБОР");
    tree::SetCurrentContext(cls::Panel, panel_);
    ASSERT_TRUE(CreateBlock(11, 1, 0));
    block_ = Long("SELECT MAX(КОД_БЛОКА) FROM БЛОК");
    // Partition 1 of the new panel is the main partition the layout calls "P".
    p_ = Long("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=" + std::to_string(panel_));
    // The fifth zone, of type 2, sits in the main partition; it shows what the mode does to a zone
    // outside 1 to 4.
    Exec("INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (2, " +
         std::to_string(panel_) + ", " + std::to_string(block_) + ", " + std::to_string(p_) + ", 2, 5)");
  }
  // A partition code as the layout names it: "P", "A1", "A2", "-" (none),
  // "?" (a row that does not exist).
  std::string Name(std::int32_t code) {
    if (code == 0) return "-";
    if (code == p_) return "P";
    db::Recordset rs = db().OpenRecordset(
        "SELECT КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE "
        "КОД_РАЗДЕЛА=" +
        std::to_string(code));
    if (rs.Eof()) return "?";
    // Only a partition of type 2 named "Точка доступа" counts as an access point; any other
    // surviving partition is "other".
    if (rs[0].ToLong() == 2 && rs[2].ToText() == "Точка доступа") return "A" + rs[1].ToText();
    return "other";
  }
  // "type,partition" of zones 1 to 5.
  std::vector<std::string> Zones() {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_ТЗ, КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ПРИБОРА=" +
                                               std::to_string(panel_) + " ORDER BY НОМЕР_ЗОНЫ");
         !rs.Eof(); rs.MoveNext())
      out.push_back(rs[0].ToText() + "," + Name(rs[1].ToLong()));
    return out;
  }
  // "number:partition" of the readers, with the site they carry.
  std::vector<std::string> Readers() {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset("SELECT НОМЕР, КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_БЛОКА, НАПРАВЛЕНИЕ FROM "
                                               "СЧИТЫВАТЕЛЬ WHERE КОД_ПРИБОРА=" +
                                               std::to_string(panel_) + " ORDER BY НОМЕР");
         !rs.Eof(); rs.MoveNext()) {
      // Every reader must carry site 2, the panel's block and direction 0; a mismatch fails the
      // test from inside the helper.
      EXPECT_EQ(rs[2].ToLong(), 2);
      EXPECT_EQ(rs[3].ToLong(), block_);
      EXPECT_EQ(rs[4].ToLong(), 0);
      out.push_back(rs[0].ToText() + ":" + Name(rs[1].ToLong()));
    }
    return out;
  }
  std::vector<std::string> Partitions() {
    std::vector<std::string> out;
    // Ordered by code, so access points created after the main partition follow "P".
    for (db::Recordset rs = db().OpenRecordset(
             "SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=" + std::to_string(panel_) + " ORDER BY КОД_РАЗДЕЛА");
         !rs.Eof(); rs.MoveNext())
      out.push_back(Name(rs[0].ToLong()));
    return out;
  }
  std::int32_t panel_ = 0, block_ = 0, p_ = 0;
};

TEST_F(PanelRegime, EachModeLeavesItsZonesAccessPointsAndReaders) {
  struct Case {
    std::string mode;
    std::vector<std::string> zones, readers, partitions;
  };
  const std::vector<Case> cases = {
      {"0", {"1,P", "2,P", "4,-", "4,-", "2,P"}, {"1:P", "2:P"}, {"P"}},
      {"1", {"1,P", "2,P", "3,A1", "3,-", "2,P"}, {"1:A1", "2:A1"}, {"P", "A1"}},
      {"2", {"1,P", "3,A2", "3,A1", "3,-", "2,P"}, {"1:A1", "2:A2"}, {"P", "A1", "A2"}},
      {"3", {"1,P", "3,A1", "3,A1", "3,-", "2,P"}, {"1:A1", "2:A1"}, {"P", "A1"}},
      {"4", {"1,P", "2,P", "3,A1", "3,-", "2,P"}, {"1:A1", "2:A1"}, {"P", "A1"}},
      // The partition goes; the fifth zone that was in it is detached.
      {"5", {"4,-", "3,A1", "3,A1", "3,-", "2,-"}, {"1:A1", "2:A1"}, {"A1"}},
      {"6", {"1,P", "1,P", "2,P", "2,P", "2,P"}, {}, {"P"}},
      {"Null", {"1,P", "1,P", "2,P", "2,P", "2,P"}, {}, {"P"}},
  };
  // MakePanel makes a new panel each time, so the cases share no rows and each helper reads only
  // its own panel.
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + c.mode);
    MakePanel(c.mode);
    ApplyPanelRegime(panel_, block_, p_, 0);
    EXPECT_EQ(Zones(), c.zones);
    EXPECT_EQ(Readers(), c.readers);
    EXPECT_EQ(Partitions(), c.partitions);
  }
}

TEST_F(PanelRegime, ModeFiveDetachesEverythingThatPointedAtADeletedPartition) {
  MakePanel("5");
  // Every output of the panel and a key link are pointed at the main partition that mode 5
  // deletes.
  Exec("UPDATE ВЫХОД SET КОД_РАЗДЕЛА=" + std::to_string(p_) + " WHERE КОД_ПРИБОРА=" + std::to_string(panel_));
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (" + std::to_string(p_) + ", 1)");
  ApplyPanelRegime(panel_, block_, p_, 0);
  // After the run, no zone, output or reader names a partition code that is missing from РАЗДЕЛ.
  for (const char* table : {"ЗОНА", "ВЫХОД", "СЧИТЫВАТЕЛЬ"})
    EXPECT_EQ(Long(std::string("SELECT Count(*) FROM ") + table +
                   " WHERE КОД_РАЗДЕЛА<>0 AND КОД_РАЗДЕЛА NOT IN "
                   "(SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ)"),
              0)
        << table;
  EXPECT_EQ(Long("SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА=" + std::to_string(p_)), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА=1"), 1);  // another panel's link stays
}

TEST_F(PanelRegime, RunAgainItAddsNextToWhatIsThereAndAMissingPanelChangesNothing) {
  MakePanel("1");
  ApplyPanelRegime(panel_, block_, p_, 0);
  ApplyPanelRegime(panel_, block_, p_, 0);
  // The second run adds a second access point and a second pair of readers beside the first,
  // instead of replacing them; both access points carry number 1.
  EXPECT_EQ(Readers(), (std::vector<std::string>{"1:A1", "1:A1", "2:A1", "2:A1"}));
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=2 AND КОД_ПРИБОРА=" + std::to_string(panel_)), 2);

  const std::int32_t readers = Long("SELECT Count(*) FROM СЧИТЫВАТЕЛЬ");
  // For a panel that does not exist the call throws DbError, and the reader count shows nothing
  // was written first.
  EXPECT_THROW(ApplyPanelRegime(999, block_, p_, 0), db::DbError);
  EXPECT_EQ(Long("SELECT Count(*) FROM СЧИТЫВАТЕЛЬ"), readers);
}

}  // namespace
}  // namespace vx::library
