#pragma once
// FInput: the in-place editor of one packed parameter, a borderless window
// laid over the value cell of the card's parameter list. A list of values
// is a drop-down list (CB), a text a text box (TB). Every choice and every
// keystroke is committed at once into the entry, the list row and the
// image (ApplyInput); the record is written by the card's save.
//
// The commit and what follows it are plain functions on the parameter set
// and the editor context, so that they work without the window too.
#include <QWidget>
#include <string>

#include "forms/parameters.h"
#include "platform/db/value.h"
#include "platform/ui/window_registry.h"

class QComboBox;
class QLineEdit;

namespace vx::forms {

// Commits the value at list position `position` (from 1) of the edited
// entry (InputContext().InputParametrIndex): the entry's CurrentIndex, its
// list row and its bytes in the image. False (nothing changed) for a
// position outside the list, a kind that is not a list, or an entry that
// does not exist.
bool CommitListChoice(int position);
// Commits a typed text of a text kind (1, 7): Codes(1) and Texts(1), the
// list row, and 15 bytes of the image (longer text is cut at 15 bytes).
bool CommitText(const std::string& text);
// After a commit: the required fields, the panel's changed mark, the
// reloads after the key parameters, the modem checks and the removal of
// the parameters whose dependence no longer holds. Never raises.
void ParametrDependences();
// Whether the value with item data `itemData` may be committed (the modem
// priority's check); on a refused choice `moveTo` receives the neighbour
// the selection moves to, -1 when there is none inside the list.
bool BeforeInputControl(std::int32_t itemData, int comboIndex, int comboCount, int& moveTo);

// The digits-and-dots texts (kind 7): at most 15 characters, each a digit
// or a dot. AcceptedDigitText keeps what may stand of a typed text.
std::string AcceptedDigitText(const std::string& typed);
bool IsAcceptedDigitText(const std::string& text);

// Variant comparison of two codes: numbers as numbers, an empty value equal
// to 0 and to the empty text.
bool SameCode(const vx::db::Value& a, const vx::db::Value& b);

class FInput : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FInput";
  FInput();

  QComboBox* CB;
  QLineEdit* TB;

  void FormLoad() override;
  void FormUnload() override;
  void CB_Click();
  void TB_Change();
  // Enter: commit (a refused digits-and-dots text closes without one) and close.
  void KeyEnter();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vx::forms
