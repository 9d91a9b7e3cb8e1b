/*
 * The context-menu commands that open key and employee cards, and the registration of their forms.
 * AddKeyCommand runs the installed key reader. From the reading it puts the shared state into edit
 * for a known key or into new with the preset number, then loads CFKey with the identifier. Each
 * path that ends with no card open calls GiveBack, which returns the edit state to view and
 * re-enables the tree window. The main window stays held while a command runs.
 */
#include "editors/key_commands.h"

#include <QString>

#include "core/shared_state.h"
#include "editors/cfgangway.h"
#include "editors/cfkey.h"
#include "editors/cfpersonal.h"
#include "editors/fcopykey.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "library/key_input.h"
#include "library/window_lock.h"
#include "platform/ui/window_registry.h"

namespace vx::editors {

namespace {

namespace cls = model::cls;

KeyReader& Reader() {
  // The reader is empty until SetKeyReader installs one, and AddKeyCommand refuses to run without
  // it.
  static KeyReader reader;
  return reader;
}

void Show(QWidget* card) {
  forms::SetCurrentForm(card);
  ui::WindowFrame(card)->show();
  ui::WindowFrame(card)->raise();
}

void GiveBack() {
  core::Shared().EditState = model::EditStateKind::StateView;
  // An empty TreeForm name falls back to "FTree".
  const QString tree = core::Shared().TreeForm.isEmpty() ? QStringLiteral("FTree") : core::Shared().TreeForm;
  if (QWidget* w = ui::FindForm(tree)) ui::SetWindowEnabled(w, true);
}

}  // namespace

void SetKeyReader(KeyReader reader) { Reader() = std::move(reader); }

KeyReading ReadKeyThroughKeyWindow() {
  core::SharedState& s = core::Shared();
  // The window sets the key's number for a virtual key, and for a password
  // the panel already has (opened for editing) the key's code and the edit
  // state; nothing of an earlier key may stand for either.
  for (int slot : {model::sel::Code, model::sel::Type, model::sel::Number})
    if (s.CurrentSelection.Contains(slot, cls::Key)) s.CurrentSelection(slot, cls::Key) = 0;
  s.EditState = model::EditStateKind::StateView;
  library::KeyIdentifier().clear();
  // A closed window or an empty identifier yields an empty reading, which callers treat as
  // cancelled.
  if (!library::OpenKeyInput(0)) return {};
  KeyReading reading;
  reading.identifier = library::KeyIdentifier();
  if (reading.identifier.empty()) return {};
  // If the key window switched to edit, the key already exists and its code is returned. Otherwise
  // the number it set is kept for the new key.
  if (s.EditState == model::EditStateKind::StateEdit)
    reading.existingKey = s.CurrentSelection(model::sel::Code, cls::Key);
  else
    reading.presetNumber = s.CurrentSelection(model::sel::Number, cls::Key);
  return reading;
}
bool HasKeyReader() { return static_cast<bool>(Reader()); }

bool AddKeyCommand() {
  // False only when no reader is installed. Every other outcome, including a cancel, counts as
  // handled.
  if (!Reader()) return false;
  core::SharedState& s = core::Shared();
  const library::MainWindowHold lock = library::HoldMainWindow();
  const KeyReading r = Reader()();
  if (r.identifier.empty()) {
    GiveBack();
    return true;
  }
  s.CurrentClassId = cls::Key;
  if (r.existingKey != 0) {
    s.EditState = model::EditStateKind::StateEdit;
    s.CurrentSelection(model::sel::Code, cls::Key) = r.existingKey;
  } else {
    s.EditState = model::EditStateKind::StateNew;
    s.CurrentSelection(model::sel::Code, cls::Key) = 0;
    s.CurrentSelection(model::sel::Type, cls::Key) = 0;
    s.CurrentSelection(model::sel::Number, cls::Key) = r.presetNumber;
  }
  forms::SelectCardForm();
  const QString identifier = QString::fromStdString(r.identifier);
  // The identifier is copied into the factory, so the new CFKey receives it as it is built.
  QWidget* card = ui::LoadFormWith(QString::fromUtf8(CFKey::kFormName), [identifier] {
    auto* key = new CFKey;
    key->Identificator = identifier;
    return key;
  });
  if (!card) {
    GiveBack();
    return true;
  }
  Show(card);
  return true;
}

void AddEmployeeCommand() {
  core::SharedState& s = core::Shared();
  const std::int32_t division = s.CurrentSelection(model::sel::Code, cls::Division);
  const library::MainWindowHold lock = library::HoldMainWindow();
  s.CurrentClassId = cls::Employee;
  // The new employee starts with every one of its slots at 0, and the current division is written
  // back unchanged.
  for (int slot : {model::sel::Code, model::sel::Type, model::sel::Number}) s.CurrentSelection(slot, cls::Employee) = 0;
  s.CurrentSelection(model::sel::Code, cls::Division) = division;
  s.EditState = model::EditStateKind::StateNew;
  forms::SelectCardForm();
  QWidget* card = forms::LoadSelectedCard();
  if (!card) {
    GiveBack();
    return;
  }
  Show(card);
}

void RegisterKeyCards() {
  // The three cards go to the card registry. FCopyKey is registered as a plain form.
  forms::RegisterCardForm(QString::fromUtf8(CFKey::kFormName), [] { return new CFKey; });
  forms::RegisterCardForm(QString::fromUtf8(CFPersonal::kFormName), [] { return new CFPersonal; });
  forms::RegisterCardForm(QString::fromUtf8(CFGangway::kFormName), [] { return new CFGangway; });
  ui::RegisterForm(QString::fromUtf8(FCopyKey::kFormName), [] { return new FCopyKey; });
}

}  // namespace vx::editors
