#pragma once
// CFKey: the card of one key of a panel (class 7, table КЛЮЧИ): its type,
// blocking, description, the partitions or access points it opens ([Р-К]),
// its extension properties, and on the owner panel the employee who holds
// it. A new key takes the lowest free number of its panel (a password on a
// panel with a display unit may be made a virtual key, 256 to 511); a
// panel with no free number refuses the key.
#include <cstdint>

#include "editors/text_area.h"
#include "forms/card_frame.h"

namespace vx::editors {

class FramePersonal;

class CFKey : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFKey";
  static constexpr double kWidth = 7380;
  static constexpr double kHeight = 10100;

  CFKey();

  QGroupBox* FrameMain;
  QGroupBox* FrameName;
  QComboBox* CBType;
  QCheckBox* ChBBlok;
  QGroupBox* FrameDescription;
  TextArea* TBDescription;
  QGroupBox* FramePartition;
  ui::ListView* LV;
  editors::FramePersonal* Personal;
  QGroupBox* FrameExtention;
  ui::ListView* lvProperty;

  // The key's identifier; the opener of a new key sets it before the load.
  QString Identificator;
  bool KeyChanged = false;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void FillPartitionList(int keyType);
  void CheckKeyFields();
  void CBType_Click();
  void ChBBlok_Click();
  void LV_ItemCheck(ui::ListItem* item);
  void lvProperty_Click();
  void StandartButton_Click(int index) override;

 private:
  // Gives a new key its number; false when the panel has none free (the
  // card has said so).
  bool AllocateNumber();
  void TypeChange();
  int savedBlocking_ = 0;
  int checking_ = 0;
  bool refused_ = false;
};

}  // namespace vx::editors
