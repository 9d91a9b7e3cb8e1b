// The window the forms engine works on.
#include <gtest/gtest.h>

#include <QWidget>

#include "forms/current_form.h"

namespace vx::forms {
namespace {

TEST(CurrentForm, EmptiesWhenItsWindowGoes) {
  ResetCurrentForm();
  {
    QWidget card;
    SetCurrentForm(&card);
    SetCurrentFormId(4);
    EXPECT_EQ(CurrentForm(), &card);
  }
  EXPECT_EQ(CurrentForm(), nullptr);
  EXPECT_EQ(CurrentFormId(), 4) << "the FormID stays until it is set again";
  ResetCurrentForm();
  EXPECT_EQ(CurrentFormId(), 0);
}

}  // namespace
}  // namespace vx::forms
