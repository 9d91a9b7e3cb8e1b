// Deletes through the tree's context menu, of every class it deletes, on a
// configuration whose tables all hold rows, with keys copied between the two
// sites: after each, the committed data file passes SQLite's integrity
// check, every index gives what its table gives, and no row of any table
// (nor a relay's start partition) names a record that is gone. A refused
// delete leaves every row as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/relay_starts.h"
#include "fixtures/index_agreement.h"
#include "fixtures/other_panels.h"
#include "library/part_deletes.h"
#include "model/parameter_image.h"
#include "platform/db/jet_functions.h"
#include "platform/db/recordset.h"
#include "shell/dispatch_fixture.h"

namespace vx::shell {
namespace {

// A read-only connection of its own on the data file, seeing what was
// committed.
class CommittedFile {
 public:
  explicit CommittedFile(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) db::RegisterJetFunctions(db_);
  }
  ~CommittedFile() { sqlite3_close(db_); }
  CommittedFile(const CommittedFile&) = delete;
  CommittedFile& operator=(const CommittedFile&) = delete;

  // Every row of a query, its columns joined by "|"; one "error: …" line
  // when it cannot run.
  std::vector<std::string> Rows(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &q, nullptr) != SQLITE_OK)
      return {"error: " + std::string(sqlite3_errmsg(db_)) + ": " + sql};
    while (sqlite3_step(q) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(q); ++i) {
        const unsigned char* t = sqlite3_column_text(q, i);
        row += (i ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : std::string("<null>"));
      }
      out.push_back(row);
    }
    sqlite3_finalize(q);
    return out;
  }
  // Every row of every table, each line led by its table's name.
  std::vector<std::string> Everything() const {
    std::vector<std::string> all;
    for (const std::string& table : Rows("SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name"))
      for (const std::string& row : Rows("SELECT * FROM " + Quote(table) + " ORDER BY rowid"))
        all.push_back(table + ": " + row);
    return all;
  }
  // How many indexes the last Problems compared with their tables.
  int IndexesCompared() const { return indexesCompared_; }
  long Count(const std::string& sql) const {
    const auto rows = Rows(sql);
    return rows.size() == 1 && rows[0].rfind("error", 0) != 0 ? std::stol(rows[0]) : -1;
  }

  // What is wrong with the file: the integrity check's complaints, indexes
  // that disagree with their tables, and rows naming a record that is not
  // there (the administrator journal excepted: it keeps the history of
  // deleted records by design).
  std::vector<std::string> Problems() const {
    std::vector<std::string> problems;
    indexesCompared_ = 0;
    for (const std::string& line : Rows("PRAGMA integrity_check"))
      if (line != "ok") problems.push_back("integrity: " + line);
    for (const std::string& row :
         Rows("SELECT name, tbl_name, Coalesce(sql, '') FROM sqlite_schema WHERE type='index' ORDER BY name")) {
      const auto f = Split(row);
      if (f.size() != 3 || f[2].find(" WHERE ") != std::string::npos) continue;  // a partial index
      std::string cols;
      bool plain = true;
      for (const std::string& c : Rows("PRAGMA index_info(" + Quote(f[0]) + ")")) {
        const auto info = Split(c);
        if (info.size() != 3 || info[2] == "<null>")
          plain = false;  // an expression
        else
          cols += Quote(info[2]) + ", ";
      }
      if (!plain || cols.empty()) continue;
      const std::string select = "SELECT " + cols + "rowid FROM " + Quote(f[1]);
      const std::string order = " ORDER BY " + cols + "rowid";
      if (Rows(select + " INDEXED BY " + Quote(f[0]) + order) != Rows(select + " NOT INDEXED" + order))
        problems.push_back("index " + f[0] + " disagrees with its table");
      ++indexesCompared_;
    }
    // The columns that name a record, and the record's table and key.
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> refs = {
        {"КОД_ОБЪЕКТА", {"ОБЪЕКТ", "КОД_ОБЪЕКТА"}},
        {"КОД_ПРИБОРА", {"ПРИБОР", "КОД_ПРИБОРА"}},
        {"КОД_БЛОКА", {"БЛОК", "КОД_БЛОКА"}},
        {"КОД_РАЗДЕЛА", {"РАЗДЕЛ", "КОД_РАЗДЕЛА"}},
        {"КОД_ЗОНЫ", {"ЗОНА", "КОД_ЗОНЫ"}},
        {"IDZone", {"ЗОНА", "КОД_ЗОНЫ"}},
        {"КОД_ВЫХОДА", {"ВЫХОД", "КОД_ВЫХОДА"}},
        {"КОД_КЛЮЧА", {"КЛЮЧИ", "КОД_КЛЮЧА"}},
        {"КОД_ПЕРСОНАЛА", {"ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА"}},
        {"КОД_ПОДРАЗДЕЛЕНИЯ", {"ПОДРАЗДЕЛЕНИЕ", "КОД_ПОДРАЗДЕЛЕНИЯ"}},
        {"КОД_РОДИТЕЛЯ", {"ПОДРАЗДЕЛЕНИЕ", "КОД_ПОДРАЗДЕЛЕНИЯ"}},
        {"КОД_МОДЕМА", {"МОДЕМ", "КОД_МОДЕМА"}},
        {"КОД_СЧИТЫВАТЕЛЯ", {"СЧИТЫВАТЕЛЬ", "КОД_СЧИТЫВАТЕЛЯ"}},
        {"КОД_УСТРОЙСТВА", {"УСТРОЙСТВО", "КОД_УСТРОЙСТВА"}},
        {"КОД_ФУНКЦИИ", {"ФУНКЦИЯ", "КОД_ФУНКЦИИ"}},
        {"КОД_СИТУАЦИИ", {"СИТУАЦИЯ", "КОД_СИТУАЦИИ"}},
    };
    for (const std::string& table :
         Rows("SELECT name FROM sqlite_schema WHERE type='table' AND name<>'Journal' AND name NOT LIKE 'vx\\_%' "
              "ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"))
      for (const std::string& column : Rows("SELECT name FROM pragma_table_info(" + Quote(table) + ")"))
        for (const auto& [name, owner] : refs) {
          if (column != name || (table == owner.first && column == owner.second)) continue;
          const long n = Count("SELECT Count(*) FROM " + Quote(table) + " WHERE " + Quote(column) + "<>0 AND " +
                               Quote(column) + " NOT IN (SELECT " + Quote(owner.second) + " FROM " +
                               Quote(owner.first) + " WHERE " + Quote(owner.second) + " IS NOT NULL)");
          if (n != 0) problems.push_back(table + "." + column + ": " + std::to_string(n) + " naming nothing");
        }
    return problems;
  }

 private:
  static std::string Quote(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  }
  static std::vector<std::string> Split(const std::string& row) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t bar; (bar = row.find('|', from)) != std::string::npos; from = bar + 1)
      out.push_back(row.substr(from, bar - from));
    out.push_back(row.substr(from));
    return out;
  }
  sqlite3* db_ = nullptr;
  mutable int indexesCompared_ = 0;
};

struct DeleteCase {
  const char* what;
  const char* node;
  int answer;
  // Queries over the file after the delete and the counts they give.
  std::vector<std::pair<std::string, long>> counts;
  // Outputs and the partition their relay starts from afterwards.
  std::vector<std::pair<int, long>> relayStarts = {};
  // How many message boxes the command shows (the question, or none).
  size_t boxes = 1;
  // The delete is refused: the file stays as it was, row for row.
  bool refused = false;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.what; }

class RichFile : public testing::DispatchTest {
 protected:
  // Besides the small configuration: a second employee of site 1 in its top
  // division and one of site 2 in a division of its own; keys of site 1's
  // employees copied to a partition of site 2's panel, and a key of site 2's
  // employee on site 1's panel; site events of both sites; a threshold, a
  // reader, a channel, a function and a reaction on each side; a relay's
  // partition and a reaction zone's loop; relays of panels copied by an
  // earlier version, still starting from the source's partitions.
  void Prepare() override {
    DispatchTest::Prepare();
    for (const char* sql : {
             "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (3, 2, 0, "
             "'Персонал')",
             "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, ФАМИЛИЯ) VALUES (2, 1, 1, 'Петров')",
             "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, ФАМИЛИЯ) VALUES (3, 2, 3, "
             "'Сидоров')",
             "UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1 WHERE КОД_КЛЮЧА IN (1, 3)",
             "UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=2 WHERE КОД_КЛЮЧА=2",
             "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (10, 2, 3, 11, 1)",
             "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
             "VALUES (10, 2, 3, 10, 1, 1)",
             "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
             "(10, 2, 3, 10, 10, 1, 1)",
             // The copies on panel 3 keep their owners, as the key copy makes them.
             "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) "
             "VALUES (11, 2, 3, 1, 2, 1)",
             "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) "
             "VALUES (12, 2, 3, 2, 2, 2)",
             "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) "
             "VALUES (13, 2, 3, 3, 2, 3)",
             "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) "
             "VALUES (14, 1, 1, 3, 2, 3)",
             "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (10, 11)",
             "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (10, 12)",
             "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (10, 13)",
             "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 14)",
             "INSERT INTO СОБЫТИЯ_ОБЪЕКТОВ (КОД_ОБЪЕКТА, КОД_СОБЫТИЯ) VALUES (1, 3)",
             "INSERT INTO СОБЫТИЯ_ОБЪЕКТОВ (КОД_ОБЪЕКТА, КОД_СОБЫТИЯ) VALUES (1, 4)",
             "INSERT INTO СОБЫТИЯ_ОБЪЕКТОВ (КОД_ОБЪЕКТА, КОД_СОБЫТИЯ) VALUES (2, 3)",
             "INSERT INTO ПОРОГ (IDZone, Num, Val) VALUES (1, 1, 40)",
             "INSERT INTO ПОРОГ (IDZone, Num, Val) VALUES (10, 1, 40)",
             "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА) VALUES (1, 2, 2, 3)",
             "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА) VALUES (2, 3, 10, 10)",
             "INSERT INTO МОДЕМ (КОД_МОДЕМА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_МОДЕМА, ПРИОРИТЕТ) VALUES (2, 1, 2, 1, "
             "1)",
             "INSERT INTO КАНАЛ (КОД_МОДЕМА, КОД_ПРИБОРА) VALUES (2, 2)",
             "INSERT INTO КАНАЛ (КОД_МОДЕМА, КОД_ПРИБОРА) VALUES (1, 3)",
             "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (1, 1, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (1, 1)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_СИТУАЦИИ, КОД_ТИПА_РАЗДЕЛА) VALUES "
             "(2, "
             "4, 2, 1, 3)",
             "INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 4)",
             "UPDATE ВЫХОД SET КОД_РАЗДЕЛА=2, КОД_УСТРОЙСТВА=1 WHERE КОД_ВЫХОДА=1",
             // Panel 2's loop block 5 with partition 5: its zone 5 (linked to
             // the reaction zone, with a threshold), a zone 6 of the central
             // block, relay 2, a reader of the central block and a key in
             // it; a scenario of it reacting on the device's function; a
             // reader of the loop block.
             "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (5, 1, 2, 10, 4)",
             "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
             "VALUES (5, 1, 2, 5, 1, 2)",
             "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
             "(5, 1, 2, 5, 5, 1, 5)",
             "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
             "(6, 1, 2, 2, 5, 1, 6)",
             "INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (5, 4)",
             "INSERT INTO ПОРОГ (IDZone, Num, Val) VALUES (5, 1, 30)",
             "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
             "КОД_РАЗДЕЛА) VALUES (2, 1, 2, 4, 9, 2, 5)",
             "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР) VALUES (1, 2, 2, 5, 2)",
             "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР) VALUES (1, 2, 5, 3, 1)",
             "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (5, 3)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_СИТУАЦИИ, КОД_ТИПА_РАЗДЕЛА) VALUES "
             "(3, 5, 2, 1, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (3, 1)",
             // A damaged panel 2 holds a second central block 6 with
             // partition 6, its zone 7, output 3 and reader; zone 8 of the
             // first central block is in partition 6.
             "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (6, 1, 2, 8, 5)",
             "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
             "VALUES (6, 1, 2, 6, 1, 3)",
             "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
             "(7, 1, 2, 6, 6, 1, 7)",
             "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
             "(8, 1, 2, 2, 6, 1, 8)",
             "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) "
             "VALUES "
             "(3, 1, 2, 6, 1, 1)",
             "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР) VALUES (1, 2, 6, 6, 1)",
             // Panel 3 (type 11, mode 0) has both readers in its partition 10
             // and a relay of its central block starting from it.
             "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР) VALUES (2, 3, 10, 10, "
             "2)",
             "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
             "КОД_РАЗДЕЛА) VALUES (10, 2, 3, 10, 9, 1, 10)",
             // Relays of other panels starting from panel 2's partitions:
             // relay 11 of panel 3 from partition 2 (type 1, number 1, as
             // panel 3's partition 10), relay 12 of panel 1 from the loop
             // block's partition 5 (type 1, number 2, which panel 1 lacks).
             "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
             "КОД_РАЗДЕЛА) VALUES (11, 2, 3, 10, 9, 2, 0)",
             "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
             "КОД_РАЗДЕЛА) VALUES (12, 1, 1, 1, 9, 5, 0)",
             // Panel 1 holds a second central block marked deleted, which
             // the tree hides.
             "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА, УДАЛЕН) VALUES "
             "(7, 1, 1, 6, 2, True)",
         })
      Exec(sql);
    for (const auto& [output, partition] : {std::pair{1, 2}, {2, 5}, {10, 10}, {11, 2}, {12, 5}})
      SetRelayStart(output, partition);
  }

  // The relay start partition in an output's parameters.
  void SetRelayStart(int output, int partition) {
    const auto field = model::FindParametrField(db(), model::kRelayStartPartition);
    ASSERT_TRUE(field.has_value());
    model::Image image = model::NewClassImage(db(), model::cls::Output);
    model::WriteParametrValue(image, field->offset, field->typeValue, field->sizeValue, partition);
    db().Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=?", {db::Value(image), output});
  }
  long RelayStart(int output) {
    const auto field = model::FindParametrField(db(), model::kRelayStartPartition);
    db::Recordset rs = db().OpenRecordset("SELECT ДАННЫЕ FROM ВЫХОД WHERE КОД_ВЫХОДА=?", {output});
    if (rs.Eof() || !field || rs[0].kind() != db::Value::Kind::Binary) return -1;
    const auto v = model::ReadParametrValue(rs[0].AsBytes(), field->offset, field->typeValue, field->sizeValue);
    return v ? v->ToLong() : -1;
  }
  // The outputs whose relay starts from a partition that is not there.
  std::vector<std::string> RelaysNamingNothing() {
    std::vector<std::string> out;
    std::vector<int> outputs;
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_ВЫХОДА FROM ВЫХОД ORDER BY КОД_ВЫХОДА"); !rs.Eof();
         rs.MoveNext())
      outputs.push_back(rs[0].ToLong());
    for (int output : outputs) {
      const long start = RelayStart(output);
      if (start > 0 && One("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(start)).ToLong() == 0)
        out.push_back("relay " + std::to_string(output) + " starts from partition " + std::to_string(start));
    }
    return out;
  }
};

class DeleteLeavesNoOrphans : public RichFile, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteLeavesNoOrphans, TheFileStaysWholeAndNothingNamesWhatWent) {
  const DeleteCase& c = GetParam();
  {
    const CommittedFile before(dataPath_);
    ASSERT_EQ(before.Problems(), std::vector<std::string>{}) << "the configuration itself";
  }
  const std::vector<std::string> everything = CommittedFile(dataPath_).Everything();
  {
    ui::MessageBoxScript boxes;
    boxes.Answer(c.answer);
    Run(QString::fromUtf8(c.node), model::cmd::Delete);
    ASSERT_EQ(boxes.Shown().size(), c.boxes);
  }
  ASSERT_FALSE(db().InTransaction());
  const CommittedFile after(dataPath_);
  if (c.refused) {
    EXPECT_EQ(after.Everything(), everything);
  }
  for (const auto& [output, partition] : c.relayStarts) EXPECT_EQ(RelayStart(output), partition) << output;
  EXPECT_EQ(RelaysNamingNothing(), std::vector<std::string>{});
  EXPECT_EQ(after.Problems(), std::vector<std::string>{});
  EXPECT_GE(after.IndexesCompared(), 30) << "the indexes on the site, panel, block and owner codes at least";
  for (const auto& [sql, n] : c.counts) EXPECT_EQ(after.Count(sql), n) << sql;
}

INSTANTIATE_TEST_SUITE_P(
    Deletes, DeleteLeavesNoOrphans,
    ::testing::Values(DeleteCase{"site 1, whose employees own keys on site 2's panel",
                                 "A20000001",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM ОБЪЕКТ", 1},
                                  {"SELECT Count(*) FROM ПЕРСОНАЛ", 1},
                                  {"SELECT КОД_ПЕРСОНАЛА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=11", 0},
                                  {"SELECT КОД_ПЕРСОНАЛА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=12", 0},
                                  {"SELECT КОД_ПЕРСОНАЛА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=13", 3},
                                  {"SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА=10", 3},
                                  {"SELECT Count(*) FROM СОБЫТИЯ_ОБЪЕКТОВ WHERE КОД_ОБЪЕКТА=1", 0},
                                  {"SELECT Count(*) FROM СОБЫТИЯ_ОБЪЕКТОВ WHERE КОД_ОБЪЕКТА=2", 1},
                                  {"SELECT Count(*) FROM ПОРОГ", 1},
                                  {"SELECT Count(*) FROM СЧИТЫВАТЕЛЬ", 2},
                                  {"SELECT Count(*) FROM КАНАЛ", 1},
                                  {"SELECT Count(*) FROM ЗОНА", 1},
                                  {"SELECT Count(*) FROM МОДЕМ", 1}},
                                 {{11, 10}}},
                      DeleteCase{"site 2, whose employee owns a key on site 1's panel",
                                 "A20000002",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM ОБЪЕКТ", 1},
                                  {"SELECT КОД_ПЕРСОНАЛА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=14", 0},
                                  {"SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=3", 0},
                                  {"SELECT Count(*) FROM СОБЫТИЯ_ОБЪЕКТОВ", 2}},
                                 {{12, 5}}},
                      DeleteCase{"panel 2, whose partitions relays of panels 1 and 3 start from",
                                 "B200000010000002",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM ПРИБОР", 2}},
                                 {{11, 10}, {12, 0}}},
                      DeleteCase{
                          "panel 1, whose zone is linked to panel 2's reaction zone",
                          "B200000010000001",
                          ui::vbOK,
                          {{"SELECT Count(*) FROM ПРИБОР", 2}, {"SELECT Count(*) FROM [Р-З] WHERE КОД_РАЗДЕЛА=4", 1}},
                          {{11, 2}}},
                      DeleteCase{"employee 1, directly",
                                 "Q2000000100000020000001",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=0", 3}}},
                      DeleteCase{"division 2, whose employee moves to the top division",
                                 "P200000010000002",
                                 ui::vbYes,
                                 {{"SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=1", 1},
                                  {"SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=1", 3}}},
                      DeleteCase{"key 1 with its partition link",
                                 "J2000000100000010000001",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА=1", 0},
                                  {"SELECT Count(*) FROM [Р-К] WHERE КОД_КЛЮЧА=1", 0}}},
                      DeleteCase{"partition 2, where relay 1 and panel 3's relay 11 start",
                                 "C2000000100000020000002",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=2", 0},
                                  {"SELECT КОД_РАЗДЕЛА FROM ВЫХОД WHERE КОД_ВЫХОДА=1", 0},
                                  {"SELECT КОД_РАЗДЕЛА FROM ВЫХОД WHERE КОД_ВЫХОДА=2", 5}},
                                 {{1, 0}, {2, 5}, {11, 10}, {12, 5}},
                                 0},
                      DeleteCase{"partition 10 of a type-11 panel, with both its readers and a relay",
                                 "C2000000200000030000010",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM СЧИТЫВАТЕЛЬ WHERE КОД_ПРИБОРА=3 AND КОД_РАЗДЕЛА=0", 2},
                                  {"SELECT КОД_РАЗДЕЛА FROM ВЫХОД WHERE КОД_ВЫХОДА=10", 0},
                                  {"SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=10", 0},
                                  {"SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА=10", 0}},
                                 {{10, 0}, {11, 2}},
                                 0},
                      DeleteCase{"loop block 5, whose partition a zone, a relay and a reader of other blocks name",
                                 "M2000000100000020000005",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM ЗОНА WHERE КОД_БЛОКА=5", 0},
                                  {"SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=6", 0},
                                  {"SELECT КОД_РАЗДЕЛА FROM ВЫХОД WHERE КОД_ВЫХОДА=2", 0},
                                  {"SELECT Count(*) FROM СЧИТЫВАТЕЛЬ WHERE КОД_БЛОКА=2 AND КОД_РАЗДЕЛА=0", 1},
                                  {"SELECT Count(*) FROM СЧИТЫВАТЕЛЬ WHERE КОД_БЛОКА=5", 0},
                                  {"SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=3", 0},
                                  {"SELECT Count(*) FROM ПОРОГ WHERE IDZone=5", 0},
                                  {"SELECT Count(*) FROM Journal WHERE B=14 AND D=19 AND C=5", 1}},
                                 {{1, 2}, {2, 0}, {11, 2}, {12, 0}}},
                      DeleteCase{"a second central block of a damaged panel, with its zones and partition",
                                 "M2000000100000020000006",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM БЛОК WHERE КОД_БЛОКА=6", 0},
                                  {"SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_БЛОКА=6", 0},
                                  {"SELECT Count(*) FROM ЗОНА WHERE КОД_БЛОКА=6", 0},
                                  {"SELECT Count(*) FROM ВЫХОД WHERE КОД_БЛОКА=6", 0},
                                  {"SELECT Count(*) FROM СЧИТЫВАТЕЛЬ WHERE КОД_БЛОКА=6", 0},
                                  {"SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=8", 0},
                                  {"SELECT Count(*) FROM БЛОК WHERE КОД_БЛОКА=2", 1}}},
                      DeleteCase{"the only central block of a type-11 panel is refused",
                                 "M2000000200000030000010",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM БЛОК WHERE КОД_БЛОКА=10", 1}},
                                 {},
                                 1,
                                 true},
                      DeleteCase{"the only central block the tree shows of a type-8 panel, beside a hidden one, is "
                                 "refused",
                                 "M2000000100000010000001",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM БЛОК WHERE КОД_БЛОКА=1", 1}},
                                 {},
                                 1,
                                 true},
                      DeleteCase{"relay block 4 with its device, whose function reactions use",
                                 "M2000000100000020000004",
                                 ui::vbOK,
                                 {{"SELECT Count(*) FROM ВЫХОД WHERE КОД_БЛОКА=4", 0},
                                  {"SELECT Count(*) FROM УСТРОЙСТВО", 0},
                                  {"SELECT Count(*) FROM ФУНКЦИЯ", 0},
                                  {"SELECT Count(*) FROM РЕАКЦИЯ", 0}}},
                      DeleteCase{"reaction zone 4 with its scenario and the zones linked to it",
                                 "Y20000001000000200000030000004",
                                 ui::vbYes,
                                 {{"SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4", 0},
                                  {"SELECT Count(*) FROM [Р-З]", 0},
                                  {"SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=2", 0}}},
                      DeleteCase{"executive device 1, which reactions use",
                                 "N20000001000000200000040000001",
                                 ui::vbYes,
                                 {{"SELECT Count(*) FROM УСТРОЙСТВО", 0},
                                  {"SELECT Count(*) FROM РЕАКЦИЯ", 0},
                                  {"SELECT КОД_УСТРОЙСТВА FROM ВЫХОД WHERE КОД_ВЫХОДА=1", 0}}},
                      DeleteCase{"operator command 1 with its reaction",
                                 "K20000001000000200000030000001",
                                 ui::vbYes,
                                 {{"SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=1", 0},
                                  {"SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=1", 0}}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return "Case" + std::to_string(info.index); });

// Once the data file's check has pointed every relay at its own panel's
// partitions, a partition's delete reads the outputs of the partition's
// panel and those the check has not seen (made or imported since), not
// every output of the file: its steps are the same beside 5 and 400 other
// panels. A relay the file gained after the check, naming another panel's
// partition, is still pointed again.
class RelaysAfterTheCheck : public RichFile {
 protected:
  void Check() {
    db::Database data = db::Database::Open(dataPath_, false, false, fixtures::ShippedConnect());
    core::PointRelaysAtOwnPartitionsOnce(db(), data);
  }
  // The steps of partition 2's release, undone after.
  std::map<std::string, long long> ReleaseSteps() {
    db().BeginTrans();
    const auto steps = fixtures::StepsOf(db(), [] { library::ReleasePartitions("?", db::Value(2)); });
    db().Rollback();
    return steps;
  }
};

TEST_F(RelaysAfterTheCheck, APartitionsDeleteReadsItsPanelsOutputsAndTheUncheckedOnes) {
  fixtures::FillOtherPanels(db(), 0, 5);
  Check();
  EXPECT_EQ(RelayStart(11), 10) << "the check points panel 3's relay at its own partition";
  EXPECT_EQ(RelayStart(12), 0) << "panel 1 has no partition of type 1 and number 2";
  ReleaseSteps();  // the statements prepared
  const auto few = ReleaseSteps();
  fixtures::FillOtherPanels(db(), 5, 395);
  Check();
  const std::vector<std::string> changes = fixtures::StepChanges(few, ReleaseSteps());
  EXPECT_TRUE(changes.empty()) << changes.front();

  // A relay of panel 3 made since (an import), starting from partition 2.
  Exec(
      "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РАЗДЕЛА) VALUES "
      "(2, 3, 10, 9, 3, 0)");
  const int gained = static_cast<int>(One("SELECT Max(КОД_ВЫХОДА) FROM ВЫХОД").ToLong());
  SetRelayStart(gained, 2);
  {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbOK);
    Run("C2000000100000020000002", model::cmd::Delete);
  }
  EXPECT_EQ(RelayStart(gained), 10);
  EXPECT_EQ(RelayStart(1), 0);
  EXPECT_EQ(RelaysNamingNothing(), std::vector<std::string>{});
  const db::Database data = db::Database::Open(dataPath_, false, true, fixtures::ShippedConnect());
  EXPECT_EQ(fixtures::IntegrityCheck(data), "ok");
  fixtures::ExpectIndexesAgreeWithTables(data);
}

}  // namespace
}  // namespace vx::shell
