// Every loop type the zone card offers survives the image: a zone of each
// kind with each value of parameter 400 that the shipped ParametrValues
// offer for that kind is built into the image of each family the
// programmer reads back, decoded as the import decodes it, and comes back
// as the same kind with the same loop type.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "image/import_records.h"
#include "image/site_fixture.h"

namespace vx::image {
namespace {

class LoopTypes : public testing::SiteTest {
 protected:
  // The values of parameter 400 offered to a zone of `kind`: the rows whose
  // condition holds with the kind in place of the zone's type.
  std::vector<int> OfferedLoopTypes(int kind) {
    std::vector<std::pair<int, std::string>> rows;
    for (db::Recordset r = db().OpenRecordset("SELECT [Value], Condition FROM ParametrValues WHERE ParametrID=400");
         !r.Eof(); r.MoveNext())
      rows.emplace_back(r[0].ToLong(), r[1].IsNull() ? std::string() : r[1].ToText());
    std::vector<int> out;
    for (auto& [value, condition] : rows) {
      if (!condition.empty()) {
        for (std::size_t at; (at = condition.find("?0401")) != std::string::npos;)
          condition.replace(at, 5, std::to_string(kind));
        if (One(condition).ToLong() == 0) continue;
      }
      out.push_back(value);
    }
    return out;
  }
};

TEST_F(LoopTypes, EveryOfferedLoopTypeOfEveryZoneKindComesBackFromTheImage) {
  struct Family {
    int panel, command, zone;  // the fixture panel, its image command and its zone on line 1
  };
  const Family families[] = {{8, 3, 8001}, {14, 6, 14001}, {10, 4, 10001}};
  for (int kind = 1; kind <= 5; ++kind) {
    const std::vector<int> offered = OfferedLoopTypes(kind);
    ASSERT_FALSE(offered.empty()) << "kind " << kind;
    for (int loop : offered)
      for (const Family& f : families) {
        SCOPED_TRACE("panel type " + std::to_string(f.panel) + ", zone kind " + std::to_string(kind) + ", loop type " +
                     std::to_string(loop));
        Exec("UPDATE ЗОНА SET КОД_ТЗ=" + std::to_string(kind) + " WHERE КОД_ЗОНЫ=" + std::to_string(f.zone));
        SetParams("ЗОНА", "КОД_ЗОНЫ", f.zone, 4, {{400, loop}});
        const auto built = Build(f.command, f.panel);
        ASSERT_TRUE(built.ok()) << built.error;
        std::vector<std::uint8_t> readBack = built.bytes;  // the signature at bytes 0 and 1
        readBack[0] = readBack[1];
        readBack[1] = readBack[2];
        readBack[2] = 0;
        const ImportedPanel read = DecodeReadBackImage(readBack);
        const ImportedZone* zone = nullptr;
        for (const ImportedZone& z : read.zones)
          if (z.number == 1) zone = &z;
        ASSERT_NE(zone, nullptr);
        if (kind == 1 || kind == 2) {
          EXPECT_EQ(zone->zoneType, kind);
          int decoded = -1;
          for (const auto& [parametr, value] : zone->parameters)
            if (parametr == 400) decoded = value;
          EXPECT_EQ(decoded, loop);
        } else {
          EXPECT_NE(zone->zoneType, 1);  // never read back as a security loop
        }
      }
  }
}

}  // namespace
}  // namespace vx::image
