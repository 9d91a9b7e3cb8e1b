#pragma once
// CFBlok: the card of one block of a panel (class 19, table БЛОК): its
// type and number, description, the block's zones or outputs, the jumpers
// that set a loop or relay block's number on the hardware, and for a
// display-and-control unit (type 9) the unit's version, checked against the
// panel before it is saved. A save writes no journal row and does not mark
// the panel changed.
#include <array>
#include <cstdint>
#include <string>

#include "editors/text_area.h"
#include "forms/card_frame.h"

namespace vx::editors {

namespace block {
inline constexpr int DisplayUnit = 9;
inline constexpr int LoopBlock = 10;
inline constexpr int RelayBlock = 12;
inline constexpr int SecondModule = 21;
}  // namespace block

// Jumper Jk (k 2 to 7) is on when bit k - 2 of the block number is set.
bool JumperOn(int blockNumber, int k);

// The layout of the card by block type.
struct BlockLayout {
  bool zoneList = true, picture = true, version = false;
  bool outputs = false;   // the list holds outputs ("Выходы блока")
  double zoneHeight = 0;  // 0: as designed
  double buttonsTop, height;
};
BlockLayout BlockLayoutFor(int blockType);

// The list query of the block's zones or outputs.
std::string BlockListQuery(int blockType, std::int32_t block);

class CFBlok : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFBlok";
  static constexpr double kWidth = 7425;
  static constexpr double kHeight = 6810;

  CFBlok();

  QGroupBox* FrameMain;
  QGroupBox* FrameDescription;
  TextArea* TBDescript;
  QGroupBox* FrameVersion;
  QComboBox* CBVer;
  QGroupBox* FrameZone;
  ui::ListView* LV;
  QLabel* LComment;
  QGroupBox* FramePicture;
  std::array<QLabel*, 8> ImOn{};   // 2 to 7
  std::array<QLabel*, 8> ImOff{};  // 2 to 7
  std::array<QLabel*, 8> L{};      // 2 to 7
  QLabel* Label1;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void StandartButton_Click(int index) override;
  void LV_Click();

  int BlockType() const { return type_; }

 private:
  void FillBlockList();
  void ShowJumpers();
  int type_ = 0;
  int number_ = 0;
};

}  // namespace vx::editors
