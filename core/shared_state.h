#pragma once
// The state every subsystem shares: the two database connections and their
// paths, the current and saved selection of the tree, the edit state and
// command under way, the re-entrancy guard of the windows, the answers of
// the shared windows, the field colours and the help page. One instance,
// reached through Shared(); start-up fills it (LoadSettings), tests return
// it to its start values with Shared().Reset().
//
// What belongs to one subsystem is kept by that subsystem behind its own
// functions (the ports in core/settings.h, the current card in
// forms/current_form.h, the progress window behind model/progress.h).
#include <QColor>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "model/codes.h"
#include "model/selection_array.h"
#include "platform/db/database.h"

namespace vx::core {

struct SharedState {
  SharedState() { Reset(); }
  // Back to the values of a program that has just started and loaded its
  // settings defaults: no connections, empty paths, selection arrays 3 by
  // 0..27 of zeros, every flag False, the help page "outline_0.htm", the
  // field colours of the cards.
  void Reset();

  // Connections and paths.
  vx::db::Database LocalBase;      // the front end: settings, metadata, linked tables
  vx::db::Database IntegrityBase;  // the data file
  std::string DataFolder;          // the folder DL under the program folder
  std::string LocalBasePath;       // DL/LocalBase.qdx
  std::string IntegrityPath;       // DL/Integrity.qdx; empty until the data file is connected

  // Selection.
  int MaxClassId = model::kDefaultMaxClassId;
  model::SelectionArray CurrentSelection;
  model::SelectionArray SavedSelection;
  int CurrentClassId = 0;
  int SavedClassId = 0;
  int CurrentTreeIndex = 0;
  std::vector<std::string> SelectionNames;  // 0..27: display names; 0 the chain of parents
  std::int32_t PickedRecordId = 0;          // the record a choice window picked

  // Commands and edit state.
  model::EditStateKind EditState = model::EditStateKind::StateView;
  model::CommandCode CurrentCommand = model::cmd::None;
  bool FormLoading = false;      // the one re-entrancy guard of the user interface
  bool PanelChanged = false;     // a panel must be reprogrammed (MarkPanelChanged)
  bool ReminderSetting = false;  // "Не показывать больше это сообщение" ticked
  // 1 "yes" in the message window or a cancel request from the progress
  // window, -1 "no" in the message window, 0 consumed.
  std::int16_t UserAnswer = 0;

  // The tree window's registry name, the field colours of the cards and the
  // help page of F1.
  QString TreeForm;
  QColor RequiredColor;  // RGB(245, 255, 245): required fields in new and edit mode
  QColor ReadOnlyColor;  // RGB(245, 244, 238): bound fields in view mode
  QColor OptionalColor;  // RGB(253, 254, 255): optional fields and lists in new and edit mode
  std::string HelpTopic;
};

// The one instance.
SharedState& Shared();

}  // namespace vx::core
