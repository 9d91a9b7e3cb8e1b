#include "library/window_lock.h"

#include <QAction>
#include <QActionGroup>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <vector>

#include "core/shared_state.h"
#include "model/commands.h"
#include "platform/ui/window_registry.h"

namespace vx::library {

namespace {

constexpr const char* kLockedWindows[] = {"FTree", "FSubstrate"};
constexpr const char* kLockedMenus[] = {model::menu::File, model::menu::Service,   model::menu::FindComponent,
                                        model::menu::Help, model::menu::Reference, model::menu::JournalGroup};

// What the shares of the lock keep: how many are held, the windows they
// hold disabled (the window registry keeps what is asked of them meanwhile)
// and the six menus, gathered into a disabled group: a menu in a disabled
// group is disabled, and keeps what its own code asks of it (QAction's
// setEnabled) for when the group is enabled again.
struct Shares {
  int count = 0;
  std::vector<QPointer<QWidget>> windows;
  QPointer<QActionGroup> menus;
};

Shares& TheShares() {
  static Shares shares;
  return shares;
}

std::vector<QAction*> Menus(QWidget* main) {
  std::vector<QAction*> out;
  if (!main) return out;
  for (const char* name : kLockedMenus)
    if (auto* item = ui::FindControl<QAction>(main, QString::fromUtf8(name))) out.push_back(item);
  return out;
}

void TakeShare() {
  Shares& shares = TheShares();
  if (shares.count++ > 0) return;
  shares.windows.clear();
  QStringList names;
  for (const char* name : kLockedWindows) names << QString::fromUtf8(name);
  const QString tree = core::Shared().TreeForm;
  if (!tree.isEmpty() && !names.contains(tree)) names << tree;
  for (const QString& name : names)
    if (QWidget* w = ui::FindForm(name)) {
      ui::HoldWindowDisabled(w);
      shares.windows.emplace_back(w);
    }
  if (QWidget* main = ui::FindForm(QStringLiteral("FMain"))) {
    auto* group = new QActionGroup(main);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* item : Menus(main)) group->addAction(item);
    group->setEnabled(false);
    shares.menus = group;
  }
}

void GiveShareBack() {
  Shares& shares = TheShares();
  if (shares.count == 0 || --shares.count > 0) return;
  const std::vector<QPointer<QWidget>> windows = std::move(shares.windows);
  shares.windows.clear();
  for (const QPointer<QWidget>& w : windows)
    if (w) {
      ui::ReleaseWindowHold(w);
      ui::SetWindowEnabled(w, true);
    }
  if (QPointer<QActionGroup> group = shares.menus) {
    shares.menus = nullptr;
    group->setEnabled(true);  // each menu as its own code last asked
    for (QAction* item : group->actions()) group->removeAction(item);
    delete group.data();
  }
}

}  // namespace

MainWindowHold HoldMainWindow() {
  TakeShare();
  return MainWindowHold(&GiveShareBack);
}

bool MainWindowHeld() { return TheShares().count > 0; }

void CloseChildForms() {
  for (QWidget* w : ui::LoadedForms()) {
    try {
      const QString name = ui::FormName(w);
      if (name == QLatin1String("FFind")) {
        ui::WindowFrame(w)->hide();
      } else if (name != QLatin1String("FMain") && name != QLatin1String("FTree") &&
                 name != QLatin1String("FSubstrate")) {
        ui::UnloadForm(w, ui::UnloadMode::FormCode);
      }
    } catch (const std::exception&) {
      // this window is skipped; the walk goes on
    }
  }
}

}  // namespace vx::library
