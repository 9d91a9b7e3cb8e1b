#pragma once
// The protocol every configuration card implements for the forms engine
// (CardForm), and the roles of its five standard buttons.
//
// A card is a window (QWidget, taking part in the window registry through
// ui::FormEvents) that also derives from CardForm. It has a control array
// "StandartButton" of five QPushButtons (indices 0 to 4, the roles below)
// whose clicks go to ExecuteStandartButton.
namespace vx::forms {

enum StandartButtonRole : int {
  ButtonClose = 0,  // "Закрыть" / "Отменить", right
  ButtonOK = 1,     // "OK", left
  ButtonApply = 2,  // "Применить", middle
  ButtonEdit = 3,   // "Редактировать", middle
  ButtonExtra = 4,  // the card's own (printing), left; hidden when uncaptioned
};

class CardForm {
 public:
  virtual ~CardForm() = default;
  // Applies EditState to the card's own controls.
  virtual void SetAppearanceForm() = 0;
  // Validates and saves the card, updates the selection, refreshes the tree
  // and writes the change journal; true when the record was saved. Called
  // by ExecuteStandartButton only, with FormLoading set.
  virtual bool ToApply() = 0;
};

}  // namespace vx::forms
