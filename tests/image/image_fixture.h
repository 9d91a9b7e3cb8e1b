/*
 * ImageDbTest gives each test a fresh copy of a front-end database with its data tables linked,
 * set as the shared local base, plus an image dump folder and the panel image builder. The first
 * SetUp in a process builds that pair from the shipped files and keeps copies of it, and each
 * later SetUp restores those copies, so every test starts from the same data. Panel, Partition,
 * Zone, Output and Key insert rows for object 1 and store their packed parameters through
 * SetParams. Build then runs an image command for a panel and an optional key, and ExpectLayout
 * compares the whole result with a list of Expected bytes.
 */
#pragma once
// The shipped front end (with the image rules of data/export/) linked to a
// shipped data file, both built once per process and copied for each test,
// and helpers to fill a configuration: panels, partitions, zones, outputs
// and keys with their packed parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/template_cache.h"
#include "image/panel_image.h"
#include "model/parameter_image.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tree/context_services.h"

namespace vx::image::testing {

using Params = std::map<int, db::Value>;

class ImageDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Shared().Reset();
    tree::InstallContextServices();
    const std::string folder = fixtures::ProcessFolder();
    const std::string data = folder + "/image-Integrity.qdx";
    const std::string front = folder + "/image-LocalBase.qdx";
    static const std::string keptData = folder + "/image-Integrity.kept";
    static const std::string keptFront = folder + "/image-LocalBase.kept";
    // built is static, so the copy-and-link work runs only for the first test of the process; the
    // .kept files hold the linked pair as it was before any test wrote to it.
    static bool built = false;
    if (!built) {
      fixtures::CopyShipped("Integrity.qdx", data);
      fixtures::CopyShipped("LocalBase.qdx", front);
      {
        // The front end is opened only to link the data tables and is closed before copying, so
        // the kept copy carries the links.
        db::Database f = db::Database::Open(front, false, false, fixtures::ShippedConnect());
        fixtures::LinkDataTables(f, data);
        f.Close();
      }
      for (const auto& [from, to] : {std::pair{data, keptData}, std::pair{front, keptFront}})
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
      built = true;
    } else {
      // Files are restored to the same paths every time because the front end's links name the
      // data file's path; the old files are removed first, since copy_file without overwrite fails
      // when the target exists.
      for (const auto& [from, to] : {std::pair{keptData, data}, std::pair{keptFront, front}}) {
        fixtures::RemoveDatabaseFiles(to);
        std::filesystem::copy_file(from, to);
      }
    }
    // Opened only once the files are in place; code under test reaches the database through this
    // shared connection.
    core::Shared().LocalBase = db::Database::Open(front, false, false, fixtures::ShippedConnect());
    core::Shared().IntegrityPath = data;
    dumps_ = folder + "/image-dumps";
    std::filesystem::create_directories(dumps_);
    library::SetImageDumpFolder(dumps_);
    InstallPanelImageBuilder();
  }

  // Clears what SetUp installed and closes the local base, so the next SetUp can remove and
  // replace its files.
  void TearDown() override {
    library::SetPanelImageBuilder({});
    library::SetImageDumpFolder({});
    library::ExportBuffer().clear();
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }

 public:
  db::Database& db() { return core::Shared().LocalBase; }
  void Exec(const std::string& sql, const std::vector<db::Value>& params = {}) { db().Execute(sql, params); }
  // Gives the first column of the first row, or a null Value when the query returns no rows.
  db::Value One(const std::string& sql) {
    db::Recordset rs = db().OpenRecordset(sql);
    return rs.Eof() ? db::Value() : rs[0];
  }

  // A packed-parameter image of a class with the given values (the others 0).
  model::Image ParamImage(int classId, const Params& values) {
    model::Image image = model::NewClassImage(db(), classId);
    // Each value goes to its parameter's offset with the type and size read from Parametr; an
    // unknown id records a failure and is skipped, and the remaining values are still written.
    for (const auto& [id, v] : values) {
      db::Recordset p =
          db().OpenRecordset("SELECT TypeValue, SizeValue FROM Parametr WHERE ParametrID=" + std::to_string(id));
      EXPECT_FALSE(p.Eof()) << "parameter " << id;
      if (p.Eof()) continue;
      model::WriteParametrValue(image, model::GetParametrOffset(db(), id), p[0].ToLong(), p[1].ToLong(), v);
    }
    return image;
  }
  // Stores the packed image of class classId in the ДАННЫЕ column of the row whose idField equals
  // code, passing the image as a bound parameter.
  void SetParams(const std::string& table, const std::string& idField, int code, int classId, const Params& values) {
    Exec("UPDATE " + table + " SET ДАННЫЕ=? WHERE " + idField + "=" + std::to_string(code),
         {db::Value(ParamImage(classId, values))});
  }

  // The panel belongs to object 1, its number equals its code, and its parameters are packed as
  // class 2.
  void Panel(int code, int type, int version = 0, int mode = 0, const Params& p = {}) {
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ, РЕЖИМ) VALUES (" +
         std::to_string(code) + ", 1, " + std::to_string(type) + ", " + std::to_string(code) + ", " +
         std::to_string(version) + ", " + std::to_string(mode) + ")");
    SetParams("ПРИБОР", "КОД_ПРИБОРА", code, 2, p);
  }
  // The partition is placed on block 0 with partition type 1; panel is a panel code.
  void Partition(int code, int panel, int number) {
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, 1, " + std::to_string(number) + ")");
  }
  // partition is a partition code, not a partition number; the parameters are packed as class 4.
  void Zone(int code, int panel, int number, int type, int partition, bool roundTheClock, const Params& p = {}) {
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
        "КРУГЛОСУТОЧНАЯ) VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, " + std::to_string(partition) + ", " +
        std::to_string(type) + ", " + std::to_string(number) + ", " + (roundTheClock ? "True" : "False") + ")");
    SetParams("ЗОНА", "КОД_ЗОНЫ", code, 4, p);
  }
  void Output(int code, int panel, int number, int type, int mode, const Params& p = {}) {
    Exec(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
        "КОД_РЕЖИМА) VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, " + std::to_string(type) + ", " +
        std::to_string(number) + ", " + std::to_string(mode) + ")");
    SetParams("ВЫХОД", "КОД_ВЫХОДА", code, 5, p);
  }
  // The identifier is bound as a parameter; each entry of partitions adds one [Р-К] row linking
  // that partition code to the key, and the parameters are packed as class 7.
  void Key(int code, int panel, int number, int type, const std::string& identifier, bool blocked = false,
           std::vector<int> partitions = {}, const Params& p = {}) {
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, "
        "БЛОКИРОВКА) VALUES (" +
            std::to_string(code) + ", 1, " + std::to_string(panel) + ", " + std::to_string(type) + ", " +
            std::to_string(number) + ", ?, " + (blocked ? "True" : "False") + ")",
        {db::Value(identifier)});
    for (int partition : partitions)
      Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (" + std::to_string(partition) + ", " +
           std::to_string(code) + ")");
    SetParams("КЛЮЧИ", "КОД_КЛЮЧА", code, 7, p);
  }

  // Passes panel and key to BuildImage as a pair; key 0 is used for commands that are not tied to
  // a key.
  library::PanelImageResult Build(int commandId, int panel, int key = 0) { return BuildImage(commandId, {panel, key}); }

  std::string dumps_;
};

// One expected byte of an image: where, what it means, its value.
struct Expected {
  std::size_t offset;
  // Appears only in failure messages.
  const char* meaning;
  std::uint8_t value;
};

// The image has `size` bytes, the listed bytes hold their values and every
// byte not listed is 0.
inline void ExpectLayout(const std::vector<std::uint8_t>& image, std::size_t size,
                         const std::vector<Expected>& layout) {
  // On a size mismatch ASSERT returns from ExpectLayout, so no byte past the end is read.
  ASSERT_EQ(image.size(), size);
  // Records the listed offsets so the second pass checks only the bytes not listed; an offset
  // listed twice is checked against each of its values.
  std::vector<bool> listed(size, false);
  for (const Expected& e : layout) {
    // Checked before indexing, so a bad offset stops the check instead of reading past the image.
    ASSERT_LT(e.offset, size) << e.meaning;
    // Unary plus promotes the bytes to int, so gtest prints them as numbers rather than
    // characters.
    EXPECT_EQ(+image[e.offset], +e.value) << "byte " << e.offset << ": " << e.meaning;
    listed[e.offset] = true;
  }
  for (std::size_t i = 0; i < size; ++i)
    if (!listed[i]) {
      EXPECT_EQ(+image[i], 0) << "byte " << i << " is not in the layout";
    }
}

}  // namespace vx::image::testing
