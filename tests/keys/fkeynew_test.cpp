// The key-input window in its regimes: keys on the Touch Memory reader (the
// 1-Wire layer's keys in memory), cards from the emulated proximity reader,
// frames from the emulated USB reader, passwords typed, chosen and
// generated, and an image written onto a key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>

#include "core/command_registry.h"
#include "core/settings.h"
#include "keys/fkeynew.h"
#include "keys/key_commands.h"
#include "keys/reader_links.h"
#include "keys_fixture.h"
#include "library/key_input.h"
#include "library/panel_export.h"
#include "library/panel_image.h"
#include "library/panel_marks.h"
#include "library/panel_status.h"
#include "model/commands.h"
#include "model/panel_image_size.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "reader_emulators.h"
#include "tree/context_services.h"
#include "tree/fsubtree.h"

namespace vx::keys {
namespace {

using namespace std::chrono_literals;

// A ROM that the search regime does not find: in regime 1 the window stays open. The window reads
// its eight bytes last first, in hex, so 0C 01 02 03 04 05 06 3E gives the identifier
// "3E0605040302010C", as the cases below expect.
const onewire::Rom kNewKey = {0x0C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x3E};     // "3E0605040302010C"
// In regime 1 the search finds this ROM, which reads as "1100000000AB010C". In regime 0 the window
// closes with an empty identifier, so the selected panel already has this key.
const onewire::Rom kStoredKey = {0x0C, 0x01, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x11};  // ends like key 10

// The fixture runs on KeysDbTest's database and reaches the window through Open. The ports, waits,
// adapter, export buffer and hooks it sets are process-wide, so TearDown puts each one back for
// the next test.
class FKeyNewTest : public testing::KeysDbTest {
 protected:
  void SetUp() override {
    KeysDbTest::SetUp();
    // A fatal failure in the base setup returns here, before any global is changed.
    if (HasFatalFailure()) return;
    tree::InstallContextServices();
    // Zero pauses and short waits keep each poll and serial wait quick. Waits has three fields;
    // the USB test later shortens only `command`.
    Pauses() = {0ms, 0ms};
    Waits() = {50ms, 300ms, 100ms};
    onewire::UseAdapter(&adapter_);
    adapter_.AttachReader(1);
    // The Touch Memory reader is on port 1, which the load-time tooltip then names as "СОМ1". The
    // proximity and USB ports start unset, so a test sees only the readers it sets up itself.
    core::Ports() = {};
    core::Ports().TouchMemoryPort = 1;
    core::ComPorts().clear();
    UsbReaderPort() = 0;
    // KeyIdentifier is where the window leaves its result, so it is cleared for each test to read
    // only its own.
    library::KeyIdentifier().clear();
    // Panel 1, type 8. In the first test, the regime-2 window turns this into an image length of
    // 2192.
    Select(1, 8);
  }
  // The window is unloaded first, while the adapter it uses is still installed. Then every global
  // that SetUp or a test changed is reset, including the export buffer, its stamp and the
  // status-refresh hook.
  void TearDown() override {
    ui::UnloadForm(QStringLiteral("FKeyNew"));
    onewire::UseAdapter(nullptr);
    core::Ports() = {};
    core::ComPorts().clear();
    UsbReaderPort() = 0;
    Pauses() = {};
    Waits() = {};
    library::ExportBuffer().clear();
    library::ExportBufferStamp() = {};
    library::SetPanelStatusRefresh({});
    KeysDbTest::TearDown();
  }
  // Row 0 of column 2 of CurrentSelection holds the panel code and row 1 its type. The window
  // reads the type in the export regime, and Built reads the panel code for its stamp.
  void Select(int panel, int type) {
    core::Shared().CurrentSelection(0, 2) = panel;
    core::Shared().CurrentSelection(1, 2) = type;
  }
  // Any earlier window is unloaded, so each call gets a new one. FRegime is set inside the
  // factory, on the new object, before LoadFormWith returns it. The tests open regimes 0, 1 and 2;
  // regime 3 is reached only through bPass_Click.
  FKeyNew* Open(int regime) {
    ui::UnloadForm(QStringLiteral("FKeyNew"));
    auto* w = static_cast<FKeyNew*>(ui::LoadFormWith(QStringLiteral("FKeyNew"), [regime] {
      auto* f = new FKeyNew;
      f->FRegime = regime;
      return f;
    }));
    return w;
  }
  // Delivers what waits on a serial reader's port to its receive handler.
  static void Deliver(FKeyNew* w, serial::CommPort& port, bool usb) {
    // This waits up to two seconds for input on the port. It then calls the handler directly with
    // comEvReceive, as a receive event would; `usb` picks MSCNew's handler instead of MSC's. A
    // frame cut short is not delivered through here but with its own count.
    port.WaitForInput(9, 2000ms);
    usb ? w->MSCNew_OnComm(serial::comEvReceive) : w->MSC_OnComm(serial::comEvReceive);
  }
  // ЗАПИСЬ of the panel, with -9 standing for NULL so it can't be mistaken for the 0 or 1 the
  // tests compare. KeyImageWriteTest sets it to 1, and a finished write leaves 0.
  int PanelMark(int panel) {
    db::Recordset rs = db().OpenRecordset("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
    return rs[0].IsNull() ? -9 : rs[0].ToLong();
  }
  // It belongs to the fixture, so it outlives every window. Only the NoAdapter test swaps it out,
  // and that test puts it back itself.
  onewire::MemoryAdapter adapter_;
};

// Only regime 0 shows bPass. The prompt of regime 2 asks for a Touch Memory key only, and every
// regime uses the same status colour.
TEST_F(FKeyNewTest, LoadsWithItsCaptionPromptAndReaders) {
  struct Case {
    int regime;
    const char* caption;
    const char* prompt;
    bool pass;
  };
  const Case cases[] = {
      {0, "Ввод нового ключа", "Вставьте ключ TouchMemory или Proximity-карту!", true},
      {1, "Поиск ключа в БД", "Вставьте ключ TouchMemory или Proximity-карту!", false},
      {2, "Экспорт параметров прибора в ключ", "Вставьте ключ TouchMemory!", false},
  };
  for (const Case& c : cases) {
    FKeyNew* w = Open(c.regime);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(w->StatusText().toStdString(), c.prompt);
    EXPECT_EQ(w->StatusColor(), QColor(100, 100, 200));
    EXPECT_EQ(w->bPass->isVisibleTo(w), c.pass);
    EXPECT_TRUE(w->ReaderTM->isChecked());
    EXPECT_EQ(w->ReaderTM->toolTip().toStdString(), "Считыватель Touch memory  (подключен на СОМ1)");
    EXPECT_EQ(w->ReaderPC->toolTip().toStdString(), "Считыватель ТЛ-05 или Фарвал");
    EXPECT_FALSE(w->ReaderPC->isEnabled());
    EXPECT_EQ(w->ReaderUSB->toolTip().toStdString(), "Считыватель USB (не подключен)");
    // A click on an indicator leaves it as it was.
    w->ReaderTM->click();
    EXPECT_TRUE(w->ReaderTM->isChecked());
  }
  // The last window in the loop was regime 2, and the selection is type 8, so that window set the
  // length to 2192.
  EXPECT_EQ(library::ExportSize(), 2192) << "a type-8 panel's image length";
  // A poll whose adapter line is not ready shows the reader as not connected.
  FKeyNew* w = Open(0);
  // A detached reader leaves the adapter line not ready. The poll then disables the indicator and
  // changes its tooltip from the load-time one.
  adapter_.DetachReader(1);
  w->PollTouchMemory();
  EXPECT_FALSE(w->ReaderTM->isEnabled());
  EXPECT_EQ(w->ReaderTM->toolTip().toStdString(), "Считыватель Touch memory (не подключен)");
}

// The export regime sets the image length of the panel type (the types a
// key takes); any other type keeps the length an earlier window left.
TEST_F(FKeyNewTest, TheExportRegimeSetsTheImageLengthOfEveryPanelType) {
  // 4242 is a sentinel. For a type that has no key-write size, value_or keeps it, so the regime-2
  // window must leave the length alone. A regime-0 window must keep 4242 for every type.
  for (int type = 0; type <= 23; ++type) {
    SCOPED_TRACE(type);
    Select(1, type);
    library::ExportSize() = 4242;
    Open(2);
    EXPECT_EQ(library::ExportSize(), model::PanelImageSize(type, model::ImageUse::KeyWrite).value_or(4242));
    library::ExportSize() = 4242;
    Open(0);
    EXPECT_EQ(library::ExportSize(), 4242) << "only the export regime sets it";
  }
}

// No 1-Wire adapter on the reader's port: the connection cannot even
// start, and the poll shows the reader as not connected.
TEST_F(FKeyNewTest, ATouchMemoryReaderWhoseConnectionCannotStartIsShownNotConnected) {
  // StartSession returning 0 is what the window must treat as a session that cannot start.
  struct NoAdapter : onewire::MemoryAdapter {
    std::int32_t StartSession(int, int) override { return 0; }
  } none;
  onewire::UseAdapter(&none);
  FKeyNew* w = Open(0);
  // Loading does not open a session, so only the poll finds out that the adapter fails.
  EXPECT_TRUE(w->ReaderTM->isEnabled()) << "set up at load";
  w->PollTouchMemory();
  EXPECT_FALSE(w->ReaderTM->isEnabled());
  EXPECT_EQ(w->ReaderTM->toolTip().toStdString(), "Считыватель Touch memory (не подключен)");
  EXPECT_EQ(library::KeyIdentifier(), "");
  // The window is unloaded and the fixture's adapter restored before `none` goes out of scope at
  // the end of the test.
  ui::UnloadForm(QStringLiteral("FKeyNew"));
  onewire::UseAdapter(&adapter_);
}

// Case regime 3 opens a regime-0 window and presses bPass, so the key is read during password
// entry. `closes` says whether the poll unloads the window.
TEST_F(FKeyNewTest, TouchMemoryKeysInEachRegime) {
  struct Case {
    int regime;
    onewire::Rom rom;
    bool closes;
    std::string identifier;
  };
  const Case cases[] = {
      {0, kNewKey, true, "3E0605040302010C"},    {0, kStoredKey, true, ""},  // the panel has it: closes without a key
      {1, kStoredKey, true, "1100000000AB010C"}, {1, kNewKey, false, ""},   {3, kNewKey, true, "3E0605040302010C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.regime);
    adapter_.Touch(1, c.rom);
    FKeyNew* w = Open(c.regime == 3 ? 0 : c.regime);
    if (c.regime == 3) w->bPass_Click();
    w->PollTouchMemory();
    EXPECT_EQ(ui::FindForm<FKeyNew>() == nullptr, c.closes);
    EXPECT_EQ(library::KeyIdentifier(), c.identifier);
    if (!c.closes) {
      EXPECT_EQ(w->StatusText().toStdString(), "Вставьте ключ TouchMemory или Proximity-карту!");
      EXPECT_TRUE(w->TimerTM.isActive()) << "the poll goes on";
    }
    // Each poll closes every session it opened, whether the window closed or not.
    EXPECT_EQ(adapter_.OpenSessions(), 0);
  }
  // The regime-3 case leaves this cell at 256.
  EXPECT_EQ(core::Shared().CurrentSelection(2, 7), 256) << "the key read during password entry is numbered";
}

// Panel 2 is selected, but the touched ROM is held by a key of panel 1. During password entry it
// is refused with one box, no identifier is left and the window closes.
TEST_F(FKeyNewTest, ATouchMemoryKeyInUseDuringPasswordEntryIsRefused) {
  ui::MessageBoxScript boxes;
  Select(2, 10);
  adapter_.Touch(1, {0x0C, 0x01, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x5F});  // key 10 of panel 1
  FKeyNew* w = Open(0);
  w->bPass_Click();
  w->PollTouchMemory();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.toStdString(), "Данный идентификатор уже используется!");
  EXPECT_EQ(boxes.Shown()[0].title.toStdString(), "Ввод нового идентификатора");
  EXPECT_EQ(library::KeyIdentifier(), "");
  EXPECT_EQ(ui::FindForm<FKeyNew>(), nullptr);
}

// A regime-0 window turned to password entry: bPass becomes "OK" and CBPass lists the generate
// item, then the panel's existing passwords.
TEST_F(FKeyNewTest, PasswordsTypedChosenAndGenerated) {
  core::Shared().CurrentClassId = 7;
  ui::MessageBoxScript boxes;
  FKeyNew* w = Open(0);
  w->bPass_Click();
  EXPECT_EQ(w->FRegime, 3);
  EXPECT_EQ(w->bPass->text().toStdString(), "OK");
  ASSERT_EQ(w->CBPass->count(), 3);
  EXPECT_EQ(w->CBPass->itemText(0).toStdString(), "Сгенерировать автоматически");
  EXPECT_EQ(w->CBPass->itemText(1).toStdString(), "<4321> - Иванов И. И.");

  // Typing is cleaned as it goes.
  w->CBPass->setEditText(QStringLiteral("12-ab34"));
  // Characters other than digits are dropped as they are typed, so "12-ab34" becomes "1234".
  EXPECT_EQ(w->CBPass->currentText().toStdString(), "1234");
  struct Typed {
    const char* text;
    bool accepted;
    const char* box;
  };
  // "999" is refused without a box, and "4321" with a box naming key 5. "0001000" is accepted, and
  // its leading zeros are dropped, so the identifier becomes "1000" (checked below).
  const Typed typed[] = {
      {"999", false, nullptr}, {"4321", false, "Прибор уже имеет такой пароль (ключ №5)!"}, {"0001000", true, nullptr}};
  for (const Typed& t : typed) {
    const std::size_t before = boxes.Shown().size();
    // The index is cleared first, so the typed text is not taken as the listed item.
    w->CBPass->setCurrentIndex(-1);
    w->CBPass->setEditText(QString::fromUtf8(t.text));
    w->bPass_Click();
    EXPECT_EQ(ui::FindForm<FKeyNew>() == nullptr, t.accepted) << t.text;
    EXPECT_EQ(boxes.Shown().size(), before + (t.box ? 1 : 0)) << t.text;
    if (t.box) {
      EXPECT_EQ(boxes.Shown().back().text.toStdString(), t.box);
    }
    if (!t.accepted) {
      // A refused password leaves the edit box empty.
      EXPECT_EQ(w->CBPass->currentText().toStdString(), "") << t.text;
    }
  }
  EXPECT_EQ(library::KeyIdentifier(), "1000");

  // A listed password asks whether to open it: OK opens it for editing.
  for (const int answer : {ui::vbCancel, ui::vbOK}) {
    boxes.Answer(answer);
    w = Open(0);
    w->bPass_Click();
    w->CBPass->setCurrentIndex(1);
    w->bPass_Click();
    EXPECT_EQ(boxes.Shown().back().text.toStdString(),
              "Данный прибор уже имеет такой пароль (ключ №5)! Открыть его для редактирования?");
    EXPECT_EQ(ui::FindForm<FKeyNew>(), nullptr);
    EXPECT_EQ(library::KeyIdentifier(), answer == ui::vbOK ? "4321" : "");
    EXPECT_EQ(core::Shared().EditState,
              answer == ui::vbOK ? model::EditStateKind::StateEdit : model::EditStateKind::StateView);
  }
  EXPECT_EQ(core::Shared().CurrentSelection(0, 7), 12);
  EXPECT_EQ(core::Shared().CurrentSelection(2, 7), 5);

  w = Open(0);
  w->bPass_Click();
  w->CBPass->setCurrentIndex(0);
  w->bPass_Click();
  // Only the range of the generated number is checked, from 127 to 127 + 9999882.
  const long generated = std::atol(library::KeyIdentifier().c_str());
  EXPECT_GE(generated, 127);
  EXPECT_LE(generated, 127 + 9999882);
}

// The emulator's device path is set for port 5, so the window opens MSC on it and its tooltip
// names "СОМ5".
TEST_F(FKeyNewTest, CardsFromTheProximityReader) {
  testing::ProximityReaderEmulator reader;
  core::Ports().ProximityPort = 5;
  core::ComPorts()[5] = reader.DevicePath();
  // A new card on panel 1 is accepted and the window hides.
  FKeyNew* w = Open(0);
  EXPECT_EQ(w->ReaderPC->toolTip().toStdString(), "Считыватель ТЛ-05 или Фарвал (подключен на СОМ5)");
  // A 'Z' frame is sent before the card. The wait for 18 bytes lets both arrive before Deliver.
  reader.Send(testing::ProximityReaderEmulator::Frame('Z', 'Z', {1, 2, 3, 4, 5}));
  reader.PresentCard({0xDE, 0xAD, 0xBE, 0xEF, 0x01});
  w->MSC.WaitForInput(18, 2000ms);
  Deliver(w, w->MSC, false);
  EXPECT_TRUE(w->Finished());
  // ReaderPC starts disabled, and a received frame enables it.
  EXPECT_TRUE(w->ReaderPC->isEnabled()) << "a frame shows the reader";
  // The card's five bytes DE AD BE EF 01 appear in order after "XX00".
  EXPECT_EQ(library::KeyIdentifier(), "XX00DEADBEEF0101");

  // The panel's own card is refused and the window waits.
  w = Open(0);
  // The panel already has this card, so it is refused and the window keeps waiting with no
  // identifier.
  reader.PresentCard({0x12, 0x34, 0x56, 0x78, 0x9A});
  Deliver(w, w->MSC, false);
  EXPECT_FALSE(w->Finished());
  EXPECT_EQ(library::KeyIdentifier(), "");

  // A bad check byte: the message, then the prompt again; a frame cut short
  // waits for its rest and yields nothing.
  reader.PresentCard({0xDE, 0xAD, 0xBE, 0xEF, 0x01}, true);
  Deliver(w, w->MSC, false);
  EXPECT_FALSE(w->Finished());
  EXPECT_EQ(w->StatusText().toStdString(), "Вставьте ключ TouchMemory или Proximity-карту!");
  EXPECT_TRUE(w->MSC.IsOpen()) << "reopened";
  // This four-byte frame is cut short, so it is delivered by hand with a wait for 4 bytes. The
  // handler must keep the bytes for the rest and return no identifier.
  reader.Send({0x02, 'C', 'D', 1});
  w->MSC.WaitForInput(4, 2000ms);
  w->MSC_OnComm(serial::comEvReceive);
  EXPECT_FALSE(w->Finished());
  EXPECT_EQ(library::KeyIdentifier(), "");

  // In regime 2 a card writes nothing and the poll goes on.
  w = Open(2);
  reader.PresentCard({0xDE, 0xAD, 0xBE, 0xEF, 0x01});
  Deliver(w, w->MSC, false);
  EXPECT_FALSE(w->Finished());
  EXPECT_TRUE(w->TimerTM.isActive());
}

TEST_F(FKeyNewTest, FramesFromTheUsbReader) {
  ui::MessageBoxScript boxes;
  testing::UsbReaderEmulator reader;
  UsbReaderPort() = 6;
  core::ComPorts()[6] = reader.DevicePath();
  struct Case {
    int regime;
    int kind;  // 1 key, 2 card, 4 keypad
    testing::Bytes bytes;
    bool finished;
    std::string identifier;
  };
  // A key over USB reads last byte first, like a Touch Memory key. A keypad code reads its digits
  // last first with zeros after: 00 00 12 34 gives "43210000", and 00 00 00 21 gives "12000000".
  // In regime 1 the found key closes the window, and the card does not.
  const Case cases[] = {
      {0, 1, {0x0C, 1, 2, 3, 4, 5, 6, 0x3E}, true, "3E0605040302010C"},
      {0, 2, {0xDE, 0xAD, 0xBE, 0xEF, 0x01}, true, "XX00DEADBEEF0101"},
      {0, 4, {0x00, 0x00, 0x12, 0x34}, true, "43210000"},
      {0, 4, {0x00, 0x00, 0x00, 0x21}, true, "12000000"},
      {1, 1, {0x0C, 0x01, 0xAB, 0, 0, 0, 0, 0x99}, true, "9900000000AB010C"},
      {1, 2, {0xDE, 0xAD, 0xBE, 0xEF, 0x01}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FKeyNew* w = Open(c.regime);
    EXPECT_EQ(w->ReaderUSB->toolTip().toStdString(), "Считыватель USB (подключен на СОМ6)");
    if (c.kind == 1) reader.PresentTouchMemory(c.bytes);
    if (c.kind == 2) reader.PresentCard(c.bytes);
    if (c.kind == 4) reader.PresentKeypad(c.bytes);
    Deliver(w, w->MSCNew, true);
    EXPECT_EQ(w->Finished(), c.finished);
    EXPECT_EQ(library::KeyIdentifier(), c.identifier);
  }
  // A keypad code with a letter is refused with a message.
  FKeyNew* w = Open(0);
  // The digit A is not a decimal digit, so the window stays open and shows a type-mismatch box.
  reader.PresentKeypad({0, 0, 0x12, 0x3A});
  Deliver(w, w->MSCNew, true);
  EXPECT_FALSE(w->Finished());
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(boxes.Shown().back().text.toStdString(), "13  Несоответствие типов");
}

// Panel 2 of type 10 is marked with ЗАПИСЬ=1. The buffer holds 2528 bytes of i*31 cut to a byte,
// and Built stamps it, so every test starts from an image built for the current panel.
class KeyImageWriteTest : public FKeyNewTest {
 protected:
  void SetUp() override {
    FKeyNewTest::SetUp();
    Select(2, 10);
    db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=2");
    library::ExportBuffer().resize(2528);
    for (std::size_t i = 0; i < 2528; ++i) library::ExportBuffer()[i] = static_cast<std::uint8_t>(i * 31);
    Built();
  }
  // The image in the buffer as the program's build leaves it: with the
  // stamp of the selected panel.
  static void Built() {
    // The stamp is taken from the panel selected now, so it must be taken again after Select
    // changes the panel, as the small-panel test does. A change saved after this makes the stamp
    // stale.
    library::ExportBufferStamp() = library::ReadPanelChangeStamp(core::Shared().CurrentSelection(0, 2));
  }
  // One row is added by a successful write and none when the panel changed after the image was
  // built.
  int Journalled() {
    db::Recordset rs = db().OpenRecordset("SELECT Count(*) FROM Journal WHERE B=10 AND C=2");
    return rs[0].ToLong();
  }
};

TEST_F(KeyImageWriteTest, ATouchMemoryKeyTakesTheImageAndThePanelIsMarked) {
  ui::MessageBoxScript boxes;
  // The open panel card's status is refreshed once the panel is marked.
  std::vector<int> marksWhenRefreshed;
  library::SetPanelStatusRefresh([&] { marksWhenRefreshed.push_back(PanelMark(2)); });
  adapter_.Touch(1, kNewKey);
  adapter_.FailWrites(1, 7);
  FKeyNew* w = Open(2);
  EXPECT_EQ(library::ExportSize(), 2528);
  w->PollTouchMemory();
  EXPECT_FALSE(w->Finished()) << "page 7 refused";
  EXPECT_EQ(w->StatusText().toStdString(), "Вставьте ключ TouchMemory!");
  EXPECT_FALSE(w->ProgressBar1->isVisibleTo(w));
  EXPECT_EQ(PanelMark(2), 1) << "nothing marked";
  // The refresh hook records the mark when it runs. {0} below shows it ran once, after the mark
  // was cleared.
  EXPECT_TRUE(marksWhenRefreshed.empty()) << "a failed write refreshes nothing";
  adapter_.Heal(1);
  w->PollTouchMemory();  // the next poll starts again from page 0
  EXPECT_EQ(ui::FindForm<FKeyNew>(), nullptr) << w->StatusText().toStdString();
  EXPECT_EQ(PanelMark(2), 0);
  EXPECT_EQ(marksWhenRefreshed, std::vector<int>{0});
  library::SetPanelStatusRefresh({});
  EXPECT_EQ(Journalled(), 1) << "the write is journalled";
  Bytes pages;
  // The pages come in page order, each 32 bytes long. Resizing to page*32 before appending puts
  // each page at its offset and fills any gap with zeros.
  for (const auto& [page, bytes] : adapter_.KeyOn(1)->pages) {
    pages.resize(static_cast<std::size_t>(page) * 32);
    pages.insert(pages.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(ImageFromPages(pages, 10, 2528), library::ExportBuffer());
  EXPECT_TRUE(boxes.Shown().empty());
}

// The key holds the panel as its image was built: a change saved since
// keeps the panel marked changed (no journal row of a write) and the user is
// told; the key itself is written and the window closes.
TEST_F(KeyImageWriteTest, AChangeSavedSinceTheImageWasBuiltKeepsThePanelMarkedChanged) {
  ui::MessageBoxScript boxes;
  adapter_.Touch(1, kNewKey);
  FKeyNew* w = Open(2);
  // The change is saved after Open and before the poll, so the stamp taken by Built no longer
  // matches the panel.
  library::WritePanelChangedMark(2);  // a card's save while the window waits for the key
  w->PollTouchMemory();
  EXPECT_EQ(ui::FindForm<FKeyNew>(), nullptr) << "the key is written";
  EXPECT_EQ(PanelMark(2), 1);
  EXPECT_EQ(Journalled(), 0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(library::kChangedSinceBuiltText));
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbExclamation);
  EXPECT_FALSE(adapter_.KeyOn(1)->pages.empty());
}

TEST_F(KeyImageWriteTest, ASmallPanelsImageIsOnePacketOnPageZero) {
  Select(1, 3);
  library::ExportBuffer().assign(512, 0x5A);
  // According to the existing comment, the packet length is this byte times 8 plus 16, so 1 gives
  // 24 bytes. That fits in one page, and page 0 decodes to the first 24 bytes of the buffer.
  library::ExportBuffer()[8] = 1;  // 8 × 1 + 16 = 24 bytes
  Built();
  // A different family byte, 06. The test expects this ROM to take the small image as well.
  adapter_.Touch(1, {0x06, 1, 2, 3, 4, 5, 6, 0x77});
  FKeyNew* w = Open(2);
  EXPECT_EQ(library::ExportSize(), 512);
  w->PollTouchMemory();
  EXPECT_EQ(ui::FindForm<FKeyNew>(), nullptr);
  ASSERT_EQ(adapter_.KeyOn(1)->pages.size(), 1u);
  EXPECT_EQ(onewire::DecodePacket(0, adapter_.KeyOn(1)->pages.at(0)),
            Bytes(library::ExportBuffer().begin(), library::ExportBuffer().begin() + 24));
  EXPECT_EQ(PanelMark(1), 0);
  EXPECT_EQ(adapter_.OpenSessions(), 0);
}

TEST_F(KeyImageWriteTest, TheUsbReaderWritesTheKeyOncePerFrame) {
  testing::UsbReaderEmulator reader;
  UsbReaderPort() = 6;
  core::ComPorts()[6] = reader.DevicePath();
  // With the Touch Memory port at 0, the USB reader is the only way the key can be written.
  core::Ports().TouchMemoryPort = 0;
  Waits().command = 30ms;
  // The reader stops after 20 pages, well before the last page of a 2528-byte image.
  reader.UnplugAfterPages(20);
  FKeyNew* w = Open(2);
  reader.PresentTouchMemory({0x0C, 1, 2, 3, 4, 5, 6, 0x3E});
  Deliver(w, w->MSCNew, true);
  EXPECT_FALSE(w->Finished());
  EXPECT_EQ(w->StatusText().toStdString(), "Вставьте ключ TouchMemory!");
  EXPECT_EQ(PanelMark(2), 1) << "a reader unplugged mid-write marks nothing";
  // One frame leads to one attempt: the emulator counts one end, and the write is not tried again.
  EXPECT_EQ(reader.Ends(), 1);
  EXPECT_EQ(library::KeyIdentifier(), "");
}

// Every image length a key takes, written through the USB reader from the
// buffer the image builder hands over (one byte longer than the image): the
// reader takes every page, the last one with the family's tail (8 image
// bytes for 2192 and 2528, 16 for 1168) and 0, and the key reads back as
// the image.
TEST_F(KeyImageWriteTest, EveryImageLengthGoesThroughTheUsbReaderAsTheKeyLayoutSays) {
  // lastLength is the family's tail plus the trailing 0. For example, 8 + 1 = 9 for 2192 and 2528,
  // and 16 + 1 = 17 for 1168. lastPage + 1 is the page count, so 2192 bytes take 92 pages.
  struct Case {
    int type;
    int length;
    int lastPage;
    std::size_t lastLength;  // the last page's length byte
  };
  const Case cases[] = {{8, 2192, 91, 9},   {9, 2192, 91, 9},   {10, 2528, 105, 9},
                        {22, 2528, 105, 9}, {18, 1168, 48, 17}, {13, 1168, 48, 17},
                        {14, 1168, 48, 17}, {15, 1168, 48, 17}, {16, 1168, 48, 17}};
  // With the Touch Memory port at 0, every case is written through the USB reader.
  core::Ports().TouchMemoryPort = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case gets a new emulator, so its Pages and BadPackets come from this case alone.
    testing::UsbReaderEmulator reader;
    reader.ExpectImage(c.length);
    UsbReaderPort() = 6;
    core::ComPorts()[6] = reader.DevicePath();
    Select(2, c.type);
    // The previous case's write cleared the mark, so it is set again.
    db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=2");
    // The buffer is one byte longer than the image, as the image builder hands it over. The
    // compare below drops that byte, so it must not reach the key.
    Bytes built(static_cast<std::size_t>(c.length) + 1);
    // Adding the type makes each case's bytes differ from the others.
    for (std::size_t i = 0; i < built.size(); ++i) built[i] = static_cast<std::uint8_t>(i * 13 + c.type);
    library::ExportBuffer() = built;
    Built();
    FKeyNew* w = Open(2);
    ASSERT_EQ(library::ExportSize(), c.length);
    reader.PresentTouchMemory({0x0C, 1, 2, 3, 4, 5, 6, 0x3E});
    Deliver(w, w->MSCNew, true);
    EXPECT_EQ(ui::FindForm<FKeyNew>(), nullptr) << "the window closes after the write";
    EXPECT_EQ(reader.BadPackets(), 0);
    EXPECT_EQ(PanelMark(2), 0) << "written";
    const auto pages = reader.Pages();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.lastPage + 1));
    EXPECT_EQ(pages.rbegin()->first, c.lastPage);
    EXPECT_EQ(pages.rbegin()->second[0], c.lastLength);
    Bytes memory;
    // The size and last-key checks above show that the pages run from 0 to lastPage with no gap.
    // Joining them in order therefore rebuilds the key's memory.
    for (const auto& [page, bytes] : pages) memory.insert(memory.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(ImageFromPages(memory, c.type, c.length), Bytes(built.begin(), built.end() - 1));
    // The window is unloaded before this case's emulator is destroyed at the end of the loop body.
    ui::UnloadForm(QStringLiteral("FKeyNew"));
  }
}

TEST_F(KeyImageWriteTest, WritePanelImageToKeyTellsWhetherTheKeyWasWritten) {
  RegisterKeyWindow();
  adapter_.Touch(1, kNewKey);
  ui::ModalScript modal;
  // When the key window comes up modally, this step polls it, so the key is found and written
  // before the call returns.
  modal.Then([](QWidget* window) { static_cast<FKeyNew*>(window)->PollTouchMemory(); });
  EXPECT_TRUE(WritePanelImageToKey());
  EXPECT_EQ(PanelMark(2), 0);
  db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=2");
  // Cancel ends the window without a write, so the call reports false and the mark set just before
  // stays 1.
  modal.Then([](QWidget* window) { static_cast<FKeyNew*>(window)->bCancel_Click(); });
  EXPECT_FALSE(WritePanelImageToKey());
  EXPECT_EQ(PanelMark(2), 1);
  library::SetKeyInputOpener({});
}

// The main window's "в ключ": the export driver builds the selected panel's
// image and hands it to the key window, which writes it onto the key.
TEST_F(KeyImageWriteTest, TheIntoKeyItemWritesTheBuiltImageOntoTheKey) {
  RegisterKeyWindow();
  core::CommandRegistry commands;
  RegisterKeyCommands(commands);
  core::SetActiveCommands(&commands);
  library::ImageBytes built(2528);
  // i*7+3 differs from the fixture's i*31 buffer, so the compare shows the builder's image was
  // written and not the one SetUp left.
  for (std::size_t i = 0; i < built.size(); ++i) built[i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::vector<std::int32_t> asked;
  library::SetPanelImageBuilder([&](std::int32_t commandId, const library::PanelImageRequest& request) {
    asked.push_back(commandId);
    EXPECT_EQ(request.panelCode, 2);
    return library::PanelImageResult{built, {}, {}};
  });
  adapter_.Touch(1, kNewKey);
  ui::ModalScript modal;
  modal.Then([](QWidget* window) { static_cast<FKeyNew*>(window)->PollTouchMemory(); });
  ui::MessageBoxScript boxes;
  EXPECT_TRUE(core::RunCommand(model::command::ExportToKey));
  EXPECT_EQ(asked, std::vector<std::int32_t>{4}) << "command 4 for a type-10 panel";
  EXPECT_EQ(PanelMark(2), 0) << "written";
  Bytes pages;
  for (const auto& [page, bytes] : adapter_.KeyOn(1)->pages) {
    pages.resize(static_cast<std::size_t>(page) * 32);
    pages.insert(pages.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(ImageFromPages(pages, 10, 2528), built);
  // The whole path must run without any message box, so each box shown is reported as a failure.
  for (const auto& box : boxes.Shown()) ADD_FAILURE() << box.text.toStdString();
  // The hooks set or reached by this command are cleared before the next test.
  library::SetPanelImageBuilder({});
  library::SetKeyImageTransfer({});
  library::SetKeyInputOpener({});
  core::SetActiveCommands(nullptr);
}

TEST_F(FKeyNewTest, TheKeySearchBindsTheIdentifierAndShowsItsHolders) {
  std::vector<std::string> searched;
  library::SetKeySearchHandler([&](const std::string& id) { searched.push_back(id); });
  // This stub stands in for the window: it checks that search regime 1 was asked for and sets an
  // identifier as a read key would.
  library::SetKeyInputOpener([](int regime) {
    EXPECT_EQ(regime, 1);
    library::KeyIdentifier() = "77000000EE0F0101";
  });
  core::CommandRegistry commands;
  RegisterKeyCommands(commands);
  (*commands.Find(model::command::Find(7)))();
  EXPECT_EQ(searched, (std::vector<std::string>{"77000000EE0F0101"}));
  EXPECT_EQ(Identifier(15), "77000000EE0F0101") << "site 2, panel 3";
  EXPECT_EQ(Identifier(16), "77000000EE0F0101") << "site 1, panel 2";
  // An empty identifier, as a cancelled window leaves, must not reach the search handler.
  EXPECT_FALSE(ShowKeyHolders("")) << "a cancelled window searches nothing";
  EXPECT_EQ(searched.size(), 1u);
  // An identifier no key holds is searched too: its window shows no holder.
  EXPECT_TRUE(ShowKeyHolders("0000000000000000"));
  EXPECT_EQ(searched.size(), 2u);
  library::SetKeySearchHandler({});
  library::SetKeyInputOpener({});
}

TEST_F(FKeyNewTest, TheUsbReaderIsSearchedForOnceWhenSwitchedOn) {
  testing::UsbReaderEmulator reader;
  // Ports 1 to 16 get paths that cannot be opened, except port 3, which is the emulator. Any port
  // the search finds can therefore only be 3.
  for (int port = 1; port <= 16; ++port) core::ComPorts()[port] = "/nonexistent/tty" + std::to_string(port);
  core::ComPorts()[3] = reader.DevicePath();
  FKeyNew* w = Open(0);
  // With the option off, the window does not search.
  EXPECT_EQ(UsbReaderPort(), 0) << "the USB reader option is off";
  db().Execute("UPDATE НАСТРОЙКИ SET UseSelvin=True");
  w = Open(0);
  EXPECT_EQ(UsbReaderPort(), 3);
  EXPECT_EQ(w->ReaderUSB->toolTip().toStdString(), "Считыватель USB (подключен на СОМ3)");
  EXPECT_TRUE(w->MSCNew.IsOpen());
  // Port 3 now cannot be opened. The port found earlier is kept and not searched for again, and
  // the indicator shows the reader as not connected.
  core::ComPorts()[3] = "/nonexistent/tty3";
  w = Open(0);
  EXPECT_EQ(UsbReaderPort(), 3) << "found once, kept";
  EXPECT_FALSE(w->ReaderUSB->isEnabled()) << "its port cannot be opened now";
  EXPECT_EQ(w->ReaderUSB->toolTip().toStdString(), "Считыватель USB (не подключен)");
}

TEST_F(FKeyNewTest, F1OpensTheRegimesHelpAndEnterStartsPasswordEntry) {
  ui::HelpScript help;
  // One F1 per regime, in order, so Shown()[i] belongs to regime i.
  for (const int regime : {0, 1, 2}) {
    FKeyNew* w = Open(regime);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &f1);
  }
  ASSERT_EQ(help.Shown().size(), 3u);
  EXPECT_EQ(help.Shown()[0].topic.toStdString(), "outline_28.htm");
  EXPECT_EQ(help.Shown()[1].topic.toStdString(), "outline_11.htm");
  EXPECT_EQ(help.Shown()[2].topic.toStdString(), "outline_59.htm");
  FKeyNew* w = Open(0);
  // In regime 0, Return acts like bPass: it starts password entry and shows CBPass.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  EXPECT_EQ(w->FRegime, 3);
  EXPECT_TRUE(w->CBPass->isVisibleTo(w));
}

TEST_F(FKeyNewTest, TheKeySearchOpensTheTreeOfItsHolders) {
  // The stub acts as the window and leaves an identifier that keys 15 and 16 hold.
  library::SetKeyInputOpener([](int) { library::KeyIdentifier() = "66000000EE0F0101"; });
  FindKey();
  library::SetKeyInputOpener({});
  auto* search = ui::FindForm<tree::FSubTree>();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(tree::FSubTree::RomKey.toStdString(), "66000000EE0F0101");
  const auto lines = tree::testing::Dump(*search->TreeViewKey);
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  // Key 15 on panel 3 of site 2, key 16 on panel 2 of site 1, nothing else.
  EXPECT_NE(all.find("J2000000200000030000015 "), std::string::npos) << all;
  EXPECT_NE(all.find("J2000000100000020000016 "), std::string::npos) << all;
  EXPECT_EQ(all.find("B200000010000001 "), std::string::npos) << "panel 1 holds no such key\n" << all;
}

TEST_F(FKeyNewTest, AKeyNoRecordHoldsOpensAnEmptySearchInPlaceOfTheOtherSearches) {
  ui::RegisterForm("FFind", [] {
    auto* w = new QWidget;
    w->setObjectName("FFind");
    return w;
  });
  ASSERT_NE(ui::LoadForm(QStringLiteral("FFind")), nullptr);
  // The class and edit state set here must be replaced by FindKey: Key, and view.
  core::Shared().CurrentClassId = model::cls::Panel;
  core::Shared().EditState = model::EditStateKind::StateEdit;
  library::SetKeyInputOpener([](int) { library::KeyIdentifier() = "5500000000AB0C01"; });
  FindKey();
  library::SetKeyInputOpener({});
  EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FFind")));
  EXPECT_EQ(core::Shared().CurrentClassId, model::cls::Key);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateView);
  auto* search = ui::FindForm<tree::FSubTree>();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(tree::FSubTree::RomKey.toStdString(), "5500000000AB0C01");
  std::string all;
  for (const auto& line : tree::testing::Dump(*search->TreeViewKey)) all += line + "\n";
  // Neither the J2 nor the B2 prefixes that this search could show appear, so the tree holds no
  // key or panel entry.
  EXPECT_EQ(all.find("J2"), std::string::npos) << "no key holds it\n" << all;
  EXPECT_EQ(all.find("B2"), std::string::npos) << all;
}

TEST_F(FKeyNewTest, Screenshot) {
  const char* folder = std::getenv("VX_SCREENSHOT_DIR");
  // Images are saved only when the folder is given.
  if (!folder) GTEST_SKIP() << "VX_SCREENSHOT_DIR not set";
  testing::ProximityReaderEmulator reader;
  core::Ports().ProximityPort = 5;
  core::ComPorts()[5] = reader.DevicePath();
  for (int regime : {0, 2}) {
    FKeyNew* w = Open(regime);
    // The timer is stopped before show, so no tick changes the window between show and grab.
    w->TimerWink.stop();
    w->show();
    // Regime 0 is captured in password entry, with CBPass shown.
    if (regime == 0) w->bPass_Click();
    QApplication::processEvents();
    w->grab().save(QString::fromUtf8(folder) + QStringLiteral("/fkeynew-%1.png").arg(regime));
  }
}

}  // namespace
}  // namespace vx::keys
