// Copying a panel: the structure under the next panel number, references
// re-pointed into the copy, what stays behind, the journal rows, the
// progress display, and a failure that leaves nothing half-copied.
#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "fixtures/recording_progress.h"
#include "library/copy_panel.h"
#include "model/parameter_image.h"
#include "model/schedule_layout.h"
#include "platform/db/error.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::library {
namespace {

class CopyPanelTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    core::Shared().CurrentSelection(0, 1) = 1;
    core::Shared().CurrentSelection(0, 2) = 2;
    core::Shared().CurrentSelection(2, 2) = 2;
    // Panel 2 in full: its display unit hidden (УДАЛЕН); device 1 on the
    // relay block with two functions and output 1 tied to it; a zone 10 of
    // partition 2 linked to the reaction zone 4 (copied before it, a higher
    // type of the same block); a zone 11 on the display unit's block but in
    // partition 2; a zone 12 of a partition of the relay block (copied
    // first) linked to the reaction zone of the main block (copied later);
    // the reaction zone's scenario with a reaction on the device's function;
    // the operator command's reactions with and without a function; a reader
    // of the access point and reader 3 of it on the relay block; a key, a
    // threshold and a communicator that stay.
    Exec(
        "UPDATE ПРИБОР SET ДАННЫЕ=X'0102FF', ХАРАКТЕРИСТИКА='Цех', РЕЖИМ=3, ВЕРСИЯ=4, ИДЕНТИФИКАТОР=77, "
        "ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=2");
    Exec("UPDATE БЛОК SET УДАЛЕН=True WHERE КОД_БЛОКА=3");
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (1, 1, 1, 1)");
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (2, 1, 2, 4)");
    Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=1, ЛОКАЛЬНЫЙ_НОМЕР=1, КОД_РАЗДЕЛА=2, ДАННЫЕ=X'05' WHERE КОД_ВЫХОДА=1");
    Exec(
        "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1, 2, 4, 9, "
        "2)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ) "
        "VALUES (10, 1, 2, 2, 2, 2, 1, X'0A0B')");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) "
        "VALUES (11, 1, 2, 3, 2, 1, 2)");
    Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (10, 4)");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (6, 1, 2, 4, 1, 2)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) "
        "VALUES (12, 1, 2, 4, 6, 1, 3)");
    Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (12, 4)");
    Exec(
        "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
        "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (5, 4, 33, 1, 'ПОЖАР', 2, 3, 1)");
    Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (5, 2, 5, 10)");
    Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (1, 1, 6, 20)");
    Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (1, 7, 30)");
    Exec(
        "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) "
        "VALUES (1, 2, 2, 3, 1, 2)");
    Exec(
        "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) "
        "VALUES (1, 2, 4, 3, 3, 1)");
    Exec("INSERT INTO ПОРОГ (IDZone, Num, Val) VALUES (10, 1, 40)");
    Exec("INSERT INTO МОДЕМ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_МОДЕМА, ПРИОРИТЕТ) VALUES (1, 2, 1, 1)");
  }
  long Count(const std::string& tableAndWhere) { return One("SELECT Count(*) FROM " + tableAndWhere).ToLong(); }
  // The rows of a query as "a|b|c" lines.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) {
      std::string line;
      for (int i = 0; i < rs.FieldCount(); ++i) line += (i ? "|" : "") + rs[i].ToText();
      out.push_back(line);
    }
    return out;
  }
  // The structure of a panel with its codes replaced by numbers and types.
  std::vector<std::string> Structure(std::int32_t panel) {
    const std::string p = std::to_string(panel);
    std::vector<std::string> all;
    auto add = [&](const std::string& name, const std::string& sql) {
      try {
        for (const std::string& r : Rows(sql)) all.push_back(name + " " + r);
      } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << e.what();
      }
    };
    add("block", "SELECT КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ FROM БЛОК WHERE КОД_ПРИБОРА=" + p + " ORDER BY КОД_ТБ");
    add("device",
        "SELECT B.КОД_ТБ, D.НОМЕР_УСТРОЙСТВА, D.КОД_ТИПА_УСТРОЙСТВА, D.НАИМЕНОВАНИЕ FROM УСТРОЙСТВО D INNER JOIN "
        "БЛОК B ON D.КОД_БЛОКА=B.КОД_БЛОКА WHERE D.КОД_ПРИБОРА=" +
            p);
    add("function",
        "SELECT D.НОМЕР_УСТРОЙСТВА, F.КОД_ТИПА_ФУНКЦИИ, F.КОД_ТИПА_СОСТОЯНИЯ FROM ФУНКЦИЯ F INNER JOIN "
        "УСТРОЙСТВО D ON F.КОД_УСТРОЙСТВА=D.КОД_УСТРОЙСТВА WHERE D.КОД_ПРИБОРА=" +
            p + " ORDER BY F.КОД_ТИПА_ФУНКЦИИ");
    add("output",
        "SELECT O.НОМЕР_ВЫХОДА, Nz((SELECT НОМЕР_УСТРОЙСТВА FROM УСТРОЙСТВО D WHERE D.КОД_УСТРОЙСТВА="
        "O.КОД_УСТРОЙСТВА),0), Len(O.ДАННЫЕ) FROM ВЫХОД O WHERE O.КОД_ПРИБОРА=" +
            p + " ORDER BY O.НОМЕР_ВЫХОДА");
    add("partition", "SELECT КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=" + p +
                         " ORDER BY КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА");
    add("zone",
        "SELECT Z.НОМЕР_ЗОНЫ, Z.КОД_ТЗ, R.НОМЕР_РАЗДЕЛА, (SELECT КОД_ТБ FROM БЛОК B WHERE B.КОД_БЛОКА=Z.КОД_БЛОКА), "
        "Len(Z.ДАННЫЕ) FROM ЗОНА Z INNER JOIN РАЗДЕЛ R ON Z.КОД_РАЗДЕЛА=R.КОД_РАЗДЕЛА WHERE Z.КОД_ПРИБОРА=" +
            p + " ORDER BY Z.НОМЕР_ЗОНЫ");
    add("link", "SELECT Z.НОМЕР_ЗОНЫ, R.КОД_ТИПА_РАЗДЕЛА, R.КОД_ПРИБОРА=" + p +
                    " FROM ([Р-З] L INNER JOIN ЗОНА Z ON "
                    "L.КОД_ЗОНЫ=Z.КОД_ЗОНЫ) INNER JOIN РАЗДЕЛ R ON L.КОД_РАЗДЕЛА=R.КОД_РАЗДЕЛА WHERE Z.КОД_ПРИБОРА=" +
                    p);
    add("scenario",
        "SELECT НОМЕР_СИТУАЦИИ, КОД_СОБЫТИЯ, НАИМЕНОВАНИЕ, КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ FROM СИТУАЦИЯ WHERE "
        "КОД_ПРИБОРА=" +
            p + " ORDER BY НОМЕР_СИТУАЦИИ");
    add("reaction",
        "SELECT S.НОМЕР_СИТУАЦИИ, R.ЗАДЕРЖКА, R.КОД_ТИПА_СОСТОЯНИЯ, Nz((SELECT КОД_ТИПА_ФУНКЦИИ FROM ФУНКЦИЯ F "
        "INNER JOIN УСТРОЙСТВО D ON F.КОД_УСТРОЙСТВА=D.КОД_УСТРОЙСТВА WHERE F.КОД_ФУНКЦИИ=R.КОД_ФУНКЦИИ AND "
        "D.КОД_ПРИБОРА=" +
            p +
            "),'none') FROM РЕАКЦИЯ R INNER JOIN СИТУАЦИЯ S ON R.КОД_СИТУАЦИИ=S.КОД_СИТУАЦИИ "
            "WHERE S.КОД_ПРИБОРА=" +
            p + " ORDER BY R.ЗАДЕРЖКА");
    add("reader",
        "SELECT S.НОМЕР, S.НАПРАВЛЕНИЕ, R.КОД_ТИПА_РАЗДЕЛА, (SELECT КОД_ТБ FROM БЛОК B WHERE B.КОД_БЛОКА=S.КОД_БЛОКА) "
        "FROM СЧИТЫВАТЕЛЬ S INNER JOIN РАЗДЕЛ R ON S.КОД_РАЗДЕЛА=R.КОД_РАЗДЕЛА WHERE S.КОД_ПРИБОРА=" +
            p + " ORDER BY S.НОМЕР");
    return all;
  }
  fixtures::ProgressRecord progress_;
};

TEST_F(CopyPanelTest, TheCopyHoldsTheSameStructureUnderTheNextNumber) {
  const std::vector<std::string> source = Structure(2);
  fixtures::RecordingProgress progress(progress_);
  const std::int32_t copy = CopyPanel(2, progress);
  ASSERT_GT(copy, 3);
  const std::string c = std::to_string(copy);
  // Zone 12 keeps its link to the reaction zone copied after it, zone 11
  // and reader 3 their own blocks.
  ASSERT_EQ(std::count(source.begin(), source.end(), "link 3|3|1"), 1);
  ASSERT_EQ(std::count(source.begin(), source.end(), "zone 2|1|1|9|"), 1);
  ASSERT_EQ(std::count(source.begin(), source.end(), "reader 3|1|2|12"), 1);
  EXPECT_EQ(Structure(copy), source);
  // Never programmed, the copy is marked changed (ЗАПИСЬ 1 with its time).
  EXPECT_EQ(Rows("SELECT КОД_ОБЪЕКТА, НОМЕР_ПРИБОРА, КОД_ТП, РЕЖИМ, ВЕРСИЯ, ХАРАКТЕРИСТИКА, ИДЕНТИФИКАТОР, "
                 "ЗАПИСЬ, IsNull(ВРЕМЯ_ИЗМЕНЕНИЯ), IsNull(ДАТА_ВВОДА) FROM ПРИБОР WHERE КОД_ПРИБОРА=" +
                 c),
            std::vector<std::string>{"1|6|10|3|4|Цех|0|1|0|0"});
  EXPECT_EQ(One("SELECT ДАННЫЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + c),
            One("SELECT ДАННЫЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"));
  EXPECT_EQ(One("SELECT ДАННЫЕ FROM ЗОНА WHERE НОМЕР_ЗОНЫ=1 AND КОД_ПРИБОРА=" + c),
            One("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=10"));
  // Outputs keep no partition; the hidden block stays hidden; keys,
  // thresholds and communicators stay behind.
  EXPECT_EQ(Count("ВЫХОД WHERE КОД_ПРИБОРА=" + c + " AND КОД_РАЗДЕЛА<>0"), 0);
  EXPECT_EQ(Rows("SELECT КОД_ТБ FROM БЛОК WHERE КОД_ПРИБОРА=" + c + " AND УДАЛЕН=True"), std::vector<std::string>{"9"});
  EXPECT_EQ(Count("КЛЮЧИ WHERE КОД_ПРИБОРА=" + c), 0);
  EXPECT_EQ(Count("МОДЕМ WHERE КОД_ПРИБОРА=" + c), 0);
  EXPECT_EQ(Count("ПОРОГ"), 1);
  EXPECT_EQ(Count("[Р-К]"), 2);
  // Journal: the panel, 3 blocks, 2 outputs, 4 partitions, 3 zones.
  EXPECT_EQ(Rows("SELECT D, Count(*) FROM Journal WHERE B=1 AND J='Копирование прибора №2' GROUP BY D ORDER BY D"),
            (std::vector<std::string>{"2|1", "3|4", "4|3", "5|2", "19|3"}));
  EXPECT_EQ(Count("Journal"), 13);
  EXPECT_EQ(progress_.starts, 2);
  EXPECT_EQ(progress_.text, kCopyingStructure);
  EXPECT_EQ(progress_.value, 4);
  EXPECT_EQ(progress_.finishes, 1);
  // The source is untouched.
  EXPECT_EQ(Structure(2), source);
}

TEST_F(CopyPanelTest, RelaysStartFromTheCopyOfTheirPartition) {
  // Output 1 (relay block, copied before the main block's partitions)
  // starts from partition 2 of the panel, output 2 from partition 1 of
  // panel 1 (security partition 1, as partition 2 is), output 4 from a
  // partition of panel 1 that panel 2 has no partition of the type and
  // number of; a third output's parameters are too short to hold the field.
  const auto field = model::FindParametrField(db(), model::kRelayStartPartition);
  ASSERT_TRUE(field.has_value());
  const auto image = [&](int partition) {
    model::Image i = model::NewClassImage(db(), model::cls::Output);
    model::WriteParametrValue(i, field->offset, field->typeValue, field->sizeValue, partition);
    return db::Value(i);
  };
  db().Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=2 AND НОМЕР_ВЫХОДА=1", {image(2)});
  db().Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=2 AND НОМЕР_ВЫХОДА=2", {image(1)});
  Exec(
      "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, ДАННЫЕ) VALUES (1, 2, 4, "
      "9, 3, X'0102')");
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
      "VALUES (7, 1, 1, 1, 1, 9)");
  db().Execute(
      "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, ДАННЫЕ) VALUES (1, 2, 4, "
      "9, 4, ?)",
      {image(7)});
  fixtures::RecordingProgress progress(progress_);
  const std::string c = std::to_string(CopyPanel(2, progress));
  const auto start = [&](int number) {
    db::Recordset rs =
        db().OpenRecordset("SELECT ДАННЫЕ FROM ВЫХОД WHERE НОМЕР_ВЫХОДА=? AND КОД_ПРИБОРА=" + c, {number});
    EXPECT_FALSE(rs.Eof()) << number;
    return rs.Eof() ? db::Value()
                    : *model::ReadParametrValue(rs[0].AsBytes(), field->offset, field->typeValue, field->sizeValue);
  };
  const db::Value own =
      One("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=1 AND НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=" + c);
  EXPECT_EQ(start(1), own);
  // A partition of another panel: the copy's of its type and number, as the
  // start-up's check points the source's relay; none when there is none.
  EXPECT_EQ(start(2), own);
  EXPECT_EQ(start(4), db::Value(0));
  EXPECT_EQ(One("SELECT ДАННЫЕ FROM ВЫХОД WHERE НОМЕР_ВЫХОДА=3 AND КОД_ПРИБОРА=" + c), db::Value(db::Bytes{1, 2}));
  // The source's relays are left as they were.
  EXPECT_EQ(One("SELECT ДАННЫЕ FROM ВЫХОД WHERE КОД_ПРИБОРА=2 AND НОМЕР_ВЫХОДА=1"), image(2));
}

TEST_F(CopyPanelTest, ZonesAndReadersInNoPartitionGoWithTheirBlock) {
  // On the central block a zone and a reader of partition 0 (what a
  // partition's delete leaves) and a zone of a partition that is gone; on
  // the relay block a zone of no partition at all (Null).
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
      "КРУГЛОСУТОЧНАЯ, ДАННЫЕ) VALUES (13, 1, 2, 2, 0, 3, 4, True, X'0C0D')");
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
      "(14, 1, 2, 2, 999, 1, 5)");
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
      "(15, 1, 2, 4, Null, 4, 6)");
  Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (13, 4)");
  Exec(
      "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) "
      "VALUES (1, 2, 2, 0, 2, 1)");
  const long zones = Count("ЗОНА WHERE КОД_ПРИБОРА=2");
  fixtures::RecordingProgress progress(progress_);
  const std::string c = std::to_string(CopyPanel(2, progress));
  EXPECT_EQ(Count("ЗОНА WHERE КОД_ПРИБОРА=" + c), zones);
  // Number, type, partition, the block's kind, round the clock, parameters.
  EXPECT_EQ(Rows("SELECT Z.НОМЕР_ЗОНЫ, Z.КОД_ТЗ, Z.КОД_РАЗДЕЛА, B.КОД_ТБ, Z.КРУГЛОСУТОЧНАЯ, Len(Z.ДАННЫЕ) FROM ЗОНА Z "
                 "INNER JOIN БЛОК B ON Z.КОД_БЛОКА=B.КОД_БЛОКА WHERE Z.КОД_ПРИБОРА=" +
                 c + " AND Z.НОМЕР_ЗОНЫ>=4 ORDER BY Z.НОМЕР_ЗОНЫ"),
            (std::vector<std::string>{"4|3|0|8|-1|2", "5|1|0|8|0|", "6|4|0|12|0|"}));
  // The zone's link to the reaction zone goes with it.
  EXPECT_EQ(Rows("SELECT R.КОД_ТИПА_РАЗДЕЛА, R.КОД_ПРИБОРА=" + c +
                 " FROM [Р-З] L INNER JOIN ЗОНА Z ON L.КОД_ЗОНЫ=Z.КОД_ЗОНЫ INNER JOIN РАЗДЕЛ R ON "
                 "L.КОД_РАЗДЕЛА=R.КОД_РАЗДЕЛА WHERE Z.НОМЕР_ЗОНЫ=4 AND Z.КОД_ПРИБОРА=" +
                 c),
            std::vector<std::string>{"3|1"});
  EXPECT_EQ(Rows("SELECT S.НОМЕР, S.КОД_РАЗДЕЛА, B.КОД_ТБ, S.НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ S INNER JOIN БЛОК B ON "
                 "S.КОД_БЛОКА=B.КОД_БЛОКА WHERE S.КОД_ПРИБОРА=" +
                 c + " ORDER BY S.НОМЕР"),
            (std::vector<std::string>{"1|" +
                                          One("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=2 AND "
                                              "КОД_ПРИБОРА=" +
                                              c)
                                              .ToText() +
                                          "|8|2",
                                      "2|0|8|1",
                                      "3|" +
                                          One("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=2 AND "
                                              "КОД_ПРИБОРА=" +
                                              c)
                                              .ToText() +
                                          "|12|1"}));
  // Each zone is journalled with the others.
  EXPECT_EQ(Count("Journal WHERE D=4 AND J='Копирование прибора №2'"), zones);
}

TEST_F(CopyPanelTest, ACopyOfAType11PanelGetsTheEmptyScheduleOfANewOne) {
  // Panel 3 (type 11) with a schedule of its own; panel 2 (type 10) has none.
  db().Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=3",
               {db::Value(db::Bytes(model::kScheduleImageSize, 0x5A))});
  fixtures::RecordingProgress progress(progress_);
  const std::string olmin = std::to_string(CopyPanel(3, progress));
  EXPECT_EQ(One("SELECT РАСПИСАНИЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + olmin), db::Value(model::EmptyScheduleImage()));
  const std::string merkan = std::to_string(CopyPanel(2, progress));
  EXPECT_TRUE(One("SELECT РАСПИСАНИЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + merkan).IsNull());
}

TEST_F(CopyPanelTest, APanelWithoutBlocksTakesItsOperatorCommandsWithoutFunctions) {
  Exec("DELETE FROM БЛОК WHERE КОД_ПРИБОРА=2");
  fixtures::RecordingProgress progress(progress_);
  const std::int32_t copy = CopyPanel(2, progress);
  const std::string c = std::to_string(copy);
  EXPECT_EQ(Rows("SELECT НОМЕР_СИТУАЦИИ, КОД_СОБЫТИЯ, КОД_РАЗДЕЛА FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА=" + c),
            std::vector<std::string>{"2|0|0"});
  EXPECT_EQ(Rows("SELECT ЗАДЕРЖКА, IsNull(КОД_ФУНКЦИИ) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ IN (SELECT КОД_СИТУАЦИИ FROM "
                 "СИТУАЦИЯ WHERE КОД_ПРИБОРА=" +
                 c + ") ORDER BY ЗАДЕРЖКА"),
            std::vector<std::string>{"30|-1"});
  EXPECT_EQ(Count("Journal"), 1);
  // A copy of the copy: its reactions without a function copy as well.
  const std::int32_t again = CopyPanel(copy, progress);
  EXPECT_EQ(Count("РЕАКЦИЯ WHERE КОД_СИТУАЦИИ IN (SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА=" +
                  std::to_string(again) + ")"),
            1);
}

TEST_F(CopyPanelTest, TheNumberFollowsTheLargestOfTheWholeTable) {
  // A site with 1000 panels; the largest number belongs to another site.
  db().BeginTrans();
  for (int n = 6; n <= 1000; ++n)
    Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (1, 8, " + std::to_string(n) + ")");
  Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (2, 8, 1200)");
  db().CommitTrans();
  fixtures::RecordingProgress progress(progress_);
  const std::int32_t copy = CopyPanel(2, progress);
  EXPECT_EQ(Rows("SELECT КОД_ОБЪЕКТА, НОМЕР_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(copy)),
            std::vector<std::string>{"1|1201"});
}

TEST_F(CopyPanelTest, AFailingStepLeavesNothingHalfCopied) {
  const long panels = Count("ПРИБОР"), blocks = Count("БЛОК"), zones = Count("ЗОНА");
  db().DeleteTableDef("СЧИТЫВАТЕЛЬ");  // the readers are copied last within a partition
  fixtures::RecordingProgress progress(progress_);
  EXPECT_THROW(CopyPanel(2, progress), db::DbError);
  EXPECT_EQ(Count("ПРИБОР"), panels);
  EXPECT_EQ(Count("БЛОК"), blocks);
  EXPECT_EQ(Count("ЗОНА"), zones);
  EXPECT_EQ(Count("Journal"), 0);
  EXPECT_EQ(progress_.finishes, 1);
  EXPECT_FALSE(db().InTransaction());
  // A panel that does not exist copies nothing and shows nothing.
  fixtures::ProgressRecord none;
  fixtures::RecordingProgress quiet(none);
  EXPECT_EQ(CopyPanel(99, quiet), 0);
  EXPECT_EQ(none.starts, 0);
}

}  // namespace
}  // namespace vx::library
