#pragma once
// CFDevice: the card of one panel (class 2, table ПРИБОР). Its description
// is bound to the record by the metadata rows of form 2; four tabs show the
// panel's packed parameters, zones, keys and outputs; the status band says
// whether the panel must be programmed and offers the programming menu of
// its family. Saving a new panel also gives it its blocks, default zones,
// identifier, version and (type 11) empty schedule.
#include <cstdint>

#include "editors/text_area.h"
#include "forms/card_frame.h"

class QMenu;

namespace vx::editors {

class CFDevice : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFDevice";
  static constexpr double kWidth = 7455;
  static constexpr double kHeight = 10275;

  CFDevice();

  // Set by the choose-type dialog before a new panel's card loads; read
  // from the record for an existing panel.
  std::uint8_t RegimeDevice = 0;     // the panel mode ПРИБОР.РЕЖИМ (0 to 5)
  std::uint8_t DevVer = 0;           // the panel version ПРИБОР.ВЕРСИЯ
  std::int32_t BIUVersion = 0;       // the display unit's version of a new type-10 panel
  std::uint8_t CountBlock = 0;       // loop blocks (type 10); 2 asks for the second module (type 17)
  std::uint8_t CountBlockRelay = 0;  // relay blocks (type 10)

  QGroupBox* FrameDescription;
  QGroupBox* FrameMain;
  TextArea* TBDescript;
  QGroupBox* FrProg;
  QLabel* LMessage;
  QLabel* L2;
  QLabel* LNow1;
  QLabel* L3;
  QLabel* LNow2;
  QPushButton* bExport;
  QLabel* LHelp;
  QTabWidget* SSTab1;
  ui::ListView* lvProperty;
  ui::ListView* ListView1;
  ui::ListView* ListView2;
  ui::ListView* ListView3;

  void SetAppearanceForm() override;
  bool ToApply() override;
  // Refreshes the programming status from the panel record.
  void DetermineMessageText();

  void FormLoad() override;
  void StandartButton_Click(int index) override;
  void SSTab1_Click(int tab);
  void lvProperty_Click();
  void bExport_Click();
  void LHelp_Click();
  // The programming menu the export button popped up last (nullptr when
  // none was found).
  QMenu* LastExportMenu() const { return lastMenu_; }

 protected:
  void CardUnload() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillTabList(int tab);
  void SetPanelVersionParameter();
  void SetLinkUnderline(bool on);
  QMenu* lastMenu_ = nullptr;
};

// The panel card and the choose-type dialog in the card registry.
void RegisterPanelCards();

}  // namespace vx::editors
