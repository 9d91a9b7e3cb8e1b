// The relinking of the front end: old links go (also those that Tables no
// longer lists), local tables stay, every row of Tables becomes a link to the
// data file, with one progress step per table.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <set>
#include <string>

#include "core/relink.h"
#include "fixtures/data_files.h"
#include "fixtures/recording_progress.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::core {
namespace {

using vx::db::Database;

// Each test gets its own temporary folder holding two data files built at version 210 (the target
// and an older one) and a copy of the shipped front end, which stays open in front_ for the whole
// test.
class Relink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    data_ = dir_.filePath("Integrity.qdx").toStdString();
    old_ = dir_.filePath("Old.qdx").toStdString();
    vx::fixtures::MakeDataFile(data_, 210);
    vx::fixtures::MakeDataFile(old_, 210);
    const std::string front = dir_.filePath("LocalBase.qdx").toStdString();
    vx::fixtures::CopyShipped("LocalBase.qdx", front);
    front_ = Database::Open(front, false, false, vx::fixtures::ShippedConnect());
    // The relink uses the password from the shipped connect string's "pwd" key, the same one the
    // front end was opened with.
    password_ = vx::db::ConnectValue(vx::fixtures::ShippedConnect(), "pwd");
  }
  // Each linked table is rendered as "name -> source @ connect" in a set, so comparing with an
  // expected set catches an extra link, a missing one, or a wrong source or connect string,
  // whatever the order.
  std::set<std::string> Links() {
    std::set<std::string> out;
    for (const auto& t : front_.TableDefs())
      if (t.IsLinked()) out.insert(t.name + " -> " + t.sourceTableName + " @ " + t.connect);
    return out;
  }
  std::set<std::string> Locals() {
    std::set<std::string> out;
    for (const auto& t : front_.TableDefs())
      if (!t.IsLinked()) out.insert(t.name);
    return out;
  }
  // Reads the front end's Tables list, which RelinkTables is expected to link from.
  std::set<std::string> Listed() {
    std::set<std::string> out;
    for (auto rs = front_.OpenRecordset("SELECT TableName FROM Tables"); !rs.Eof(); rs.MoveNext())
      out.insert(rs[0].ToText());
    return out;
  }
  QTemporaryDir dir_;
  std::string data_, old_, password_;
  Database front_;
};

TEST_F(Relink, LinksEveryListedTableToTheDataFileAndOnlyThose) {
  // Links of an earlier start to another file, one of them to a table that
  // the list no longer names.
  vx::fixtures::LinkDataTables(front_, old_);
  // The old link to ПОРОГ stays while its row leaves the list, so the relink must also drop links
  // that the list no longer names.
  front_.Execute("DELETE * FROM Tables WHERE TableName='ПОРОГ'");
  ASSERT_EQ(Listed().count("ПОРОГ"), 0u);
  // Taken before the relink so that any change to local tables shows up.
  const auto locals = Locals();
  vx::fixtures::ProgressRecord shown;
  vx::fixtures::RecordingProgress progress(shown);
  ASSERT_TRUE(RelinkTables(front_, password_, data_, RunUnguarded, progress));
  std::set<std::string> expected;
  // Built after the relink from the list as it stands, so ПОРОГ is not expected.
  for (const auto& name : Listed())
    expected.insert(name + " -> " + name + " @ " + LinkedTableConnect(password_, data_));
  EXPECT_EQ(Links(), expected);
  EXPECT_EQ(Locals(), locals) << "a local table was touched";
  // Progress runs as one start, a maximum equal to the number of links, exactly that many steps,
  // and one finish.
  EXPECT_EQ(shown.starts, 1);
  EXPECT_EQ(shown.maximum, static_cast<int>(expected.size()));
  EXPECT_EQ(static_cast<int>(shown.steps.size()), shown.maximum);
  EXPECT_EQ(shown.text, kRelinkStepText);
  EXPECT_EQ(shown.finishes, 1);
  // The data reach the front end through the links.
  EXPECT_EQ(front_.OpenRecordset("SELECT dbver FROM PCNDB")[0].ToLong(), 210);
}

TEST_F(Relink, AFolderWithASemicolonLinksAndAPasswordCannotRedirectTheLinks) {
  // ';' and '=' separate a connect string's keys, so an unquoted path would split there.
  const QString folder = dir_.filePath("a;b=c");
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::string data = (folder + "/Integrity.qdx").toStdString();
  vx::fixtures::MakeDataFile(data, 210);
  ASSERT_TRUE(RelinkTables(front_, password_, data));
  EXPECT_EQ(front_.OpenRecordset("SELECT dbver FROM PCNDB")[0].ToLong(), 210);
  // A password that reads like another key stays a password.
  const std::string hostile = "pw;DATABASE=" + old_;
  const std::string connect = LinkedTableConnect(hostile, data);
  EXPECT_EQ(vx::db::ConnectValue(connect, "DATABASE"), data);
  EXPECT_EQ(vx::db::ConnectValue(connect, "PWD"), hostile);
}

TEST_F(Relink, AListThatCannotBeLinkedFails) {
  struct Case {
    const char* name;
    const char* prepare;
    int error;
  };
  const Case cases[] = {
      {"a table the data file lacks", "INSERT INTO Tables (TableName) VALUES ('НЕТ_ТАКОЙ')",
       vx::db::err::ObjectNotFound},
      {"an empty list", "DELETE * FROM Tables", vx::db::err::NoCurrentRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The change to Tables sits in a transaction and is rolled back, so each case starts from the
    // shipped list.
    front_.BeginTrans();
    front_.Execute(c.prepare);
    // Stays 0 when nothing is thrown, so a relink that succeeds fails the case.
    int error = 0;
    vx::fixtures::ProgressRecord shown;
    vx::fixtures::RecordingProgress progress(shown);
    try {
      RelinkTables(front_, password_, data_, RunUnguarded, progress);
    } catch (const vx::db::DbError& e) {
      error = e.Number();
    }
    front_.Rollback();
    EXPECT_EQ(error, c.error);
    // A failed relink must not call finish on the progress window.
    EXPECT_EQ(shown.finishes, 0) << "the progress window stays as it was";
  }
}

}  // namespace
}  // namespace vx::core
