#pragma once
// FramePersonal "Владелец ключа": the owner panel of the key card. The
// administrator picks the key's owner among the employees of the key's
// site, or adds or corrects an employee without leaving the key card. The
// chosen employee is the selected entry of CBPersonal and
// CurrentSelection(0, 9); the key card stores it with the key.
#include <QGroupBox>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::editors {

enum class OwnerModeKind { OwnerView = 0, OwnerAdd = 1, OwnerEdit = 2 };

class FramePersonal : public QGroupBox {
  Q_OBJECT
 public:
  // `frameMain` is disabled while an employee is typed; `checkKeyFields`
  // runs after a pick; `keyChanged` is the card's change flag.
  FramePersonal(QWidget* card, QWidget* frameMain, std::function<void()> checkKeyFields, bool* keyChanged);

  QComboBox* CBPersonal;
  QLineEdit* TBF;
  QLineEdit* TBI;
  QLineEdit* TBO;
  QComboBox* CBDivision;
  QComboBox* CBRang;
  QLineEdit* TBTelephon;
  QLineEdit* TBAddress;
  QPushButton* bAdd;
  QPushButton* bEdit;
  QPushButton* bApply;
  QPushButton* bCancel;

  OwnerModeKind OwnerMode = OwnerModeKind::OwnerView;

  void ShowOwnerMode();
  void FillOwnerLists(std::int32_t site, std::int32_t employee);
  void MarkKeyChanged();

  void CBPersonal_Click();
  void bAdd_Click();
  void bEdit_Click();
  // False when the write failed (the error was shown; the mode stays).
  bool bApply_Click();
  void bCancel_Click();
  // The five boxes' change handler: bApply follows the five-box rule.
  void OwnerText_Change();

 private:
  std::int32_t ResolvePost();
  QWidget* card_;
  QWidget* frameMain_;
  std::function<void()> checkKeyFields_;
  bool* keyChanged_;
};

}  // namespace vx::editors
