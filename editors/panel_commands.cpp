// Adding a panel and a block from the tree's context menu (panel_commands.h).
#include "editors/panel_commands.h"

#include <QString>
#include <exception>

#include "core/shared_state.h"
#include "editors/cfdevice.h"
#include "editors/fchoisetype.h"
#include "library/block_creation.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "library/window_lock.h"
#include "model/node_key.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/context_menu.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;

ApplianceCreator& Creator() {
  static ApplianceCreator creator;
  return creator;
}

void SelectNode(const std::string& key) {
  if (ui::KeyedTreeView* t = tree::FindTreeControl(1))
    if (ui::TreeNode* node = t->Node(QString::fromStdString(key))) node->SetSelected(true);
}

void StopBlock() { core::Shared().EditState = model::EditStateKind::StateView; }

void AddPanelSteps() {
  core::SharedState& s = core::Shared();
  const library::MainWindowHold lock = library::HoldMainWindow();
  s.EditState = model::EditStateKind::StateNew;
  for (int row : {sel::Code, sel::Type, sel::Number}) s.CurrentSelection(row, cls::Panel) = 0;
  auto* dialog = ui::LoadForm<FChoiseType>();
  if (!dialog) {
    StopBlock();
    return;
  }
  ui::ShowModal(dialog);
  // Confirmed, the dialog has opened the panel card and unloaded itself;
  // left any other way (its cancel, Escape, the close of its window, which
  // unloads it), the adding ends here.
  if (ui::IsFormLoaded(QString::fromUtf8(FChoiseType::kFormName)))
    ui::UnloadForm(QString::fromUtf8(FChoiseType::kFormName));
  if (!ui::IsFormLoaded(QString::fromUtf8(CFDevice::kFormName))) StopBlock();
}

// The new block with the panel's writes that go with it, in one
// transaction: a failure leaves neither, and the selection as it was. False
// when `steps` made nothing.
template <class Steps>
bool InBlockTransaction(Steps&& steps) {
  core::SharedState& s = core::Shared();
  const model::SelectionArray before = s.CurrentSelection;
  try {
    db::Transaction t(s.LocalBase);
    if (!steps()) return false;
    t.Commit();
  } catch (...) {
    s.CurrentSelection = before;
    throw;
  }
  return true;
}

void AddBlockSteps() {
  core::SharedState& s = core::Shared();
  const library::MainWindowHold lock = library::HoldMainWindow();
  s.EditState = model::EditStateKind::StateNew;
  const std::int32_t site = s.CurrentSelection(sel::Code, cls::Site);
  const std::int32_t panel = s.CurrentSelection(sel::Code, cls::Panel);
  const std::int32_t type = s.CurrentSelection(sel::Type, cls::Panel);
  std::int32_t equipment = 0;
  if (type == 10) {
    std::int32_t kind = library::kLoopBlock;
    if (library::QueryLongValue("SELECT ВЕРСИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panel}) >= 3) {
      const std::optional<BlockChoice> choice = ChooseBlockType();
      if (!choice) {
        StopBlock();
        return;
      }
      kind = choice->kind;
      equipment = choice->equipment;
    }
    s.CurrentSelection(sel::Type, cls::Block) = kind;
    if (!InBlockTransaction([&] {
          if (!library::CreateBlock(kind, 0, 0)) return false;
          library::WritePanelChangedMark(panel);
          return true;
        })) {
      ui::MsgBox(QString::fromUtf8(kNoFreeBlockNumberText), ui::vbExclamation);
      StopBlock();
      return;
    }
    library::PanelChangedMarkCommitted(panel);
    if (equipment > 0) {
      if (Creator())
        Creator()(equipment, s.CurrentSelection(sel::Code, cls::Block));
      else
        ui::MsgBox(tree::CommandNotAvailableText(QStringLiteral("Добавить устройство")), ui::vbInformation);
    }
  } else if (type != 17) {
    // Only the Пельтан has a second module; other panels take no block.
    ui::MsgBox(QString::fromUtf8(kNoBlockForPanelTypeText), ui::vbExclamation);
    StopBlock();
    return;
  } else {
    if (library::QueryLongValue("SELECT Count(*) FROM БЛОК WHERE КОД_ТБ=21 AND КОД_ПРИБОРА=?", {panel}) > 0) {
      ui::MsgBox(QStringLiteral("Второй модуль прибора уже добавлен."), ui::vbExclamation);
      StopBlock();
      return;
    }
    s.CurrentSelection(sel::Type, cls::Block) = library::kSecondModule;
    if (!InBlockTransaction([&] {
          if (!library::CreateBlock(library::kSecondModule, 2, 0)) return false;
          s.LocalBase.Execute("UPDATE ПРИБОР SET РЕЖИМ=0 WHERE КОД_ПРИБОРА=?", {panel});
          return true;
        })) {
      StopBlock();
      return;
    }
  }
  const std::int32_t block = s.CurrentSelection(sel::Code, cls::Block);
  try {
    tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false);
  } catch (const std::exception&) {
    // The block is saved; the tree shows it at its next refresh.
  }
  SelectNode("M2" + model::FormatNodeCode(site) + model::FormatNodeCode(panel) + model::FormatNodeCode(block));
  s.EditState = model::EditStateKind::StateView;
}

// Runs the steps of an adding; a failure closes the choice window, is
// shown and ends the adding. The part is made whole or not at all; the
// message says why it was not.
void RunAddingSteps(void (*steps)()) {
  try {
    steps();
  } catch (const std::exception& e) {
    ui::UnloadForm(QString::fromUtf8(FChoiseType::kFormName));
    ui::ShowSystemError(e);
    StopBlock();
  }
}

}  // namespace

void SetApplianceCreator(ApplianceCreator creator) { Creator() = std::move(creator); }

void AddPanel() { RunAddingSteps(AddPanelSteps); }

void AddBlock() { RunAddingSteps(AddBlockSteps); }

}  // namespace vx::editors
