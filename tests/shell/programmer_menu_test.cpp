// Context command 25 reads a file back through the USB programmer: the
// window is looked for its programmer first and, when none answers, the
// user is told and no window is shown.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "programmer/fflesh.h"
#include "shell/context_commands.h"
#include "tree/tree_fixture.h"

namespace vx::shell {
namespace {

class ProgrammerMenu : public tree::testing::TreeDbTest {};

TEST_F(ProgrammerMenu, CommandTwentyFiveLooksForTheProgrammer) {
  for (int n = 1; n <= 16; ++n) core::ComPorts()[n] = "/nonexistent/vx-shell-com" + std::to_string(n);
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  MContext_Click(model::cmd::ReadBackOrIdentify);
  core::ComPorts().clear();
  EXPECT_EQ(core::Shared().CurrentCommand, model::cmd::ReadBackOrIdentify);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(programmer::kNotFoundText));
  EXPECT_EQ(boxes.Shown()[0].title, QString::fromUtf8(programmer::kNotFoundTitle));
  EXPECT_TRUE(modal.Shown().isEmpty());
  EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FFlesh")));
  EXPECT_FALSE(programmer::ProgrammerWriteMode());
}

}  // namespace
}  // namespace vx::shell
