#pragma once
// FAddScript, "Ввод значений": the one modal dialog in which the values of
// one record are entered for another window. FRegime selects the mode:
//   2 a task (ТИП_РАЗДЕЛА), 3 a line action of a state (ТИП_ДЕЙСТВИЯ),
//   4 a condition or automatic reaction of a state (ТИП_ЗАВИСИМОСТИ) - the
//     device-type reference book's modes, built here in full;
//   0 an event scenario, 1 a reaction, 6 a copy of a scenario's reactions -
//     the scenario cards' modes, which the scenarios folder supplies through
//     RegisterValueEntryMode (the dialog knows no scenario table itself).
// The dialog lives in library/ because both the devices and the scenarios
// folders open it and neither may include the other; modes 2 to 4 need
// nothing of devices/ but the id rule, which is here too (NextIdAbove).
//
// Use, always in this order: set FRegime and the members the mode reads
// (they are static: the dialog's load reads them), ShowModal(LoadForm<
// FAddScript>()), read FAddScript::Ok, UnloadForm the dialog. OK stores the
// record on Shared().LocalBase (typed texts bound and cut to their columns,
// the id read and the row written in one transaction), sets Ok and hides;
// Отмена clears CurrentSelection(0, 19) and hides; the close box only hides.
// The unload sets FRegime, the ids and Diff back to 0.
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/database.h"
#include "platform/ui/window_registry.h"

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::library {

// The key of a new user row: diff + 1 while `table` holds no `key` above
// diff, else the largest such key + 1. `table` and `key` are this program's
// own names, never input.
std::int32_t NextIdAbove(vx::db::Database& db, const std::string& table, const std::string& key, std::int32_t diff);
// The width of a text column read from its table (0 when it has none) and
// a text cut to a width (the whole text for a width of 0 or less).
int TextColumnWidth(vx::db::Database& db, const std::string& table, const std::string& column);
QString CutToWidth(const QString& text, int width);

// Minutes-and-seconds times: whole seconds 0 .. 3599.
int PickerSeconds(const QDateTimeEdit* picker);
void SetPickerSeconds(QDateTimeEdit* picker, int seconds);

// A drop-down list whose click is the program's own event: raised by a
// choice of the user (also of the entry already chosen) and by Select, the
// program's choice, as the original control raised it.
class ClickComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ClickComboBox(QWidget* parent = nullptr);
  // Chooses entry `index` (-1 clears) and raises Click.
  void Select(int index);
  // Positions of the item data: the entry holding `data`, or -1.
  int IndexOfData(int data) const { return findData(data); }

 signals:
  void Click();
};

class FAddScript;

// A mode that another folder supplies: its load lays out and fills the
// dialog, Complete says whether OK may be pressed, Store writes the record
// (with what belongs to it, such as the panel's changed mark, in its
// transaction); a Store that raises is said and keeps the dialog open.
struct ValueEntryMode {
  std::function<void(FAddScript&)> load;
  std::function<bool(const FAddScript&)> complete;
  std::function<void(FAddScript&)> store;
};
// Registers (or with an empty mode removes) the mode of FRegime `regime`
// (0, 1 or 6).
void RegisterValueEntryMode(int regime, ValueEntryMode mode);

class FAddScript : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FAddScript";
  static constexpr char kCaption[] = "Ввод значений";

  // ---- Public members, kept from use to use
  static inline std::int32_t FRegime = 0;
  static inline std::int32_t IDSituation = 0;
  static inline std::int32_t IDReaction = 0;
  static inline std::int32_t IDPartType = 0;
  static inline std::int32_t IDCondition = 0;
  static inline std::int32_t IDAction = 0;
  static inline std::int32_t IDDependence = 0;
  static inline std::int32_t IDConditionType = 0;
  static inline std::int32_t Diff = 0;
  static inline std::int32_t IDDevice = 0;
  static inline bool Ok = false;
  // Everything back to 0 and False (a test's fresh start).
  static void ResetMembers();

  FAddScript();

  // ---- Controls, by their designed names
  QPushButton* bOK;
  QPushButton* bCancel;
  QGroupBox* FrEvent;
  ClickComboBox* CBE;
  QGroupBox* FrAllow;
  ClickComboBox* CBAllow;
  QGroupBox* FrCommand;
  QLineEdit* TBCommand;
  QGroupBox* FrReaction;
  ClickComboBox* CBF;
  ClickComboBox* CBC;
  QDateTimeEdit* DTP;
  QGroupBox* FrSysName;
  QLineEdit* TBSystemName;
  QGroupBox* FrPartName;
  QLineEdit* TBPartname;
  QGroupBox* FrAction;
  ClickComboBox* CBLinetype;
  ClickComboBox* CBLinenumber;
  ClickComboBox* CBLinestatus;
  QGroupBox* FrTime;
  QDateTimeEdit* DTPDelay;
  QDateTimeEdit* DTPDuration;
  QGroupBox* FrDependence;
  ClickComboBox* CBFunction;
  ClickComboBox* CBOperator;
  ClickComboBox* CBCondition;
  QLabel* LOperator;
  QGroupBox* FrScript;
  ClickComboBox* CBScript;

  // The window's height and the buttons' top as the layout set them, in
  // twips (the height counts the caption, as the window's Height does).
  int HeightTwips() const { return heightTwips_; }
  int ButtonsTopTwips() const { return buttonsTop_; }
  void SetHeightTwips(int twips);
  void SetButtonsTop(int twips);
  // Places a frame at left 120 and `top`, and shows it.
  void PlaceFrame(QGroupBox* frame, int top);

  // The private values of the loads, readable by the modes of other folders.
  std::int32_t FunctionId = 0;
  std::int32_t EventCode = 0;
  std::int32_t DelaySeconds = 0;
  QString ScenarioName;

  // ---- Procedures
  void CheckValues();
  void LoadLineStateList(int keep);
  void LoadDependenceFunctionList(std::int32_t select);
  void LoadDependenceStateList(std::int32_t select);
  // Shows or hides the time frame as the line kind and state say.
  void ApplyTimeFrameRule();

  // ---- Event handlers
  void bOK_Click();
  void bCancel_Click();

  void FormLoad() override;
  bool FormQueryUnload(ui::UnloadMode mode) override;
  void FormUnload() override;

 private:
  void LoadTask();
  void LoadAction();
  void LoadDependence();
  // Reads the state IDCondition: IDDevice and FunctionId from its row.
  void LoadOwnerState();
  void Store();
  void StoreTask();
  void StoreAction();
  void StoreDependence();

  QWidget* client_;
  int heightTwips_ = 1575;
  int buttonsTop_ = 1100;
};

}  // namespace vx::library
