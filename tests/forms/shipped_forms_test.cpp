// The shipped card metadata: every FormControls row says how it is saved,
// and a text column is saved as text, cut to the column's length.
#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "platform/db/recordset.h"
#include "tree/tree_fixture.h"

namespace vx::forms {
namespace {

// Reuses the tree database fixture, so db() opens the shipped tables.
class ShippedFormsTest : public tree::testing::TreeDbTest {};

TEST_F(ShippedFormsTest, EveryControlRowSaysHowItIsSavedAndTextStaysText) {
  struct Row {
    int form, type, dataType, restrictions;
    std::string name, source, table;
  };
  std::vector<Row> rows;
  // The left join gives each control the table of its form's class as T; a null T means the form
  // has no Class row.
  for (db::Recordset rs =
           db().OpenRecordset("SELECT FormControls.*, Class.[Table] AS T FROM FormControls LEFT JOIN Class ON "
                              "FormControls.FormID=Class.ClassID ORDER BY FormControls.FormID, ControlId");
       !rs.Eof(); rs.MoveNext()) {
    SCOPED_TRACE(rs["Name"].ToText());
    ASSERT_FALSE(rs["DataType"].IsNull());
    ASSERT_FALSE(rs["Restrictions"].IsNull());
    ASSERT_FALSE(rs["T"].IsNull()) << "a card of a class without its Class row";
    rows.push_back({rs["FormID"].ToLong(), rs["ControlType"].ToLong(), rs["DataType"].ToLong(),
                    rs["Restrictions"].ToLong(), rs["Name"].ToText(),
                    rs["Source"].IsNull() ? std::string() : rs["Source"].ToText(), rs["T"].ToText()});
  }
  ASSERT_FALSE(rows.empty());
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.form) + " " + r.name);
    // Each control's form must have exactly one Form row.
    EXPECT_EQ(db().OpenRecordset("SELECT Count(*) FROM Form WHERE FormID=" + std::to_string(r.form))[0].ToLong(), 1);
    // Rows are skipped when their data type is 108, their source is empty, or their source starts
    // with '#'. Any other source is selected from its table with WHERE 1=0, which returns no rows
    // but still gives the column's type and size.
    if (r.dataType == 108 || r.source.empty() || r.source[0] == '#') continue;
    db::Recordset column = db().OpenRecordset("SELECT " + r.source + " FROM " + r.table + " WHERE 1=0");
    const db::FieldInfo& f = column.Fields()[0];
    const bool text = f.type == db::FieldType::Text || f.type == db::FieldType::Memo;
    // Control types 1, 10 and 7 must have data type 100 exactly when the column is text or memo. A
    // text column also needs Restrictions between 1 and the column size. Any other control type
    // must not be bound to a text column.
    if (r.type == 1 || r.type == 10 || r.type == 7) {
      EXPECT_EQ(text, r.dataType == 100);
      if (f.type == db::FieldType::Text) {
        EXPECT_GT(r.restrictions, 0);
        EXPECT_LE(r.restrictions, f.size);
      }
    } else {
      EXPECT_FALSE(text);
    }
  }
}

}  // namespace
}  // namespace vx::forms
