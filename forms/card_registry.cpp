/*
 * Keeps, per card name, the factory a card registered and at most one instance made ahead of
 * loading. Each name is handed to the window registry with a callback that yields that instance.
 * SelectCardForm maps CurrentClassId to a name, reuses the registry's loaded window or makes the
 * pending instance, and records the name. LoadSelectedCard then asks the registry to load it,
 * which calls Instance and so consumes the pending widget. The map and the selected name live in
 * function-local statics shared by all these functions.
 */
#include "forms/card_registry.h"

#include <QPointer>
#include <QWidget>
#include <map>

#include "core/shared_state.h"
#include "forms/current_form.h"
#include "platform/ui/window_registry.h"

namespace vx::forms {
namespace {

struct Card {
  std::function<QWidget*()> factory;
  // The instance chosen but not loaded yet; the window registry takes it
  // over when it is loaded.
  QPointer<QWidget> pending;
};

// A function-local static is built on its first call, so using it does not depend on the order in
// which files are initialised.
std::map<QString, Card>& Cards() {
  static std::map<QString, Card> cards;
  return cards;
}

QString& Selected() {
  static QString name;
  return name;
}

// The card's instance for the registry: the pending one when there is
// one, else a new one.
QWidget* Instance(const QString& name) {
  auto it = Cards().find(name);
  if (it == Cards().end()) return nullptr;
  // A pending instance is handed over once and then forgotten, so it now belongs to the registry;
  // a later request made without a new SelectCardForm builds a fresh one from the factory.
  if (it->second.pending) {
    QWidget* w = it->second.pending;
    it->second.pending = nullptr;
    return w;
  }
  return it->second.factory ? it->second.factory() : nullptr;
}

}  // namespace

QString CardFormName(int classId, const model::SelectionArray& selection) {
  namespace cls = model::cls;
  switch (classId) {
    case model::cls::Site: return QStringLiteral("CFObject");
    // For example, a panel whose selection (Type, Panel) is present and nonzero opens CFDevice; if
    // it is absent or 0, FChoiseType opens.
    case model::cls::Panel:
      return selection.Contains(model::sel::Type, model::cls::Panel) &&
                     selection(model::sel::Type, model::cls::Panel) != 0
                 ? QStringLiteral("CFDevice")
                 : QStringLiteral("FChoiseType");
    case model::cls::Partition: return QStringLiteral("CFPartition");
    case model::cls::Zone: return QStringLiteral("CFZone");
    case model::cls::Output: return QStringLiteral("CFPCN");
    case model::cls::Key: return QStringLiteral("CFKey");
    case model::cls::Employee: return QStringLiteral("CFPersonal");
    case model::cls::Block: return QStringLiteral("CFBlok");
    case model::cls::AccessPoint: return QStringLiteral("CFGangway");
    case model::cls::ReactionZone: return QStringLiteral("CFReaction");
    case model::cls::ExecutiveDevice: return QStringLiteral("CFAppliance");
    case model::cls::OperatorCommand: return QStringLiteral("CFScript");
    default: return {};
  }
}

void RegisterCardForm(const QString& name, std::function<QWidget*()> factory) {
  Card& card = Cards()[name];
  // A pending widget that the registry has not loaded is deleted before the factory changes; a
  // loaded one belongs to the registry and is left alone.
  if (card.pending && !ui::IsFormLoaded(name)) delete card.pending.data();
  card.factory = std::move(factory);
  card.pending = nullptr;
  // The name is captured by value and looked up again on each call, so the callback always uses
  // the factory of the latest registration.
  ui::RegisterForm(name, [name] { return Instance(name); });
}

bool IsCardFormRegistered(const QString& name) {
  auto it = Cards().find(name);
  return it != Cards().end() && it->second.factory;
}

void ClearCardForms() {
  for (auto& [name, card] : Cards())
    if (card.pending && !ui::IsFormLoaded(name)) delete card.pending.data();
  Cards().clear();
  Selected().clear();
}

bool SelectCardForm() {
  core::SharedState& s = core::Shared();
  SetCurrentForm(nullptr);
  Selected().clear();
  const QString name = CardFormName(s.CurrentClassId, s.CurrentSelection);
  // An unmapped class and an unregistered card both return false, with CurrentForm and the
  // selection already cleared.
  if (name.isEmpty() || !IsCardFormRegistered(name)) return false;
  Card& card = Cards()[name];
  QWidget* window = ui::FindForm(name);
  if (!window) {
    // A card not loaded yet is made once and kept pending, so selecting it again before loading
    // reuses the same widget.
    if (!card.pending) card.pending = card.factory();
    window = card.pending;
  }
  if (!window) return false;
  SetCurrentForm(window);
  // The type dialog leaves CurrentFormId as it was before, so the panel's form id is not replaced
  // by the dialog.
  if (name != QLatin1String("FChoiseType")) SetCurrentFormId(s.CurrentClassId);
  Selected() = name;
  return true;
}

QString SelectedCardName() { return Selected(); }

QWidget* LoadSelectedCard() {
  const QString name = Selected();
  // Even with a name chosen, the result can be nullptr; CurrentForm is set to whatever the
  // registry returned.
  if (name.isEmpty()) return nullptr;
  QWidget* window = ui::LoadForm(name);
  SetCurrentForm(window);
  return window;
}

}  // namespace vx::forms
