/*
 * Carries out commands on a panel's inside. AddTemperatureSensor puts the shared state into new
 * mode on a zone with the temperature type and number, then has the card registry choose, load and
 * show the card. DeletePartitionCommand reports the delete's errors, and RegisterPanelPartCards
 * binds three form names to factories.
 */
#include "editors/zone_commands.h"

#include <QString>
#include <exception>

#include "core/shared_state.h"
#include "editors/cfblok.h"
#include "editors/cfpartition.h"
#include "editors/cfzone.h"
#include "editors/partition_rules.h"
#include "editors/thresholds.h"
#include "forms/card_registry.h"
#include "library/window_lock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::editors {

bool AddTemperatureSensor() {
  core::SharedState& s = core::Shared();
  // The main window stays held for the function's scope and is released on every return.
  const library::MainWindowHold lock = library::HoldMainWindow();
  s.EditState = model::EditStateKind::StateNew;
  s.CurrentClassId = model::cls::Zone;
  // Code 0 means no existing zone. The type and number are set before the card is chosen and
  // loaded.
  s.CurrentSelection(model::sel::Code, model::cls::Zone) = 0;
  s.CurrentSelection(model::sel::Type, model::cls::Zone) = temperature::kZoneType;
  s.CurrentSelection(model::sel::Number, model::cls::Zone) = temperature::kZoneNumber;
  forms::SelectCardForm();
  QWidget* card = forms::LoadSelectedCard();
  if (!card) {
    // A failed load returns the state to view, so new mode is not left behind.
    s.EditState = model::EditStateKind::StateView;
    return false;
  }
  ui::WindowFrame(card)->show();
  ui::WindowFrame(card)->raise();
  return true;
}

void DeletePartitionCommand() {
  try {
    DeleteCurrentPartition();
  } catch (const std::exception& e) {
    // Only std::exception is caught here.
    ui::ShowSystemError(e);
  }
}

void RegisterPanelPartCards() {
  forms::RegisterCardForm(QString::fromUtf8(CFBlok::kFormName), [] { return new CFBlok; });
  forms::RegisterCardForm(QString::fromUtf8(CFPartition::kFormName), [] { return new CFPartition; });
  forms::RegisterCardForm(QString::fromUtf8(CFZone::kFormName), [] { return new CFZone; });
}

}  // namespace vx::editors
