// How the builder reads and applies rule rows, on small rule sets of the
// tests' own (command 9001) over a small configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "image/export_value.h"
#include "image/image_fixture.h"
#include "library/panel_image.h"
#include "platform/app/save_file.h"
#include "platform/ui/message_box.h"

namespace vx::image {
namespace {

using testing::ImageDbTest;

// The tests' own command. SetUp inserts its ExportCommand row, AddPart defaults to it, and the
// bad-rules test deletes parts by the literal 9001, so these must stay equal.
constexpr int kCommand = 9001;

// Fixture over ImageDbTest. Each test starts with command 9001 (ArrayID 99, no parts) and three
// panels, and adds ExportPart, ExportByte and ExportBit rows through the helpers below.
class Builder : public ImageDbTest {
 public:
  void SetUp() override {
    // The base SetUp runs first so that the inserts below have a database to go to.
    ImageDbTest::SetUp();
    Exec("INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (9001, 1, 0, 99, 'т')");
    // Panel 8 is of type 8; panels 11 and 12 are of type 11. The Part528 test relies on the third
    // argument making panel 11 version 1 and panel 12 version 2.
    Panel(8, 8);
    Panel(11, 11, 1);
    Panel(12, 11, 2);
  }
  // Conversion is passed as text and parsed with std::stoi, so a text that is not a number throws.
  // A null conversion, source or iteration is stored as NULL.
  void AddPart(int id, int begin, int size, const char* conversion, const char* source, const char* iteration,
               int command = kCommand) {
    Exec(
        "INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (?, ?, "
        "?, ?, ?, ?, ?)",
        {db::Value(id), db::Value(command), db::Value(begin), db::Value(size),
         conversion ? db::Value(std::stoi(conversion)) : db::Value(), source ? db::Value(source) : db::Value(),
         iteration ? db::Value(iteration) : db::Value()});
  }
  // A byte row belongs to the ExportPart row whose PartID is `part`. A null conversion or source
  // is stored as NULL, as with a byte that is only built from its bits.
  void AddByte(int id, int part, const char* conversion, const char* source) {
    Exec("INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (?, ?, ?, ?)",
         {db::Value(id), db::Value(part), conversion ? db::Value(std::stoi(conversion)) : db::Value(),
          source ? db::Value(source) : db::Value()});
  }
  // Size is the field's width in bits. The source is always stored, since it is never null here.
  void AddBit(int id, int byte, int size, const char* source) {
    Exec("INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (?, ?, ?, ?)",
         {db::Value(id), db::Value(byte), db::Value(size), db::Value(source)});
  }
  // EXPECT rather than ASSERT: a failed build is reported with its error, and its bytes are still
  // returned for the test's comparison.
  Image Ok(int command, int panel, int key = 0) {
    const auto r = Build(command, panel, key);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.bytes;
  }
};

// Panel 11 has no length of its own, so the image is one zero byte. Panel 8 of type 8 gets a fixed
// length of 2193 bytes.
TEST_F(Builder, ACommandWithoutPartsIsOneZeroByteOrTheTypesSize) {
  EXPECT_EQ(Ok(kCommand, 11), Image{0});
  EXPECT_EQ(Ok(kCommand, 8).size(), 2193u);  // type 8: upper index 2192 whatever the rules wrote
}

// Only panel 11's zones 1 and 3 are iterated. Zone 1 gives 101 at byte 4 and its false flag 0 at
// byte 5. Zone 3 gives 103 at byte 8 and 1 at byte 9, so the image ends after slot 3 with 10
// bytes.
TEST_F(Builder, AnIteratedPartFillsTheSlotsOfItsRowsOnly) {
  Zone(1, 11, 1, 1, 0, false);
  Zone(3, 11, 3, 1, 0, true);
  Zone(9, 8, 2, 1, 0, true);  // another panel's zone is not read
  AddPart(900101, 4, 2, nullptr, nullptr, "ЗОНА.НОМЕР_ЗОНЫ");
  AddByte(90010101, 900101, "2", "SELECT НОМЕР_ЗОНЫ + 100 FROM ЗОНА WHERE КОД_ПРИБОРА=?0200");
  AddByte(90010102, 900101, nullptr, nullptr);
  AddBit(900101021, 90010102, 1, "SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200");
  // Slots at 4 + (N - 1) * 2: zone 1 at 4, zone 3 at 8; zone 2's slot keeps zeros.
  EXPECT_EQ(Ok(kCommand, 11), (Image{0, 0, 0, 0, 101, 0, 0, 0, 103, 1}));
}

// The rules and parameter places are kept from one build to the next; a
// rule changed between them, through the program's connection or another,
// is read again.
TEST_F(Builder, ARuleChangedBetweenBuildsIsReadAgain) {
  AddPart(900101, 0, 1, nullptr, nullptr, nullptr);
  // Conversion 2 with the constant source 5 puts the value 5 in byte 0.
  AddByte(90010101, 900101, "2", "5");
  EXPECT_EQ(Ok(kCommand, 11), Image{5});
  // A second build with nothing changed gives the same image.
  EXPECT_EQ(Ok(kCommand, 11), Image{5});
  Exec("UPDATE ExportByte SET source='6' WHERE ByteID=90010101");
  EXPECT_EQ(Ok(kCommand, 11), Image{6}) << "changed through the program's connection";
  {
    db::Database other = db::Database::Open(db().Name(), false, false, db().Connect());
    other.Execute("UPDATE ExportByte SET source='7' WHERE ByteID=90010101");
  }
  EXPECT_EQ(Ok(kCommand, 11), Image{7}) << "changed through another connection";
}

// The first bit row takes bit 0 and the second starts at bit 1, where 5 becomes 10. Byte 1 has no
// bits and stays 0, and the third byte row still lands at byte 2.
TEST_F(Builder, BitFieldsAddUpFromBitZero) {
  AddPart(900101, 0, 3, nullptr, nullptr, nullptr);
  AddByte(90010101, 900101, nullptr, nullptr);
  AddBit(900101011, 90010101, 1, "SELECT True FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200");
  AddBit(900101012, 90010101, 3, "5");
  AddByte(90010102, 900101, nullptr, nullptr);  // no bits: left as it is, still one byte on
  AddByte(90010103, 900101, "2", "7");
  EXPECT_EQ(Ok(kCommand, 11), (Image{11, 0, 7}));  // 1 + 5 * 2
}

// Part 900101 is converted with size 6 and sets the length to 6. Part 900102 writes 5 at byte 1,
// inside that length. Part 900103 is built from bytes; its one byte row puts 9 at byte 2, and the
// image is cut to end at byte 3, giving 4 bytes.
TEST_F(Builder, ConvertedAndByteBuiltPartsSetTheLengthDifferently) {
  AddPart(900101, 0, 6, "9", "0", nullptr);          // length 6
  AddPart(900102, 1, 1, "2", "5", nullptr);          // ends below: length kept
  AddPart(900103, 2, 2, nullptr, nullptr, nullptr);  // bytes ending at 3: cut to 4
  AddByte(90010301, 900103, "2", "9");
  EXPECT_EQ(Ok(kCommand, 11), (Image{0, 5, 9, 0}));
}

// On version-1 panel 11, part 528 and the parts after it are skipped, leaving only part 500's
// byte. Version-2 panel 12 gets all three parts.
TEST_F(Builder, Part528EndsThePartsOfAVersion1Panel) {
  AddPart(500, 0, 1, "2", "1", nullptr);
  AddPart(528, 1, 1, "2", "2", nullptr);
  AddPart(600, 2, 1, "2", "3", nullptr);
  EXPECT_EQ(Ok(kCommand, 11), Image{1});          // version 1
  EXPECT_EQ(Ok(kCommand, 12), (Image{1, 2, 3}));  // version 2
}

// For type 10, command 4 is a fixed image of 2529 bytes with 'M' at index 1, and part 400 is never
// read. For type 8 the same command applies the rules, and the part's missing table fails the
// build naming ExportPart 400.
TEST_F(Builder, Command4OfTypes10And22IsTheFixedImageAndOfType8TheRules) {
  Panel(10, 10);
  for (int k = 1; k <= 4; ++k) Output(100 + k, 10, k, 1, 0);
  AddPart(400, 5, 1, "2", "SELECT Nope FROM НетТакой", nullptr, 4);  // never read for type 10
  const auto fixed = Build(4, 10);
  ASSERT_TRUE(fixed.ok()) << fixed.error;
  EXPECT_EQ(fixed.bytes.size(), 2529u);
  EXPECT_EQ(fixed.bytes[1], 'M');
  const auto rules = Build(4, 8);
  EXPECT_FALSE(rules.ok());
  EXPECT_NE(rules.error.find("ExportPart 400"), std::string::npos) << rules.error;
}

TEST_F(Builder, BadRulesFailNamingTheirRowAndGiveNoImage) {
  struct Case {
    const char* name;
    std::function<void(Builder&)> rules;
    const char* names;    // in the error
    const char* context;  // the message's second line
  };
  // Each case adds its rows to empty tables and must fail. The error has to name the offending
  // row, and `context` has to equal the message's second line.
  const std::vector<Case> cases = {
      {"a missing table",
       [](Builder& t) {
         t.AddPart(900101, 0, 1, nullptr, nullptr, nullptr);
         t.AddByte(90010101, 900101, "2", "SELECT X FROM НетТакой");
       },
       "ExportByte 90010101", "Error put data!"},
      {"a missing column in a bit",
       [](Builder& t) {
         t.AddPart(900101, 0, 1, nullptr, nullptr, nullptr);
         t.AddByte(90010101, 900101, nullptr, nullptr);
         t.AddBit(900101011, 90010101, 1, "SELECT Nope FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200");
       },
       "ExportBit 900101011", "Error exportdata create!"},
      {"text where a number is needed",
       [](Builder& t) {
         t.AddPart(900101, 0, 1, nullptr, nullptr, nullptr);
         t.AddByte(90010101, 900101, nullptr, nullptr);
         t.AddBit(900101011, 90010101, 4, "SELECT 'пять' FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200");
       },
       "ExportBit 900101011", "Error exportdata create!"},
      {"a value wider than its bits",
       [](Builder& t) {
         t.AddPart(900101, 0, 1, nullptr, nullptr, nullptr);
         t.AddByte(90010101, 900101, nullptr, nullptr);
         t.AddBit(900101011, 90010101, 2, "4");
       },
       "ExportBit 900101011", "Error exportdata create!"},
      {"more byte rows than the slot holds",
       [](Builder& t) {
         t.AddPart(900101, 0, 1, nullptr, nullptr, nullptr);
         t.AddByte(90010101, 900101, "2", "1");
         t.AddByte(90010102, 900101, "2", "2");
       },
       "ExportByte 90010102", "Error put data!"},
      {"a converted part past the type's image", [](Builder& t) { t.AddPart(900101, 3000, 1, "2", "1", nullptr); },
       "ExportPart 900101", "Error exportdata create!"},
      {"an iteration without a dot", [](Builder& t) { t.AddPart(900101, 0, 1, nullptr, nullptr, "ЗОНА"); },
       "ExportPart 900101", "Error exportdata create!"},
      {"an iteration over a missing table",
       [](Builder& t) { t.AddPart(900101, 0, 1, nullptr, nullptr, "НетТакой.Номер"); }, "ExportPart 900101",
       "Error exportdata create!"},
  };
  for (const Case& c : cases) {
    // Rows of the previous case are cleared. The byte and bit tables are cleared whole, since
    // their rows belong only to this command's parts.
    Exec("DELETE FROM ExportPart WHERE CommandID=9001");
    Exec("DELETE FROM ExportByte");
    Exec("DELETE FROM ExportBit");
    c.rules(*this);
    // Only the case past the type's image runs on panel 8, whose type-8 image ends below begin
    // 3000. The others run on panel 11.
    const int panel = std::string(c.name).find("type's image") != std::string::npos ? 8 : 11;
    const auto r = Build(kCommand, panel);
    EXPECT_FALSE(r.ok()) << c.name;
    // A failed build gives no partial bytes.
    EXPECT_TRUE(r.bytes.empty()) << c.name;
    EXPECT_NE(r.error.find(c.names), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(r.context, c.context) << c.name;
  }
}

// The selection names panel 12. The build's source reads the panel code of the requested panel 11,
// and the selected code and type are left unchanged.
TEST_F(Builder, TheBuildLeavesTheSelectionAsItWas) {
  auto& sel = core::Shared().CurrentSelection;
  sel(model::sel::Code, model::cls::Panel) = 12;
  sel(model::sel::Type, model::cls::Panel) = 11;
  AddPart(900101, 0, 1, "2", "SELECT КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200", nullptr);
  EXPECT_EQ(Ok(kCommand, 11), Image{11});  // the request's panel, not the selected one
  EXPECT_EQ(sel(model::sel::Code, model::cls::Panel), 12);
  EXPECT_EQ(sel(model::sel::Type, model::cls::Panel), 11);
  // No panel 999 was created, so this build fails.
  EXPECT_FALSE(Build(kCommand, 999).ok());  // no such panel
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// BuildPanelImage takes only the command, so the selection is set to panel 11 first.
TEST_F(Builder, TheProgramsBuildFillsTheBufferAndTheDumpOrNeither) {
  auto& sel = core::Shared().CurrentSelection;
  sel(model::sel::Code, model::cls::Panel) = 11;
  const std::string dump = dumps_ + "/arrProg.bin";
  {
    std::ofstream old(dump, std::ios::binary);
    // The 50-byte older file checks that the dump is replaced, not overwritten in place.
    old << std::string(50, 'x');  // an older, longer image
  }
  AddPart(900101, 0, 3, "1", "'abc'", nullptr);
  // The source becomes a query returning the text abc. The doubled quotes escape it inside the SQL
  // literal, and conversion 1 over 3 bytes gives 'a', 'b', 'c'.
  Exec("UPDATE ExportPart SET source='SELECT ''abc'' FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200' WHERE PartID=900101");
  // Records the message boxes asked for, so Shown() lists them.
  ui::MessageBoxScript boxes;
  ASSERT_TRUE(library::BuildPanelImage(kCommand));
  EXPECT_EQ(library::ExportBuffer(), (Image{'a', 'b', 'c'}));
  EXPECT_EQ(ReadFile(dump), (std::vector<std::uint8_t>{'a', 'b', 'c'}));  // no tail of the older file
  EXPECT_TRUE(boxes.Shown().empty());

  // A failing build: the message each time, given up after the bounded
  // attempts; nothing stale is left to deliver.
  Exec("UPDATE ExportPart SET source='SELECT Nope FROM ПРИБОР' WHERE PartID=900101");
  // The query names a missing column. Every attempt fails with one box each, the buffer is
  // emptied, and the last good dump stays as it was.
  EXPECT_FALSE(library::BuildPanelImage(kCommand));
  EXPECT_TRUE(library::ExportBuffer().empty());
  EXPECT_EQ(ReadFile(dump), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  ASSERT_EQ(boxes.Shown().size(), static_cast<std::size_t>(library::kImageBuildAttempts));
  const QString text = boxes.Shown()[0].text;
  // The message starts with the rule row and ends with the context line.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Правило ExportPart 900101"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nError put data!")) << text.toStdString();
  EXPECT_EQ(boxes.Shown()[0].buttons, ui::vbOKOnly);
  EXPECT_EQ(boxes.Shown()[0].title, "АРМ Администратора");  // the program's title, as on every other box
}

// A dump that the disk refuses (full, at any step of the write): the old
// dump as it was, no temporary file, nothing delivered, and the message
// names the file and the reason in Russian.
TEST_F(Builder, ADumpTheDiskRefusesLeavesTheOldDumpAndDeliversNothing) {
  auto& sel = core::Shared().CurrentSelection;
  sel(model::sel::Code, model::cls::Panel) = 11;
  const std::string dump = dumps_ + "/arrProg.bin";
  AddPart(900101, 0, 3, "1", "'abc'", nullptr);
  Exec("UPDATE ExportPart SET source='SELECT ''abc'' FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200' WHERE PartID=900101");
  // The same fault is tried at each of the three write steps, each starting from a fresh "old"
  // dump.
  for (app::WriteStep step : {app::WriteStep::Write, app::WriteStep::Sync, app::WriteStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    {
      std::ofstream old(dump, std::ios::binary);
      old << "old";
    }
    ui::MessageBoxScript boxes;
    app::SetWriteFault(app::WriteFault{step, 1, ENOSPC});
    // The fault hits the first attempt; the next one writes the dump.
    EXPECT_TRUE(library::BuildPanelImage(kCommand));
    app::SetWriteFault(std::nullopt);
    // One box comes from the refused attempt; the next attempt succeeds and shows none.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              QString::fromStdString("Не удалось записать файл arrProg.bin в папку " + dumps_ +
                                     ". Недостаточно места на диске.\nError exportdata create!"));
    // The successful attempt replaced the dump and left no ".part" file behind.
    EXPECT_EQ(ReadFile(dump), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_FALSE(std::filesystem::exists(dump + ".part"));
  }
  // With no disk room every attempt fails. The result is one box per attempt, an empty buffer, the
  // "old" dump kept and no ".part" file.
  app::SetDiskRoom(0);
  ui::MessageBoxScript boxes;
  {
    std::ofstream old(dump, std::ios::binary);
    old << "old";
  }
  EXPECT_FALSE(library::BuildPanelImage(kCommand));
  app::SetDiskRoom(std::nullopt);
  EXPECT_TRUE(library::ExportBuffer().empty());
  EXPECT_EQ(boxes.Shown().size(), static_cast<std::size_t>(library::kImageBuildAttempts));
  EXPECT_EQ(ReadFile(dump), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(std::filesystem::exists(dump + ".part"));
}

// Command 9002 is the family's (ArrayID 98) number 77. Its one part puts 77 in byte 0.
TEST_F(Builder, ACommandBodyIsFoundByFamilyAndNumber) {
  Exec("INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (9002, 77, 0, 98, 'т')");
  AddPart(900201, 0, 1, "2", "77", nullptr, 9002);
  const auto r = library::BuildCommandBody(98, 77, {11, 0});
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.bytes, Image{77});
  // No command of family 98 has number 78, and the error names that number.
  const auto missing = library::BuildCommandBody(98, 78, {11, 0});
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error.find("78"), std::string::npos);
}

}  // namespace
}  // namespace vx::image

namespace vx::image {
namespace {

// Panel 0 is not in the database: command (5, 120) gives the single byte 120, and command (7, 3)
// starts with 3.
TEST_F(Builder, AnUnknownPanelGetsTheBodiesOfItsRulesAloneAndAMissingOneNothing) {
  // Panel 0: a panel on the line that the database does not know.
  const auto identity = library::BuildCommandBody(5, 120, {0, 0});
  ASSERT_TRUE(identity.ok()) << identity.error;
  EXPECT_EQ(identity.bytes, Image{120});
  const auto count = library::BuildCommandBody(7, 3, {0, 0});
  ASSERT_TRUE(count.ok()) << count.error;
  EXPECT_EQ(count.bytes.at(0), 3);
  // A panel code that names no record is still an error.
  const auto missing = library::BuildCommandBody(5, 120, {987654, 0});
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error.find("не найден в базе данных"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace vx::image
