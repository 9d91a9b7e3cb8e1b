#pragma once
// CFObject: the card of one protected site (class 1, table ОБЪЕКТ). Its
// fields are bound to the record by the metadata rows of form 1; beyond the
// engine's save it adds a typed site type to ТИП_ОБЪЕКТА, numbers a new
// site and gives it its root division "Персонал".
#include "editors/text_area.h"
#include "forms/card_frame.h"

namespace vx::editors {

class CFObject : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFObject";
  // The designed size in twips.
  static constexpr double kWidth = 7425;
  static constexpr double kHeight = 10245;

  CFObject();

  QGroupBox* FrameMain;
  QGroupBox* FrameName;
  QLineEdit* TBName;
  QGroupBox* FrameType;
  QComboBox* CBType;
  QGroupBox* FrameDescription;
  TextArea* TBDescript;
  QGroupBox* FrameAddress;
  TextArea* TBAdr;
  QGroupBox* Frame2;
  ui::ListView* LVItem;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void StandartButton_Click(int index) override;

 private:
  void Changed();
};

// Makes the cards of the site and panel editors loadable (the card registry).
void RegisterEditorCards();

}  // namespace vx::editors
