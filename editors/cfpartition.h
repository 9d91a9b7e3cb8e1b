#pragma once
// CFPartition: the card of one security partition of a panel (class 3,
// table РАЗДЕЛ, partition type 1): its name, the zones of its block that
// belong to it and the keys of its panel that open it. A zone can only be
// moved into a partition here, never taken out; a key keeps at least one
// partition; a Touch Memory key opens one partition of its panel. The card
// saves the partition and its memberships itself, in one transaction.
#include <cstdint>

#include "forms/card_frame.h"

namespace vx::editors {

class CFPartition : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFPartition";
  static constexpr double kWidth = 7425;
  static constexpr double kHeight = 7200;

  CFPartition();

  QGroupBox* FrameMain;
  QGroupBox* FrameName;
  QLineEdit* TBName;
  QTabWidget* SSTab1;
  ui::ListView* lvItemZone;
  ui::ListView* lvItemKey;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void FillTabList(int index);
  void SSTab1_Click();
  void lvItemZone_ItemCheck(ui::ListItem* item);
  void lvItemKey_ItemCheck(ui::ListItem* item);
  void StandartButton_Click(int index) override;

 private:
  int block_ = 0;
  int checking_ = 0;
};

}  // namespace vx::editors
