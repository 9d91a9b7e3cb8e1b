#pragma once
// The tree's small configuration (two sites, panels 1 and 2 on site 1,
// panel 3 on site 2, an employee) with keys of our own: Touch Memory keys,
// a card and passwords, some with an owner.
#include "tree/tree_fixture.h"

namespace vx::keys::testing {

class KeysDbTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (HasFatalFailure()) return;
    Exec("DELETE * FROM КЛЮЧИ");
    AddKey(10, 1, 1, 1, "5F00000000AB010C", 0);
    AddKey(11, 1, 1, 2, "XX00123456789A01", 0);
    AddKey(12, 1, 1, 5, "4321", 1);
    AddKey(13, 1, 1, 6, "77777", 0);
    AddKey(14, 1, 2, 300, "A100000000CD010C", 0);
    AddKey(15, 2, 3, 1, "B2000000EE0F0101", 0);
    AddKey(16, 1, 2, 1, "C3000000EE0F0101", 0);
  }
  void AddKey(int code, int site, int panel, int number, const std::string& id, int owner) {
    db().Execute(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, "
        "КОД_ПЕРСОНАЛА) VALUES (?, ?, ?, 1, ?, ?, ?)",
        {db::Value(code), db::Value(site), db::Value(panel), db::Value(number), db::Value(id), db::Value(owner)});
  }
  std::string Identifier(int code) {
    db::Recordset rs = db().OpenRecordset("SELECT ИДЕНТИФИКАТОР FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?", {db::Value(code)});
    return rs.Eof() ? std::string("<none>") : rs[0].ToText();
  }
};

}  // namespace vx::keys::testing
