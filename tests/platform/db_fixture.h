#pragma once
// A fresh database file in a temporary folder for each test.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::db::testing {

class TempDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = Path("test.qdx");
    db_ = Database::Create(path_);
  }
  void TearDown() override { db_.Close(); }

  std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

  // Runs a body that must fail and returns the error number it raised.
  template <typename F>
  static int ErrorOf(F&& body) {
    try {
      body();
    } catch (const DbError& e) {
      return e.Number();
    }
    return 0;
  }

  QTemporaryDir dir_;
  std::string path_;
  Database db_;
};

}  // namespace vx::db::testing
