#pragma once
// The program-wide state that every subsystem reads and writes: the two
// database connections and their paths, the current selection of the tree,
// the edit state and command under way, the re-entrancy guard of the forms,
// the answers of the shared windows, the panel image being delivered, the
// field colours and the help page. One instance, reached through Shared();
// start-up fills it (LoadSettings), tests return it to its start values
// with Shared().Reset().
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/database.h"


namespace vx::core {

// Component classes (the ClassId of table Class).
namespace cls {
inline constexpr int Site = 1;
inline constexpr int Panel = 2;
inline constexpr int Partition = 3;
inline constexpr int Zone = 4;
inline constexpr int Output = 5;
inline constexpr int Modem = 6;
inline constexpr int Key = 7;
inline constexpr int Employee = 9;
inline constexpr int Division = 18;
inline constexpr int Block = 19;
inline constexpr int AccessPoint = 20;
inline constexpr int IdentifierRead = 21;
inline constexpr int ReactionZone = 23;
inline constexpr int ExecutiveDevice = 24;
inline constexpr int ScenarioType = 26;
inline constexpr int OperatorCommand = 27;
}  // namespace cls

// The rows of a selection array.
namespace sel {
inline constexpr int Code = 0;    // the record's code
inline constexpr int Type = 1;    // its type value
inline constexpr int Number = 2;  // its number value
}  // namespace sel

// The largest ClassId of the shipped metadata: the selection arrays have
// columns 0 to this until the metadata says otherwise.
inline constexpr int kDefaultMaxClassId = 27;

// A selection array: 3 rows (code, type, number) by columns 0 to MaxClassId
// of 32-bit integers, all 0 when made. A cell outside the array raises
// DbError 9 (subscript out of range).
class SelectionArray {
 public:
  static constexpr int kRows = 3;
  SelectionArray() = default;  // no columns
  explicit SelectionArray(int maxClassId) { Redim(maxClassId); }

  // Makes it 3 rows by columns 0 to maxClassId, all 0; the old cells are
  // dropped.
  void Redim(int maxClassId);
  int Columns() const { return columns_; }
  int UBound() const { return columns_ - 1; }  // the last column, -1 when empty
  bool Contains(int row, int column) const {
    return row >= 0 && row < kRows && column >= 0 && column < columns_;
  }

  std::int32_t& operator()(int row, int column);
  std::int32_t operator()(int row, int column) const;

  bool operator==(const SelectionArray&) const = default;

 private:
  int columns_ = 0;
  std::vector<std::int32_t> cells_;
};

// The state of a card: viewing a record, making a new one, editing one.
enum class EditStateKind : std::int16_t { StateView = 0, StateNew = 1, StateEdit = 2 };

// The command being carried out: the index of the context-menu item, or one
// of the menu commands that set it.
using CommandCode = std::int16_t;
namespace cmd {
inline constexpr CommandCode None = 0;
inline constexpr CommandCode Add = 1;
inline constexpr CommandCode AddSecond = 2;
inline constexpr CommandCode Edit = 3;
inline constexpr CommandCode Copy = 5;
inline constexpr CommandCode Block = 8;
inline constexpr CommandCode Unblock = 9;
inline constexpr CommandCode Export = 10;
inline constexpr CommandCode Delete = 14;
inline constexpr CommandCode Print = 15;
inline constexpr CommandCode Journal = 16;
inline constexpr CommandCode Schedule = 21;
inline constexpr CommandCode ReadLog = 23;
inline constexpr CommandCode ClearLog = 24;
// From the context menu: read-back through the USB programmer; from the
// COM-port menu: identify the panel.
inline constexpr CommandCode ReadBackOrIdentify = 25;
// From the context menu: copy a zone's settings; from the COM-port menu:
// find the panel and read its log.
inline constexpr CommandCode ZoneCopyOrFindLog = 26;
}  // namespace cmd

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
  int MaxClassId = kDefaultMaxClassId;
  SelectionArray CurrentSelection;
  SelectionArray SavedSelection;
  int CurrentClassId = 0;
  int SavedClassId = 0;
  int CurrentTreeIndex = 0;
  std::vector<std::string> SelectionNames;  // 0..27: display names; 0 the chain of parents

  // Commands and edit state.
  EditStateKind EditState = EditStateKind::StateView;
  CommandCode CurrentCommand = cmd::None;
  bool FormLoading = false;      // the one re-entrancy guard of the user interface
  bool PanelChanged = false;     // a panel must be reprogrammed (MarkPanelChanged)
  bool ReminderSetting = false;  // "Не показывать больше это сообщение" ticked
  // 1 "yes" in the message window or a cancel request from the progress
  // window, -1 "no" in the message window, 0 consumed.
  std::int16_t UserAnswer = 0;

  // Windows.
  QPointer<QWidget> CurrentForm;  // the window the forms engine works on
  int CurrentFormId = 0;          // its FormID in the metadata
  QString TreeForm;               // registry name of the tree window
  QPointer<QWidget> SplashForm;   // the progress window and its controls, while loaded
  QPointer<QProgressBar> SplashProgress;
  QPointer<QLabel> SplashInfo;
  float InputLeft = 0, InputTop = 0, InputWidth = 0;  // twips: the in-place editor's cell

  // Reader and panel ports.
  std::int16_t TouchMemoryPort = 0;
  std::int16_t TouchMemoryPortType = 1;
  std::uint8_t PanelPort = 0;
  std::uint8_t ProximityPort = 0;

  // Keys, reports.
  std::string KeyIdentifier;                   // the identifier the key reader read last
  std::array<std::int32_t, 2> ReportRequest{};  // report id and a second value
  std::int32_t PickedRecordId = 0;

  // The image being delivered to a panel, and its length.
  std::vector<std::uint8_t> ExportBuffer;
  std::int32_t ExportSize = 0;
  std::array<std::uint8_t, 256> Crc8Table{};
  std::array<std::uint8_t, 128> ScrambleTable{};

  // Field colours of the cards and the help page of F1.
  QColor RequiredColor;  // RGB(245, 255, 245): required fields in new and edit mode
  QColor ReadOnlyColor;  // RGB(245, 244, 238): bound fields in view mode
  QColor OptionalColor;  // RGB(253, 254, 255): optional fields and lists in new and edit mode
  std::string HelpTopic;
};

// The one instance.
SharedState& Shared();

}  // namespace vx::core
