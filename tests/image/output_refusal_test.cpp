// An output row its panel's image has no room for (as an earlier version's
// "Добавить выход" wrote them, or made by hand) refuses every image that
// reads the panel's outputs, naming the output and why; the images that do
// not read them are built as before, and once the row is gone the panel's
// images are what they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image/site_fixture.h"
#include "library/output_slots.h"

namespace vx::image {
namespace {

// Each panel type of the site: its panel (code = type), the commands of
// its family that read outputs, the type and the room of its outputs, and
// a type of output it has no room for.
struct PanelKind {
  int panel;
  std::vector<int> outputCommands;
  int outputType, first, last;
  int foreignType;
};

const PanelKind kKinds[] = {
    {8, {3}, 1, 1, 4, 8},     {9, {3}, 1, 1, 4, 9},  {10, {4}, 9, 25, 250, 8}, {11, {5054}, 9, 1, 2, 1},
    {13, {6}, 1, 1, 2, 9},    {14, {6}, 1, 1, 2, 9}, {15, {6}, 1, 1, 2, 9},    {16, {6}, 1, 1, 2, 9},
    {17, {7008}, 8, 1, 8, 9}, {22, {4}, 1, 1, 4, 8},
};

// A row that the image cannot take: its number and type (-1: Null), and a
// piece of the refusal.
struct BadRow {
  const char* what;
  std::function<int(const PanelKind&)> number;
  std::function<int(const PanelKind&)> type;
  const char* says;
};

const BadRow kRows[] = {
    {"the row \"Добавить выход\" wrote", [](const PanelKind&) { return 0; }, [](const PanelKind&) { return 0; },
     "нет выходов такого типа"},
    {"a number past the panel's outputs", [](const PanelKind& k) { return k.last + 1; },
     [](const PanelKind& k) { return k.outputType; }, "имеют номера от"},
    {"a number below them", [](const PanelKind& k) { return k.first - 1; },
     [](const PanelKind& k) { return k.outputType; }, "имеют номера от"},
    {"a type the panel has no outputs of", [](const PanelKind& k) { return k.first; },
     [](const PanelKind& k) { return k.foreignType; }, "нет выходов такого типа"},
    {"no number", [](const PanelKind&) { return -1; }, [](const PanelKind& k) { return k.outputType; },
     "номер выхода не задан"},
    {"a second output of a number", [](const PanelKind& k) { return k.first; },
     [](const PanelKind& k) { return k.outputType; }, "уже занят"},
};

std::vector<int> CommandsOf(testing::SiteTest& t, int panel) {
  std::vector<int> out;
  for (db::Recordset c = t.db().OpenRecordset(
           "SELECT CommandID FROM ExportCommand WHERE CommandID<>46 AND ArrayID=(SELECT ArrayID FROM ТИП_ПРИБОРА "
           "WHERE КОД_ТП=" +
           std::to_string(panel) + ") ORDER BY CommandID");
       !c.Eof(); c.MoveNext())
    out.push_back(c[0].ToLong());
  return out;
}

class OutputRefusal : public testing::SiteTest {};

TEST_F(OutputRefusal, EveryOutputOfTheSiteIsTaken) {
  for (db::Recordset o = db().OpenRecordset("SELECT КОД_ВЫХОДА FROM ВЫХОД"); !o.Eof(); o.MoveNext())
    EXPECT_EQ(library::OutputRefusal(o[0].ToLong()), "") << o[0].ToLong();
  for (const PanelKind& k : kKinds) EXPECT_EQ(library::PanelOutputsRefusal(k.panel), "") << k.panel;
}

TEST_F(OutputRefusal, AnOutputThePanelHasNoRoomForRefusesTheImagesOfOutputsByName) {
  for (const PanelKind& k : kKinds) {
    const std::vector<int> commands = CommandsOf(*this, k.panel);
    ASSERT_FALSE(commands.empty()) << k.panel;
    std::map<int, library::PanelImageResult> before;
    for (int c : commands) {
      before[c] = Build(c, k.panel);
      ASSERT_TRUE(before[c].ok()) << "panel " << k.panel << ", command " << c << ": " << before[c].error;
    }
    for (const BadRow& row : kRows) {
      SCOPED_TRACE("panel " + std::to_string(k.panel) + ": " + row.what);
      const int number = row.number(k), type = row.type(k);
      const bool second = std::string(row.says) == "уже занят";
      // A second output of a number needs a first; a panel without outputs
      // is given one, as its block would (it is taken).
      if (second && One("SELECT Count(*) FROM ВЫХОД WHERE КОД_ПРИБОРА=" + std::to_string(k.panel) +
                        " AND НОМЕР_ВЫХОДА=" + std::to_string(number) + " AND КОД_ТИПА_ВЫХОДА=" + std::to_string(type))
                            .ToLong() == 0)
        Output(900000, k.panel, number, type, 0);
      Exec(
          "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (999999, "
          "NULL, ?, ?, ?)",
          {db::Value(k.panel), type < 0 ? db::Value() : db::Value(type), number < 0 ? db::Value() : db::Value(number)});
      const std::string named =
          "Выход " + (number < 0 ? std::string("без номера") : std::to_string(number)) + " (код 999999, тип ";
      const std::string refusal = library::OutputRefusal(999999);
      EXPECT_NE(refusal.find(named), std::string::npos) << refusal;
      EXPECT_NE(refusal.find(row.says), std::string::npos) << refusal;
      EXPECT_EQ(library::PanelOutputsRefusal(k.panel), refusal);
      for (int c : commands) {
        SCOPED_TRACE("command " + std::to_string(c));
        const library::PanelImageResult r = Build(c, k.panel);
        const bool reads = std::find(k.outputCommands.begin(), k.outputCommands.end(), c) != k.outputCommands.end();
        if (!reads) {
          ASSERT_TRUE(r.ok()) << r.error;
          EXPECT_EQ(r.bytes, before[c].bytes);
          continue;
        }
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_NE(r.error.find(refusal), std::string::npos) << r.error;
        EXPECT_EQ(r.context, "Error exportdata create!");
      }
      Exec("DELETE FROM ВЫХОД WHERE КОД_ВЫХОДА IN (999999, 900000)");
      EXPECT_EQ(library::PanelOutputsRefusal(k.panel), "");
      for (int c : commands) {
        const library::PanelImageResult r = Build(c, k.panel);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.bytes, before[c].bytes) << "command " << c;
      }
    }
  }
}

TEST_F(OutputRefusal, AnOutputOfNoPanelIsNotTaken) {
  Exec("INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (999998, 777, 1, 1)");
  EXPECT_NE(library::OutputRefusal(999998).find("не принадлежит ни одному прибору"), std::string::npos);
  EXPECT_EQ(library::OutputRefusal(123456789), "") << "an output that is gone";
}

}  // namespace
}  // namespace vx::image
