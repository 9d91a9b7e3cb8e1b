#pragma once
// CFZone: the card of one zone of a panel (class 4, table ЗОНА). An alarm
// loop ("ШС") is bound to its record by the class metadata and shows its
// packed parameters; the panel's temperature sensor (zone type 5) is filled
// and saved by the card itself and shows its two thresholds and a colour
// bar of the states the panel reports. On panels of types 10 and 22 a save
// first brings the partner of a paired fire loop into line (asking first);
// the partner is written in the same transaction as the zone.
#include <array>
#include <cstdint>

#include "editors/pair_check.h"
#include "editors/text_area.h"
#include "editors/thresholds.h"
#include "forms/card_frame.h"

namespace vx::editors {

class CFZone : public forms::CardFrame {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFZone";
  static constexpr double kWidth = 7485;
  static constexpr double kHeight = 8115;

  CFZone();

  QGroupBox* FrameMain;
  QGroupBox* FrameName;
  QComboBox* CBTypeZone;
  QLabel* L3;
  QCheckBox* CBDayNight;
  QGroupBox* FrameDescription;
  TextArea* TBDescription;
  QGroupBox* FramePartition;
  QComboBox* CBNumR;
  QGroupBox* FrameExtention;
  ui::ListView* lvProperty;
  QTextEdit* RTB;
  // The threshold frame of a temperature sensor.
  QGroupBox* FrameSensor2;
  QWidget* FrameSensor;
  std::array<QComboBox*, 11> CBS{};  // 1 to 10, ThresholdList
  std::array<QLabel*, 8> LS{};       // 0 to 7
  QLabel* Label1;
  QLabel* Label2;
  QWidget* FrS;
  std::array<QLabel*, 3> L{};  // the bands: below, between, above

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void CBTypeZone_Click();
  void CBNumR_Click();
  void CBS_Click(int index, int position);
  void lvProperty_Click();

  bool TemperatureMode() const { return temperature_; }
  const ThresholdModel& Thresholds() const { return thresholds_; }
  std::int32_t LoadedPartition() const { return loadedPartition_; }

 private:
  void BuildSensorFrame();
  void LoadTemperatureMode();
  void ShowThresholds();
  void PrepareNewLoop();
  std::int32_t SaveRecord(bool isNew);
  void RefreshAfterSave(bool isNew);
  bool temperature_ = false;
  std::int32_t loadedPartition_ = 0;
  int loadedZoneType_ = 0;
  ThresholdModel thresholds_;
  bool AskAboutPartner();
  PairPlan pending_;
};

}  // namespace vx::editors
