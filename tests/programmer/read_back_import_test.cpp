// A file read back through the programmer window, handed to the program's
// importer as app/ventrix.cpp installs it: the image becomes a panel of the
// selected site, and its node is selected in the tree.
#include <gtest/gtest.h>

#include "image/panel_import.h"
#include "programmer_fixture.h"

namespace vx::programmer::testing {
namespace {

TEST_F(ProgrammerTest, AFileReadBackBecomesAPanelOfTheSelectedSite) {
  SetImageImporter([](std::int32_t site) { image::ImportPanelImage(site); });
  tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  SelectPanel(0, 0, 2);
  // A type-13 image: zone 1 a security zone, key 1 of the partition of zones
  // 1 to 3.
  test::ProgBytes file(1168, 0);
  file[0] = 'C';
  file[1] = '3';
  file[16] = 0x20;
  file[144] = 0x01;
  file[151] = 2;
  file[152] = 0x07;
  emulator_->SetFile(5, file);
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 0);
  ReadBackFromProgrammer();
  EXPECT_TRUE(boxes.Texts().empty());

  const std::int64_t panel = One("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР").ToLong();
  const std::string p = std::to_string(panel);
  EXPECT_EQ(One("SELECT КОД_ОБЪЕКТА FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p).ToLong(), 2);
  EXPECT_EQ(One("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p).ToLong(), 13);
  EXPECT_EQ(One("SELECT Count(*) FROM ЗОНА WHERE КОД_ТЗ=1 AND КОД_ПРИБОРА=" + p).ToLong(), 1);
  EXPECT_EQ(One("SELECT Count(*) FROM ЗОНА WHERE КОД_ПРИБОРА=" + p).ToLong(), 3);
  EXPECT_EQ(One("SELECT Count(*) FROM КЛЮЧИ INNER JOIN [Р-К] ON КЛЮЧИ.КОД_КЛЮЧА=[Р-К].КОД_КЛЮЧА WHERE "
                "КОД_ПРИБОРА=" +
                p)
                .ToLong(),
            1);
  ui::TreeNode* selected = tree().SelectedNode();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Key().toStdString(), "B2" + model::FormatNodeCode(2) + model::FormatNodeCode(panel));
}

}  // namespace
}  // namespace vx::programmer::testing
