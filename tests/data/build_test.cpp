// vx_mkdb, the tool that makes the shipped databases from data/*.sql: two
// builds give the same contents, and a script with an error stops the build
// with its file, line and error number and leaves no database behind.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace {

using vx::db::Database;
using vx::fixtures::RunMkdb;

// Every row of every table, in key order, as text; and the relations.
std::vector<std::string> Contents(const std::string& path) {
  // Every dump opens its file with the shipped connect string, so the two builds and the shipped
  // file are all read the same way.
  Database db = Database::Open(path, false, true, vx::fixtures::ShippedConnect());
  std::vector<std::string> out;
  for (const auto& t : db.TableDefs()) {
    out.push_back("table " + t.name);
    for (const auto& f : t.fields)
      out.push_back("  " + f.name + " " + std::to_string(static_cast<int>(f.type)) + " " + std::to_string(f.size));
    // The table name is bracketed so that names holding characters such as ';' or '-' still parse.
    auto rs = db.OpenRecordset("SELECT * FROM [" + t.name + "]");
    for (; !rs.Eof(); rs.MoveNext()) {
      std::string row = "  row";
      // A row becomes one line of its fields joined by " | ", with the word Null for a null field.
      for (int i = 0; i < rs.FieldCount(); ++i) row += " | " + (rs[i].IsNull() ? std::string("Null") : rs[i].ToText());
      out.push_back(row);
    }
  }
  // Relations and query definitions come after all tables, so a difference in either also makes
  // the two dumps differ.
  for (const auto& r : db.Relations())
    out.push_back("relation " + r.name + " " + r.table + "." + r.field + " " + r.foreignTable + "." + r.foreignField +
                  " " + std::to_string(r.attributes));
  for (const auto& q : db.QueryDefs()) out.push_back("query " + q.name + " " + q.sql);
  return out;
}

class Mkdb : public ::testing::Test {
 protected:
  // If the temporary directory could not be made, each test stops here before it writes any script
  // or database.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  std::string Script(const std::string& name, const std::string& text) const {
    std::string p = Path(name);
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete before RunMkdb reads it; binary mode writes the text's bytes exactly as given.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  static bool Exists(const std::string& p) { return std::filesystem::exists(p); }

  QTemporaryDir dir_;
};

TEST_F(Mkdb, BuildsOfTheSameScriptsHaveTheSameContents) {
  // Each file from the scripts the build makes it of.
  struct File {
    const char* name;
    // Split on ',' below, and each name is turned into a path by DataScript; a list of
    // "x.sql,y.sql" gives two scripts.
    const char* scripts;  // comma-separated
  } files[] = {{"Integrity.qdx", VX_INTEGRITY_SCRIPTS}, {"LocalBase.qdx", VX_LOCALBASE_SCRIPTS}};
  for (const File& file : files) {
    const std::string name = file.name;
    SCOPED_TRACE(name);
    // The two builds write to different paths, a- and b-, so neither reads the other's output.
    const std::string a = Path("a-" + name), b = Path("b-" + name);
    std::vector<std::string> scripts;
    std::stringstream list(file.scripts);
    for (std::string script; std::getline(list, script, ',');) scripts.push_back(vx::fixtures::DataScript(script));
    auto ra = RunMkdb(a, scripts);
    auto rb = RunMkdb(b, scripts);
    // A failed build ends the test here and prints the tool's error text instead of comparing
    // half-built files.
    ASSERT_EQ(ra.exitCode, 0) << ra.errors;
    ASSERT_EQ(rb.exitCode, 0) << rb.errors;
    EXPECT_EQ(Contents(a), Contents(b));
    // and the same as the build's own file
    EXPECT_EQ(Contents(a), Contents(vx::fixtures::ShippedFile(name)));
  }
}

TEST_F(Mkdb, TheBuiltFilesOpenOnlyWithTheInstallationsPassword) {
  for (const char* name : {"Integrity.qdx", "LocalBase.qdx"}) {
    // The right connect string must open the file; the open with ";pwd=wrong" must throw DbError
    // with InvalidPassword, and ADD_FAILURE records a file that opens anyway without ending the
    // loop.
    EXPECT_NO_THROW(Database::Open(vx::fixtures::ShippedFile(name), false, true, vx::fixtures::ShippedConnect()));
    try {
      Database::Open(vx::fixtures::ShippedFile(name), false, true, ";pwd=wrong");
      ADD_FAILURE() << name << " opened with another password";
    } catch (const vx::db::DbError& e) {
      EXPECT_EQ(e.Number(), vx::db::err::InvalidPassword) << name;
    }
  }
}

// A bad statement anywhere in a script: the failure names the script, the
// line on which the statement begins and the engine's error number, and no
// database is made (a database of an earlier build stays as it was).
TEST_F(Mkdb, ABadScriptStopsTheBuildWithItsLineAndLeavesNoDatabase) {
  // line is the 1-based line where the failing statement begins; an error of 0 accepts any error
  // number.
  struct Case {
    const char* what;
    const char* script;
    int line;
    int error;
  };
  const Case cases[] = {
      {"unknown table", "CREATE TABLE A (X Long);\nINSERT INTO B (X) VALUES (1);\n", 2,
       vx::db::err::InputTableNotFound},
      {"after comments and a multi-line text with semicolons",
       "-- head; with a semicolon\nCREATE TABLE A (X Long, T Text(50));\n\n  -- note\nINSERT INTO A (X, T)\n"
       "  VALUES (1, 'a;\nb');\nINSERT INTO A (X, T) VALUES (2, 'c')\n  -- inside\n  ;\nINSERT INTO A (Y) VALUES "
       "(3);\n",
       11, 0},
      {"duplicate key",
       "CREATE TABLE A (X Long NOT NULL, Constraint X Primary key (X));\nINSERT INTO A (X) VALUES (1);\n"
       "INSERT INTO A (X)\nVALUES (1);\n",
       3, vx::db::err::DuplicateKey},
      {"text longer than its column", "CREATE TABLE [A;B] (T Text(3));\nINSERT INTO [A;B] (T) VALUES ('abcd');\n", 2,
       vx::db::err::ValueTooLong},
      {"syntax", "CREATE TABLE A (X Long);\n\nSELEC * FROM A;\n", 3, 0},
      {"relation to a missing table",
       "CREATE TABLE A (X Long);\nALTER TABLE A ADD CONSTRAINT AB FOREIGN KEY (X) REFERENCES B (X) ON DELETE "
       "CASCADE;\n",
       2, vx::db::err::ItemNotFound},
      {"malformed relation", "CREATE TABLE A (X Long);\nALTER TABLE A ADD CONSTRAINT AB FOREIGN KEY X REFERENCES A;\n",
       2, vx::db::err::SyntaxError},
  };
  // Every case shares this output, and each first rebuilds it from good.sql, so each failed build
  // is checked against the same known file.
  const std::string out = Path("out.qdx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string good = Script("good.sql", "CREATE TABLE G (X Long);\nINSERT INTO G (X) VALUES (7);\n");
    // This build must succeed: it leaves table G with one row, X = 7.
    ASSERT_EQ(RunMkdb(out, {good}).exitCode, 0);
    const std::string bad = Script("bad.sql", c.script);
    auto run = RunMkdb(out, {good, bad});
    EXPECT_EQ(run.exitCode, 1);
    const std::string where = bad + ":" + std::to_string(c.line) + ": error ";
    // rfind from position 0 matches only at the start, so the error text must begin with "<bad
    // path>:<line>: error ".
    EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
    if (c.error) {
      EXPECT_NE(run.errors.find("error " + std::to_string(c.error) + ":"), std::string::npos) << run.errors;
    }
    // After the failure no file named with ".new" may be left next to the output.
    EXPECT_FALSE(Exists(out + ".new"));
    // the output of the earlier build is untouched
    Database db = Database::Open(out, false, true, vx::fixtures::ShippedConnect());
    auto rs = db.OpenRecordset("SELECT X FROM G");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs[0].ToLong(), 7);
    // Only G exists, so not even the bad script's CREATE TABLE A reached the earlier file.
    EXPECT_EQ(db.TableDefs().size(), 1u);
  }
  // With no earlier build there is no output at all.
  const std::string fresh = Path("fresh.qdx");
  EXPECT_EQ(RunMkdb(fresh, {Script("bad.sql", "CREATE TABLE A (X Long);\nINSERT INTO Z (X) VALUES (1);\n")}).exitCode,
            1);
  // Neither the output nor a ".new" file may exist when there was no earlier build.
  EXPECT_FALSE(Exists(fresh));
  EXPECT_FALSE(Exists(fresh + ".new"));
}

TEST_F(Mkdb, AMissingScriptIsAnError) {
  // nothing.sql is never written, so the tool must fail with the missing script's name in its
  // errors.
  auto run = RunMkdb(Path("x.qdx"), {Path("nothing.sql")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("nothing.sql"), std::string::npos) << run.errors;
  // No database is made for a build whose script is missing.
  EXPECT_FALSE(Exists(Path("x.qdx")));
}

// A relation statement makes a relation that enforces and cascades.
TEST_F(Mkdb, ARelationStatementMakesACascadingRelation) {
  const std::string out = Path("rel.qdx");
  auto run =
      RunMkdb(out, {Script("rel.sql",
                           "CREATE TABLE P (K Long NOT NULL, Constraint K Primary key (K));\n"
                           "CREATE TABLE [C-D] (K Long);\n"
                           "ALTER TABLE [C-D] ADD CONSTRAINT PC FOREIGN KEY (K) REFERENCES P (K) ON DELETE CASCADE;\n"
                           "INSERT INTO P (K) VALUES (1);\nINSERT INTO [C-D] (K) VALUES (1);\n")});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Database db = Database::Open(out, false, false, vx::fixtures::ShippedConnect());
  ASSERT_EQ(db.Relations().size(), 1u);
  const auto r = db.Relations().front();
  EXPECT_EQ(r.name, "PC");
  EXPECT_EQ(r.table, "P");
  // The relation's table is the parent P and its foreignTable the referencing [C-D], the reverse
  // of the order in the ALTER TABLE statement.
  EXPECT_EQ(r.foreignTable, "C-D");
  // The attributes must equal DeleteCascade exactly, so no other flag may be set.
  EXPECT_EQ(r.attributes, vx::db::relation::DeleteCascade);
  try {
    // No row of P has K = 2, so the relation must refuse this row.
    db.Execute("INSERT INTO [C-D] (K) VALUES (2)");
    ADD_FAILURE() << "a row without its parent was accepted";
  } catch (const vx::db::DbError& e) {
    EXPECT_EQ(e.Number(), vx::db::err::RelatedRecordRequired);
  }
  db.Execute("DELETE * FROM P");
  // Deleting P's only row must also remove the [C-D] row with K = 1 through the cascade, leaving
  // the table empty.
  EXPECT_TRUE(db.OpenRecordset("SELECT * FROM [C-D]").Eof());
}

}  // namespace
