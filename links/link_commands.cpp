/*
 * Registers the main window's port commands and implements two of PanelLink's entry points. Each
 * registered lambda reaches the program's link through Link() and calls one operation. The
 * programming commands set the shared current command to Export before they start.
 */
#include "links/link_commands.h"

#include "core/shared_state.h"
#include "library/window_lock.h"
#include "links/panel_link.h"

namespace vx::links {

void PanelLink::IdentifyPanel() {
  const Call call(*this);
  // When the claim fails, this returns before any window is closed or the shared state is touched.
  if (!Claim(QStringLiteral("идентификация прибора"))) return;
  library::CloseChildForms();
  core::SharedState& s = core::Shared();
  s.CurrentCommand = model::cmd::ReadBackOrIdentify;
  // The selection's type is forced to 11, which matches the type-11 port opening and the
  // kOlminFamily used below, whatever was selected before.
  s.CurrentSelection(model::sel::Type, model::cls::Panel) = 11;
  BeginExchange(Intent::Identify, kOlminFamily, SelectedPanel());
  if (!OpenPanelPort(11, false)) return;
  // Only a failed send ends the exchange here; when the port fails to open, the call returns
  // without EndAfterFailedSend.
  if (!SendPanelCommand(olmin::kIdentity, true, true, kOlminFamily)) EndAfterFailedSend();
}

void PanelLink::ProgramSelectedPanel() {
  const Call call(*this);
  core::SharedState& s = core::Shared();
  s.CurrentCommand = model::cmd::Export;
  const int type = SelectedPanelType();
  // Panel types other than 11 and 17 do nothing, but CurrentCommand has already been set to
  // Export.
  if (type == 11)
    ProgramOlminPanel();
  else if (type == 17)
    ProgramPeltanPanel();
}

void RegisterPanelLinkCommands(core::CommandRegistry& commands) {
  namespace command = model::command;
  commands.Register(command::IdentifyPanel, [] { Link().IdentifyPanel(); });
  commands.Register(command::ExportThroughPort, [] { Link().ProgramSelectedPanel(); });
  commands.Register(command::ProgramOlminThroughPort, [] {
    core::Shared().CurrentCommand = model::cmd::Export;
    Link().ProgramOlminPanel();
  });
  commands.Register(command::Context(model::cmd::ReadLog), [] { Link().ReadPanelLog(); });
  commands.Register(command::Context(model::cmd::ClearLog), [] { Link().ClearPanelLog(); });
  commands.Register(command::ReadPanelLog, [] { Link().FindAndReadLog(); });
  commands.Register(command::ProgramPeltanThroughPort, [] {
    core::Shared().CurrentCommand = model::cmd::Export;
    Link().ProgramPeltanPanel();
  });
}

}  // namespace vx::links
