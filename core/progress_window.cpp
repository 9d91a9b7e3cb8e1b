/*
 * Drives the registered progress window. Start loads, fills and shows it; Step and the queries act
 * on it only while it can be found; Finish unloads it. Pump keeps the window responsive between
 * the caller's steps.
 */
#include "core/progress_window.h"

#include <QCoreApplication>
#include <QWidget>

#include "platform/ui/window_registry.h"

namespace vx::core {

namespace {

const QString kName = QString::fromUtf8(ProgressWindow::kFormName);

// The loaded window's display, or nullptr.
model::Progress* Display() { return dynamic_cast<model::Progress*>(ui::FindForm(kName)); }

}  // namespace

void ProgressWindow::Start(int maximum, const std::string& text, int value) {
  // Without a registered factory nothing is shown, and later calls find no display.
  if (!ui::HasFormFactory(kName)) return;
  QWidget* window = ui::LoadForm(kName);
  if (!window) return;
  if (auto* display = dynamic_cast<model::Progress*>(window)) display->Start(maximum, text, value);
  ui::WindowFrame(window)->show();
  // Start pumps at once so the window paints before the caller's work begins.
  Pump(true);
}

void ProgressWindow::Step(const std::string& text) {
  model::Progress* display = Display();
  if (!display) return;
  display->Step(text);
  Pump(false);
}

void ProgressWindow::Finish() {
  if (model::Progress* display = Display()) display->Finish();
  if (ui::IsFormLoaded(kName)) ui::UnloadForm(kName);
}

bool ProgressWindow::Cancelled() const {
  const model::Progress* display = Display();
  return display && display->Cancelled();
}

void ProgressWindow::OfferCancel() {
  if (model::Progress* display = Display()) display->OfferCancel();
}

void ProgressWindow::Pump(bool now) {
  // Steps pump at most once per 50 ms. The timer starts invalid, so the first step always pumps.
  if (!now && sincePump_.isValid() && sincePump_.elapsed() < 50) return;
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  sincePump_.restart();
}

}  // namespace vx::core
