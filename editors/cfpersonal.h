#pragma once
// CFPersonal: the card of one employee (class 9, table ПЕРСОНАЛ) of a site
// and one of its divisions: name, address, phone, post and division, and
// the keys the employee holds with the partitions each opens. A post typed
// rather than picked is found by name or added; a change of division moves
// the employee's node in the tree.
#include <cstdint>

#include "editors/text_area.h"
#include "forms/card_frame.h"

namespace vx::editors {

class CFPersonal : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFPersonal";
  static constexpr double kWidth = 7320;
  static constexpr double kHeight = 10200;

  CFPersonal();

  QTabWidget* SSTab1;
  QGroupBox* FrameMain;
  QLineEdit* TBSurName;
  QLineEdit* TBName;
  QLineEdit* TBLastName;
  TextArea* TBAddress;
  TextArea* TBTelephone;
  QComboBox* CBPost;
  QComboBox* CBDivision;
  ui::ListView* LVItem;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void CBDivision_Click();

  std::int32_t DivisionAtLoad = 0;

 private:
  void Changed();
};

}  // namespace vx::editors
