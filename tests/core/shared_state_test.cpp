// The shared state: selection arrays and the values Reset returns to.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>

#include "core/shared_state.h"
#include "platform/db/error.h"

namespace vx::core {
namespace {

int ErrorNumberOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vx::db::DbError& e) {
    return e.Number();
  }
  return 0;
}

TEST(SelectionArray, ThreeRowsByClassesAndNothingOutside) {
  SelectionArray a(27);
  EXPECT_EQ(a.Columns(), 28);
  EXPECT_EQ(a.UBound(), 27);
  a(2, 27) = -5;
  a(0, 0) = 9;
  EXPECT_EQ(a(2, 27), -5);
  EXPECT_EQ(a(0, 0), 9);
  EXPECT_EQ(a(1, 27), 0);
  for (auto cell : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 28}, std::pair{0, -1}})
    EXPECT_EQ(ErrorNumberOf([&] { a(cell.first, cell.second) = 1; }), 9) << cell.first << "," << cell.second;
  a.Redim(30);
  EXPECT_EQ(a.Columns(), 31);
  EXPECT_EQ(a(2, 27), 0) << "a re-dimensioned array starts from zeros";
  EXPECT_EQ(SelectionArray().Columns(), 0);
}

TEST(SharedState, ResetReturnsToTheStartValues) {
  SharedState& s = Shared();
  s.CurrentSelection.Redim(40);
  s.CurrentSelection(0, 2) = 17;
  s.CurrentClassId = 4;
  s.SavedClassId = 2;
  s.EditState = EditStateKind::StateEdit;
  s.CurrentCommand = cmd::Export;
  s.FormLoading = s.PanelChanged = s.ReminderSetting = true;
  s.UserAnswer = -1;
  s.IntegrityPath = "/x/DL/Integrity.qdx";
  s.HelpTopic = "outline_32.htm";
  QWidget card;
  s.CurrentForm = &card;
  s.ExportBuffer = {1, 2, 3};
  s.ExportSize = 3;
  s.MaxClassId = 40;

  s.Reset();
  EXPECT_EQ(s.CurrentSelection, SelectionArray(27));
  EXPECT_EQ(s.SavedSelection, SelectionArray(27));
  EXPECT_EQ(s.MaxClassId, 27);
  EXPECT_EQ(s.CurrentClassId, 0);
  EXPECT_EQ(s.SavedClassId, 0);
  EXPECT_EQ(s.EditState, EditStateKind::StateView);
  EXPECT_EQ(s.CurrentCommand, cmd::None);
  EXPECT_FALSE(s.FormLoading || s.PanelChanged || s.ReminderSetting);
  EXPECT_EQ(s.UserAnswer, 0);
  EXPECT_TRUE(s.IntegrityPath.empty());
  EXPECT_FALSE(s.LocalBase.IsOpen());
  EXPECT_EQ(s.CurrentForm, nullptr);
  EXPECT_TRUE(s.ExportBuffer.empty());
  EXPECT_EQ(s.ExportSize, 0);
  EXPECT_EQ(s.HelpTopic, "outline_0.htm");
  EXPECT_EQ(s.TreeForm, "FTree");
  EXPECT_EQ(s.SelectionNames.size(), 28u);
  EXPECT_EQ(s.RequiredColor, QColor(245, 255, 245));
  EXPECT_EQ(s.ReadOnlyColor, QColor(245, 244, 238));
  EXPECT_EQ(s.OptionalColor, QColor(253, 254, 255));
}

TEST(SharedState, TheCurrentFormEmptiesWhenItsWindowGoes) {
  SharedState& s = Shared();
  s.Reset();
  {
    QWidget card;
    s.CurrentForm = &card;
  }
  EXPECT_EQ(s.CurrentForm, nullptr);
}

}  // namespace
}  // namespace vx::core
