#pragma once
// FChoiseType: the small modal window that comes before a new panel,
// division, block or executive device and asks what kind of record it is.
// Its mode is CurrentClassId when it loads (2 panel, 18 division, 19 block,
// 24 executive device). A confirmed panel goes on in the panel card, which
// the dialog opens itself; in the other modes the opener reads the choice
// (Cancel, TBName, CurrentSelection (1, 19) and (1, 24)) and unloads it.
// Where nothing can be chosen (no free number, no device type that fits,
// no reference rows) the confirm button stays disabled.
#include <QWidget>
#include <cstdint>
#include <optional>

#include "editors/choise_lists.h"
#include "platform/ui/up_down.h"
#include "platform/ui/window_registry.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vx::editors {

class FChoiseType : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FChoiseType";

  FChoiseType();

  // True after BCancel; the opener reads it.
  bool Cancel = false;

  QGroupBox* FrameType;
  QComboBox* CBType;
  QGroupBox* FrameRegime;
  QComboBox* CBRegime;
  QGroupBox* FrameNumber;
  QComboBox* CBNumber;
  QGroupBox* FrameName;
  QLineEdit* TBName;
  QGroupBox* FrBlock1;
  QLineEdit* TBBlock1;
  ui::UpDown* UDBlock1;
  QGroupBox* FrBlock2;
  QLineEdit* TBBlock2;
  ui::UpDown* UDBlock2;
  QGroupBox* FrVersion;
  QComboBox* CBVersion;
  QGroupBox* FrButton;
  QPushButton* BOk;
  QPushButton* BCancel;

  ChoiceMode Mode() const { return mode_; }
  // The item data of the selected item of a list; nothing when none is.
  static std::optional<std::int32_t> SelectedData(const QComboBox* list);

  void FormLoad() override;
  void BOk_Click();
  void BCancel_Click();
  void CheckSelection();
  void ArrangeFrames();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CBType_Click();
  // A block counter shows its value and leaves the other at most 57 less.
  void UDBlock1_Change();
  void UDBlock2_Change();
  void FillTypeList();
  void FindFreeNumber();
  void FillRegimeList();
  void ConfirmPanel();
  ChoiceMode mode_ = ChoiceMode::Panel;
  bool filling_ = false;
};

// The panel-card values a confirmed panel hands on (the card's public
// members), from the dialog's choice.
struct PanelChoice {
  std::optional<std::int32_t> DevVer, BIUVersion, CountBlock, CountBlockRelay, RegimeDevice;
};
PanelChoice PanelChoiceOf(std::int32_t variantCode, std::int32_t version, int block1, int block2, std::int32_t mode);

// Shows the dialog in block mode for the current panel (CurrentSelection
// (0, 2)): the chosen block type (10 or 12) and equipment (an executive-
// device type, 0 for none), also left in CurrentSelection (1, 19) and
// (1, 24); nothing when cancelled. The dialog is unloaded afterwards.
struct BlockChoice {
  std::int32_t kind = 0;
  std::int32_t equipment = 0;
};
std::optional<BlockChoice> ChooseBlockType();

// Shows the dialog in executive-device mode for the current panel and block
// (CurrentSelection (0, 2) and (0, 19)): the chosen device type, also left
// in CurrentSelection (1, 24); 0 when cancelled or nothing could be chosen.
// CurrentClassId is as before when it returns; the dialog is unloaded.
std::int32_t ChooseExecutiveDeviceType();

// Makes FChoiseType loadable (the card registry) and gives the forms engine
// the panel mode chosen in it for a new panel's parameter 1.
void RegisterChoiseType();

}  // namespace vx::editors
