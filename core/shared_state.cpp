/*
 * Resets the one shared state to its start values and hands it out. Reset drops both connections
 * by assigning fresh Database objects and resizes both selection arrays to the default count.
 */
#include "core/shared_state.h"

namespace vx::core {

void SharedState::Reset() {
  LocalBase = {};
  IntegrityBase = {};
  DataFolder.clear();
  LocalBasePath.clear();
  IntegrityPath.clear();

  MaxClassId = model::kDefaultMaxClassId;
  CurrentSelection.Redim(model::kDefaultMaxClassId);
  SavedSelection.Redim(model::kDefaultMaxClassId);
  CurrentClassId = 0;
  SavedClassId = 0;
  CurrentTreeIndex = 0;
  SelectionNames.assign(model::kDefaultMaxClassId + 1, std::string());
  PickedRecordId = 0;

  EditState = model::EditStateKind::StateView;
  CurrentCommand = model::cmd::None;
  FormLoading = false;
  PanelChanged = false;
  ReminderSetting = false;
  UserAnswer = 0;

  TreeForm = QStringLiteral("FTree");
  RequiredColor = QColor(245, 255, 245);
  ReadOnlyColor = QColor(245, 244, 238);
  OptionalColor = QColor(253, 254, 255);
  HelpTopic = "outline_0.htm";
}

// A function-local static, made on the first call; its constructor runs Reset.
SharedState& Shared() {
  static SharedState state;
  return state;
}

}  // namespace vx::core
