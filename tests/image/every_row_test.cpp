// A source read for every row of an iterated part at once gives, for each
// row it settles, what the source narrowed to that row gives on its own;
// what it cannot read so (an OR at the top of its WHERE, an aggregate, rows
// of one number that disagree, items outside the select list) it leaves to
// the row's own reading.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/statement_trace.h"
#include "image/export_value.h"
#include "image/full_panels.h"
#include "image/image_fixture.h"
#include "image/item_function.h"
#include "image/source_text.h"

namespace vx::image {
namespace {

using db::Value;
using testing::FullPanelWriter;

class EveryRow : public testing::ImageDbTest {
 protected:
  void SetUp() override {
    ImageDbTest::SetUp();
    FullPanelWriter writer(db());
    writer.Write(FullPanelWriter::ShapeOf(8));
    writer.WriteDuplicates(kDuplicates);
  }

  std::vector<std::int32_t> Rows(int panel, const std::string& iteration) {
    const std::string table = iteration.substr(0, iteration.find('.'));
    const std::string field = iteration.substr(iteration.find('.') + 1);
    std::vector<std::int32_t> rows;
    db::Recordset rs = db().OpenRecordset(
        "SELECT " + field + " FROM " + table + " WHERE КОД_ПРИБОРА=? ORDER BY " + field, {Value(panel)});
    for (; !rs.Eof(); rs.MoveNext()) rows.push_back(rs[0].ToLong());
    return rows;
  }

  static constexpr int kDuplicates = 208;
};

TEST_F(EveryRow, SettledRowsReadAsEachRowOnItsOwn) {
  const std::string zones = "ЗОНА.НОМЕР_ЗОНЫ";
  const std::string keys = "КЛЮЧИ.НОМЕР_КЛЮЧА";
  struct Case {
    const char* name;
    std::string source;
    std::string iteration;
    bool read;  // whether rows are read at once at all
  };
  const std::vector<Case> cases = {
      {"a column", "SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200", zones, true},
      {"a condition of its own", "SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE КОД_ТЗ IN (1,2) AND КОД_ПРИБОРА=?0200", zones,
       true},
      {"an OR inside parentheses", "SELECT КОД_ТЗ FROM ЗОНА WHERE (КОД_ТЗ=1 OR КОД_ТЗ=2) AND КОД_ПРИБОРА=?0200", zones,
       true},
      {"a join whose other side may be missing",
       "SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
       "ЗОНА.КОД_ПРИБОРА=?0200",
       zones, true},
      {"an aggregate inside a nested query",
       "SELECT Nz((SELECT Min(НОМЕР_РАЗДЕЛА) FROM РАЗДЕЛ WHERE РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА), 0) FROM ЗОНА "
       "WHERE КОД_ПРИБОРА=?0200",
       zones, true},
      {"a zone's partition through a nested query, for some types",
       "SELECT IIF(КОД_ТЗ IN (1,2), (SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE "
       "РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА), 0) FROM ЗОНА WHERE КОД_ПРИБОРА=?0200",
       zones, true},
      {"a column for some types", "SELECT IIF(КОД_ТЗ IN (1,2), КРУГЛОСУТОЧНАЯ, 0) FROM ЗОНА WHERE КОД_ПРИБОРА=?0200",
       zones, true},
      {"a zone's partition through a left join, for some types",
       "SELECT IIF(КОД_ТЗ IN (1,2), РАЗДЕЛ.НОМЕР_РАЗДЕЛА, 0) FROM ЗОНА LEFT JOIN РАЗДЕЛ ON "
       "РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200",
       zones, true},
      {"parameter items of rows read through a left join",
       "SELECT IIF(КОД_ТЗ=1, 16*Val(GetParametr400004) + Val(GetParametr401004), 16), ЗОНА.КОД_ЗОНЫ FROM ЗОНА "
       "LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200",
       zones, true},
      {"parameter items of rows a join repeats",
       "SELECT Val(GetParametr400004), ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN ЗОНА AS z ON z.КОД_ПРИБОРА=ЗОНА.КОД_ПРИБОРА "
       "WHERE ЗОНА.КОД_ПРИБОРА=?0200",
       zones, true},
      {"literals that look like keywords",
       "SELECT IIF(КОД_ТЗ=1, 'OR WHERE ORDER', 'x''y') FROM ЗОНА WHERE КОД_ПРИБОРА=?0200", zones, true},
      {"parameter items",
       "SELECT IIF(Val(GetParametr400004)=3, Val(GetParametr401004), 0) + 16*Val(GetParametr400004), КОД_ЗОНЫ "
       "FROM ЗОНА WHERE КОД_ПРИБОРА=?0200",
       zones, true},
      {"parameter items giving text", "SELECT GetParametr407004 & 'с', КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200",
       zones, true},
      {"a key's partition",
       "SELECT IIF(КОД_ТИПА_КЛЮЧА=1, 126, Nz((SELECT Min(РАЗДЕЛ.НОМЕР_РАЗДЕЛА) FROM РАЗДЕЛ WHERE "
       "РАЗДЕЛ.КОД_РАЗДЕЛА IN (SELECT [Р-К].КОД_РАЗДЕЛА FROM [Р-К] WHERE [Р-К].КОД_КЛЮЧА=КЛЮЧИ.КОД_КЛЮЧА)), 0)) FROM "
       "КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200",
       keys, true},
      {"a key's parameter item",
       "SELECT GetParametr700007, КОД_КЛЮЧА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND "
       "КОД_ПРИБОРА=?0200",
       keys, true},
      // The narrowing would not narrow these alone: the rows are read one by one.
      {"an OR at the top of the WHERE", "SELECT НОМЕР_ЗОНЫ FROM ЗОНА WHERE КОД_ТЗ=4 OR КОД_ПРИБОРА=?0200", zones,
       false},
      {"an aggregate", "SELECT Count(*) FROM ЗОНА WHERE КОД_ПРИБОРА=?0200", zones, false},
      {"DISTINCT", "SELECT DISTINCT КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200", zones, false},
      {"ORDER BY after the WHERE", "SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200 ORDER BY КОД_ЗОНЫ", zones, false},
      {"GROUP BY after the WHERE", "SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200 GROUP BY КОД_ТЗ", zones, false},
      {"no WHERE", "SELECT КОД_ТЗ FROM ЗОНА", zones, false},
      {"a parameter item in the WHERE",
       "SELECT GetParametr407004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200 AND Val(GetParametr402004)=1", zones,
       false},
      {"a table other than the iterated one", "SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200", zones, false},
  };
  // With the passes read first, as a build reads them, the records of the
  // queries with items come from the passes' statement.
  for (const bool passesRead : {false, true})
    for (int panel : {108, kDuplicates}) {
      auto& sel = core::Shared().CurrentSelection;
      sel(model::sel::Code, model::cls::Panel) = panel;
      sel(model::sel::Type, model::cls::Panel) = 8;
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", panel " + std::to_string(panel) + (passesRead ? ", passes read" : ""));
        const std::vector<std::int32_t> rows = Rows(panel, c.iteration);
        BuildReadCache cache;
        if (passesRead) {
          const auto dot = c.iteration.find('.');
          ReadPassRows(c.iteration.substr(0, dot), c.iteration.substr(dot + 1), panel);
        }
        const auto every = EvaluateForEveryRow(c.source, c.iteration, rows, panel);
        if (!c.read) {
          EXPECT_TRUE(every.empty());
        }
        std::size_t settled = 0;
        for (std::int32_t n : rows) {
          std::optional<Value> own;
          try {
            own = EvaluateExportSource(c.source + " AND " + c.iteration + "=?", {Value(n)});
          } catch (const std::exception&) {
            // A row that fails on its own stays without a value; it must not
            // have one read for the whole panel either (checked below).
          }
          const auto found = every.find(n);
          if (found == every.end()) continue;
          ++settled;
          ASSERT_TRUE(own) << "row " << n << " fails on its own";
          EXPECT_EQ(found->second, *own) << "row " << n << ": " << found->second.ToText() << " against "
                                         << own->ToText();
        }
        // Every row is settled but those that disagree (zone 3 and key 4 of
        // the damaged panel).
        if (c.read) {
          EXPECT_GE(settled + (panel == kDuplicates ? 1 : 0), rows.size() - (panel == kDuplicates ? 1 : 0));
        }
      }
    }
}

// Sources of one part that share their FROM and WHERE are read with one
// statement, each settling what it settles alone; one that fails there
// leaves the others to the shared statement's fallback, each read on its
// own, and settles nothing itself.
TEST_F(EveryRow, SourcesOfOneFromAndWhereAreReadTogether) {
  const std::string zones = "ЗОНА.НОМЕР_ЗОНЫ";
  const std::string type = "SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200";
  const std::string clock = "SELECT КРУГЛОСУТОЧНАЯ, КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200";
  const std::string items = "SELECT Val(GetParametr407004) + 1, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200";
  const std::string broken = "SELECT Nope FROM ЗОНА WHERE КОД_ПРИБОРА=?0200";
  auto& sel = core::Shared().CurrentSelection;
  sel(model::sel::Code, model::cls::Panel) = 108;
  sel(model::sel::Type, model::cls::Panel) = 8;
  const std::vector<std::int32_t> rows = Rows(108, zones);
  // The passes first: a source that failed is not tried again with others
  // while the rules' metadata lasts.
  for (const bool passesRead : {true, false})
    for (const bool withBroken : {false, true}) {
      SCOPED_TRACE(std::string(withBroken ? "with a source that fails" : "sources that read") +
                   (passesRead ? ", passes read" : ""));
      std::vector<const std::string*> sources{&type, &clock, &items};
      if (withBroken) sources.push_back(&broken);
      // The texts of the statements run.
      std::vector<std::string> texts;
      std::vector<RowValues> together;
      {
        BuildReadCache cache;
        if (passesRead) ReadPassRows("ЗОНА", "НОМЕР_ЗОНЫ", 108);
        fixtures::StatementTrace trace(db());
        together = EvaluateForEveryRow(sources, zones, rows, 108);
        texts = trace.texts;
      }
      for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(*sources[i]);
        BuildReadCache cache;
        const auto alone = EvaluateForEveryRow(*sources[i], zones, rows, 108);
        EXPECT_EQ(alone.empty(), sources[i] == &broken);
        for (std::int32_t n : rows) {
          const Value* v = together[i].Find(n);
          const auto own = alone.find(n);
          ASSERT_EQ(v != nullptr, own != alone.end()) << "row " << n;
          if (v) {
            EXPECT_EQ(*v, own->second) << "row " << n;
          }
        }
      }
      // The round-the-clock flags, the zone types and the items' records in
      // one statement; when the failing source spoils it (it is refused
      // before it runs), each in one of its own.
      int clocks = 0;
      for (const std::string& t : texts)
        if (t.find("КРУГЛОСУТОЧНАЯ") != std::string::npos) {
          ++clocks;
          if (!withBroken) {
            EXPECT_NE(t.find("КОД_ТЗ"), std::string::npos) << t;
            EXPECT_NE(t.find("КОД_ЗОНЫ"), std::string::npos) << t;
          }
        }
      EXPECT_EQ(clocks, 1);
      // The passes gave the items' records: the plain queries are read with
      // the items' own statement, the only one that reads the panel's zones
      // (the others read the parameters' metadata).
      if (passesRead && !withBroken) {
        std::vector<std::string> reads;
        for (const std::string& t : texts)
          if (t.find("WHERE КОД_ПРИБОРА=?") != std::string::npos) reads.push_back(t);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_NE(reads[0].find("vx_item"), std::string::npos) << reads[0];
      }
    }
}

// A source whose WHERE adds conditions of its own (" AND ...") to the FROM
// and WHERE of others is read with their statement: its first column there
// is read only where its conditions hold, and each row value settles what
// the source narrowed to that row gives on its own, also where zones share
// a number and the conditions keep some of them (the damaged panels). A
// first column given a name cannot be read so and keeps a statement of its
// own.
TEST_F(EveryRow, SourcesThatAddConditionsAreReadWithTheStatementTheyExtend) {
  using Shared = FullPanelWriter::Shared;
  FullPanelWriter writer(db());
  std::vector<int> panels{108, kDuplicates};
  for (Shared what : FullPanelWriter::kSharedCases)
    if (what <= Shared::kTwoOtherZones) {
      writer.WriteShared(what, 8);
      panels.push_back(FullPanelWriter::SharedPanelCode(what, 8));
    }
  const std::string zones = "ЗОНА.НОМЕР_ЗОНЫ";
  const std::string from =
      " FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200";
  const std::string items = "SELECT IIF(КОД_ТЗ=1, 16*Val(GetParametr400004), 16), ЗОНА.КОД_ЗОНЫ" + from;
  const std::string type = "SELECT ЗОНА.КОД_ТЗ" + from;
  const std::string partition =
      "SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА" + from + " AND ЗОНА.КОД_ТЗ IN (1,2) AND РАЗДЕЛ.КОД_РАЗДЕЛА IS NOT NULL";
  const std::string clock = "SELECT ЗОНА.КРУГЛОСУТОЧНАЯ" + from + " AND ЗОНА.КОД_ТЗ IN (1,2)";
  const std::string named = "SELECT ЗОНА.КРУГЛОСУТОЧНАЯ AS c" + from + " AND ЗОНА.КОД_ТЗ IN (2)";
  const std::vector<const std::string*> sources{&items, &type, &partition, &clock, &named};
  auto& sel = core::Shared().CurrentSelection;
  for (const bool passesRead : {true, false})
    for (int panel : panels) {
      SCOPED_TRACE("panel " + std::to_string(panel) + (passesRead ? ", passes read" : ""));
      sel(model::sel::Code, model::cls::Panel) = panel;
      sel(model::sel::Type, model::cls::Panel) = 8;
      const std::vector<std::int32_t> rows = Rows(panel, zones);
      std::vector<std::string> texts;
      std::vector<RowValues> together;
      {
        BuildReadCache cache;
        if (passesRead) ReadPassRows("ЗОНА", "НОМЕР_ЗОНЫ", panel);
        fixtures::StatementTrace trace(db());
        together = EvaluateForEveryRow(sources, zones, rows, panel);
        texts = trace.texts;
      }
      for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(*sources[i]);
        std::size_t settled = 0;
        for (std::int32_t n : rows) {
          const Value* v = together[i].Find(n);
          if (!v) continue;
          ++settled;
          const Value own = EvaluateExportSource(*sources[i] + " AND " + zones + "=?", {Value(n)});
          EXPECT_EQ(*v, own) << "row " << n << ": " << v->ToText() << " against " << own.ToText();
        }
        if (panel == 108) {
          EXPECT_EQ(settled, rows.size());
        }
      }
      // The panel's zones are read by one statement for the sources that
      // share it, and by one of its own for the named column.
      std::vector<std::string> reads;
      for (const std::string& t : texts)
        if (t.find("ЗОНА.КОД_ПРИБОРА=?") != std::string::npos) reads.push_back(t);
      if (passesRead) {
        ASSERT_EQ(reads.size(), 2u);
        const std::string& shared = reads[0].find(" AS c") == std::string::npos ? reads[0] : reads[1];
        EXPECT_NE(shared.find("vx_item"), std::string::npos) << shared;
        EXPECT_NE(shared.find("РАЗДЕЛ.НОМЕР_РАЗДЕЛА"), std::string::npos) << shared;
        EXPECT_NE(shared.find("КРУГЛОСУТОЧНАЯ"), std::string::npos) << shared;
        EXPECT_EQ(shared.find(" AS c"), std::string::npos) << shared;
      }
    }
}

// An item that is Val's whole argument is read in one call; it gives what
// Val gives for the item's text, whatever the text.
TEST_F(EveryRow, AnItemReadWithItsValGivesWhatValGives) {
  ASSERT_TRUE(ItemFunctionReady());
  const std::vector<std::string> texts = {"0",
                                          "7",
                                          "-12",
                                          "007",
                                          "-0",
                                          "123456789012345",
                                          "1234567890123456",
                                          "2147483647",
                                          "-2147483648",
                                          "1.5",
                                          "-2.50",
                                          " 12 ",
                                          "1 2",
                                          "&H1F",
                                          "&O17",
                                          "12abc",
                                          "abc",
                                          "",
                                          "-",
                                          "1e3",
                                          "1,5",
                                          "+4",
                                          "--3"};
  ItemTexts items;
  items[5] = texts;
  ActiveItemTexts active(items);
  for (std::size_t k = 0; k <= texts.size(); ++k) {
    db::Recordset rs =
        db().OpenRecordset("SELECT Val(vx_item(?, 5)), vx_item_val(?, 5), vx_item_val(?, 6)",
                           {Value(static_cast<int>(k)), Value(static_cast<int>(k)), Value(static_cast<int>(k))});
    const std::string text = k < texts.size() ? texts[k] : "(none)";
    EXPECT_EQ(rs[1].kind(), rs[0].kind()) << text;
    EXPECT_EQ(rs[1].ToText(), rs[0].ToText()) << text;
    EXPECT_TRUE(rs[2].IsNull()) << "a row value without items";
  }
}

// The reading of a source's text: what it finds of a query's parts, and
// the parameter items.
TEST(SourceText, FindsTheSelectListTheFromAndTheItems) {
  const std::string text = "SELECT IIF(Val(GetParametr400004)=3, 1, 0), КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200";
  const auto shape = ReadRowQuery(text);
  ASSERT_TRUE(shape);
  EXPECT_EQ(text.substr(shape->list, 5), " IIF(");
  EXPECT_EQ(shape->from, text.find("FROM"));
  EXPECT_EQ(shape->selects, 1);
  const auto items = ItemsBefore(text, shape->from);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].parametrId, 400);
  EXPECT_EQ((*items)[0].classId, 4);
  EXPECT_TRUE((*items)[0].inVal);
  std::string read;
  AppendReadingItems(read, text, 0, text.size(), *items, 2, "n");
  EXPECT_EQ(read, "SELECT IIF(vx_item_val(2, n)=3, 1, 0), КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200");
  // Val's whole argument only: an item among other operands, a Val that is
  // a member, an item in parentheses of its own read the text.
  for (const char* other :
       {"SELECT Val(GetParametr400004 & '1'), КОД_ЗОНЫ FROM ЗОНА",
        "SELECT x.Val(GetParametr400004), КОД_ЗОНЫ FROM ЗОНА", "SELECT Val((GetParametr400004)), КОД_ЗОНЫ FROM ЗОНА",
        "SELECT Value(GetParametr400004), КОД_ЗОНЫ FROM ЗОНА"}) {
    const std::string t = other;
    const auto found = ItemsBefore(t, t.find("FROM"));
    ASSERT_TRUE(found && found->size() == 1) << other;
    EXPECT_FALSE((*found)[0].inVal) << other;
    std::string r;
    AppendReadingItems(r, t, 0, t.size(), *found, 0, "0");
    EXPECT_NE(r.find("vx_item(0, 0)"), std::string::npos) << r;
  }
  const std::string spaced = "SELECT val ( GetParametr400004 ) + 1, КОД_ЗОНЫ FROM ЗОНА";
  const auto found = ItemsBefore(spaced, spaced.find("FROM"));
  ASSERT_TRUE(found);
  std::string r;
  AppendReadingItems(r, spaced, 7, spaced.find(','), *found, 0, "n");
  EXPECT_EQ(r, "vx_item_val(0, n) + 1");
  for (const char* broken :
       {"SELECT 'open FROM t WHERE a=1", "SELECT (1 FROM t WHERE a=1", "SELECT 1) FROM t WHERE a",
        "SELECT 1 FROM t WHERE a=1; DELETE FROM t WHERE 1", "UPDATE t SET a=1 WHERE b=2",
        "SELECT TOP 1 a FROM t WHERE b=1", "SELECT a FROM t WHERE b=1 UNION SELECT a FROM u WHERE c"})
    EXPECT_FALSE(ReadRowQuery(broken)) << broken;
  EXPECT_FALSE(ItemsBefore("SELECT 'GetParametr400004', a FROM t WHERE b", 30)) << "an item inside a literal";
  // The reads of a table's rows by the selection's code, and what is not one.
  const auto rowsRead = ReadTableRowsRead(
      "SELECT ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
      "ЗОНА.КОД_ПРИБОРА=?0200");
  ASSERT_TRUE(rowsRead);
  EXPECT_EQ(rowsRead->column, "КОД_ЗОНЫ");
  EXPECT_EQ(rowsRead->table, "ЗОНА");
  EXPECT_EQ(rowsRead->key, "КОД_ПРИБОРА");
  EXPECT_TRUE(ReadTableRowsRead("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200"));
  for (const char* other :
       {"SELECT ЗОНА.КОД_ЗОНЫ FROM ЗОНА INNER JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
        "ЗОНА.КОД_ПРИБОРА=?0200",
        "SELECT РАЗДЕЛ.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
        "ЗОНА.КОД_ПРИБОРА=?0200",
        "SELECT ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
        "РАЗДЕЛ.КОД_ПРИБОРА=?0200",
        "SELECT ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
        "ЗОНА.КОД_ПРИБОРА=?0200 AND РАЗДЕЛ.НОМЕР_РАЗДЕЛА=1",
        "SELECT ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА IN (SELECT 1 FROM t WHERE a) WHERE "
        "ЗОНА.КОД_ПРИБОРА=?0200",
        "SELECT ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON WHERE ЗОНА.КОД_ПРИБОРА=?0200",
        "SELECT ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON a=b LEFT JOIN t ON c=d WHERE ЗОНА.КОД_ПРИБОРА=?0200"})
    EXPECT_FALSE(ReadTableRowsRead(other)) << other;
  EXPECT_FALSE(ItemsBefore("SELECT GetParametr4000, a FROM t WHERE b", 30)) << "an item without its digits";
}

}  // namespace
}  // namespace vx::image
