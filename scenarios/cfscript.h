#pragma once
// CFScript: the card of one operator command (class 27, a СИТУАЦИЯ row with
// КОД_РАЗДЕЛА 0 and КОД_СОБЫТИЯ 0) under a scenario type of a panel: its
// name, its control permission and its reactions. Reactions are entered in
// the value-entry dialog (modes 1 and 6) or deleted and reach the database
// at once, each with the panel's changed mark; the card's own fields are
// written by its save, which numbers a new command, journals it, shows and
// selects its tree node and reminds the user to program the panel. Closing
// the card without a save after such an edit reminds once too.
#include <QString>

#include "forms/card_frame.h"

namespace vx::scenarios {

class CFScript : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFScript";
  static constexpr double kWidth = 7800;
  static constexpr double kHeight = 6900;

  CFScript();

  QGroupBox* FrMain;
  QGroupBox* FrameName;
  QLineEdit* TBName;
  QGroupBox* Frame2;
  QComboBox* CBAllow;
  QGroupBox* Frame1;
  ui::RichTextView* RTB;
  ui::ListView* LVR;
  QPushButton* bCopy;
  QPushButton* bAdd;
  QPushButton* bDel;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void StandartButton_Click(int index) override;

  void FillReactionList();
  void ShowCommandText();
  void bAdd_Click();
  void bCopy_Click();
  void bDel_Click();
  void LVR_DblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the value-entry dialog in a mode; true when it stored.
  bool RunValueEntry(int regime, std::int32_t reaction);
  // After the dialog stored: the list, the controls and the required fields.
  void ShowStoredReactions();
};

// The texts of a refused save.
inline constexpr char kNameTooLongText[] = "Наименование команды не должно быть длиннее %1 символов.";
inline constexpr char kNoFreeNumberText[] = "Все номера сценариев прибора (1–1000) заняты. Команда не сохранена.";

// Makes CFScript loadable for class 27 and CFReaction for class 23, and
// registers the dialog's scenario modes.
void RegisterScenarioCards();

}  // namespace vx::scenarios
