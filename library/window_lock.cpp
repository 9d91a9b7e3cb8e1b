#include "library/window_lock.h"

#include <QAction>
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
// hold disabled (the window registry keeps what is asked of them) and, for
// each menu, the state last asked.
struct Shares {
  int count = 0;
  std::vector<QPointer<QWidget>> windows;
  std::vector<std::pair<QPointer<QAction>, bool>> menus;
};

Shares& TheShares() {
  static Shares shares;
  return shares;
}

std::vector<QAction*> Menus() {
  std::vector<QAction*> out;
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  if (!main) return out;
  for (const char* name : kLockedMenus)
    if (auto* item = ui::FindControl<QAction>(main, QString::fromUtf8(name))) out.push_back(item);
  return out;
}

void SwitchMainWindow(bool enabled) {
  for (const char* name : kLockedWindows)
    if (QWidget* w = ui::FindForm(QString::fromUtf8(name))) ui::SetWindowEnabled(w, enabled);
  Shares& shares = TheShares();
  for (QAction* item : Menus()) {
    if (shares.count == 0) {
      item->setEnabled(enabled);
      continue;
    }
    for (auto& [held, wanted] : shares.menus)
      if (held == item) wanted = enabled;
  }
}

void TakeShare() {
  Shares& shares = TheShares();
  if (shares.count++ > 0) return;
  shares.windows.clear();
  shares.menus.clear();
  QStringList names;
  for (const char* name : kLockedWindows) names << QString::fromUtf8(name);
  const QString tree = core::Shared().TreeForm;
  if (!tree.isEmpty() && !names.contains(tree)) names << tree;
  for (const QString& name : names)
    if (QWidget* w = ui::FindForm(name)) {
      ui::HoldWindowDisabled(w);
      shares.windows.emplace_back(w);
    }
  for (QAction* item : Menus()) {
    shares.menus.emplace_back(item, item->isEnabled());
    item->setEnabled(false);
  }
}

void GiveShareBack() {
  Shares& shares = TheShares();
  if (shares.count == 0 || --shares.count > 0) return;
  for (const QPointer<QWidget>& w : shares.windows)
    if (w) ui::ReleaseWindowHold(w);
  for (const auto& [item, wanted] : shares.menus)
    if (item) item->setEnabled(wanted);
  shares.windows.clear();
  shares.menus.clear();
}

}  // namespace

void LockMainWindow() { SwitchMainWindow(false); }

void UnlockMainWindow() { SwitchMainWindow(true); }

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
