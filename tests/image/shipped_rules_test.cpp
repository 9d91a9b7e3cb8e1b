// The shipped image rules hold together: every byte and bit row belongs to
// a part, no part is numbered 528, the bit fields of a byte fit it, and a
// source of an iterated part can be narrowed to its row and reads its
// parameters from that row.
#include <gtest/gtest.h>

#include <map>

#include "image/export_value.h"
#include "image/image_fixture.h"

namespace vx::image {
namespace {

class ShippedRules : public testing::ImageDbTest {};

TEST_F(ShippedRules, RowsBelongTogether) {
  EXPECT_EQ(One("SELECT Count(*) FROM ExportByte WHERE PartID NOT IN (SELECT PartID FROM ExportPart)").ToLong(), 0);
  EXPECT_EQ(One("SELECT Count(*) FROM ExportBit WHERE ByteID NOT IN (SELECT ByteID FROM ExportByte)").ToLong(), 0);
  EXPECT_EQ(
      One("SELECT Count(*) FROM ExportPart WHERE CommandID NOT IN (SELECT CommandID FROM ExportCommand)").ToLong(), 0);
  EXPECT_EQ(One("SELECT Count(*) FROM ExportPart WHERE PartID=528").ToLong(), 0);
  // Bits only on assembled bytes, and no more than eight of them a byte.
  EXPECT_EQ(One("SELECT Count(*) FROM ExportBit INNER JOIN ExportByte ON ExportBit.ByteID=ExportByte.ByteID WHERE "
                "ExportByte.Conversion<>0")
                .ToLong(),
            0);
  EXPECT_EQ(One("SELECT Count(*) FROM (SELECT ByteID FROM ExportBit GROUP BY ByteID HAVING Sum([Size])>8)").ToLong(),
            0);
  // Every family's commands are named (the exchange shows the name).
  EXPECT_EQ(One("SELECT Count(*) FROM ExportCommand WHERE Name IS NULL OR ArrayID NOT IN (3,4,5,6,7)").ToLong(), 0);
}

TEST_F(ShippedRules, IteratedSourcesNarrowToTheirRowAndReadItsParameters) {
  db::Recordset rows = db().OpenRecordset(
      "SELECT ExportPart.PartID, ExportPart.Iteration, ExportByte.ByteID, ExportByte.source, ExportBit.BitID, "
      "ExportBit.source FROM (ExportPart INNER JOIN ExportByte ON ExportByte.PartID=ExportPart.PartID) LEFT JOIN "
      "ExportBit ON ExportBit.ByteID=ExportByte.ByteID WHERE ExportPart.Iteration IS NOT NULL");
  int checked = 0;
  for (; !rows.Eof(); rows.MoveNext()) {
    for (int column : {3, 5}) {
      const std::string source = rows[column].ToText();
      if (source.empty() || ClassifySource(source) == SourceKind::Number) continue;
      SCOPED_TRACE("part " + rows[0].ToText() + ", row " + rows[column - 1].ToText() + ": " + source);
      ++checked;
      EXPECT_NE(ClassifySource(source), SourceKind::ParameterItem) << "a bare item reads the selected record";
      EXPECT_NE(source.find("WHERE"), std::string::npos);
      // The row condition appended makes a query that runs.
      const std::string iteration = rows[1].ToText();
      EXPECT_NO_THROW(EvaluateExportSource(source + " AND " + iteration + "=1"));
    }
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace vx::image
