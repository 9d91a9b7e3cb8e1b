#pragma once
// CFAppliance: the card of one executive device on a relay block (class 24,
// table УСТРОЙСТВО). Its name, control permission, command time-out and
// ignore flag are loaded and saved by the forms engine; the list of the
// device's functions, the description of the chosen function and the strip
// of the block's lines its type acts on are shown only. A save journals
// the device and refreshes the panel's branch, and does not mark the panel.
#include "forms/card_frame.h"

namespace vx::editors {

class CFAppliance : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFAppliance";
  static constexpr double kWidth = 8000;
  static constexpr double kHeight = 8760;

  CFAppliance();

  QGroupBox* FrMain;
  QLineEdit* TBName;
  QComboBox* CBAllow;
  QLineEdit* TBTimeout;
  QSpinBox* UDTimeout;
  QLabel* LTimeout;
  QCheckBox* Cignore;
  QGroupBox* FrFunctions;
  ui::ListView* LV;
  ui::RichTextView* RTB;
  QGroupBox* FrameLine;
  QLabel* L(int index) const { return index >= 1 && index <= 8 ? lines_[index - 1] : nullptr; }

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;

  void FillFunctionList();
  void LV_ItemClick(ui::ListItem* item);
  void StandartButton_Click(int index) override;

 private:
  void ShowTimeout();
  void FillLineStrip();
  QLabel* lines_[8];
};

// Makes CFAppliance loadable for class 24.
void RegisterApplianceCard();

}  // namespace vx::editors
