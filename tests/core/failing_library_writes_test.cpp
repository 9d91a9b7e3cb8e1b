// The library's writing operations with the disk refusing their writes
// (write_sweep.h): a card's save through the library's transaction with its
// journal row, the copy of a panel, and the cascade delete of a panel, on
// the tree's small configuration (a front end linked to a data file).
#include <gtest/gtest.h>

#include <string>

#include "core/shared_state.h"
#include "library/copy_panel.h"
#include "library/journal.h"
#include "model/codes.h"
#include "model/progress.h"
#include "platform/db/transaction.h"
#include "tree/cascade_delete.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"
#include "write_sweep.h"

namespace vx::core::testing {
namespace {

class FailingLibraryWrites : public tree::testing::TreeDbTest {
 protected:
  void TearDown() override {
    vx::testing::StopFailingWrites();
    TreeDbTest::TearDown();
  }
  // The configuration afresh, with panel 2 as the current selection.
  void Fresh() {
    TreeDbTest::TearDown();
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    Shared().CurrentSelection(0, model::cls::Site) = 1;
    Shared().CurrentSelection(0, model::cls::Panel) = 2;
  }
  Operation Op(std::string name, std::function<bool()> run) {
    return Operation{
        std::move(name), [this] { Fresh(); }, std::move(run), {dataPath_}, [] { return &Shared().LocalBase; }};
  }
};

TEST_F(FailingLibraryWrites, ACardSaveACopyAndACascadeAreWholeOrNotAtAll) {
  // A card's save: the record and its journal row, in the library's
  // transaction (a failure leaves the guard to roll back).
  const Operation save = Op("card save", [] {
    vx::db::Database& db = Shared().LocalBase;
    db::Transaction t(db);
    db.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ=? WHERE КОД_ОБЪЕКТА=1", {std::string("Склад №2")});
    library::AddJournalRecord(library::JournalOperation::Changed, 1, model::cls::Site, std::string());
    t.Commit();
    return true;
  });
  Report(save, RunSweep(save));
  const Operation copy = Op("panel copy", [] { return library::CopyPanel(2, model::NoProgress()) != 0; });
  Report(copy, RunSweep(copy));
  const Operation cascade =
      Op("cascade delete of a panel", [] { return tree::DeleteRecordCascade(model::cls::Panel, 2); });
  Report(cascade, RunSweep(cascade));
}

}  // namespace
}  // namespace vx::core::testing
