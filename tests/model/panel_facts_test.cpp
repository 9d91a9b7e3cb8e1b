// The facts about a panel that several subsystems read: the image length of
// each panel type and the layout of the access schedule.
#include <gtest/gtest.h>

#include <optional>

#include "model/panel_image_size.h"
#include "model/schedule_layout.h"

namespace vx::model {
namespace {

// Every panel type the system knows, and what the image builder, the key
// window and the programmer window each give it.
struct ImageSizeCase {
  int type;
  std::optional<int> build, key, programmer;
};
constexpr std::nullopt_t no = std::nullopt;
const ImageSizeCase kImageSizeCases[] = {
    {0, no, no, no},        {1, no, 512, no},       {2, no, 512, no},       {3, no, 512, no},
    {4, no, 512, no},       {5, no, 512, no},       {6, no, 512, no},       {7, no, 512, no},
    {8, 2192, 2192, 2192},  {9, 2192, 2192, 2192},  {10, 2528, 2528, 2528}, {11, no, no, no},
    {12, no, no, no},       {13, 1168, 1168, 1168}, {14, 1168, 1168, 1168}, {15, 1168, 1168, 1168},
    {16, 1168, 1168, 1168}, {17, no, no, 32},       {18, no, 1168, no},     {19, no, no, no},
    {20, no, no, no},       {21, no, no, no},       {22, 2528, 2528, 2528}, {23, no, no, no},
};

TEST(PanelImageSize, GivesEachPanelTypeOneLengthWhereverItIsFixed) {
  for (const ImageSizeCase& c : kImageSizeCases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(PanelImageSize(c.type, ImageUse::Build), c.build);
    EXPECT_EQ(PanelImageSize(c.type, ImageUse::KeyWrite), c.key);
    EXPECT_EQ(PanelImageSize(c.type, ImageUse::ProgrammerFile), c.programmer);
  }
  // The three users never disagree on a type they all size, whatever the
  // number: a type without a row has no length anywhere.
  for (int type = -1; type <= 300; ++type) {
    std::optional<int> seen;
    for (ImageUse use : {ImageUse::Build, ImageUse::KeyWrite, ImageUse::ProgrammerFile}) {
      const std::optional<int> size = PanelImageSize(type, use);
      if (!size) continue;
      if (seen) {
        EXPECT_EQ(*size, *seen) << "type " << type;
      }
      seen = size;
    }
    if (type > 23 || type < 1) {
      EXPECT_FALSE(seen) << "type " << type;
    }
  }
}

TEST(PanelImageSize, GivesTheKeyWriterImagesWhoseLastPageHasTheTailOfTheirFamily) {
  // Images written onto a key in pages of 24 bytes end in 8 bytes (types 8,
  // 9, 10, 22) or 16 bytes (type 18).
  for (int type : {8, 9, 10, 22}) EXPECT_EQ(*PanelImageSize(type, ImageUse::KeyWrite) % 24, 8) << type;
  EXPECT_EQ(*PanelImageSize(18, ImageUse::KeyWrite) % 24, 16);
}

TEST(ScheduleLayout, PutsTheThreeSectionsEndToEndOverTheWholeImage) {
  struct Case {
    ScheduleSectionKind kind;
    int offset, length, recordSize, recordCount;
  };
  int end = 0;
  for (const Case& c :
       {Case{ScheduleSectionKind::Dated, 0, 465, 15, 31}, Case{ScheduleSectionKind::Holiday, 465, 99, 99, 1},
        Case{ScheduleSectionKind::Weekly, 564, 588, 84, 7}}) {
    const ScheduleSectionLayout l = ScheduleLayoutOf(c.kind);
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(l.offset, c.offset);
    EXPECT_EQ(l.length, c.length);
    EXPECT_EQ(l.recordSize, c.recordSize);
    EXPECT_EQ(l.recordCount, c.recordCount);
    EXPECT_EQ(l.recordSize * l.recordCount, l.length);
    EXPECT_EQ(l.offset, end);
    end = l.offset + l.length;
  }
  EXPECT_EQ(static_cast<std::size_t>(end), kScheduleImageSize);
  EXPECT_EQ(kScheduleImageSize, 1152u);
}

}  // namespace
}  // namespace vx::model
