#pragma once
// CFPersonal: the card of one employee (class 9, table ПЕРСОНАЛ) of a site
// and one of its divisions: name, address, phone, post and division, and
// the keys the employee holds with the partitions each opens. A post typed
// rather than picked is found by name or added; a change of division moves
// the employee's node in the tree.
#include <QWidget>
#include <cstdint>

#include "forms/card_form.h"
#include "platform/ui/window_registry.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vx::ui {
class ListView;
}

namespace vx::editors {

class CFPersonal : public QWidget, public ui::FormEvents, public forms::CardForm {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFPersonal";
  static constexpr double kWidth = 7320;
  static constexpr double kHeight = 10200;

  CFPersonal();

  QGroupBox* FrCaption;
  QLabel* LC1;
  QLabel* LC2;
  QTabWidget* SSTab1;
  QGroupBox* FrameMain;
  QLineEdit* TBSurName;
  QLineEdit* TBName;
  QLineEdit* TBLastName;
  QPlainTextEdit* TBAddress;
  QPlainTextEdit* TBTelephone;
  QComboBox* CBPost;
  QComboBox* CBDivision;
  ui::ListView* LVItem;
  QGroupBox* FrameStandartButton;
  QPushButton* StandartButton(int index) const { return index >= 0 && index < 5 ? buttons_[index] : nullptr; }

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void FormUnload() override;
  void CBDivision_Click();
  void StandartButton_Click(int index);
  bool Form_KeyDown(int key);

  std::int32_t DivisionAtLoad = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Changed();
  QPushButton* buttons_[5];
};

}  // namespace vx::editors
