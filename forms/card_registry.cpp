#include "forms/card_registry.h"

#include <QPointer>
#include <QWidget>
#include <map>

#include "core/shared_state.h"
#include "platform/ui/window_registry.h"

namespace vx::forms {
namespace {

struct Card {
  std::function<QWidget*()> factory;
  // The instance chosen but not loaded yet; the window registry takes it
  // over when it is loaded.
  QPointer<QWidget> pending;
};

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
  if (it->second.pending) {
    QWidget* w = it->second.pending;
    it->second.pending = nullptr;
    return w;
  }
  return it->second.factory ? it->second.factory() : nullptr;
}

}  // namespace

QString CardFormName(int classId, const core::SelectionArray& selection) {
  namespace cls = core::cls;
  switch (classId) {
    case cls::Site: return QStringLiteral("CFObject");
    case cls::Panel:
      return selection.Contains(core::sel::Type, cls::Panel) && selection(core::sel::Type, cls::Panel) != 0
                 ? QStringLiteral("CFDevice")
                 : QStringLiteral("FChoiseType");
    case cls::Partition: return QStringLiteral("CFPartition");
    case cls::Zone: return QStringLiteral("CFZone");
    case cls::Output: return QStringLiteral("CFPCN");
    case cls::Key: return QStringLiteral("CFKey");
    case cls::Employee: return QStringLiteral("CFPersonal");
    case cls::Block: return QStringLiteral("CFBlok");
    case cls::AccessPoint: return QStringLiteral("CFGangway");
    case cls::ReactionZone: return QStringLiteral("CFReaction");
    case cls::ExecutiveDevice: return QStringLiteral("CFAppliance");
    case cls::OperatorCommand: return QStringLiteral("CFScript");
    default: return {};
  }
}

void RegisterCardForm(const QString& name, std::function<QWidget*()> factory) {
  Card& card = Cards()[name];
  if (card.pending && !ui::IsFormLoaded(name)) delete card.pending.data();
  card.factory = std::move(factory);
  card.pending = nullptr;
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
  s.CurrentForm = nullptr;
  Selected().clear();
  const QString name = CardFormName(s.CurrentClassId, s.CurrentSelection);
  if (name.isEmpty() || !IsCardFormRegistered(name)) return false;
  Card& card = Cards()[name];
  QWidget* window = ui::FindForm(name);
  if (!window) {
    if (!card.pending) card.pending = card.factory();
    window = card.pending;
  }
  if (!window) return false;
  s.CurrentForm = window;
  if (name != QLatin1String("FChoiseType")) s.CurrentFormId = s.CurrentClassId;
  Selected() = name;
  return true;
}

QString SelectedCardName() { return Selected(); }

QWidget* LoadSelectedCard() {
  const QString name = Selected();
  if (name.isEmpty()) return nullptr;
  QWidget* window = ui::LoadForm(name);
  core::Shared().CurrentForm = window;
  return window;
}

}  // namespace vx::forms
