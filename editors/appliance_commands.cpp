/*
 * Adds an executive device to the relay block selected in the tree and opens its card. Control
 * runs from AddAppliance through AddApplianceSteps. The site, panel and block codes are read from
 * the shared selection, the main window is locked and the type-choice dialog is shown. An
 * installed creator then makes the device and reports its key back through the shared
 * ExecutiveDevice selection. Every early exit ends in Stop, which returns the shared edit state to
 * view and unlocks the main window.
 */
#include "editors/appliance_commands.h"

#include <QString>
#include <exception>

#include "core/shared_state.h"
#include "editors/cfappliance.h"
#include "editors/fchoisetype.h"
#include "editors/panel_commands.h"
#include "forms/card_registry.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "library/window_lock.h"
#include "model/node_key.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/context_menu.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;

void Stop() {
  core::Shared().EditState = model::EditStateKind::StateView;
  library::UnlockMainWindow();
}

void AddApplianceSteps() {
  core::SharedState& s = core::Shared();
  // These codes are read before the dialog runs, because they are needed later to build the new
  // device's node key.
  const std::int32_t site = s.CurrentSelection(sel::Code, cls::Site);
  const std::int32_t panel = s.CurrentSelection(sel::Code, cls::Panel);
  const std::int32_t block = s.CurrentSelection(sel::Code, cls::Block);
  library::LockMainWindow();
  s.CurrentClassId = cls::ExecutiveDevice;
  const std::int32_t type = ChooseExecutiveDeviceType();
  // The selection is cleared before the creator runs, so a nonzero value afterwards can only have
  // been set by the creator.
  s.CurrentSelection(sel::Code, cls::ExecutiveDevice) = 0;
  if (type == 0) {
    Stop();
    return;
  }
  const ApplianceCreator& create = InstalledApplianceCreator();
  if (!create) {
    ui::MsgBox(tree::CommandNotAvailableText(QStringLiteral("Добавить устройство")), ui::vbInformation);
    Stop();
    return;
  }
  create(type, block);
  const std::int32_t device = s.CurrentSelection(sel::Code, cls::ExecutiveDevice);
  if (device == 0) {  // nothing was made; the creator has said why
    Stop();
    return;
  }
  // A new device is programmed into the panel: the panel is marked, unless
  // the creator has marked it already (one reminder, not two).
  if (library::QueryLongValue("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(panel)) != 1) {
    s.PanelChanged = true;
    library::MarkPanelChanged(panel);
  }
  try {
    // A failure to refresh is swallowed, so the node selection and the card still proceed on
    // whatever tree is shown.
    tree::RefreshTree(2, cls::Panel, panel, 1, 0, false);
  } catch (const std::exception&) {
  }
  if (ui::KeyedTreeView* t = tree::FindTreeControl(1))
    if (ui::TreeNode* node = t->Node(QString::fromStdString("N2" + model::FormatNodeCode(site) +
                                                           model::FormatNodeCode(panel) +
                                                           model::FormatNodeCode(block) +
                                                           model::FormatNodeCode(device))))
      node->SetSelected(true);
  // The new device's card opens to view, as a click on its node opens it.
  s.CurrentClassId = cls::ExecutiveDevice;
  s.EditState = model::EditStateKind::StateView;
  // The window is unlocked before the card loads, so the card opens into an unlocked main window.
  library::UnlockMainWindow();
  forms::SelectCardForm();
  if (QWidget* card = forms::LoadSelectedCard()) {
    ui::WindowFrame(card)->show();
    ui::WindowFrame(card)->raise();
  }
}

}  // namespace

void AddAppliance() {
  try {
    AddApplianceSteps();
  } catch (const std::exception& e) {
    // The type-choice form is unloaded in case the exception left it open, and then Stop restores
    // the view state.
    ui::UnloadForm(QString::fromUtf8(FChoiseType::kFormName));
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Ошибка системы"));
    Stop();
  }
}

void RegisterApplianceCard() {
  forms::RegisterCardForm(QString::fromUtf8(CFAppliance::kFormName), [] { return new CFAppliance; });
}

}  // namespace vx::editors
