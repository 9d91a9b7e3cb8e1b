// Images the import refuses, and a write that fails part-way: the user is
// told once, in the import's words, and no row of a panel is left.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/import_fixture.h"

namespace vx::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ImportFailure : public testing::ImportTest {
 protected:
  // Imports the buffer expecting the refusal: one critical OK box with the
  // import's text and the program's title, no row added, the selection and
  // the tree's selected node as they were, the dump written all the same.
  void ExpectRefused(const Bytes& image, int site = 2) {
    library::ExportBuffer() = image;
    const std::vector<std::int64_t> before = Rows();
    const model::SelectionArray selection = core::Shared().CurrentSelection;
    const std::string selected = SelectedKey();
    {
      ui::MessageBoxScript boxes;
      boxes.Answer(ui::vbOK);
      EXPECT_FALSE(ImportPanelImage(site));
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text.toStdString(), kImportFailedText);
      EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
      EXPECT_EQ(boxes.Shown()[0].buttons, ui::vbOKOnly);
      EXPECT_EQ(boxes.Shown()[0].title, ui::ApplicationTitle());
    }
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel),
              selection(model::sel::Code, model::cls::Panel));
    EXPECT_EQ(SelectedKey(), selected);
    std::ifstream dump(dumps_ + "/arrRead.bin", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(dump), {}), image);
  }

  // A trigger in the data file that refuses every insert into `table`.
  void RefuseInserts(const std::string& table) {
    // The layer runs no trigger bodies; the engine's own call makes it.
    db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, false, fixtures::ShippedConnect());
    const std::string sql = "CREATE TRIGGER refuse_import BEFORE INSERT ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END";
    ASSERT_EQ(sqlite3_exec(data.Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(data.Handle());
    data.Close();
  }
  void AllowInserts() {
    db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, false, fixtures::ShippedConnect());
    ASSERT_EQ(sqlite3_exec(data.Handle(), "DROP TRIGGER refuse_import", nullptr, nullptr, nullptr), SQLITE_OK);
    data.Close();
  }
};

TEST_F(ImportFailure, ImagesThatAreNotAPanelsAreRefusedBeforeAnyRowIsWritten) {
  const Bytes eight = ReadBack(3, 8);
  const Bytes ten = ReadBack(4, 10);
  struct Case {
    const char* what;
    std::function<Bytes()> image;
  };
  const Case cases[] = {
      {"empty", [] { return Bytes{}; }},
      {"a signature alone",
       [] {
         return Bytes{'1', '6'};
       }},
      {"cut short in the key table", [&] { return Bytes(eight.begin(), eight.begin() + 2000); }},
      {"ending one byte before the end of its key table", [&] { return Bytes(ten.begin(), ten.begin() + 2527); }},
      {"no signature (a file never written)",
       [&] {
         Bytes b = eight;
         b[0] = b[1] = 0;
         return b;
       }},
      {"an unknown signature",
       [&] {
         Bytes b = eight;
         b[1] = '7';
         return b;
       }},
      {"the signature where a written image has it",
       [&] {
         Bytes b = ReadBack(3, 8);
         b[2] = b[1];
         b[1] = b[0];
         b[0] = 0;
         return b;
       }},
      {"a key naming zones the panel has not",
       [&] {
         Bytes b = ten;
         b.resize(1169);
         b[0] = 'C';
         b[1] = '3';
         b[144 + 7] = 2;
         b[144 + 8] = 0xFF;  // zones 1..8 of a three-zone panel
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.image());
  }
}

TEST_F(ImportFailure, AnImageForASiteThatDoesNotExistIsRefused) { ExpectRefused(ReadBack(3, 8), 99); }

TEST_F(ImportFailure, AnImageOfAPanelTypeTheImportDoesNotTakeIsRefused) {
  // The Пельтан's configuration and the Ольмин's parameter request carry no
  // signature of the table.
  for (const auto& [command, panel] : {std::pair{7009, 17}, std::pair{5044, 11}}) {
    const library::PanelImageResult r = Build(command, panel);
    SCOPED_TRACE(std::to_string(command) + "/" + std::to_string(panel));
    ASSERT_TRUE(r.ok()) << r.error;
    Bytes image = r.bytes;
    image.resize(2683, 0);
    ExpectRefused(image);
  }
}

TEST_F(ImportFailure, AWriteRefusedPartWayLeavesNoRowOfThePanel) {
  // Each table the import writes, refused in turn: the rows before it in
  // the same import are taken back.
  for (const char* table : {"БЛОК", "РАЗДЕЛ", "ЗОНА", "КЛЮЧИ", "[Р-К]"}) {
    SCOPED_TRACE(table);
    RefuseInserts(table);
    ExpectRefused(ReadBack(3, 8));
    AllowInserts();
  }
  // Once the data file takes rows again, the same image is imported.
  library::ExportBuffer() = ReadBack(3, 8);
  ui::MessageBoxScript boxes;
  EXPECT_TRUE(ImportPanelImage(2));
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
}  // namespace vx::image
