#include "core/shared_state.h"

#include "platform/db/error.h"

namespace vx::core {

namespace {

[[noreturn]] void SubscriptOutOfRange() { throw vx::db::DbError(9, "Subscript out of range"); }

}  // namespace

void SelectionArray::Redim(int maxClassId) {
  columns_ = maxClassId < 0 ? 0 : maxClassId + 1;
  cells_.assign(static_cast<size_t>(kRows) * static_cast<size_t>(columns_), 0);
}

std::int32_t& SelectionArray::operator()(int row, int column) {
  if (!Contains(row, column)) SubscriptOutOfRange();
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

std::int32_t SelectionArray::operator()(int row, int column) const {
  if (!Contains(row, column)) SubscriptOutOfRange();
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

void SharedState::Reset() {
  LocalBase = {};
  IntegrityBase = {};
  DataFolder.clear();
  LocalBasePath.clear();
  IntegrityPath.clear();

  MaxClassId = kDefaultMaxClassId;
  CurrentSelection.Redim(kDefaultMaxClassId);
  SavedSelection.Redim(kDefaultMaxClassId);
  CurrentClassId = 0;
  SavedClassId = 0;
  CurrentTreeIndex = 0;
  SelectionNames.assign(kDefaultMaxClassId + 1, std::string());

  EditState = EditStateKind::StateView;
  CurrentCommand = cmd::None;
  FormLoading = false;
  PanelChanged = false;
  ReminderSetting = false;
  UserAnswer = 0;

  CurrentForm = nullptr;
  CurrentFormId = 0;
  TreeForm = QStringLiteral("FTree");
  SplashForm = nullptr;
  SplashProgress = nullptr;
  SplashInfo = nullptr;
  InputLeft = InputTop = InputWidth = 0;

  TouchMemoryPort = 0;
  TouchMemoryPortType = 1;
  PanelPort = 0;
  ProximityPort = 0;

  KeyIdentifier.clear();
  ReportRequest = {};
  PickedRecordId = 0;

  ExportBuffer.clear();
  ExportSize = 0;
  Crc8Table = {};
  ScrambleTable = {};

  RequiredColor = QColor(245, 255, 245);
  ReadOnlyColor = QColor(245, 244, 238);
  OptionalColor = QColor(253, 254, 255);
  HelpTopic = "outline_0.htm";
}

SharedState& Shared() {
  static SharedState state;
  return state;
}

}  // namespace vx::core
