// The site card's own rules: site types typed into it, the numbers of new
// sites and their root division.
#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "editors/site_rules.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

class SiteRulesTest : public tree::testing::TreeDbTest {
 protected:
  long Count(const std::string& sql) { return db().OpenRecordset(sql)[0].ToLong(); }
};

TEST_F(SiteRulesTest, ANewSiteIsNumberedOneAboveTheHighest) {
  Exec("DELETE FROM ОБЪЕКТ");
  EXPECT_EQ(NextSiteNumber(), 1);
  for (int n : {1, 2, 7}) Exec("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА) VALUES (" + std::to_string(n) + ")");
  EXPECT_EQ(NextSiteNumber(), 8);
  // The new site's own row is there already, numbered 0 by the save.
  Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА) VALUES (50, 0)");
  EXPECT_EQ(SetUpNewSite(50), 8);
  EXPECT_EQ(Count("SELECT НОМЕР_ОБЪЕКТА FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=50"), 8);
  EXPECT_EQ(Count("SELECT Count(*) FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ОБЪЕКТА=50"), 1);
  EXPECT_EQ(Count("SELECT Count(*) FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ОБЪЕКТА=50 AND КОД_РОДИТЕЛЯ=0 AND "
                  "НАИМЕНОВАНИЕ='Персонал'"),
            1);
}

TEST_F(SiteRulesTest, ATypedTypeIsAddedOnceWithoutItsBlanks) {
  const long before = Count("SELECT Count(*) FROM ТИП_ОБЪЕКТА");
  const SiteType first = FindOrAddSiteType("  Ангар O'Neil  ");
  EXPECT_TRUE(first.added);
  EXPECT_EQ(Count("SELECT Count(*) FROM ТИП_ОБЪЕКТА WHERE НАИМЕНОВАНИЕ='Ангар O''Neil'"), 1);
  const SiteType again = FindOrAddSiteType("Ангар O'Neil");
  EXPECT_FALSE(again.added);
  EXPECT_EQ(again.code, first.code);
  EXPECT_EQ(FindOrAddSiteType("склад").code, 2);  // the reference compares without case
  EXPECT_EQ(Count("SELECT Count(*) FROM ТИП_ОБЪЕКТА"), before + 1);
  EXPECT_THROW(FindOrAddSiteType(QString(51, QChar(0x0422))), db::DbError);
  EXPECT_EQ(Count("SELECT Count(*) FROM ТИП_ОБЪЕКТА"), before + 1);
}

}  // namespace
}  // namespace vx::editors
