// The dialogs the dispatcher's commands ask through (shell::Dialogs()),
// given by the type-choice window FChoiseType: a division's name in its
// division mode, an executive device's type in its device mode; and the
// device a new relay block is equipped with, made by the library.
#include <QLineEdit>

#include "core/shared_state.h"
#include "editors/fchoisetype.h"
#include "editors/panel_commands.h"
#include "library/executive_create.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "shell/context_actions.h"

namespace vx::shell {

namespace {

std::optional<QString> AskDivisionName(const QString& current) {
  core::SharedState& s = core::Shared();
  const int classId = s.CurrentClassId;
  s.CurrentClassId = model::cls::Division;
  auto* dialog = ui::LoadForm<editors::FChoiseType>();
  s.CurrentClassId = classId;
  if (!dialog) return std::nullopt;
  dialog->TBName->setText(current);
  ui::ShowModal(dialog);
  std::optional<QString> name;
  if (ui::IsFormLoaded(QString::fromUtf8(editors::FChoiseType::kFormName)) && !dialog->Cancel)
    name = dialog->TBName->text();
  ui::UnloadForm(QString::fromUtf8(editors::FChoiseType::kFormName));
  return name;
}

}  // namespace

void InstallChoiceDialogs() {
  Dialogs().AskDivisionName = &AskDivisionName;
  Dialogs().ChooseApplianceType = [](std::int32_t) { return editors::ChooseExecutiveDeviceType(); };
  editors::SetApplianceCreator([](std::int32_t type, std::int32_t block) {
    if (library::CreateAppliance(type, block) == 0)
      ui::MsgBox(QString::fromUtf8(kApplianceNotAdded), ui::vbExclamation);
  });
}

}  // namespace vx::shell
