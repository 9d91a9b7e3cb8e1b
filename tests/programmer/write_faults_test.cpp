// A write into the emulated programmer whose answers go astray: for every
// file size the programmer window writes, an answer lost, garbled or never
// given at the first, a middle and the last block ends either in a whole,
// correct file and the panel marked written, or in a failure that marks
// nothing written and leaves no file longer than the image. A write that
// fails once the programmer may have begun the file marks the panel changed
// (the file may hold part of an image); one that fails before leaves the
// marks as they were.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>
#include <set>
#include <tuple>

#include "library/panel_marks.h"
#include "library/panel_status.h"
#include "model/panel_image_size.h"
#include "programmer_fixture.h"

namespace vx::programmer::testing {
namespace {

using Texts = std::vector<QString>;
QString T(const char* text) { return QString::fromUtf8(text); }

// Every panel type whose image the programmer window writes.
std::vector<int> ProgrammerTypes() {
  std::vector<int> types;
  for (int type = 0; type <= 64; ++type)
    if (model::PanelImageSize(type, model::ImageUse::ProgrammerFile)) types.push_back(type);
  return types;
}

// The two signature characters an image of the type carries at bytes 1 and
// 2 (type 17 carries none: its bytes 1 and 2 are the panel's mode and entry
// delay, here as the card makes the panel).
std::pair<char, char> SignatureOf(int type) {
  static const std::map<int, std::pair<char, char>> kSignatures = {
      {8, {'1', '6'}},  {9, {'2', '4'}},  {10, {'M', 'D'}}, {13, {'C', '3'}}, {14, {'C', '5'}},
      {15, {'C', '6'}}, {16, {'C', '8'}}, {17, {0, 30}},    {22, {'M', 'G'}},
  };
  const auto it = kSignatures.find(type);
  return it == kSignatures.end() ? std::pair{'Z', 'Z'} : it->second;
}

class WriteFixture : public ProgrammerTest {
 protected:
  void SetUp() override {
    ProgrammerTest::SetUp();
    library::SetPanelMarksListener([this](std::int32_t panel) { told_.push_back(panel); });
    library::SetPanelStatusRefresh([this] { ++cardRefreshes_; });
  }
  void TearDown() override {
    library::SetPanelMarksListener({});
    library::SetPanelStatusRefresh({});
    ProgrammerTest::TearDown();
  }

  // Writes the image of `type` into file 1 of a fresh emulator that
  // misbehaves as asked; returns the messages shown.
  Texts Write(int type, test::Fault fault, std::uint8_t command, int skip, int times, int graceMs,
              std::function<void(FFlesh*)> during = {}) {
    emulator_ = std::make_unique<test::ProgrammerEmulator>();
    core::ComPorts()[3] = emulator_->DevicePath();
    emulator_->Misbehave(fault, command, skip, times);
    SetExchangeTiming(
        {std::chrono::milliseconds(1), std::chrono::milliseconds(graceMs), std::chrono::milliseconds(3000)});
    SelectPanel(1, type);
    const auto [a, b] = SignatureOf(type);
    const int size = *model::PanelImageSize(type, model::ImageUse::ProgrammerFile);
    Built(PatternImage(static_cast<std::size_t>(size) + 1, a, b));
    told_.clear();
    cardRefreshes_ = 0;
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0, std::move(during));
    core::Shared().CurrentCommand = model::cmd::Export;
    TransferToProgrammer();
    EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr);
    return boxes.Texts();
  }

  // The marks of panel 1 before a write: written in 2020, no change since.
  void MarkWrittenLongAgo() {
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=NULL, ВРЕМЯ_ВЫГРУЗКИ=#1/2/2020 3:04:05# WHERE КОД_ПРИБОРА=1");
    Exec("DELETE FROM Journal");
  }
  long Mark() { return One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(); }
  bool ChangedTimeSet() { return !One("SELECT ВРЕМЯ_ИЗМЕНЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").IsNull(); }
  std::string WrittenYear() {
    return One("SELECT Format(ВРЕМЯ_ВЫГРУЗКИ, 'yyyy') FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToText();
  }
  long JournalRows() { return One("SELECT Count(*) FROM Journal WHERE B=10 AND C=1 AND D=2").ToLong(); }

  // Marks as they were before the write.
  void ExpectMarksUntouched() {
    EXPECT_EQ(Mark(), 0);
    EXPECT_FALSE(ChangedTimeSet());
    EXPECT_EQ(WrittenYear(), "2020");
    EXPECT_EQ(JournalRows(), 0);
    EXPECT_TRUE(told_.empty());
  }
  // Marked changed, never written; the tree and an open card are told.
  void ExpectMarkedChanged() {
    EXPECT_EQ(Mark(), 1);
    EXPECT_TRUE(ChangedTimeSet());
    EXPECT_EQ(WrittenYear(), "2020");
    EXPECT_EQ(JournalRows(), 0);
    EXPECT_EQ(told_, std::vector<std::int32_t>{1});
    EXPECT_GE(cardRefreshes_, 1);
  }

  std::vector<std::int32_t> told_;
  int cardRefreshes_ = 0;
};

// What becomes of one block's request: the answer lost or garbled (the
// programmer has stored the block), or no answer and nothing stored.
struct BlockFault {
  const char* name;
  test::Fault fault;
  bool taken;
  int graceMs;  // how long a missing answer is waited for
};
const BlockFault kBlockFaults[] = {
    {"AnswerLost", test::Fault::LostReply, true, 400},
    {"AnswerGarbled", test::Fault::BadCheck, true, 3000},
    {"BlockNeverTaken", test::Fault::Silent, false, 400},
};

class WriteFaults : public WriteFixture, public ::testing::WithParamInterface<std::tuple<int, int>> {};
class WriteMarks : public WriteFixture {};

TEST_P(WriteFaults, AnAnswerGoneAstrayNeverEndsInSuccessWithAWrongFile) {
  const int type = std::get<0>(GetParam());
  const BlockFault& f = kBlockFaults[std::get<1>(GetParam())];
  const int size = *model::PanelImageSize(type, model::ImageUse::ProgrammerFile);
  const int blocks = size / kBlockSize;
  const auto [a, b] = SignatureOf(type);
  const library::ImageBytes image = PatternImage(static_cast<std::size_t>(size) + 1, a, b);
  const std::set<int> positions = {0, blocks / 2, blocks - 1};
  for (int position : positions) {
    SCOPED_TRACE(std::string(f.name) + " at block " + std::to_string(position) + " of " + std::to_string(blocks));
    MarkWrittenLongAgo();
    const Texts texts = Write(type, f.fault, WriteBlock, position, 1, f.graceMs);
    ASSERT_EQ(texts.size(), 1u);
    const test::ProgBytes file = emulator_->File(1);
    // Every block goes out once, and none from beyond the image.
    EXPECT_EQ(emulator_->CountOf(WriteBlock), blocks);
    EXPECT_LE(file.size(), static_cast<std::size_t>(size));
    const bool last = position == blocks - 1;
    if (f.taken && !last) {
      // The file is whole: the verification proves it.
      EXPECT_EQ(texts[0], T(kWrittenText));
      ASSERT_EQ(file.size(), static_cast<std::size_t>(size));
      EXPECT_TRUE(std::equal(file.begin(), file.end(), image.begin()));
      EXPECT_EQ(Mark(), 0);
      EXPECT_EQ(JournalRows(), 1);
      continue;
    }
    EXPECT_NE(texts[0], T(kWrittenText));
    if (last) {
      // The next attempt would carry a block from beyond the image.
      EXPECT_TRUE(texts[0].startsWith(QStringLiteral("SendPocket error!\n"))) << texts[0].toStdString();
      const QString reason = texts[0].mid(18);
      EXPECT_FALSE(reason.isEmpty());
      EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << reason.toStdString();
    }
    ExpectMarkedChanged();
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  return "Type" + std::to_string(std::get<0>(info.param)) + "_" + kBlockFaults[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryProgrammerFile, WriteFaults,
                         ::testing::Combine(::testing::ValuesIn(ProgrammerTypes()),
                                            ::testing::Range(0, static_cast<int>(std::size(kBlockFaults)))),
                         CaseName);

// The image sizes the window writes: every one of the table's.
TEST(ProgrammerFileSizes, TheTableCoversEveryTypeTheWindowWrites) {
  EXPECT_EQ(ProgrammerTypes(), (std::vector<int>{8, 9, 10, 13, 14, 15, 16, 17, 22}));
}

TEST_F(WriteMarks, AWriteThatFailsOnceBegunMarksThePanelChangedAndOneThatFailsBeforeDoesNot) {
  using test::Fault;
  struct Case {
    const char* name;
    Fault fault;
    std::uint8_t command;
    int skip, times;
    const char* message;
    bool changed;
    int graceMs = 3000;
  };
  const Case cases[] = {
      {"the open refused", Fault::Refuse, OpenForWrite, 0, -1, kFailureText, false},
      {"three refusals of the fifth block", Fault::Refuse, WriteBlock, 4, 3, kFailureText, true},
      {"garbled answers from the third block on", Fault::BadCheck, WriteBlock, 2, -1, kFailureText, true},
      {"the open's answers lost", Fault::LostReply, OpenForWrite, 0, -1, kFailureText, true, 400},
      {"a block the programmer never took", Fault::Silent, WriteBlock, 5, 1, kVerifyFailedText, true, 400},
      {"the close refused for ever", Fault::Refuse, CloseFile, 0, -1, kFailureText, true},
      {"the read-back refused", Fault::Refuse, OpenForRead, 0, -1, kFailureText, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkWrittenLongAgo();
    EXPECT_EQ(Write(8, c.fault, c.command, c.skip, c.times, c.graceMs), Texts{T(c.message)});
    if (c.changed)
      ExpectMarkedChanged();
    else
      ExpectMarksUntouched();
  }
}

TEST_F(WriteMarks, AProgrammerPulledOutMidWriteLeavesThePanelChanged) {
  MarkWrittenLongAgo();
  const Texts texts = Write(8, test::Fault::None, 0, 0, 0, 3000, [this](FFlesh*) { emulator_.reset(); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("SendPocket error!\n")));
  ExpectMarkedChanged();
}

TEST_F(WriteMarks, AWriteRefusedBeforeItBeginsLeavesTheMarks) {
  MarkWrittenLongAgo();
  // No programmer on any port.
  core::ComPorts()[3] = "/nonexistent/vx-programmer-com3";
  SelectPanel(1, 8);
  Built(PatternImage(2193, '1', '6'));
  {
    ui::MessageBoxScript boxes;
    core::Shared().CurrentCommand = model::cmd::Export;
    TransferToProgrammer();
    EXPECT_EQ(boxes.Texts(), Texts{T(kNotFoundText)});
  }
  ExpectMarksUntouched();
  // An image shorter than its file.
  MarkWrittenLongAgo();
  core::ComPorts()[3] = emulator_->DevicePath();
  Built(PatternImage(100, '1', '6'));
  {
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0);
    TransferToProgrammer();
    EXPECT_EQ(boxes.Texts(), Texts{T(kShortImageText)});
  }
  ExpectMarksUntouched();
}

}  // namespace
}  // namespace vx::programmer::testing
