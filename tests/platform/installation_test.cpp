// The installation's database password and the shipped databases built with it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "platform/app/installation.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace vx::app {
namespace {

TEST(Installation, PasswordComesFromTheIniFileOrTheDefault) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  EXPECT_EQ(DatabasePassword(folder), "Ventrix");
  EXPECT_EQ(PasswordConnect(folder), ";pwd=Ventrix");
  { std::ofstream(folder + "/ventrix.ini") << "[Database]\nPassword=Другое\n"; }
  EXPECT_EQ(DatabasePassword(folder), "Другое");
}

TEST(Installation, ShippedDatabasesOpenWithTheDefaultPasswordOnly) {
  for (const char* name : {"LocalBase.qdx", "Integrity.qdx"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(VX_DATA_DIR) + "/" + name;
    EXPECT_THROW(db::Database::Open(path, false, true, ";pwd=wrong"), db::DbError);
    auto d = db::Database::Open(path, false, true, ";pwd=Ventrix");
    EXPECT_FALSE(d.TableDefs().empty());
  }
  auto d = db::Database::Open(std::string(VX_DATA_DIR) + "/Integrity.qdx", false, true, ";pwd=Ventrix");
  EXPECT_EQ(d.OpenRecordset("SELECT dbver FROM PCNDB")[0].ToLong(), 210);
}

}  // namespace
}  // namespace vx::app
