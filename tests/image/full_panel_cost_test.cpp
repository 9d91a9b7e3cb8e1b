// What an image build asks of the database, counted by SQLite itself: the
// statements it runs and their virtual-machine steps. A full panel's image
// reads each rule's rows for the whole panel at once, so the number of
// statements does not grow with the zones and keys and the work grows
// linearly with the keys; the statements' texts do not carry the values of
// the configuration, so panels of one type share every prepared statement.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "fixtures/other_panels.h"
#include "image/full_panels.h"
#include "image/image_fixture.h"

namespace vx::image {
namespace {

using testing::FullPanelShape;
using testing::FullPanelWriter;

using fixtures::StatementTrace;

class FullPanelCost : public testing::ImageDbTest {
 protected:
  // A warm build (rules and statements read and prepared by the build
  // before), traced.
  struct Counted {
    int statements;
    long long steps;
    std::map<std::string, int> runs;
    std::map<std::string, long long> stepsOf;
    // The runs, and the steps, of the statements whose text holds `word`.
    int RunsWith(const std::string& word) const {
      int n = 0;
      for (const auto& [text, count] : runs)
        if (text.find(word) != std::string::npos) n += count;
      return n;
    }
    long long StepsWith(const std::string& word) const {
      long long n = 0;
      for (const auto& [text, count] : stepsOf)
        if (text.find(word) != std::string::npos) n += count;
      return n;
    }
    // The text run most often, with its count.
    std::string MostRun() const {
      auto most = runs.begin();
      for (auto it = runs.begin(); it != runs.end(); ++it)
        if (it->second > most->second) most = it;
      return most == runs.end() ? std::string() : std::to_string(most->second) + " × " + most->first;
    }
  };
  Counted Traced(int command, int panel) {
    const auto warm = Build(command, panel);
    EXPECT_TRUE(warm.ok()) << warm.error;
    StatementTrace trace(db());
    const auto r = Build(command, panel);
    EXPECT_TRUE(r.ok()) << r.error;
    return {trace.statements, trace.steps, trace.runs, trace.stepsOf};
  }

  static int CommandOf(int type) {
    if (type == 10 || type == 22) return 4;
    if (type >= 13 && type <= 16) return 6;
    if (type == 17) return 7009;
    return 3;
  }
};

// A panel with a few zones, outputs and keys and a full one of the same
// type run as many statements (a few more at most, for reads a full panel
// needs that an empty one may skip). Every record holds its packed
// parameters (one without reads each parameter's default on its own).
TEST_F(FullPanelCost, StatementsDoNotGrowWithZonesAndKeys) {
  FullPanelWriter writer(db());
  writer.WithoutParametersEvery(0);
  for (int type : {8, 9, 13, 14, 15, 16, 17, 10, 22}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const FullPanelShape full = FullPanelWriter::ShapeOf(type);
    const FullPanelShape few{type, full.type == 10 || full.type == 22 ? 24 : 2, full.outputs, full.keys / 16};
    writer.Write(full, 300 + type);
    writer.Write(few, 400 + type);
    const int command = CommandOf(type);
    const Counted many = Traced(command, 300 + type);
    const Counted some = Traced(command, 400 + type);
    EXPECT_LE(many.statements, some.statements + 4)
        << full.zones << " zones and " << full.keys << " keys against " << few.zones << " and " << few.keys
        << "; run most often: " << many.MostRun();
  }
}

// The work of a build with every key slot filled is at most four times the
// work with a quarter of them (it would be some sixteen times if each key
// scanned the panel's keys).
TEST_F(FullPanelCost, WorkGrowsLinearlyWithTheKeys) {
  FullPanelWriter writer(db());
  for (int type : {8, 9, 13, 14, 15, 16, 10, 22}) {
    SCOPED_TRACE("type " + std::to_string(type));
    FullPanelShape full = FullPanelWriter::ShapeOf(type);
    FullPanelShape quarter = full;
    quarter.keys = full.keys / 4;
    writer.Write(full, 300 + type);
    writer.Write(quarter, 400 + type);
    const int command = CommandOf(type);
    const Counted all = Traced(command, 300 + type);
    const Counted some = Traced(command, 400 + type);
    EXPECT_LE(all.steps, 4 * some.steps) << full.keys << " keys: " << all.steps << " steps, " << quarter.keys
                                         << " keys: " << some.steps << " steps";
  }
}

// The key records of a full panel are read with three statements whatever
// their number of bytes: the keys of the panel with their packed parameters
// (the passes over the part), the values of every byte and bit that reads
// the same keys (their sources share FROM and WHERE: the partition, the zone
// mask, the records of the parameter items, the silent alarm) and the
// identifiers.
TEST_F(FullPanelCost, KeyRecordsTakeThreeStatements) {
  FullPanelWriter writer(db());
  writer.WithoutParametersEvery(0);
  for (int type : {8, 9, 13, 14, 15, 16}) {
    SCOPED_TRACE("type " + std::to_string(type));
    writer.Write(FullPanelWriter::ShapeOf(type), 300 + type);
    const Counted counted = Traced(CommandOf(type), 300 + type);
    EXPECT_LE(counted.RunsWith("КЛЮЧИ"), 3) << "run most often: " << counted.MostRun();
  }
}

// A key's zone mask and partition are found through the key's own
// partitions: the zones of the panel outside them cost the key records
// nothing (a membership test of every zone would build the key's
// partitions anew for each zone and key).
TEST_F(FullPanelCost, KeyRecordsDoNotWalkTheZonesOutsideTheirPartitions) {
  for (int type : {9, 16}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const int zones = type == 9 ? 24 : 8;
    Counted counted[2];
    for (int many = 0; many < 2; ++many) {
      const int panel = 600 + 10 * type + many;
      Panel(panel, type);
      Partition(panel * 10 + 1, panel, 1);
      Partition(panel * 10 + 2, panel, 2);
      Zone(panel * 100 + 1, panel, 1, 1, panel * 10 + 1, false);
      if (many)
        for (int n = 2; n <= zones; ++n) Zone(panel * 100 + n, panel, n, 1, panel * 10 + 2, false);
      for (int k = 1; k <= 32; ++k) {
        char rom[17];
        std::snprintf(rom, sizeof rom, "%02X00000000%04X01", k, k);
        Key(panel * 1000 + k, panel, k, 2, rom, false, {panel * 10 + 1}, {{700, k}});
      }
      counted[many] = Traced(CommandOf(type), panel);
    }
    const long long few = counted[0].StepsWith("Р-К");
    const long long many = counted[1].StepsWith("Р-К");
    EXPECT_GT(few, 0);
    EXPECT_LE(many, few + few / 4) << zones << " zones: " << many << " steps; 1 zone: " << few << " steps";
  }
}

// The records of other panels cost the build of a full fixed image
// nothing: every statement of the build takes as many steps beside 400
// other panels, with their partitions, zones, outputs and keys, as beside
// five of them.
TEST_F(FullPanelCost, OtherPanelsCostTheFixedImageNothing) {
  FullPanelWriter writer(db());
  writer.WithoutParametersEvery(0);
  const int types[] = {10, 22};
  for (int type : types) writer.Write(FullPanelWriter::ShapeOf(type));
  fixtures::FillOtherPanels(db(), 0, 5);
  std::map<int, Counted> few;
  for (int type : types) few[type] = Traced(4, testing::FullPanelCode(type));
  fixtures::FillOtherPanels(db(), 5, 395);
  for (int type : types) {
    SCOPED_TRACE("type " + std::to_string(type));
    const Counted many = Traced(4, testing::FullPanelCode(type));
    const std::vector<std::string> changes = fixtures::StepChanges(few[type].stepsOf, many.stepsOf);
    EXPECT_TRUE(changes.empty()) << changes.size() << " statements take other steps, such as " << changes.front();
  }
}

// Two panels of one type whose zones, outputs and keys hold other values
// run the same statement texts: the values are bound, never written into
// the text, so every statement is prepared once.
TEST_F(FullPanelCost, PanelsOfOneTypeShareTheirStatements) {
  FullPanelWriter writer(db());
  for (int type : {8, 9, 13, 14, 15, 16, 17, 11}) {
    writer.Salt(0).Write(FullPanelWriter::ShapeOf(type), 300 + type);
    writer.Salt(5).Write(FullPanelWriter::ShapeOf(type), 400 + type);
  }
  for (auto [type, command] : {std::pair{8, 3},
                               {9, 3},
                               {13, 6},
                               {14, 6},
                               {15, 6},
                               {16, 6},
                               {17, 7009},
                               {17, 7002},
                               {17, 7008},
                               {11, 5044},
                               {11, 5119},
                               {11, 5054}}) {
    SCOPED_TRACE("type " + std::to_string(type) + ", command " + std::to_string(command));
    ASSERT_NE(Build(command, 300 + type).bytes, Build(command, 400 + type).bytes) << "the panels differ";
    const Counted first = Traced(command, 300 + type);
    const Counted second = Traced(command, 400 + type);
    std::set<std::string> added;
    for (const auto& [text, n] : second.runs)
      if (!first.runs.count(text)) added.insert(text);
    EXPECT_TRUE(added.empty()) << added.size() << " texts of the second panel, such as " << *added.begin();
  }
}

}  // namespace
}  // namespace vx::image
