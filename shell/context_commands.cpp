#include "shell/context_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <exception>

#include "core/shared_state.h"
#include "editors/zone_commands.h"

#include "editors/fcopykey.h"
#include "editors/key_commands.h"
#include "editors/panel_commands.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "journals/report_request.h"
#include "library/new_zones.h"
#include "library/window_lock.h"
#include "model/commands.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "programmer/fflesh.h"
#include "shell/context_actions.h"
#include "tree/context_menu.h"

namespace vx::shell {

namespace {

tree::MenuItemFn& MenuItems() {
  static tree::MenuItemFn items;
  return items;
}

void NotAvailable(int index) {
  QAction* item = MenuItems() ? MenuItems()(QStringLiteral("MContext"), index) : nullptr;
  ui::MsgBox(tree::CommandNotAvailableText(item ? item->text() : QString()), ui::vbInformation);
}

// The classes whose add or edit goes through a dialog of its own first.
bool NeedsOwnDialog(int command, int classId) {
  namespace cls = model::cls;
  if (command == model::cmd::Add)
    return classId == cls::Panel || classId == cls::Block || classId == cls::Key || classId == cls::Division ||
           classId == cls::ReactionZone;
  return classId == cls::Division;
}

void Stop() { core::Shared().EditState = model::EditStateKind::StateView; }

QWidget* TreeWindow() {
  const QString name = core::Shared().TreeForm.isEmpty() ? QStringLiteral("FTree") : core::Shared().TreeForm;
  return ui::FindForm(name);
}

// Opens the chosen card on the state the command set; false when there is
// none or it closed itself while loading.
bool OpenCard() {
  QWidget* card = forms::LoadSelectedCard();
  if (!card) return false;
  ui::WindowFrame(card)->show();
  ui::WindowFrame(card)->raise();
  return true;
}

// A zone the panel cannot take is refused before its card opens; true when
// refused (the reason said).
bool NewZoneRefused(const std::string& refusal) {
  if (refusal.empty()) return false;
  ui::MsgBox(QString::fromStdString(refusal), ui::vbExclamation);
  return true;
}

std::int32_t CurrentPanel() { return core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel); }

void AddOrEdit(int command) {
  core::SharedState& s = core::Shared();
  if (command == model::cmd::Add && s.CurrentClassId == model::cls::Zone &&
      NewZoneRefused(library::NewLoopRefusal(CurrentPanel())))
    return;
  if (command == model::cmd::Add && s.CurrentClassId == model::cls::Panel) return editors::AddPanel();
  if (command == model::cmd::Add && s.CurrentClassId == model::cls::Block) return editors::AddBlock();
  if (command == model::cmd::Add && s.CurrentClassId == model::cls::Key) {
    if (!editors::AddKeyCommand()) NotAvailable(command);
    return;
  }
  if (NeedsOwnDialog(command, s.CurrentClassId) || forms::SelectedCardName().isEmpty()) {
    NotAvailable(command);
    return;
  }
  // Locked while the card opens; the card in edit mode keeps its own share.
  const library::MainWindowHold lock = library::HoldMainWindow();
  s.EditState = command == model::cmd::Add ? model::EditStateKind::StateNew : model::EditStateKind::StateEdit;
  if (command == model::cmd::Add) {
    // A new record: nothing of the class is current.
    for (int slot : {model::sel::Code, model::sel::Type, model::sel::Number})
      if (s.CurrentSelection.Contains(slot, s.CurrentClassId)) s.CurrentSelection(slot, s.CurrentClassId) = 0;
  }
  if (!OpenCard()) {
    if (QWidget* tree = TreeWindow()) ui::SetWindowEnabled(tree, true);
    Stop();
    forms::SelectCardForm();
  }
}

}  // namespace

void MContext_Click(int index) {
  core::SharedState& s = core::Shared();
  s.CurrentCommand = static_cast<model::CommandCode>(index);
  try {
    forms::SelectCardForm();
    if (RunContextAction(index)) return;
    switch (index) {
      case model::cmd::Add:
      case model::cmd::Edit: AddOrEdit(index); break;
      case model::cmd::AddSecond:
        if (s.CurrentClassId == model::cls::Zone) {
          if (!NewZoneRefused(library::NewTemperatureSensorRefusal(CurrentPanel()))) editors::AddTemperatureSensor();
        } else if (s.CurrentClassId == model::cls::Division)
          editors::AddEmployeeCommand();
        else
          NotAvailable(index);
        break;
      case model::cmd::Copy:
        if (s.CurrentClassId == model::cls::Key)
          editors::CopyKeysCommand();
        else
          NotAvailable(index);
        break;
      case model::cmd::Delete:
        if (s.CurrentClassId == model::cls::Partition)
          editors::DeletePartitionCommand();
        else
          NotAvailable(index);
        break;
      case model::cmd::Journal: journals::OpenComponentJournal(); break;
      case model::cmd::ReadBackOrIdentify: programmer::ReadBackFromProgrammer(); break;
      case model::cmd::Export:
      case model::cmd::Schedule:
      case 27:
      case 28:
      case 29:
      case 30: break;
      default: NotAvailable(index); break;
    }
  } catch (const std::exception& e) {
    // The command ends with its error said; the windows are given back.
    if (QWidget* splash = ui::FindForm(QStringLiteral("FSplash"))) ui::UnloadForm(splash);
    if (QWidget* tree = TreeWindow()) ui::SetWindowEnabled(tree, true);
    Stop();
    QCoreApplication::processEvents();
    ShowCommandError(e);
  }
}

void RegisterContextCommands(core::CommandRegistry& commands, tree::MenuItemFn menuItem) {
  MenuItems() = std::move(menuItem);
  for (int index : tree::kContextIndices) {
    // Print (15) is the reports' own command (reports::RegisterPrintCommands).
    if (index == model::cmd::Export || index == model::cmd::Schedule || index == model::cmd::Print || index == 30)
      continue;
    // Reading and clearing a panel's log are the panel link's own commands
    // (links::RegisterPanelLinkCommands); without it they say so.
    if (index == model::cmd::ReadLog || index == model::cmd::ClearLog) {
      commands.RegisterFallback(model::command::Context(static_cast<model::CommandCode>(index)),
                                [index] { MContext_Click(index); });
      continue;
    }
    commands.Register(model::command::Context(static_cast<model::CommandCode>(index)),
                      [index] { MContext_Click(index); });
  }
}

}  // namespace vx::shell
