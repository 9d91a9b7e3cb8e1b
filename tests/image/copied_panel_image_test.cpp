// A copied panel programs as its source did, whatever becomes of the source:
// the copy's relays start from the copy's own partitions.
#include <gtest/gtest.h>

#include "image/image_fixture.h"
#include "library/copy_panel.h"
#include "model/progress.h"

namespace vx::image {
namespace {

class CopiedPanelImage : public testing::ImageDbTest {
 public:
  // Panel 10 (type 10): its central block 1 with partitions 1 (number 3)
  // and 2 (number 7) and outputs 1..4; on its relay block 2 relay 25 starts
  // from partition 2 and relay 26 from partition 30 of panel 20.
  void SetUp() override {
    ImageDbTest::SetUp();
    Panel(10, 10, 2);
    Panel(20, 10, 2);
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 1, 10, 8, 1)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (2, 1, 10, 12, 2)");
    Partition(1, 10, 3);
    Partition(2, 10, 7);
    Partition(30, 20, 5);
    for (int k = 1; k <= 4; ++k) Output(100 + k, 10, k, 1, 0);
    Output(200, 10, 25, 9, 0, {{523, 2}, {522, 2}});
    Output(201, 10, 26, 9, 0, {{523, 0}, {522, 30}});
    Exec("UPDATE РАЗДЕЛ SET КОД_БЛОКА=1 WHERE КОД_ПРИБОРА=10");
    Exec("UPDATE ВЫХОД SET КОД_БЛОКА=1 WHERE КОД_ВЫХОДА<200");
    Exec("UPDATE ВЫХОД SET КОД_БЛОКА=2 WHERE КОД_ВЫХОДА>=200");
  }
};

TEST_F(CopiedPanelImage, TheCopysRelaysStartFromItsOwnPartitionsOnceTheSourceIsGone) {
  const auto source = BuildFixedPanelImage(10);
  ASSERT_TRUE(source.ok()) << source.error;
  ASSERT_EQ(+source.bytes[65], 7 + 128) << "relay 25: partition 7, logic 2";
  ASSERT_EQ(+source.bytes[67], 5) << "relay 26: partition 5 of the other panel";

  const std::int32_t copy = library::CopyPanel(10, model::NoProgress());
  ASSERT_GT(copy, 20);
  for (const char* table : {"ВЫХОД", "РАЗДЕЛ", "БЛОК", "ПРИБОР"})
    Exec(std::string("DELETE FROM ") + table + " WHERE КОД_ПРИБОРА=10");

  const auto copied = BuildFixedPanelImage(copy);
  ASSERT_TRUE(copied.ok()) << copied.error;
  std::vector<std::uint8_t> expected = source.bytes;
  expected[67] = 0;  // a partition of another panel has no copy: none
  expected[527] = copied.bytes[527];
  EXPECT_EQ(copied.bytes, expected);
  EXPECT_EQ(+copied.bytes[65], 7 + 128);
  // The copy names its own partition 7 (not the source's, now gone).
  EXPECT_EQ(One("SELECT Count(*) FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=7 AND КОД_ПРИБОРА=" + std::to_string(copy)).ToLong(),
            1);
  // It was never programmed: marked changed, as a new panel is.
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(copy)).ToLong(), 1);
}

}  // namespace
}  // namespace vx::image
