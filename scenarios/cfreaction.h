#pragma once
// CFReaction: the card of one reaction zone (class 23, a РАЗДЕЛ row of a
// scenario type): its name, the alarm loops whose events it answers (ties in
// [Р-З]) and its event scenarios with their reactions. Scenarios and
// reactions are entered in the value-entry dialog (modes 0, 1 and 6) or
// deleted and reach the database at once, each with the panel's changed
// mark; the name and the ticks wait for the save, which also renames every
// scenario of the zone to its event word, ", " and the zone's name. A name
// whose scenario names would not fit their column is refused before
// anything is written, and the save is one transaction. The user is
// reminded to program the panel by the save, or once when the card closes
// without one after an edit stored at once.
#include <QString>
#include <cstdint>

#include "forms/card_frame.h"

namespace vx::scenarios {

class CFReaction : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFReaction";
  static constexpr double kWidth = 7380;
  static constexpr double kHeight = 10035;

  CFReaction();

  QGroupBox* FrMain;
  QGroupBox* FrameName;
  QLineEdit* TBName;
  QTabWidget* SST;
  ui::RichTextView* RTB[4] = {};  // 1 zones, 2 events, 3 the selected scenario
  ui::ListView* LVE;
  ui::ListView* LVR;
  ui::ListView* LV;
  QPushButton* bAdd[4] = {};  // 2 scenario, 3 reaction
  QPushButton* bDel[4] = {};
  QPushButton* bCopy;

  // The display unit's version read at load (0 without one).
  std::int32_t BiuVersionValue() const { return version_; }

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;

  void FillZoneList();
  void FillScenarioList(std::int32_t selectId);
  void FillReactionList();
  QString ShowHelpText(int index);

  void StandartButton_Click(int index) override;
  void LVE_ItemClick();
  void LVE_DblClick();
  void LVR_DblClick();
  void bAdd_Click(int index);
  void bDel_Click(int index);
  void bCopy_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::int32_t SelectedScenario() const;
  std::int32_t version_ = 0;
  bool saved_ = false;  // the last ToApply saved the zone
};

// The text of a refused save: the scenario name made of the event word and
// the zone's name would not fit its column.
inline constexpr char kScenarioNameTooLongText[] =
    "Наименование зоны реакции слишком длинное: имя сценария «%1» длиннее %2 символов. Сократите наименование "
    "до %3 символов. Изменения не сохранены.";

// Makes CFReaction loadable for class 23.
void RegisterReactionCard();

}  // namespace vx::scenarios
