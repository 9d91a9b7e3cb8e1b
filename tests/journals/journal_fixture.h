#pragma once
// The journal window over the tree fixture's configuration: the tree's
// services installed, the window registered and no report asked for yet;
// every window unloaded after the test.
#include <gtest/gtest.h>

#include "journals/report_request.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::journals::testing {

class JournalDbTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    RegisterJournalForm();
    ReportRequest() = {0, 0};
  }
  void TearDown() override {
    ui::UnloadAllForms();
    TreeDbTest::TearDown();
  }
};

}  // namespace vx::journals::testing
