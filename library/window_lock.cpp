#include "library/window_lock.h"

#include <QAction>
#include <QString>
#include <QWidget>
#include <exception>

#include "model/commands.h"
#include "platform/ui/window_registry.h"

namespace vx::library {

namespace {

void SwitchMainWindow(bool enabled) {
  for (const char* name : {"FTree", "FSubstrate"})
    if (QWidget* w = ui::FindForm(QString::fromUtf8(name))) ui::SetWindowEnabled(w, enabled);
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  if (!main) return;
  namespace menu = model::menu;
  for (const char* name :
       {menu::File, menu::Service, menu::FindComponent, menu::Help, menu::Reference, menu::JournalGroup})
    if (auto* item = ui::FindControl<QAction>(main, QString::fromUtf8(name))) item->setEnabled(enabled);
}

}  // namespace

void LockMainWindow() { SwitchMainWindow(false); }

void UnlockMainWindow() { SwitchMainWindow(true); }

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
