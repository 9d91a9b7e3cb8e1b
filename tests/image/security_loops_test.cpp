// A zone that the program makes a security zone outside the zone card
// carries a loop type (parameter 400) the panel's image can carry. The same
// parameter holds a fire zone's tactic and the "Нет" of a zone of no type,
// and a panel reads a security loop of type 0 or 1 back as a fire zone or a
// zone of no type: such a zone gets the standard loop (3), and the rest of
// its image stays as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/legacy_fixture.h"
#include "core/legacy_import.h"
#include "core/loop_types.h"
#include "fixtures/index_agreement.h"
#include "image/import_records.h"
#include "image/site_fixture.h"
#include "library/panel_regime.h"
#include "platform/ui/message_box.h"

namespace vx::image {
namespace {

constexpr int kLoopType = 400;
constexpr int kEntryDelay = 406;

class SecurityLoops : public testing::SiteTest {
 protected:
  model::Image ZoneImage(int code) {
    return One("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(code)).AsBytes();
  }
  int Value(const model::Image& image, int parametr) {
    const model::ParametrField f = *model::FindParametrField(db(), parametr);
    return static_cast<int>(model::ReadParametrValue(image, f.offset, f.typeValue, f.sizeValue)->ToLong());
  }
  // The data file is whole: SQLite's full check, every index against its
  // table.
  void ExpectDataFileWhole(const db::Database& data) {
    EXPECT_EQ(fixtures::IntegrityCheck(data), "ok");
    fixtures::ExpectIndexesAgreeWithTables(data);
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
  db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, true, fixtures::ShippedConnect());
  ExpectDataFileWhole(data);
  data.Close();
}

// The import of a version-1.0.2 database that the start-up offers runs
// after this start's conversion of loop types: a Меркан loop of the old
// types "Охранный" (0) and "Входной" (1) is a standard loop when the import
// ends (an entry loop with its entry delay), not only from the next start.
TEST_F(SecurityLoops, ALoopImportedAtStartUpIsAStandardLoopAtOnce) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  core::SharedState& s = core::Shared();
  s.IntegrityBase = db::Database::Open(s.IntegrityPath, false, false, fixtures::ShippedConnect());
  core::UpgradeSecurityLoopTypesOnce(db(), s.IntegrityBase);  // this start's conversion
  const std::int32_t checked = core::CheckedLoopTypesZone(s.IntegrityBase).value_or(0);
  ASSERT_GT(checked, 0);

  struct Case {
    int type, oldLoop;  // КОД_ТЗ and ТИП_ШС (ТАКТИКА for a fire loop) in the old file
    int loop, delay;    // parameters 400 and 406 after the import
  };
  const Case cases[] = {{1, 0, 3, 0}, {1, 1, 3, 1}, {1, 2, 2, 0}, {1, 3, 3, 0}, {2, 1, 1, 0}};
  {
    using core::testing::Put;
    db::Database old = core::testing::MakeLegacyFile(folder.filePath("Local.qdx").toStdString());
    Put(old, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, 90, "Склад"});
    Put(old, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА", {1, 1, 3, 90});
    Put(old, "ПРИБОР_МЕРКАН",
        "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
        {1, 0, 0, 0, 0, 0, 0, 0});
    Put(old, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {1, 1, 2, 1});
    for (int k = 1; k <= 4; ++k) Put(old, "ПЦН", "КОД_ПЦН, КОД_БЛОКА, КОД_РЕЖИМА, НОМЕР_ПЦН", {k, 1, 0, k});
    Put(old, "РАЗДЕЛ", "КОД_РАЗДЕЛА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ", {1, 1, 1, "Склад"});
    int number = 1;
    for (const Case& c : cases) {
      Put(old, "ЗОНА", "КОД_ЗОНЫ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, КРУГЛОСУТОЧНАЯ, КОД_ПЦН",
          {number, 1, 1, c.type, number, false, 2});
      Put(old, "ЗОНА_МЕРКАН", "КОД_ЗОНЫ, ТИП_ШС, ТАКТИКА, ТИХ_ТРЕВОГА, ЗАДЕРЖКА",
          {number, c.type == 1 ? c.oldLoop : 0, c.type == 1 ? 2 : c.oldLoop, 1, 0});
      ++number;
    }
  }
  s.DataFolder = folder.path().toStdString();
  {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbYes);
    ASSERT_TRUE(core::OfferLegacyImport(s, fixtures::ShippedConnect()));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8(core::kLegacyFoundQuestion)});
  }
  core::LegacyBase().Close();

  const int panel = One("SELECT MAX(КОД_ПРИБОРА) FROM ПРИБОР").ToLong();
  EXPECT_GT(One("SELECT MIN(КОД_ЗОНЫ) FROM ЗОНА WHERE КОД_ПРИБОРА=" + std::to_string(panel)).ToLong(), checked)
      << "the imported zones lie above the record of zones checked";
  auto zone = [&](int number) {
    return One("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE НОМЕР_ЗОНЫ=" + std::to_string(number) +
               " AND КОД_ПРИБОРА=" + std::to_string(panel))
        .ToLong();
  };
  // Loops 1 and 2 differ from loop 4 (a standard loop as stored) in the
  // loop type alone, and the entry loop in its entry delay.
  const model::Image standard = ZoneImage(zone(4));
  int number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("loop " + std::to_string(number));
    const model::Image image = ZoneImage(zone(number));
    EXPECT_EQ(Value(image, kLoopType), c.loop);
    EXPECT_EQ(Value(image, kEntryDelay), c.delay);
    if (c.type == 1) {
      EXPECT_EQ(image, With(With(standard, kLoopType, c.loop), kEntryDelay, c.delay));
    }
    ++number;
  }

  const auto built = Build(4, panel);
  ASSERT_TRUE(built.ok()) << built.error;
  std::vector<std::uint8_t> readBack = built.bytes;  // the signature at bytes 0 and 1
  readBack[0] = readBack[1];
  readBack[1] = readBack[2];
  readBack[2] = 0;
  const ImportedPanel read = DecodeReadBackImage(readBack);
  number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("loop " + std::to_string(number));
    const ImportedZone* z = nullptr;
    for (const ImportedZone& r : read.zones)
      if (r.number == number) z = &r;
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->zoneType, c.type);
    int decoded = -1;
    for (const auto& [parametr, value] : z->parameters)
      if (parametr == kLoopType) decoded = value;
    EXPECT_EQ(decoded, c.loop);
    ++number;
  }
  ExpectDataFileWhole(s.IntegrityBase);
  s.IntegrityBase.Close();
}

}  // namespace
}  // namespace vx::image
