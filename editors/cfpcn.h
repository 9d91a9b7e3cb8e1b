#pragma once
// CFPCN: the card of one output of a panel's block (class 5, table ВЫХОД):
// its description and its packed parameters, loaded and saved by the forms
// engine. An output held by an executive device and a ППУ output (type 8)
// are shown only; a ППУ output's description says which loops trigger it.
// A save journals the output, refreshes its tree node and, when a
// parameter changed, marks the panel for programming.
#include <QWidget>

#include "forms/card_form.h"
#include "platform/ui/window_registry.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vx::ui {
class ListView;
}

namespace vx::editors {

class CFPCN : public QWidget, public ui::FormEvents, public forms::CardForm {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "CFPCN";
  static constexpr double kWidth = 6000;
  static constexpr double kHeight = 5700;       // with parameters
  static constexpr double kShortHeight = 2490;  // without

  CFPCN();

  QGroupBox* FrCaption;
  QLabel* LC1;
  QLabel* LC2;
  QGroupBox* FrameMain;
  QGroupBox* FrameDescription;
  QPlainTextEdit* TBDescription;
  QGroupBox* FrameExtention;
  ui::ListView* lvProperty;
  QLabel* Label1;
  QLabel* LP;
  QLabel* Label2;
  QLabel* LV;
  QGroupBox* FrameStandartButton;
  QPushButton* StandartButton(int index) const;

  void SetAppearanceForm() override;
  bool ToApply() override;

  void FormLoad() override;
  void FormUnload() override;
  void StandartButton_Click(int index);
  void lvProperty_Click();
  void DetermineTriggerText();
  bool Form_KeyDown(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetColumnWidths(double name, double value);
  QPushButton* buttons_[5];
};

}  // namespace vx::editors
