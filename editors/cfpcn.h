#pragma once
// CFPCN: the card of one output of a panel's block (class 5, table ВЫХОД):
// its description and its packed parameters, loaded and saved by the forms
// engine. An output held by an executive device and a ППУ output (type 8)
// are shown only; a ППУ output's description says which loops trigger it.
// A save journals the output, refreshes its tree node and, when a
// parameter changed, marks the panel for programming.
#include "editors/text_area.h"
#include "forms/card_frame.h"

namespace vx::editors {

class CFPCN : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFPCN";
  // Wide enough for a relay's parameter names beside its longest values.
  static constexpr double kWidth = 7500;
  static constexpr double kHeight = 5700;       // with parameters
  static constexpr double kShortHeight = 2490;  // without

  CFPCN();

  QGroupBox* FrameMain;
  QGroupBox* FrameDescription;
  TextArea* TBDescription;
  QGroupBox* FrameExtention;
  ui::ListView* lvProperty;
  QLabel* Label1;
  QLabel* LP;
  QLabel* Label2;
  QLabel* LV;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void lvProperty_Click();
  void DetermineTriggerText();

 private:
  void SetColumnWidths(double name, double value);
};

}  // namespace vx::editors
