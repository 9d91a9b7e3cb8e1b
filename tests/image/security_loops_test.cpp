// Zones that become security zones on their own way: the loop type they
// carry in parameter 400 is one the panel's image can carry. Parameter 400
// holds a fire zone's tactic and the "Нет" of a zone of no type too, and a
// panel reads a security loop of type 0 or 1 back as a fire zone or a zone of
// no type; such a zone gets the standard loop (3), and the rest of its image
// stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/site_fixture.h"
#include "library/panel_regime.h"

namespace vx::image {
namespace {

constexpr int kLoopType = 400;

class SecurityLoops : public testing::SiteTest {
 protected:
  model::Image ZoneImage(int code) {
    return One("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(code)).AsBytes();
  }
  int Value(const model::Image& image, int parametr) {
    const model::ParametrField f = *model::FindParametrField(db(), parametr);
    return static_cast<int>(model::ReadParametrValue(image, f.offset, f.typeValue, f.sizeValue)->ToLong());
  }
  model::Image With(model::Image image, int parametr, int value) {
    const model::ParametrField f = *model::FindParametrField(db(), parametr);
    model::WriteParametrValue(image, f.offset, f.typeValue, f.sizeValue, value);
    return image;
  }
};

// A type-11 panel's mode switch makes zone 1 a security zone in modes 0 to
// 4, whatever it was; its image stays, so a fire tactic of 0 or 1 or the
// "Нет" of a switched-off zone would be its loop type.
TEST_F(SecurityLoops, TheModeSwitchGivesZoneOneALoopTypeItsImageCarries) {
  struct Case {
    int mode;
    int type, loop;        // zone 1 before the switch
    int endType, endLoop;  // after it
    int imageBits;         // bits 4-5 of zone 1's first byte in the panel's zone command
  };
  std::vector<Case> cases;
  for (int mode = 0; mode <= 4; ++mode) {
    cases.push_back({mode, 2, 0, 1, 3, 3});  // a fire loop of tactic "1ИП"
    cases.push_back({mode, 2, 1, 1, 3, 3});  // "1ИП с перезапросом"
    cases.push_back({mode, 4, 0, 1, 3, 3});  // switched off: "Нет"
  }
  // A loop type the image carries stays; mode 5 switches zone 1 off.
  cases.push_back({0, 2, 2, 1, 2, 2});
  cases.push_back({1, 2, 3, 1, 3, 3});
  cases.push_back({2, 1, 2, 1, 2, 2});
  cases.push_back({5, 2, 0, 4, 0, 1});
  core::Shared().CurrentSelection(model::sel::Code, model::cls::Site) = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", zone 1 of type " + std::to_string(c.type) + " with loop type " +
                 std::to_string(c.loop));
    const model::Image before = ParamImage(4, {{kLoopType, c.loop}, {403, 1}, {404, 1}, {407, 12}, {408, 1}, {410, 2}});
    Exec("UPDATE ПРИБОР SET РЕЖИМ=? WHERE КОД_ПРИБОРА=11", {c.mode});
    Exec("UPDATE ЗОНА SET КОД_ТЗ=?, ДАННЫЕ=? WHERE КОД_ЗОНЫ=11001", {c.type, db::Value(before)});
    library::ApplyPanelRegime(11, 0, 1101, 0);
    EXPECT_EQ(One("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=11001").ToLong(), c.endType);
    EXPECT_EQ(ZoneImage(11001), With(before, kLoopType, c.endLoop)) << "only the loop type changes";
    const auto built = Build(5119, 11);
    ASSERT_TRUE(built.ok()) << built.error;
    EXPECT_EQ((built.bytes.at(1) >> 4) & 3, c.imageBits);
  }
}

}  // namespace
}  // namespace vx::image
