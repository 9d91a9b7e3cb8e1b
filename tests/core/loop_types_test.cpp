// The upgrade of the security loop types an earlier version stored: loops of
// type 0 and 1 become standard loops (1 with its entry delay), everything
// else stays as it was. The start-up's conversion reads each zone once: the
// data file records how far it got, and a start reads only the zones the
// file has gained since.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/loop_types.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "linked_data_file.h"
#include "model/parameter_image.h"
#include "platform/db/jet_functions.h"
#include "platform/db/recordset.h"
#include "startup_fixture.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    out.push_back(std::string("error: ") + sqlite3_errmsg(db) + ": " + sql);
    return out;
  }
  while (sqlite3_step(q) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(q); ++i) {
      const unsigned char* t = sqlite3_column_text(q, i);
      row += t ? reinterpret_cast<const char*>(t) : "<null>";
      row += '|';
    }
    out.push_back(row);
  }
  sqlite3_finalize(q);
  return out;
}

// SQLite's full integrity check of a file, then every index against its
// table: the rows read through the index equal the rows read without it.
// "ok" when all agree, else what differs.
std::string CheckFile(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  vx::db::RegisterJetFunctions(db);
  std::string out;
  for (const std::string& line : Rows(db, "PRAGMA integrity_check"))
    if (line != "ok|") out += line + "\n";
  for (const std::string& t :
       Rows(db, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name")) {
    const std::string table = t.substr(0, t.size() - 1);
    for (const std::string& i : Rows(db, "SELECT name FROM pragma_index_list('" + table + "')")) {
      const std::string index = i.substr(0, i.size() - 1);
      std::string columns;
      for (const std::string& c : Rows(db, "SELECT name FROM pragma_index_info('" + index + "') ORDER BY seqno"))
        columns += "\"" + c.substr(0, c.size() - 1) + "\", ";
      const std::string select = "SELECT " + columns + "rowid FROM \"" + table + "\" ";
      const std::string order = " ORDER BY " + columns + "rowid";
      if (Rows(db, select + "INDEXED BY \"" + index + "\"" + order) != Rows(db, select + "NOT INDEXED" + order))
        out += "index " + index + " disagrees with " + table + "\n";
    }
  }
  sqlite3_close(db);
  return out.empty() ? "ok" : out;
}

class LoopTypesUpgrade : public testing::LinkedDataFile {
 protected:
  struct Field {
    int offset, type, size;
  };
  Field FieldOf(int parametr) {
    vx::db::Recordset p =
        front_.OpenRecordset("SELECT TypeValue, SizeValue FROM Parametr WHERE ParametrID=" + std::to_string(parametr));
    return {model::GetParametrOffset(front_, parametr), static_cast<int>(p[0].ToLong()),
            static_cast<int>(p[1].ToLong())};
  }
  void AddZone(int code, int kind, int loop, int delay) {
    model::Image image = model::NewClassImage(front_, 4);
    const Field l = FieldOf(400), d = FieldOf(406);
    model::WriteParametrValue(image, l.offset, l.type, l.size, loop);
    model::WriteParametrValue(image, d.offset, d.type, d.size, delay);
    front_.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ) VALUES (?, 1, ?, ?, ?)",
                   {code, kind, code, vx::db::Value(image)});
  }
  int Read(int code, int parametr) {
    vx::db::Recordset z = front_.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(code));
    const Field f = FieldOf(parametr);
    return static_cast<int>(model::ReadParametrValue(z[0].AsBytes(), f.offset, f.type, f.size)->ToLong());
  }

  std::optional<std::int32_t> Checked() { return CheckedLoopTypesZone(data_); }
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
  front_.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (100, 1, 1, 100)");
  EXPECT_EQ(UpgradeSecurityLoopTypes(front_), 2);
  code = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(Read(code, 400), c.expectedLoop) << c.what;
    EXPECT_EQ(Read(code, 406), c.expectedDelay) << c.what;
    ++code;
  }
  EXPECT_TRUE(front_.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=100")[0].IsNull());
  EXPECT_EQ(UpgradeSecurityLoopTypes(front_), 0);  // once is enough
}

// The start-up's conversion on a file of an earlier version: the same
// results; then nothing is read again, however often the program starts,
// until the file gains zones.
TEST_F(LoopTypesUpgrade, TheStartUpReadsEachZoneOnce) {
  struct Case {
    int kind, loop, delay, expectedLoop, expectedDelay;
  };
  const Case cases[] = {{1, 0, 0, 3, 0}, {1, 1, 0, 3, 1}, {1, 2, 0, 2, 0}, {1, 3, 1, 3, 1},
                        {2, 0, 0, 0, 0}, {2, 1, 0, 1, 0}, {4, 0, 0, 0, 0}};
  int code = 1;
  for (const Case& c : cases) AddZone(code++, c.kind, c.loop, c.delay);
  front_.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (100, 1, 1, 100)");
  // A copy of the file as it is now, with no record (as a copy an earlier
  // version made).
  Close();
  fs::copy_file(dataPath_, dataPath_ + ".before");
  Open();
  EXPECT_FALSE(Checked().has_value());

  LoopTypesConversion first = UpgradeSecurityLoopTypesOnce(front_, data_);
  EXPECT_EQ(first.changed, 2);
  EXPECT_EQ(first.read, 4);  // the security zones with an image
  EXPECT_TRUE(first.recorded);
  EXPECT_EQ(Checked(), 100);
  code = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(Read(code, 400), c.expectedLoop) << code;
    EXPECT_EQ(Read(code, 406), c.expectedDelay) << code;
    ++code;
  }
  EXPECT_TRUE(front_.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=100")[0].IsNull());
  EXPECT_EQ(CheckFile(dataPath_), "ok");

  // The next starts read nothing and write nothing.
  const auto mark = data_.ChangeMark();
  for (int start = 0; start < 2; ++start) {
    const LoopTypesConversion again = UpgradeSecurityLoopTypesOnce(front_, data_);
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(again.changed, 0);
    EXPECT_FALSE(again.recorded);
  }
  EXPECT_EQ(data_.ChangeMark(), mark);

  // Zones the file gains later (an import of an older database) are
  // converted at the next start, and only they are read.
  AddZone(101, 1, 1, 0);
  AddZone(102, 2, 1, 0);
  const LoopTypesConversion gained = UpgradeSecurityLoopTypesOnce(front_, data_);
  EXPECT_EQ(gained.read, 1);
  EXPECT_EQ(gained.changed, 1);
  EXPECT_EQ(Checked(), 102);
  EXPECT_EQ(Read(101, 400), 3);
  EXPECT_EQ(Read(101, 406), 1);
  EXPECT_EQ(Read(102, 400), 1);
  EXPECT_EQ(CheckFile(dataPath_), "ok");

  // The copy put back (a restore): no record, so it is converted whole.
  Close();
  fs::copy_file(dataPath_ + ".before", dataPath_, fs::copy_options::overwrite_existing);
  Open();
  EXPECT_FALSE(Checked().has_value());
  EXPECT_EQ(Read(1, 400), 0);
  EXPECT_EQ(UpgradeSecurityLoopTypesOnce(front_, data_).changed, 2);
  EXPECT_EQ(Read(1, 400), 3);
  EXPECT_EQ(Checked(), 100);
}

// A file without zones, as shipped, is not written at all.
TEST_F(LoopTypesUpgrade, AFileWithoutZonesIsNotWritten) {
  const auto mark = data_.ChangeMark();
  const LoopTypesConversion run = UpgradeSecurityLoopTypesOnce(front_, data_);
  EXPECT_EQ(run.read, 0);
  EXPECT_FALSE(run.recorded);
  EXPECT_EQ(data_.ChangeMark(), mark);
  EXPECT_FALSE(Checked().has_value());
}

// A large zone table is read a few hundred rows at a time, never whole.
TEST_F(LoopTypesUpgrade, ManyZonesAreNeverHeldAtOnce) {
  constexpr int kZones = 1500;
  {
    model::Image image = model::NewClassImage(front_, 4);
    const Field l = FieldOf(400);
    model::WriteParametrValue(image, l.offset, l.type, l.size, 0);
    data_.BeginTrans();
    for (int z = 1; z <= kZones; ++z)
      data_.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ) VALUES (?, ?, 1, ?, ?)",
                    {z, z / 20 + 1, z % 20 + 1, vx::db::Value(image)});
    data_.CommitTrans();
  }
  const LoopTypesConversion run = UpgradeSecurityLoopTypesOnce(front_, data_);
  EXPECT_EQ(run.read, kZones);
  EXPECT_EQ(run.changed, kZones);
  EXPECT_GT(run.held, 0);
  EXPECT_LE(run.held, 256);
  EXPECT_EQ(front_.FirstLong("SELECT Count(*) FROM ЗОНА WHERE КОД_ТЗ=1"), kZones);
  for (int z : {1, 700, kZones}) EXPECT_EQ(Read(z, 400), 3) << z;
  EXPECT_EQ(CheckFile(dataPath_), "ok");
}

// The program's start on a folder of its own: a file of an earlier version
// is converted at its first start; a later start reads only the zones the
// file has gained (a zone below the record is not read again).
class LoopTypesAtStartUp : public testing::EarlierVersionStart {
 protected:
  void SetUp() override {
    EarlierVersionStart::SetUp();
    if (HasFatalFailure()) return;
    vx::db::Database front = vx::db::Database::Open(FrontPath(), false, true, vx::fixtures::ShippedConnect());
    image_ = model::NewClassImage(front, 4);
    loop_ = *model::FindParametrField(front, 400);
    delay_ = *model::FindParametrField(front, 406);
  }
  // Writes a security zone straight into the data file, as another program
  // or an earlier version left it.
  void PutZone(int code, int loop) {
    vx::db::Database data = vx::db::Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
    model::Image image = image_;
    model::WriteParametrValue(image, loop_.offset, loop_.typeValue, loop_.sizeValue, loop);
    data.Execute("DELETE * FROM ЗОНА WHERE КОД_ЗОНЫ=?", {code});
    data.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ) VALUES (?, 1, 1, ?, ?)",
                 {code, code, vx::db::Value(image)});
  }
  std::pair<int, int> LoopAndDelay(int code) {
    vx::db::Database data = vx::db::Database::Open(DataPath(), false, true, vx::fixtures::ShippedConnect());
    const model::Image image = data.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=?", {code})[0].AsBytes();
    return {
        static_cast<int>(model::ReadParametrValue(image, loop_.offset, loop_.typeValue, loop_.sizeValue)->ToLong()),
        static_cast<int>(model::ReadParametrValue(image, delay_.offset, delay_.typeValue, delay_.sizeValue)->ToLong())};
  }

  model::Image image_;
  model::ParametrField loop_, delay_;
};

TEST_F(LoopTypesAtStartUp, AStartReadsOnlyTheZonesTheFileGainedSinceTheLast) {
  PutZone(1, 0);
  PutZone(2, 1);
  Start();
  EXPECT_EQ(CheckedLoopTypesZone(Shared().IntegrityBase), 2);
  Stop();
  EXPECT_EQ(LoopAndDelay(1), std::make_pair(3, 0));
  EXPECT_EQ(LoopAndDelay(2), std::make_pair(3, 1));

  // A zone below the record is not read again; one above it (as an import
  // adds) is converted.
  PutZone(1, 0);
  PutZone(3, 1);
  Start();
  EXPECT_EQ(CheckedLoopTypesZone(Shared().IntegrityBase), 3);
  Stop();
  EXPECT_EQ(LoopAndDelay(1), std::make_pair(0, 0));
  EXPECT_EQ(LoopAndDelay(3), std::make_pair(3, 1));
  EXPECT_EQ(CheckFile(DataPath()), "ok");
}

}  // namespace
}  // namespace vx::core
