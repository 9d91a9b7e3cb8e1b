/*
 * Turns the three "в программатор" items into export runs: each picks an export command number and
 * passes it to the library's export with the programmer as target. The number comes from the
 * selected panel's type, or is 9 outright. A number of 0 does nothing. InstallProgrammerTransfer
 * makes FFlesh's writer the library's programmer transfer.
 */
#include "programmer/programmer_commands.h"

#include "core/shared_state.h"
#include "library/panel_export.h"
#include "model/codes.h"
#include "model/commands.h"
#include "programmer/fflesh.h"

namespace vx::programmer {

namespace {

int SelectedPanelType() { return core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel); }

void Export(int commandNum) {
  if (commandNum == 0) return;
  core::Shared().CurrentCommand = model::cmd::Export;
  library::ExportPanelParameters(commandNum, library::ExportToProgrammer);
}

}  // namespace

void ExportToProgrammerItem() {
  Export(library::ExportCommandForPanelType(SelectedPanelType(), library::ExportToProgrammer));
}

void MerkanToProgrammerItem() {
  const int type = SelectedPanelType();
  // Type 17 maps to 0 here, so this item never exports a type-17 panel; PeltanToProgrammerItem
  // covers it.
  Export(type == 17 ? 0 : library::ExportCommandForPanelType(type, library::ExportToProgrammer));
}

void PeltanToProgrammerItem() { Export(9); }

void RegisterProgrammerCommands(core::CommandRegistry& commands) {
  commands.Register(model::command::ExportToProgrammer, &ExportToProgrammerItem);
  commands.Register(model::command::ProgramMerkanToProgrammer, &MerkanToProgrammerItem);
  commands.Register(model::command::ProgramPeltanToProgrammer, &PeltanToProgrammerItem);
}

void InstallProgrammerTransfer() { library::SetProgrammerImageTransfer(&TransferToProgrammer); }

}  // namespace vx::programmer
