// Writing, verifying and reading files of the emulated programmer through
// FFlesh: the panel is marked written only after a verified write, a read
// is imported only when it is whole, and every misbehaviour of the
// programmer ends in a message with the window gone.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <cstdlib>

#include "model/panel_image_size.h"
#include "platform/ui/title_room.h"
#include "programmer_fixture.h"

namespace vx::programmer::testing {
namespace {

using Texts = std::vector<QString>;
// Turns the UTF-8 message constants into QString, so they compare with the texts the message-box
// script collects.
QString T(const char* text) { return QString::fromUtf8(text); }

// The window sizes the file by the selected panel's type on opening: the
// types the programmer serves, and 0 for every other.
TEST_F(ProgrammerTest, TheWindowTakesTheImageLengthOfEveryPanelType) {
  // Types 0 to 23 in both directions; a type with no programmer-file size must open with size 0.
  for (int type = 0; type <= 23; ++type) {
    SCOPED_TRACE(type);
    SelectPanel(1, type);
    for (bool write : {true, false}) {
      // Set before each load, since the window takes its size on opening; a finished write leaves
      // it false, as the type-8 test checks.
      ProgrammerWriteMode() = write;
      auto* window = ui::LoadForm<FFlesh>();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->ExportSize(), model::PanelImageSize(type, model::ImageUse::ProgrammerFile).value_or(0));
      ui::UnloadForm(window);
    }
  }
}

TEST_F(ProgrammerTest, AType8ImageIsWrittenToFile1VerifiedAndThePanelMarked) {
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  // In write mode index 0 of the file list is file 1; the chosen-file test shows index 3 giving
  // file 4.
  RunWhenShown(modal, 0);
  ExportToProgrammerItem();

  EXPECT_EQ(modal.Shown(), QStringList{"FFlesh"});
  EXPECT_EQ(boxes.Texts(), Texts{T(kWrittenText)});
  EXPECT_EQ(goCaption_, QStringLiteral("Записать"));
  EXPECT_EQ(fileItems_,
            (QStringList{"1 - (запись в ЦБ)", "2 - (запись в ЦБ)", "3 - (запись в ЦБ)", "4 - (запись в ЦБ)"}));
  // The built image is 2193 bytes and the file takes 2192 of them, 137 blocks of 16; the extra
  // byte is never written.
  const library::ImageBytes image = PatternImage(2193, '1', '6');
  const test::ProgBytes file = emulator_->File(1);
  ASSERT_EQ(file.size(), 2192u);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), image.begin()));
  EXPECT_TRUE(Written(1));
  EXPECT_FALSE(Written(2));

  // Each request starts with its length and ends with 0xFF minus the low byte of the sum: identify
  // {3, 8} sums to 11, giving 0xF4, and opening file 1 for write {4, 4, 1} sums to 9, giving 0xF6.
  const auto requests = emulator_->Requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0], (test::ProgBytes{0x03, 0x08, 0xF4}));
  EXPECT_EQ(requests[1], (test::ProgBytes{0x04, 0x04, 0x01, 0xF6}));
  // Each block is written once and read back once for the verify, and the file is closed after
  // each pass, hence two closes.
  EXPECT_EQ(emulator_->CountOf(WriteBlock), 137);
  EXPECT_EQ(emulator_->CountOf(ReadBlock), 137);
  EXPECT_EQ(emulator_->CountOf(CloseFile), 2);
  // The read-back open {4, 5, 1} names the same file 1; its sum 10 gives 0xF5.
  const auto openRead = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r[1] == OpenForRead; });
  ASSERT_NE(openRead, requests.end());
  EXPECT_EQ(*openRead, (test::ProgBytes{0x04, 0x05, 0x01, 0xF5}));
  EXPECT_FALSE(ProgrammerWriteMode());
}

TEST_F(ProgrammerTest, TheChosenFileIsTheOneWrittenAndReadBack) {
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 3);
  MerkanToProgrammerItem();
  // The second request opens file 4 for write: sum 12, check 0xF3.
  EXPECT_EQ(emulator_->Requests().at(1), (test::ProgBytes{0x04, 0x04, 0x04, 0xF3}));
  EXPECT_EQ(emulator_->File(4).size(), 2192u);
  // The mark follows the selected panel, not the file number: file 1 stays untouched and
  // Written(1) still holds.
  EXPECT_TRUE(emulator_->File(1).empty());
  EXPECT_TRUE(Written(1));
}

TEST_F(ProgrammerTest, DuringAWriteTheWindowShowsItsProgressAndCannotBeClosed) {
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  bool looked = false;
  // Runs with the write under way: progress is past 1 of 137 blocks, and every control that could
  // start, stop or redirect the exchange is disabled.
  RunWhenShown(modal, 0, [&](FFlesh* w) {
    looked = true;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Обмен данными с программатором - Запись"));
    EXPECT_GE(w->width(), ui::TitleRoom(w->windowTitle())) << "the whole caption shows";
    EXPECT_FALSE(w->bStop->isEnabled());
    EXPECT_FALSE(w->bGo->isEnabled());
    EXPECT_FALSE(w->CBNumFile->isEnabled());
    EXPECT_EQ(w->ProgressBar1->maximum(), 137);
    EXPECT_GT(w->ProgressBar1->value(), 1);
    // Esc is turned away during a write: the window must still exist right after reject.
    w->reject();  // Esc
    EXPECT_NE(ui::FindForm<FFlesh>(), nullptr);
    // A screenshot is saved only when VX_SCREENSHOT_DIR is set; the repaint makes the grab show
    // the current progress.
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
      w->repaint();
      w->grab().save(QString::fromUtf8(dir) + "/fflesh_write.png");
    }
  });
  ExportToProgrammerItem();
  EXPECT_TRUE(looked);
  EXPECT_TRUE(Written(1));
}

// One row of the write table: the fault the emulator applies to command (0 for any) after skip
// matching requests, for times requests (negative for ever), the one message expected and whether
// the panel ends marked.
struct WriteCase {
  const char* name;
  test::Fault fault;
  std::uint8_t command;
  int skip, times;
  const char* message;
  bool marked;
  // Passed as the second exchange timing; rows where a reply never comes lower it to 400 ms.
  int graceMs = 3000;
};

TEST_F(ProgrammerTest, AWriteIsMarkedOnlyWhenVerifiedAndEveryOtherEndSaysSo) {
  using test::Fault;
  // The first three rows end written: a once-refused block goes again, a block kept despite a
  // garbled reply is not stored twice (the file still matches), and a short reply to the open is
  // got past. A block met by silence is never stored, so only the verify catches it.
  const WriteCase cases[] = {
      {"the second block refused once goes again", Fault::Refuse, WriteBlock, 1, 1, kWrittenText, true},
      {"a reply lost on a kept block", Fault::BadCheck, WriteBlock, 5, 1, kWrittenText, true},
      {"a short reply to the open", Fault::ShortReply, OpenForWrite, 0, 1, kWrittenText, true},
      {"a block the programmer never took", Fault::Silent, WriteBlock, 5, 1, kVerifyFailedText, false, 400},
      {"three refusals of a block, then the close", Fault::Refuse, WriteBlock, 3, 3, kFailureText, false},
      {"bad check bytes for ever", Fault::BadCheck, WriteBlock, 0, -1, kFailureText, false},
      {"short replies for ever", Fault::ShortReply, WriteBlock, 0, -1, kFailureText, false, 400},
      {"silence after the open", Fault::Silent, 0, 2, -1, kFailureText, false, 400},
      {"the close refused for ever", Fault::Refuse, CloseFile, 0, -1, kFailureText, false},
      {"the read-back refused", Fault::Refuse, OpenForRead, 0, -1, kFailureText, false},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset before each case so the mark and journal reflect this case alone.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ВЫГРУЗКИ=NULL");
    Exec("DELETE FROM Journal");
    // A fresh emulator per case brings empty files, no recorded requests and unspent fault
    // counters; port slot 3 is pointed at its device.
    emulator_ = std::make_unique<test::ProgrammerEmulator>();
    core::ComPorts()[3] = emulator_->DevicePath();
    emulator_->Misbehave(c.fault, c.command, c.skip, c.times);
    SetExchangeTiming(
        {std::chrono::milliseconds(1), std::chrono::milliseconds(c.graceMs), std::chrono::milliseconds(3000)});
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0);
    ExportToProgrammerItem();
    EXPECT_EQ(boxes.Texts(), Texts{T(c.message)});
    EXPECT_EQ(Written(1), c.marked);
    EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr);
    // However a case ends, the number of closes stays at four or fewer.
    EXPECT_LE(emulator_->CountOf(CloseFile), 4);
    // Only a marked write is checked byte for byte against the first 2192 bytes of the image.
    if (c.marked) {
      const library::ImageBytes image = PatternImage(2193, '1', '6');
      const test::ProgBytes file = emulator_->File(1);
      ASSERT_EQ(file.size(), 2192u);
      EXPECT_TRUE(std::equal(file.begin(), file.end(), image.begin()));
    }
  }
}

TEST_F(ProgrammerTest, AType22ImageIsComparedOnlyAsFarAsItGoes) {
  SelectPanel(2, 22);
  // 2529 bytes make 158 whole blocks (2528 bytes). MG names a size of 2682, yet verifying the 2528
  // bytes written is enough.
  Built(PatternImage(2529, 'M', 'G'));
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 0);
  core::Shared().CurrentCommand = model::cmd::Export;
  TransferToProgrammer();
  EXPECT_EQ(boxes.Texts(), Texts{T(kWrittenText)});
  EXPECT_EQ(emulator_->CountOf(WriteBlock), 158);
  EXPECT_EQ(emulator_->CountOf(ReadBlock), 158);
  EXPECT_TRUE(Written(2));
}

TEST_F(ProgrammerTest, AType17ImageOfTwoBlocksIsWrittenAndVerified) {
  SelectPanel(2, 17);
  Built(PatternImage(33, 0, 30));  // no signature: mode 0 and entry delay 30, as the card makes the panel
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 0);
  core::Shared().CurrentCommand = model::cmd::Export;
  TransferToProgrammer();
  EXPECT_EQ(boxes.Texts(), Texts{T(kWrittenText)});
  // 33 bytes give two whole blocks of 16; the 33rd byte is not sent.
  EXPECT_EQ(emulator_->CountOf(WriteBlock), 2);
  EXPECT_EQ(emulator_->CountOf(ReadBlock), 2);
}

TEST_F(ProgrammerTest, AnImageShorterThanItsFileIsNotWritten) {
  // 100 bytes are short of the file size, so the image is refused before any open for write goes
  // out.
  Built(PatternImage(100, '1', '6'));
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 0);
  core::Shared().CurrentCommand = model::cmd::Export;
  TransferToProgrammer();
  EXPECT_EQ(boxes.Texts(), Texts{T(kShortImageText)});
  EXPECT_EQ(emulator_->CountOf(OpenForWrite), 0);
  EXPECT_FALSE(Written(1));
}

TEST_F(ProgrammerTest, AType13FileReadBackIsImportedIntoTheSite) {
  // Read mode lists files from 5: index 0 opens file 5, request {4, 5, 5} with check 0xF1.
  SelectPanel(0, 0, 1);
  const test::ProgBytes file = PanelFile(1168, 'C', '3');
  emulator_->SetFile(5, file);
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 0);
  ReadBackFromProgrammer();
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(goCaption_, QStringLiteral("Прочитать"));
  EXPECT_EQ(fileItems_.front(), QStringLiteral("5 - (чтение из ЦБ)"));
  EXPECT_EQ(imported_, (std::vector<std::int32_t>{1}));
  // 1168 bytes are 73 blocks; the imported image has one byte more, left 0, and the C3 signature
  // sets the panel type to 13.
  ASSERT_EQ(importedImage_.size(), 1169u);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), importedImage_.begin()));
  EXPECT_EQ(importedImage_.back(), 0);
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel), 13);
  EXPECT_EQ(emulator_->Requests().at(1), (test::ProgBytes{0x04, 0x05, 0x05, 0xF1}));
  EXPECT_EQ(emulator_->CountOf(ReadBlock), 73);
}

TEST_F(ProgrammerTest, AnM3FileReads167BlocksAndLeavesTheTailZero) {
  SelectPanel(0, 0, 2);
  emulator_->SetFile(6, PanelFile(2682, 'M', '3'));
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  // Index 1 is file 6. 2682 bytes hold 167 whole blocks (2672 bytes) and the reader stops there,
  // so bytes 2672 to 2682 of the 2683-byte image stay 0.
  RunWhenShown(modal, 1);
  ReadBackFromProgrammer();
  EXPECT_EQ(imported_, (std::vector<std::int32_t>{2}));
  ASSERT_EQ(importedImage_.size(), 2683u);
  EXPECT_EQ(emulator_->CountOf(ReadBlock), 167);
  for (std::size_t i = 2672; i < 2683; ++i) EXPECT_EQ(importedImage_[i], 0) << i;
}

// selectedType is the panel type set before reading; a file whose signature names another type
// clashes with it.
struct ReadCase {
  const char* name;
  test::ProgBytes file;
  std::int32_t selectedType;
  test::Fault fault;
  std::uint8_t command;
  int skip, times;
  const char* message;
  int graceMs = 3000;
};

TEST_F(ProgrammerTest, AReadIsImportedOnlyWhole) {
  using test::Fault;
  // A panel's file is signed at bytes 0 and 1, so clearing byte 1 puts a zero in the signature.
  test::ProgBytes zeroSignature = PanelFile(1168, 'C', '5');
  zeroSignature[1] = 0;
  // Every row ends in one message and nothing imported: an empty or short file, a refused close or
  // a lost block (which shifts the later blocks) give bad data, while silence or a refused open
  // give failure.
  const ReadCase cases[] = {
      {"an empty file", {}, 0, Fault::None, 0, 0, 0, kBadDataText},
      {"a zero in the signature", zeroSignature, 0, Fault::None, 0, 0, 0, kNoDataText},
      {"a signature outside the table", PanelFile(1168, 'Z', 'Z'), 0, Fault::None, 0, 0, 0, kNoDataText},
      {"a type-8 file over a type-9 panel", PanelFile(2192, '1', '6'), 9, Fault::None, 0, 0, 0, kTypeClashText},
      {"a file shorter than its image", PanelFile(600, 'C', '5'), 0, Fault::None, 0, 0, 0, kBadDataText},
      {"the close refused", PanelFile(1168, 'C', '5'), 0, Fault::Refuse, CloseFile, 0, -1, kBadDataText},
      {"a block lost on the way shifts the rest", PanelFile(1168, 'C', '5'), 0, Fault::BadCheck, ReadBlock, 10, 1,
       kBadDataText},
      {"silence in the middle", PanelFile(1168, 'C', '5'), 0, Fault::Silent, ReadBlock, 10, -1, kFailureText, 400},
      {"the open refused", PanelFile(1168, 'C', '5'), 0, Fault::Refuse, OpenForRead, 0, -1, kFailureText},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    imported_.clear();
    SelectPanel(0, c.selectedType, 1);
    emulator_ = std::make_unique<test::ProgrammerEmulator>();
    core::ComPorts()[3] = emulator_->DevicePath();
    emulator_->SetFile(5, c.file);
    emulator_->Misbehave(c.fault, c.command, c.skip, c.times);
    SetExchangeTiming(
        {std::chrono::milliseconds(1), std::chrono::milliseconds(c.graceMs), std::chrono::milliseconds(3000)});
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0);
    ReadBackFromProgrammer();
    EXPECT_EQ(boxes.Texts(), Texts{T(c.message)});
    EXPECT_TRUE(imported_.empty());
    EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr);
    EXPECT_LE(emulator_->CountOf(CloseFile), 4);
  }
}

// A file that ends before the size its signature names is imported as far
// as it goes when that holds a whole image of its panel type (a type-22
// image written as 2528 bytes under "MG", which names 2682); one that ends
// short of such an image, or that lost a block on the way, is refused.
TEST_F(ProgrammerTest, AReadThatEndsEarlyIsImportedWhenItHoldsAWholeImage) {
  using test::Fault;
  struct Case {
    const char* name;
    test::ProgBytes file;
    std::int32_t type;  // the panel type the signature names
    Fault fault;
    int skip;
    bool imported;
  };
  const Case cases[] = {
      {"an M3 file of a type-10 image", PanelFile(2528, 'M', '3'), 10, Fault::None, 0, true},
      {"an MG file of a type-22 image", PanelFile(2528, 'M', 'G'), 22, Fault::None, 0, true},
      {"an M3 file ending inside the image", PanelFile(2000, 'M', '3'), 10, Fault::None, 0, false},
      {"an M3 file with a block lost", PanelFile(2672, 'M', '3'), 10, Fault::BadCheck, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imported_.clear();
    importedImage_.clear();
    SelectPanel(0, 0, 1);
    emulator_ = std::make_unique<test::ProgrammerEmulator>();
    core::ComPorts()[3] = emulator_->DevicePath();
    emulator_->SetFile(5, c.file);
    // times 0 leaves the emulator faultless for the clean rows; the lost-block row garbles one
    // reply after 40 blocks.
    emulator_->Misbehave(c.fault, ReadBlock, c.skip, c.fault == Fault::None ? 0 : 1);
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0);
    ReadBackFromProgrammer();
    EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr);
    if (!c.imported) {
      EXPECT_EQ(boxes.Texts(), Texts{T(kBadDataText)});
      EXPECT_TRUE(imported_.empty());
      continue;
    }
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(imported_, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel), c.type);
    // The blocks read, then zeros up to the size the signature names.
    ASSERT_EQ(importedImage_.size(), 2683u);
    EXPECT_TRUE(std::equal(c.file.begin(), c.file.end(), importedImage_.begin()));
    EXPECT_TRUE(std::all_of(importedImage_.begin() + static_cast<std::ptrdiff_t>(c.file.size()), importedImage_.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST_F(ProgrammerTest, WithoutAnImporterAWholeReadIsNotDropped) {
  // With no importer, a whole read must still end in a message rather than vanish.
  SetImageImporter({});
  SelectPanel(0, 0, 1);
  emulator_->SetFile(5, PanelFile(1168, 'C', '8'));
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 0);
  ReadBackFromProgrammer();
  EXPECT_EQ(boxes.Texts(), Texts{T(kNoImporterText)});
}

// The programmer pulled out in the middle of a write: one "SendPocket
// error!" box, in the user's language, and the window is gone with its
// port; nothing is marked.
TEST_F(ProgrammerTest, PullingTheProgrammerOutMidWriteShowsOneBoxAndEnds) {
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  QPointer<FFlesh> window;
  // Destroying the emulator once the window shows stops its thread and takes its device away
  // mid-write.
  RunWhenShown(modal, 0, [this, &window](FFlesh* w) {
    window = w;
    emulator_.reset();
  });
  ExportToProgrammerItem();
  ASSERT_EQ(boxes.Texts().size(), 1u) << (boxes.Texts().empty() ? "" : boxes.Texts().back().toStdString());
  const QString text = boxes.Texts().front();
  EXPECT_TRUE(text.startsWith(QStringLiteral("SendPocket error!\n"))) << text.toStdString();
  // The prefix SendPocket error! with its newline is 18 characters; the rest is the reason, which
  // must hold no Latin letter.
  const QString reason = text.mid(18);
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << reason.toStdString();
  EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr);
  // The form may already be deleted, so QPointer guards the port check.
  EXPECT_TRUE(window.isNull() || !window->Port().IsOpen()) << "the port is closed";
  EXPECT_FALSE(Written(1));
}

TEST_F(ProgrammerTest, AWindowOpenedAgainStartsAfresh) {
  // The first opening fails on these refusals; the second must carry no state over from it and
  // still write once the refusals run out.
  emulator_->Misbehave(test::Fault::Refuse, WriteBlock, 0, 4);
  for (const char* expected : {kFailureText, kWrittenText}) {
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0);
    ExportToProgrammerItem();
    EXPECT_EQ(boxes.Texts(), Texts{T(expected)});
  }
  EXPECT_TRUE(Written(1));
}

}  // namespace
}  // namespace vx::programmer::testing
