#pragma once
// The main window loaded as the program loads it, with a stand-in tree
// window under the tree's designed name, for the shell's widget tests. Each
// test ends with every window destroyed and the shared state reset.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "core/shared_state.h"
#include "platform/ui/window_registry.h"
#include "shell/fmain.h"

namespace vx::shell::testing {

// A card or tool window: an MDI child that counts nothing and refuses
// nothing.
inline QWidget* MakeChildWindow() {
  auto* w = new QWidget;
  w->resize(200, 150);
  ui::MakeMdiChild(w);
  return w;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Shared().Reset();
    ui::RegisterForm("FTree", [] { return MakeChildWindow(); });
    ui::RegisterForm("CFCard", [] { return MakeChildWindow(); });
  }
  void TearDown() override {
    ui::UnloadAllForms();
    core::Shared().Reset();
  }
  // Loads and shows the main window at a known size.
  FMain* LoadMain(QSize size = QSize(1000, 700)) {
    FMain* main = ui::LoadForm<FMain>();
    main->resize(size);
    main->show();
    QCoreApplication::processEvents();
    return main;
  }
};

}  // namespace vx::shell::testing
