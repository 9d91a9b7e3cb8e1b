// Relays that name another panel's partition (copies made by earlier
// versions): the start-up's check points each at its own panel's partition
// of the same type and number, or at none, reading each output of a data
// file once; the data file records how far it got, and a start reads only
// the outputs the file has gained since.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/relay_starts.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/index_agreement.h"
#include "fixtures/template_cache.h"
#include "linked_data_file.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"
#include "startup_fixture.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Value;

// Panel 1 holds partitions 11 (type 1, number 1), 12 (1, 2) and 13 (2, 1);
// panel 2 partition 21 (1, 1) only; panel 3 two partitions of type 1 and
// number 2, 32 and 31.
void AddPartitions(vx::db::Database& db) {
  for (int panel : {1, 2, 3})
    db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ЗАПИСЬ) VALUES (?, 1, 10, ?, 0)",
               {panel, panel});
  for (const auto& [code, panel, type, number] : std::vector<std::array<int, 4>>{
           {11, 1, 1, 1}, {12, 1, 1, 2}, {13, 1, 2, 1}, {21, 2, 1, 1}, {32, 3, 1, 2}, {31, 3, 1, 2}})
    db.Execute(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (?, 1, ?, "
        "?, ?)",
        {code, panel, type, number});
}

class RelayStartsCheckTest : public testing::LinkedDataFile {
 protected:
  void SetUp() override {
    LinkedDataFile::SetUp();
    if (HasFatalFailure()) return;
    field_ = *model::FindParametrField(front_, model::kRelayStartPartition);
    AddPartitions(data_);
  }
  model::Image Starting(int partition) {
    model::Image image = model::NewClassImage(front_, model::cls::Output);
    model::WriteParametrValue(image, field_.offset, field_.typeValue, field_.sizeValue, partition);
    return image;
  }
  void AddRelay(int code, const Value& panel, const Value& data) {
    data_.Execute(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, ДАННЫЕ) VALUES (?, 1, "
        "?, 9, ?, ?)",
        {code, panel, code, data});
  }
  // The output's start partition; -1 for parameters that do not hold it.
  long Start(int code) {
    vx::db::Recordset o = data_.OpenRecordset("SELECT ДАННЫЕ FROM ВЫХОД WHERE КОД_ВЫХОДА=?", {code});
    if (o.Eof() || o[0].kind() != Value::Kind::Binary) return -1;
    const auto v = model::ReadParametrValue(o[0].AsBytes(), field_.offset, field_.typeValue, field_.sizeValue);
    return v ? v->ToLong() : -1;
  }
  Value Data(int code) { return data_.OpenRecordset("SELECT ДАННЫЕ FROM ВЫХОД WHERE КОД_ВЫХОДА=?", {code})[0]; }
  // The panels marked changed (ЗАПИСЬ 1 with ВРЕМЯ_ИЗМЕНЕНИЯ), in order.
  std::vector<std::int32_t> Marked() {
    std::vector<std::int32_t> out;
    for (vx::db::Recordset r = data_.OpenRecordset(
             "SELECT КОД_ПРИБОРА FROM ПРИБОР WHERE ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null ORDER BY КОД_ПРИБОРА");
         !r.Eof(); r.MoveNext())
      out.push_back(r[0].ToLong());
    return out;
  }
  void ExpectWhole() {
    EXPECT_EQ(vx::fixtures::IntegrityCheck(data_), "ok");
    vx::fixtures::ExpectIndexesAgreeWithTables(data_);
  }

  model::ParametrField field_;
};

TEST_F(RelayStartsCheckTest, EachRelayNamesAPartitionOfItsOwnPanelOrNone) {
  struct Case {
    const char* what;
    int code;
    Value panel;
    int start;  // -1: parameters without the field, -2: none at all
    long expected;
  };
  const Case cases[] = {
      {"a relay of panel 1 naming its own partition", 1, Value(1), 11, 11},
      {"a copy's relay naming the source's partition (1, 1)", 2, Value(2), 11, 21},
      {"a copy's relay naming a partition (2, 1) its panel lacks", 3, Value(2), 13, 0},
      {"a relay naming a partition that is gone", 4, Value(2), 99, 0},
      {"a relay naming none", 5, Value(2), 0, 0},
      {"the lowest code of two partitions (1, 2) of the panel", 6, Value(3), 12, 31},
      {"a relay of no panel", 7, Value(), 11, 0},
      {"a relay of panel 3 naming its own second partition (1, 2)", 8, Value(3), 32, 32},
      {"parameters too short for the field", 9, Value(2), -1, -1},
      {"no parameters", 10, Value(2), -2, -1},
  };
  for (const Case& c : cases)
    AddRelay(c.code, c.panel,
             c.start == -2   ? Value()
             : c.start == -1 ? Value(vx::db::Bytes{1, 2})
                             : Value(Starting(c.start)));
  EXPECT_FALSE(CheckedRelayStartOutput(data_).has_value());

  const RelayStartsCheck run = PointRelaysAtOwnPartitionsOnce(front_, data_);
  for (const Case& c : cases) EXPECT_EQ(Start(c.code), c.expected) << c.what;
  EXPECT_EQ(run.changed, 5);
  // A relay pointed at none loses its partition's number from its panel's
  // image: panel 2 is marked changed; panel 3's relay keeps its number.
  EXPECT_EQ(run.marked, std::vector<std::int32_t>{2});
  EXPECT_EQ(Marked(), std::vector<std::int32_t>{2});
  EXPECT_EQ(run.read, 9);
  EXPECT_TRUE(run.recorded);
  EXPECT_EQ(Data(9), Value(vx::db::Bytes{1, 2}));
  EXPECT_TRUE(Data(10).IsNull());
  // The record, read from the data file and through the front end's link.
  EXPECT_EQ(CheckedRelayStartOutput(data_), 10);
  EXPECT_EQ(CheckedRelayStartOutput(front_), 10);
  ExpectWhole();
}

// Each output is read once: the next starts read nothing and write nothing
// until the file gains outputs; only those are read; a copy of the file
// without the record (put back from an earlier version's backup) is
// checked whole.
TEST_F(RelayStartsCheckTest, TheStartUpReadsEachOutputOnce) {
  AddRelay(1, Value(2), Value(Starting(11)));
  AddRelay(2, Value(1), Value(Starting(12)));
  Close();
  fs::copy_file(dataPath_, dataPath_ + ".before");
  Open();

  const RelayStartsCheck first = PointRelaysAtOwnPartitionsOnce(front_, data_);
  EXPECT_EQ(first.read, 2);
  EXPECT_EQ(first.changed, 1);
  EXPECT_EQ(Start(1), 21);
  EXPECT_EQ(CheckedRelayStartOutput(data_), 2);

  const auto mark = data_.ChangeMark();
  for (int start = 0; start < 2; ++start) {
    const RelayStartsCheck again = PointRelaysAtOwnPartitionsOnce(front_, data_);
    EXPECT_EQ(again.read, 0);
    EXPECT_FALSE(again.recorded);
  }
  EXPECT_EQ(data_.ChangeMark(), mark);

  // An output below the record is not read again; the ones above it are.
  data_.Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=1", {Value(Starting(12))});
  AddRelay(3, Value(2), Value(Starting(13)));
  AddRelay(4, Value(3), Value(Starting(12)));
  const RelayStartsCheck gained = PointRelaysAtOwnPartitionsOnce(front_, data_);
  EXPECT_EQ(gained.read, 2);
  EXPECT_EQ(gained.changed, 2);
  EXPECT_EQ(Start(1), 12);
  EXPECT_EQ(Start(3), 0);
  EXPECT_EQ(Start(4), 31);
  EXPECT_EQ(CheckedRelayStartOutput(data_), 4);
  ExpectWhole();

  Close();
  fs::copy_file(dataPath_ + ".before", dataPath_, fs::copy_options::overwrite_existing);
  Open();
  EXPECT_FALSE(CheckedRelayStartOutput(data_).has_value());
  EXPECT_EQ(PointRelaysAtOwnPartitionsOnce(front_, data_).changed, 1);
  EXPECT_EQ(Start(1), 21);
}

// A file without outputs, as shipped, is not written at all.
TEST_F(RelayStartsCheckTest, AFileWithoutOutputsIsNotWritten) {
  const auto mark = data_.ChangeMark();
  const RelayStartsCheck run = PointRelaysAtOwnPartitionsOnce(front_, data_);
  EXPECT_EQ(run.read, 0);
  EXPECT_FALSE(run.recorded);
  EXPECT_EQ(data_.ChangeMark(), mark);
  EXPECT_FALSE(CheckedRelayStartOutput(data_).has_value());
  EXPECT_FALSE(CheckedRelayStartOutput(front_).has_value());
}

// A large output table is read a few hundred rows at a time, never whole.
TEST_F(RelayStartsCheckTest, ManyOutputsAreNeverHeldAtOnce) {
  constexpr int kOutputs = 1500;
  const Value foreign(Starting(11));
  data_.BeginTrans();
  for (int o = 1; o <= kOutputs; ++o) AddRelay(o, Value(2), foreign);
  data_.CommitTrans();
  const RelayStartsCheck run = PointRelaysAtOwnPartitionsOnce(front_, data_);
  EXPECT_EQ(run.read, kOutputs);
  EXPECT_EQ(run.changed, kOutputs);
  EXPECT_GT(run.held, 0);
  EXPECT_LE(run.held, 256);
  for (int o : {1, 700, kOutputs}) EXPECT_EQ(Start(o), 21) << o;
  ExpectWhole();
}

// A disk that fills up at any write of the check leaves the file whole:
// every relay pointed again with the record and the mark of the panel whose
// relay starts from none now, or none of them.
TEST_F(RelayStartsCheckTest, TheCheckIsWholeOrNotAtAll) {
  AddRelay(1, Value(2), Value(Starting(11)));
  AddRelay(2, Value(2), Value(Starting(13)));
  AddRelay(3, Value(3), Value(Starting(12)));
  Close();
  fs::copy_file(dataPath_, dataPath_ + ".prepared");
  Open();
  const testing::Operation check{"relay check",
                                 [&] {
                                   Close();
                                   vx::fixtures::RemoveDatabaseFiles(dataPath_);
                                   fs::copy_file(dataPath_ + ".prepared", dataPath_);
                                   Open();
                                 },
                                 [&] { return PointRelaysAtOwnPartitionsOnce(front_, data_).recorded; },
                                 {dataPath_},
                                 [&] { return &data_; }};
  testing::Report(check, testing::RunSweep(check));
  vx::testing::StopFailingWrites();
  EXPECT_EQ(Marked(), std::vector<std::int32_t>{2}) << "the whole check marks panel 2";
}

// The program's start: a file of an earlier version whose copied panel's
// relay names the source's partition is checked at its first start.
using RelayStartsAtStartUp = testing::EarlierVersionStart;

TEST_F(RelayStartsAtStartUp, AFileOfAnEarlierVersionIsCheckedAtItsFirstStart) {
  model::ParametrField field;
  model::Image image;
  {
    vx::db::Database front = vx::db::Database::Open(FrontPath(), false, true, vx::fixtures::ShippedConnect());
    field = *model::FindParametrField(front, model::kRelayStartPartition);
    image = model::NewClassImage(front, model::cls::Output);
    model::WriteParametrValue(image, field.offset, field.typeValue, field.sizeValue, 11);
    vx::db::Database data = vx::db::Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
    AddPartitions(data);
    data.Execute(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, ДАННЫЕ) VALUES (5, 1, "
        "2, 1, 1, ?)",
        {Value(image)});
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(CheckedRelayStartOutput(Shared().IntegrityBase), 5);
  EXPECT_EQ(CheckedRelayStartOutput(Shared().LocalBase), 5);
  const model::Image now = Shared().LocalBase.OpenRecordset("SELECT ДАННЫЕ FROM ВЫХОД WHERE КОД_ВЫХОДА=5")[0].AsBytes();
  EXPECT_EQ(model::ReadParametrValue(now, field.offset, field.typeValue, field.sizeValue), Value(21));
}

}  // namespace
}  // namespace vx::core
