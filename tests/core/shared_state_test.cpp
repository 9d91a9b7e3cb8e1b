// The shared state: the values Reset returns to.
#include <gtest/gtest.h>

#include "core/shared_state.h"

namespace vx::core {
namespace {

// Shared() is the process-wide state, so each field is first moved away from its start value, and
// Reset must then restore every one of them.
TEST(SharedState, ResetReturnsToTheStartValues) {
  SharedState& s = Shared();
  s.CurrentSelection.Redim(40);
  s.CurrentSelection(0, 2) = 17;
  s.CurrentClassId = 4;
  s.SavedClassId = 2;
  s.EditState = model::EditStateKind::StateEdit;
  s.CurrentCommand = model::cmd::Export;
  // The chained assignment sets all three flags to true.
  s.FormLoading = s.PanelChanged = s.ReminderSetting = true;
  s.UserAnswer = -1;
  s.IntegrityPath = "/x/DL/Integrity.qdx";
  s.HelpTopic = "outline_32.htm";
  s.MaxClassId = 40;

  // Reset also leaves LocalBase closed and sets the help topic, the tree form and the three
  // colours back to their start values.
  s.Reset();
  EXPECT_EQ(s.CurrentSelection, model::SelectionArray(27));
  EXPECT_EQ(s.SavedSelection, model::SelectionArray(27));
  EXPECT_EQ(s.MaxClassId, 27);
  EXPECT_EQ(s.CurrentClassId, 0);
  EXPECT_EQ(s.SavedClassId, 0);
  EXPECT_EQ(s.EditState, model::EditStateKind::StateView);
  EXPECT_EQ(s.CurrentCommand, model::cmd::None);
  EXPECT_FALSE(s.FormLoading || s.PanelChanged || s.ReminderSetting);
  EXPECT_EQ(s.UserAnswer, 0);
  EXPECT_TRUE(s.IntegrityPath.empty());
  EXPECT_FALSE(s.LocalBase.IsOpen());
  EXPECT_EQ(s.HelpTopic, "outline_0.htm");
  EXPECT_EQ(s.TreeForm, "FTree");
  // The selection names come back as 28 entries, matching the 28 indices from 0 to 27.
  EXPECT_EQ(s.SelectionNames.size(), 28u);
  EXPECT_EQ(s.RequiredColor, QColor(245, 255, 245));
  EXPECT_EQ(s.ReadOnlyColor, QColor(245, 244, 238));
  EXPECT_EQ(s.OptionalColor, QColor(253, 254, 255));
}

}  // namespace
}  // namespace vx::core
