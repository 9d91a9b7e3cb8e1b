// SelectCardForm: the card of each class, the type dialog for a panel
// without a type, and classes whose card is missing or not built yet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "core/shared_state.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "platform/ui/window_registry.h"

namespace vx::forms {
namespace {

// Resetting the shared state, the current form and the registered cards on both sides keeps each
// test from seeing cards or selections left by another.
class CardRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Shared().Reset();
    ResetCurrentForm();
    ClearCardForms();
  }
  void TearDown() override {
    ui::UnloadAllForms();
    ClearCardForms();
    core::Shared().Reset();
    ResetCurrentForm();
  }
  // Registers a plain window as the card `name`, counting how many are made.
  void Register(const QString& name) {
    // The factory counts each window it makes and names it after the card, so a test can tell
    // which card was chosen and how many instances exist.
    RegisterCardForm(name, [this, name] {
      ++made_;
      auto* w = new QWidget;
      w->setObjectName(name);
      return w;
    });
  }
  int made_ = 0;
};

TEST_F(CardRegistryTest, EachClassHasItsCardAndTheOthersNone) {
  model::SelectionArray sel(27);
  const std::pair<int, const char*> cards[] = {
      {1, "CFObject"},
      {3, "CFPartition"},
      {4, "CFZone"},
      {5, "CFPCN"},
      {7, "CFKey"},
      {9, "CFPersonal"},
      {19, "CFBlok"},
      {20, "CFGangway"},
      {23, "CFReaction"},
      {24, "CFAppliance"},
      {27, "CFScript"},
      {2, "FChoiseType"},
      {6, ""},
      {18, ""},
      {21, ""},
      {26, ""},
      {0, ""},
      {28, ""},
      {-1, ""},
  };
  for (const auto& [cls, name] : cards) EXPECT_EQ(CardFormName(cls, sel), QString::fromUtf8(name)) << cls;
  // With the selection array as made, class 2 gives the type dialog; once the panel has type 8 it
  // gives the panel card.
  sel(model::sel::Type, model::cls::Panel) = 8;
  EXPECT_EQ(CardFormName(2, sel), QStringLiteral("CFDevice"));
}

TEST_F(CardRegistryTest, SelectingChoosesTheRegisteredCardWithoutLoadingIt) {
  Register("CFZone");
  auto& s = core::Shared();
  s.CurrentClassId = model::cls::Zone;
  SetCurrentFormId(0);
  // Selecting makes the card through its factory and makes it current, but does not count as
  // loading it.
  ASSERT_TRUE(SelectCardForm());
  ASSERT_NE(CurrentForm(), nullptr);
  EXPECT_EQ(CurrentForm()->objectName(), QStringLiteral("CFZone"));
  EXPECT_EQ(CurrentFormId(), model::cls::Zone);
  EXPECT_FALSE(ui::IsFormLoaded("CFZone"));
  // Selecting again keeps the one instance, and loading uses it.
  QWidget* chosen = CurrentForm();
  ASSERT_TRUE(SelectCardForm());
  EXPECT_EQ(CurrentForm(), chosen);
  // Loading hands back the instance already made, so the factory runs once in all.
  EXPECT_EQ(LoadSelectedCard(), chosen);
  EXPECT_TRUE(ui::IsFormLoaded("CFZone"));
  EXPECT_EQ(made_, 1);
  // Once loaded, selecting finds the loaded card.
  ASSERT_TRUE(SelectCardForm());
  EXPECT_EQ(CurrentForm(), chosen);
}

TEST_F(CardRegistryTest, APanelWithoutATypeGetsTheTypeDialogAndKeepsTheFormId) {
  Register("CFDevice");
  Register("FChoiseType");
  auto& s = core::Shared();
  s.CurrentClassId = model::cls::Panel;
  SetCurrentFormId(5);
  // While the panel has no type the type dialog is chosen, and the form id stays at 5 rather than
  // becoming the panel's class.
  ASSERT_TRUE(SelectCardForm());
  EXPECT_EQ(SelectedCardName(), QStringLiteral("FChoiseType"));
  EXPECT_EQ(CurrentFormId(), 5);
  s.CurrentSelection(model::sel::Type, model::cls::Panel) = 11;
  ASSERT_TRUE(SelectCardForm());
  EXPECT_EQ(SelectedCardName(), QStringLiteral("CFDevice"));
  EXPECT_EQ(CurrentFormId(), model::cls::Panel);
}

TEST_F(CardRegistryTest, AClassWithoutACardOrWithACardNotBuiltOpensNothing) {
  Register("CFZone");
  auto& s = core::Shared();
  s.CurrentClassId = model::cls::Zone;
  // A current card is chosen first, so the loop shows that a failed selection clears it.
  ASSERT_TRUE(SelectCardForm());
  for (int cls : {model::cls::Division, model::cls::Modem, model::cls::Key}) {  // CFKey is not registered
    s.CurrentClassId = cls;
    SetCurrentFormId(4);
    // Each failure leaves no current form and no selected name, keeps form id 4, and gives nothing
    // to load.
    EXPECT_FALSE(SelectCardForm()) << cls;
    EXPECT_EQ(CurrentForm(), nullptr);
    EXPECT_EQ(CurrentFormId(), 4);
    EXPECT_EQ(SelectedCardName(), QString());
    EXPECT_EQ(LoadSelectedCard(), nullptr);
  }
}

}  // namespace
}  // namespace vx::forms
