// The upgrade of the security loop types an earlier version stored: loops of
// type 0 and 1 become standard loops (1 with its entry delay), everything
// else stays as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "core/loop_types.h"
#include "fixtures/data_files.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"

namespace vx::core {
namespace {

class LoopTypesUpgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string dl = dir_.filePath("DL").toStdString();
    std::filesystem::create_directories(dl);
    vx::fixtures::CopyShipped("LocalBase.qdx", dl + "/LocalBase.qdx");
    vx::fixtures::CopyShipped("Integrity.qdx", dl + "/Integrity.qdx");
    db_ = vx::db::Database::Open(dl + "/LocalBase.qdx", false, false, vx::fixtures::ShippedConnect());
    vx::fixtures::LinkDataTables(db_, dl + "/Integrity.qdx");
  }
  void TearDown() override { db_.Close(); }

  struct Field {
    int offset, type, size;
  };
  Field FieldOf(int parametr) {
    vx::db::Recordset p =
        db_.OpenRecordset("SELECT TypeValue, SizeValue FROM Parametr WHERE ParametrID=" + std::to_string(parametr));
    return {model::GetParametrOffset(db_, parametr), static_cast<int>(p[0].ToLong()), static_cast<int>(p[1].ToLong())};
  }
  void AddZone(int code, int kind, int loop, int delay) {
    model::Image image = model::NewClassImage(db_, 4);
    const Field l = FieldOf(400), d = FieldOf(406);
    model::WriteParametrValue(image, l.offset, l.type, l.size, loop);
    model::WriteParametrValue(image, d.offset, d.type, d.size, delay);
    db_.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ) VALUES (?, 1, ?, ?, ?)",
                {code, kind, code, vx::db::Value(image)});
  }
  int Read(int code, int parametr) {
    vx::db::Recordset z = db_.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(code));
    const Field f = FieldOf(parametr);
    return static_cast<int>(model::ReadParametrValue(z[0].AsBytes(), f.offset, f.type, f.size)->ToLong());
  }

  QTemporaryDir dir_;
  vx::db::Database db_;
};

TEST_F(LoopTypesUpgrade, SecurityLoopsOfTypesTheImageCannotCarryBecomeStandardLoops) {
  struct Case {
    const char* what;
    int kind, loop, delay;  // as stored
    int expectedLoop, expectedDelay;
  };
  const Case cases[] = {
      {"a security loop of type 0", 1, 0, 0, 3, 0}, {"an entry loop keeps its entry delay", 1, 1, 0, 3, 1},
      {"a security loop of type 2", 1, 2, 0, 2, 0}, {"a standard loop", 1, 3, 1, 3, 1},
      {"a fire loop of tactic 0", 2, 0, 0, 0, 0},   {"a fire loop of tactic 1", 2, 1, 0, 1, 0},
      {"a disabled zone", 4, 0, 0, 0, 0},
  };
  int code = 1;
  for (const Case& c : cases) AddZone(code++, c.kind, c.loop, c.delay);
  db_.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (100, 1, 1, 100)");
  EXPECT_EQ(UpgradeSecurityLoopTypes(db_), 2);
  code = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(Read(code, 400), c.expectedLoop) << c.what;
    EXPECT_EQ(Read(code, 406), c.expectedDelay) << c.what;
    ++code;
  }
  EXPECT_TRUE(db_.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=100")[0].IsNull());
  EXPECT_EQ(UpgradeSecurityLoopTypes(db_), 0);  // once is enough
}

}  // namespace
}  // namespace vx::core
