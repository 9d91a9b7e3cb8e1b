#pragma once
// CFPartition: the card of one security partition of a panel (class 3,
// table РАЗДЕЛ, partition type 1): its name, the zones of its block that
// belong to it and the keys of its panel that open it. A zone can only be
// moved into a partition here, never taken out; a key keeps at least one
// partition; a Touch Memory key opens one partition of its panel. The card
// saves the partition and its memberships itself, in one transaction.
#include <QWidget>
#include <cstdint>

#include "forms/card_form.h"
#include "platform/ui/window_registry.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vx::ui {
class ListItem;
class ListView;
}  // namespace vx::ui

namespace vx::editors {

class CFPartition : public QWidget, public ui::FormEvents, public forms::CardForm {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFPartition";
  static constexpr double kWidth = 7425;
  static constexpr double kHeight = 7200;

  CFPartition();

  QGroupBox* FrCaption;
  QLabel* LC1;
  QLabel* LC2;
  QGroupBox* FrameMain;
  QGroupBox* FrameName;
  QLineEdit* TBName;
  QTabWidget* SSTab1;
  ui::ListView* lvItemZone;
  ui::ListView* lvItemKey;
  QGroupBox* FrameStandartButton;
  QPushButton* StandartButton(int index) const { return index >= 0 && index < 5 ? buttons_[index] : nullptr; }

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void FormUnload() override;
  void FillTabList(int index);
  void SSTab1_Click();
  void lvItemZone_ItemCheck(ui::ListItem* item);
  void lvItemKey_ItemCheck(ui::ListItem* item);
  void StandartButton_Click(int index);
  bool Form_KeyDown(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* buttons_[5];
  int block_ = 0;
  int checking_ = 0;
};

}  // namespace vx::editors
