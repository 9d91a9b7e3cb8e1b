#pragma once
// The shipped front end linked to the shipped data file in a folder's DL,
// both open: the front end (reading the data file's tables through its
// links) and the data file itself, for the checks the start-up runs on a
// data file once.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "fixtures/data_files.h"
#include "platform/db/database.h"

namespace vx::core::testing {

class LinkedDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string dl = dir_.filePath("DL").toStdString();
    std::filesystem::create_directories(dl);
    vx::fixtures::CopyShipped("LocalBase.qdx", dl + "/LocalBase.qdx");
    vx::fixtures::CopyShipped("Integrity.qdx", dl + "/Integrity.qdx");
    dataPath_ = dl + "/Integrity.qdx";
    Open();
    vx::fixtures::LinkDataTables(front_, dataPath_);
  }
  void TearDown() override { Close(); }
  // Both files opened (again, after Close: a file copied over meanwhile).
  void Open() {
    front_ = vx::db::Database::Open(std::filesystem::path(dataPath_).parent_path().string() + "/LocalBase.qdx", false,
                                    false, vx::fixtures::ShippedConnect());
    data_ = vx::db::Database::Open(dataPath_, false, false, vx::fixtures::ShippedConnect());
  }
  void Close() {
    data_.Close();
    front_.Close();
  }

  QTemporaryDir dir_;
  std::string dataPath_;
  vx::db::Database front_;  // the front end, linked to the data file
  vx::db::Database data_;   // the data file itself
};

}  // namespace vx::core::testing
