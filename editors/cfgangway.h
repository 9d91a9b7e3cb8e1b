#pragma once
// CFGangway: the card of one access point (class 20, a row of РАЗДЕЛ of
// type 2): its name, the access keys that pass it (where the panel has two
// access points), the pass direction of the panel's two readers and, for a
// turnstile of version 3 or later, the card collector on the exit. The
// card only edits existing access points; a save marks the panel changed.
#include <cstdint>

#include "forms/card_frame.h"

namespace vx::editors {

class CFGangway : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFGangway";
  static constexpr double kWidth = 7395;
  static constexpr double kHeight = 10170;

  CFGangway();

  QGroupBox* FrameMain;
  QLineEdit* TBName;
  QGroupBox* FrameReading;
  QComboBox* CBR;
  QCheckBox* CardCollector;
  ui::ListView* LVItem;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void FillAccessKeyList(bool editable);
  void ShowReaderDirection();
  void ShowCardCollector();
  void CBR_Click();
  void LVItem_ItemCheck(ui::ListItem* item);

 private:
  int PanelMode() const;
  int checking_ = 0;
};

}  // namespace vx::editors
