// Images the program's own builder makes from a data file holding full
// panels, written into the emulated programmer through the "в программатор"
// items, for every panel type the programmer takes: the file holds the
// image's bytes, the verification reads them back, and only then is the
// panel marked written. A type-17 image carries no signature: its bytes 1
// and 2 are the panel's mode and entry delay, and 0 is a value of each (a
// panel as the card makes it starts 9 0 30 30). Every other type's image
// carries its type's signature at bytes 1 and 2: one without it is not
// written, and a file that reads back with zeros there holds no data.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/command_registry.h"
#include "fixtures/every_panel.h"
#include "image/full_panels.h"
#include "image/panel_image.h"
#include "model/commands.h"
#include "model/panel_image_size.h"
#include "programmer_fixture.h"

namespace vx::programmer::testing {
namespace {

using Texts = std::vector<QString>;
QString T(const char* text) { return QString::fromUtf8(text); }

// A panel of a type, and what its first bytes are made of.
struct BuiltCase {
  const char* name;
  int type;
  enum Panel { Full, FullModeAndDelayZero, AsTheCardMakesIt } panel;
};

void PrintTo(const BuiltCase& c, std::ostream* out) { *out << c.name; }

const BuiltCase kBuiltCases[] = {
    {"Type8", 8, BuiltCase::Full},
    {"Type9", 9, BuiltCase::Full},
    {"Type10", 10, BuiltCase::Full},
    {"Type13", 13, BuiltCase::Full},
    {"Type14", 14, BuiltCase::Full},
    {"Type15", 15, BuiltCase::Full},
    {"Type16", 16, BuiltCase::Full},
    {"Type17", 17, BuiltCase::Full},
    {"Type17ModeAndEntryDelayZero", 17, BuiltCase::FullModeAndDelayZero},
    {"Type17AsTheCardMakesIt", 17, BuiltCase::AsTheCardMakesIt},
    {"Type22", 22, BuiltCase::Full},
};

class BuiltImages : public ProgrammerTest, public ::testing::WithParamInterface<BuiltCase> {
 protected:
  // The items run as the menus, the panel card and the reminder's "ДА" run
  // them: through the registry the main window resolved.
  void SetUp() override {
    ProgrammerTest::SetUp();
    image::InstallPanelImageBuilder();
    RegisterProgrammerCommands(commands_);
    core::SetActiveCommands(&commands_);
  }
  void TearDown() override {
    core::SetActiveCommands(nullptr);
    ProgrammerTest::TearDown();
  }

  // Writes the case's panel into the data file; its code.
  std::int32_t WritePanel(const BuiltCase& c) {
    if (c.panel == BuiltCase::AsTheCardMakesIt) {
      fixtures::every_panel::NewPanel(c.type, 0);
      return static_cast<std::int32_t>(One("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР").ToLong());
    }
    image::testing::FullPanelWriter(core::Shared().LocalBase).Write(image::testing::FullPanelWriter::ShapeOf(c.type));
    const std::int32_t code = image::testing::FullPanelCode(c.type);
    if (c.panel == BuiltCase::FullModeAndDelayZero) {
      Exec("UPDATE ПРИБОР SET РЕЖИМ=0 WHERE КОД_ПРИБОРА=" + std::to_string(code));
      db::Database& db = core::Shared().LocalBase;
      model::Image data = One("SELECT ДАННЫЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(code)).AsBytes();
      const auto delay = model::FindParametrField(db, 2);
      EXPECT_TRUE(delay);
      if (delay) model::WriteParametrValue(data, delay->offset, delay->typeValue, delay->sizeValue, 0);
      db.Execute("UPDATE ПРИБОР SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=?", {db::Value(data), code});
    }
    return code;
  }

  // The image the program's builder makes of the panel.
  library::ImageBytes BuiltImage(std::int32_t panel, int type) {
    const std::int32_t command = static_cast<std::int32_t>(
        One("SELECT CommandID FROM ExportCommand WHERE CommandNum=" +
            std::to_string(library::ExportCommandForPanelType(type, library::ExportToProgrammer)) +
            " AND ArrayID=(SELECT ArrayID FROM ТИП_ПРИБОРА WHERE КОД_ТП=" + std::to_string(type) + ")")
            .ToLong());
    const library::PanelImageResult r = image::BuildImage(command, {panel, 0});
    EXPECT_TRUE(r.ok()) << r.error;
    return r.bytes;
  }

  // Runs the exchange that `start` opens, the window's first file chosen.
  Texts Run(const std::function<void()>& start) {
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0);
    start();
    EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr);
    return boxes.Texts();
  }

  core::CommandRegistry commands_;

  long Mark(std::int32_t panel) {
    return One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(panel)).ToLong();
  }
  long WrittenRows(std::int32_t panel) {
    return One("SELECT Count(*) FROM Journal WHERE B=10 AND C=" + std::to_string(panel) + " AND D=2").ToLong();
  }
};

TEST_P(BuiltImages, AreWrittenVerifiedAndMarkedOnlyWhenTheFileHoldsThem) {
  const BuiltCase& c = GetParam();
  const std::int32_t panel = WritePanel(c);
  ASSERT_FALSE(HasFatalFailure());
  SelectPanel(panel, c.type, 1);
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ВЫГРУЗКИ=NULL");
  const std::size_t size = static_cast<std::size_t>(*model::PanelImageSize(c.type, model::ImageUse::ProgrammerFile));
  const std::size_t blocks = size / kBlockSize;
  const library::ImageBytes image = BuiltImage(panel, c.type);
  ASSERT_GE(image.size(), size);
  const std::optional<std::size_t> at = SignatureOffset(true, c.type);
  if (c.type == 17) {
    EXPECT_FALSE(at) << "a type-17 image carries no signature";
    EXPECT_EQ(image[0], 9);
    if (c.panel != BuiltCase::Full) EXPECT_EQ(image[1], 0) << "mode 0";
    if (c.panel == BuiltCase::FullModeAndDelayZero) EXPECT_EQ(image[2], 0) << "no entry delay";
    if (c.panel == BuiltCase::AsTheCardMakesIt) EXPECT_EQ(image[2], 30) << "the default entry delay";
  } else {
    ASSERT_TRUE(at);
    const ImageSignature* s = FindSignature(image[*at], image[*at + 1]);
    ASSERT_NE(s, nullptr) << "the builder signs the image";
    EXPECT_EQ(s->panelType, c.type);
  }

  // The image as built, through the panel card's item (the reminder's "ДА"
  // runs the same).
  {
    SCOPED_TRACE("the image as built");
    const model::CommandId item =
        c.type == 17 ? model::command::ProgramPeltanToProgrammer : model::command::ProgramMerkanToProgrammer;
    const Texts texts = Run([&] { EXPECT_TRUE(core::RunCommand(item)); });
    EXPECT_EQ(texts, Texts{T(kWrittenText)});
    const test::ProgBytes file = emulator_->File(1);
    ASSERT_EQ(file.size(), size);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), image.begin()));
    EXPECT_EQ(emulator_->CountOf(WriteBlock), static_cast<int>(blocks));
    EXPECT_EQ(emulator_->CountOf(ReadBlock), static_cast<int>(blocks));
    EXPECT_EQ(emulator_->BadRequests(), 0);
    EXPECT_EQ(Mark(panel), 0);
    EXPECT_EQ(WrittenRows(panel), 1);
  }

  // The same, through the context menu's item, into a programmer whose file
  // then reads back as zeros: nothing is marked written, and the panel is
  // marked changed (its file may hold anything).
  {
    SCOPED_TRACE("a file that reads back as zeros");
    emulator_->Misbehave(test::Fault::ZeroData, ReadBlock);
    const Texts texts = Run([&] { EXPECT_TRUE(core::RunCommand(model::command::ExportToProgrammer)); });
    emulator_->Misbehave(test::Fault::None);
    EXPECT_EQ(texts, Texts{T(c.type == 17 ? kVerifyFailedText : kNoDataText)});
    EXPECT_EQ(Mark(panel), 1);
    EXPECT_EQ(WrittenRows(panel), 1);
  }

  // An image whose bytes 1 and 2 hold 0: a type-17 image so is written and
  // verified; any other type's lacks its signature and is not written.
  {
    SCOPED_TRACE("an image with zeros at bytes 1 and 2");
    library::ImageBytes zeros = image;
    zeros[1] = zeros[2] = 0;
    Built(zeros);
    const int opened = emulator_->CountOf(OpenForWrite);
    const Texts texts = Run([&] {
      core::Shared().CurrentCommand = model::cmd::Export;
      TransferToProgrammer();
    });
    if (c.type == 17) {
      EXPECT_EQ(texts, Texts{T(kWrittenText)});
      const test::ProgBytes file = emulator_->File(1);
      ASSERT_EQ(file.size(), size);
      EXPECT_TRUE(std::equal(file.begin(), file.end(), zeros.begin()));
      EXPECT_EQ(Mark(panel), 0);
      EXPECT_EQ(WrittenRows(panel), 2);
    } else {
      EXPECT_EQ(texts, Texts{T(kUnsignedImageText)});
      EXPECT_EQ(emulator_->CountOf(OpenForWrite), opened) << "nothing is sent";
      EXPECT_EQ(Mark(panel), 1);
      EXPECT_EQ(WrittenRows(panel), 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgrammerType, BuiltImages, ::testing::ValuesIn(kBuiltCases),
                         [](const ::testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

// The table above holds every type the programmer window writes.
TEST(BuiltImageCases, CoverEveryTypeTheWindowWrites) {
  std::vector<int> covered;
  for (const BuiltCase& c : kBuiltCases) covered.push_back(c.type);
  covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
  std::vector<int> written;
  for (int type = 0; type <= 64; ++type)
    if (model::PanelImageSize(type, model::ImageUse::ProgrammerFile)) written.push_back(type);
  EXPECT_EQ(covered, written);
}

}  // namespace
}  // namespace vx::programmer::testing
