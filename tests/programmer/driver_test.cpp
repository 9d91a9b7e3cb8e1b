// The export driver (the command rows of the panel's family, the target,
// the failures it reports) and the search for the programmer's port.
#include <gtest/gtest.h>

#include "core/command_registry.h"
#include "library/panel_marks.h"
#include "model/commands.h"
#include "platform/db/transaction.h"
#include "platform/serial/pseudo_terminal.h"
#include "programmer_fixture.h"

namespace vx::programmer::testing {
namespace {

using Texts = std::vector<QString>;
// Turns the library's UTF-8 message texts into QString so they compare directly with what the
// message boxes recorded.
QString T(const char* text) { return QString::fromUtf8(text); }
QString T(const std::string& text) { return QString::fromStdString(text); }

// Each case is a panel type with its command number for the key and for the programmer. Types 8
// and 9 give 3, 10 and 22 give 4, and 13 and 16 give 6, the same for both targets. Type 17 gives 0
// for the key but 9 for the programmer. Types 11, 12 and 0 give 0 for both.
TEST(ExportCommandNumbers, ByPanelTypeAndTarget) {
  struct Case {
    int type, key, programmer;
  };
  for (const Case& c : {Case{8, 3, 3}, Case{9, 3, 3}, Case{10, 4, 4}, Case{22, 4, 4}, Case{13, 6, 6}, Case{16, 6, 6},
                        Case{17, 0, 9}, Case{11, 0, 0}, Case{12, 0, 0}, Case{0, 0, 0}}) {
    EXPECT_EQ(library::ExportCommandForPanelType(c.type, library::ExportToKey), c.key) << c.type;
    EXPECT_EQ(library::ExportCommandForPanelType(c.type, library::ExportToProgrammer), c.programmer) << c.type;
  }
}

// Registering the programmer's commands owns its three items, but not the item that exports to the
// key.
TEST(ProgrammerItems, TheThreeItemsAreOwned) {
  core::CommandRegistry commands;
  RegisterProgrammerCommands(commands);
  for (model::CommandId id : {model::command::ExportToProgrammer, model::command::ProgramMerkanToProgrammer,
                              model::command::ProgramPeltanToProgrammer})
    EXPECT_TRUE(commands.HasOwner(id)) << id.name;
  EXPECT_FALSE(commands.HasOwner(model::command::ExportToKey));
}

// A type-11 panel is built exactly once, yet no window opens, no message is shown and the emulator
// receives no request.
TEST_F(ProgrammerTest, ATypeElevenPanelIsBuiltButNeverTransferred) {
  SelectPanel(3, 11, 2);
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  library::ExportPanelParameters(44, library::ExportToProgrammer);
  EXPECT_EQ(builds_, 1);
  EXPECT_TRUE(modal.Shown().isEmpty());
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(emulator_->Requests().empty());
}

// Each case fails with one message and no build. Type 99 has no family, and command 77 has no
// export rows for types 17 and 8. builds_ is reset per case because the fixture keeps counting
// across the loop.
TEST_F(ProgrammerTest, WhatCannotBeExportedIsToldAndNothingIsBuilt) {
  struct Case {
    std::int32_t type, commandNum;
    QString message;
  };
  for (const Case& c : {Case{99, 3, T(library::NoFamilyText(99))}, Case{17, 77, T(library::NoExportRowsText(17, 77))},
                        Case{8, 77, T(library::NoExportRowsText(8, 77))}}) {
    SelectPanel(1, c.type);
    builds_ = 0;
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    library::ExportPanelParameters(c.commandNum, library::ExportToProgrammer);
    EXPECT_EQ(boxes.Texts(), Texts{c.message}) << c.type;
    EXPECT_EQ(builds_, 0);
    EXPECT_TRUE(modal.Shown().isEmpty());
  }
}

// The Peltan item builds and writes the type-17 image once, in two write blocks for a 33-byte
// image. The Merkan item that follows neither builds nor shows anything, so builds_ stays at 1.
TEST_F(ProgrammerTest, TheTypeSeventeenItemWritesCommandNine) {
  SelectPanel(2, 17);
  imageLength_ = 33;
  signature_[0] = 0, signature_[1] = 30;  // no signature: mode 0 and entry delay 30, as the card makes the panel
  {
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    RunWhenShown(modal, 0);
    PeltanToProgrammerItem();
    EXPECT_EQ(boxes.Texts(), Texts{T(kWrittenText)});
    EXPECT_EQ(builds_, 1);
    EXPECT_EQ(emulator_->CountOf(WriteBlock), 2);
  }
  // Fresh scripts, so only what the Merkan item shows is recorded.
  ui::MessageBoxScript none;
  ui::ModalScript modal;
  MerkanToProgrammerItem();  // the card's Merkan menu has nothing for type 17
  EXPECT_TRUE(none.Texts().empty());
  EXPECT_TRUE(modal.Shown().isEmpty());
  EXPECT_EQ(builds_, 1);
}

// Command 33 is a second row of CommandNum 3 whose build fails. The first row still reaches the
// programmer and its message comes first. The failure is told exactly once, as the last message.
TEST_F(ProgrammerTest, ASecondRowFailingLeavesTheFirstDeliveredAndIsToldOnce) {
  Exec("INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (33, 3, 0, 3, 'Вторая')");
  failBuild_ = 33;
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  RunWhenShown(modal, 0);
  ExportToProgrammerItem();
  EXPECT_EQ(modal.Shown(), QStringList{"FFlesh"});
  EXPECT_TRUE(Written(1));
  const Texts texts = boxes.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), T(kWrittenText));
  EXPECT_EQ(texts.back(), QStringLiteral("Export command num. 33 failure!"));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("Export command num. 33 failure!")), 1);
  // Command 0 takes only the rows of CommandType 1.
  builds_ = 0;
  library::ExportPanelParameters(0, library::ExportNowhere);
  EXPECT_EQ(builds_, 1);
}

// With no key writer installed, the key target only tells that it cannot transfer. Once
// SetKeyImageTransfer installs one, the export calls it once with the built image in ExportBuffer,
// 2193 bytes here, and shows no message or window.
TEST_F(ProgrammerTest, TheKeyTargetGoesToTheKeyWriterWhenOneIsInstalled) {
  {
    ui::MessageBoxScript boxes;
    library::ExportPanelParameters(3, library::ExportToKey);
    EXPECT_EQ(boxes.Texts(), Texts{T(library::kNoKeyTransferText)});
  }
  int shown = 0;
  std::size_t imageSize = 0;
  library::SetKeyImageTransfer([&] {
    ++shown;
    imageSize = library::ExportBuffer().size();
  });
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  library::ExportPanelParameters(3, library::ExportToKey);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(imageSize, 2193u);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(modal.Shown().isEmpty());
}

TEST_F(ProgrammerTest, AnUnpluggedProgrammerIsToldForEachRowAndNothingIsWritten) {
  Exec("INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (33, 3, 0, 3, 'Вторая')");
  // The emulator answers no identity, so every row's search fails. That gives two not-found
  // messages for the two rows of CommandNum 3, the first a critical box with its own title, and no
  // window remains.
  emulator_->Misbehave(test::Fault::NoIdentity);
  SetExchangeTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  ExportToProgrammerItem();
  EXPECT_EQ(boxes.Texts(), (Texts{T(kNotFoundText), T(kNotFoundText)}));
  EXPECT_EQ(boxes.Shown().front().title, T(kNotFoundTitle));
  EXPECT_EQ(boxes.Shown().front().icon, ui::vbCritical);
  EXPECT_TRUE(modal.Shown().isEmpty());
  EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr);
  EXPECT_FALSE(Written(1));
}

// First pass: COM3 names a path that cannot be opened and COM16 names the emulator, so the search
// settles on an open port 16. Second pass: COM15 opens but stays silent, the search fails with one
// message, and the emulator gets no new request, so COM16 was never probed.
TEST_F(ProgrammerTest, TheSearchProbesComSixteenOnlyWhenComFifteenCannotBeOpened) {
  SetExchangeTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  core::ComPorts()[3] = "/nonexistent/vx-programmer-com3";
  core::ComPorts()[16] = emulator_->DevicePath();
  {
    FFlesh* w = ui::LoadForm<FFlesh>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->FindPort());
    EXPECT_EQ(w->Port().PortNumber(), 16);
    EXPECT_TRUE(w->Port().IsOpen());
    ui::UnloadForm(w);
  }
  serial::PseudoTerminal silent;  // COM15 is there but nothing answers on it
  core::ComPorts()[15] = silent.DevicePath();
  const std::size_t before = emulator_->Requests().size();
  ui::MessageBoxScript boxes;
  FFlesh* w = ui::LoadForm<FFlesh>();
  EXPECT_FALSE(w->FindPort());
  EXPECT_FALSE(w->Port().IsOpen());
  EXPECT_EQ(boxes.Texts(), Texts{T(kNotFoundText)});
  EXPECT_EQ(emulator_->Requests().size(), before);
}

// Only the identity's length is varied here: replies of 6, 4 and 3 bytes are not taken as the
// programmer, while 7 and 9 bytes are.
TEST_F(ProgrammerTest, AnIdentityTooShortToTestIsNotTheProgrammer) {
  SetExchangeTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  struct Case {
    test::ProgBytes identity;
    bool found;
  };
  for (const Case& c : {Case{{6, 8, 'U', 0, 0, 0}, false}, Case{{4, 8, 'U', 0}, false}, Case{{3, 8, 'U'}, false},
                        Case{{7, 8, 'U', 0, 0, 0, 0}, true}, Case{{9, 0, 8, 0, 'U', 0, 'S', 0, 0}, true}}) {
    emulator_->SetIdentity(c.identity);
    ui::MessageBoxScript boxes;
    FFlesh* w = ui::LoadForm<FFlesh>();
    EXPECT_EQ(w->FindPort(), c.found) << c.identity.size();
    ui::UnloadForm(w);
  }
}

// The panel is marked written only with what the file holds: a change saved
// while the image goes to the programmer (a card's save, the panel card's)
// keeps the panel marked changed, with no journal row of a write, and the
// user is told that it must be programmed again.
TEST_F(ProgrammerTest, AChangeSavedDuringTheTransferKeepsThePanelMarkedChanged) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing changed", [] {}},
      {"a card's save",
       [] {
         db::Transaction t(core::Shared().LocalBase);
         core::Shared().LocalBase.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ='Склад 2' WHERE КОД_ОБЪЕКТА=1");
         library::WritePanelChangedMark(1);
         t.Commit();
       }},
      {"the panel card's save", [] { library::WritePanelChangedFlag(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case counts as a change unless it is the empty one, and every expectation below branches
    // on it.
    const bool changed = std::string(c.name) != "nothing changed";
    // Each case starts from a panel marked changed with an empty journal, so the mark and the row
    // count reflect this case alone.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ВЫГРУЗКИ=NULL WHERE КОД_ПРИБОРА=1");
    Exec("DELETE FROM Journal");
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    // The change runs while the programmer window is shown, that is, after the image was built but
    // before the panel could be marked written.
    RunWhenShown(modal, 0, [&](FFlesh*) { c.change(); });
    core::Shared().CurrentCommand = model::cmd::Export;
    library::ExportPanelParameters(3, library::ExportToProgrammer);
    // After a change, one box holds the written text, a line break, then the note that the panel
    // changed since it was built. Such a panel keeps ЗАПИСЬ at 1 and gets no journal row with
    // B=10.
    EXPECT_EQ(boxes.Texts(), Texts{changed ? T(kWrittenText) + QStringLiteral("\n") + T(library::kChangedSinceBuiltText)
                                           : T(kWrittenText)});
    EXPECT_EQ(Written(1), !changed);
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), changed ? 1 : 0);
    EXPECT_EQ(One("SELECT Count(*) FROM Journal WHERE B=10").ToLong(), changed ? 0 : 1);
  }
}

}  // namespace
}  // namespace vx::programmer::testing
