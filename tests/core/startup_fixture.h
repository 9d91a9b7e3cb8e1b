#pragma once
// The start-up on a program folder of its own: the main window as the
// start-up sees it, and a folder whose data file an earlier version of the
// program left, started as the program starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <string>

#include "core/shared_state.h"
#include "core/startup.h"
#include "fixtures/data_files.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::core::testing {

// The main window as the start-up sees it: a window with the designed menus.
inline QWidget* MakeMainWindow() {
  auto* w = new QMainWindow;
  for (const char* name : {"MFile", "MService", "MFindComponent", "MReference", "MJournalGroup", "MHelp"}) {
    auto* a = new QAction(QString::fromUtf8(name), w);
    a->setObjectName(QString::fromUtf8(name));
    w->menuBar()->addAction(a);
  }
  return w;
}

// Whether the menu `name` of the loaded main window is enabled.
inline bool MenuEnabled(const char* name) {
  QWidget* main = ui::FindForm("FMain");
  auto* a = main ? ui::FindControl<QAction>(main, QString::fromUtf8(name)) : nullptr;
  return a && a->isEnabled();
}

// A program folder whose DL holds the shipped front end and a data file of
// version 201, as an earlier version of the program left them, with bare
// stand-ins for the main window and the progress window.
class EarlierVersionStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Shared().Reset();
    ui::RegisterForm("FMain", [] { return new QMainWindow; });
    ui::RegisterForm("FSplash", [] { return new QWidget; });
    folder_ = dir_.path().toStdString();
    std::filesystem::create_directories(folder_ + "/DL");
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    vx::fixtures::MakeDataFile(DataPath(), 201);
  }
  void TearDown() override {
    Stop();
    ui::UnloadAllForms();
    Shared().Reset();
  }
  std::string DataPath() const { return folder_ + "/DL/Integrity.qdx"; }
  std::string FrontPath() const { return folder_ + "/DL/LocalBase.qdx"; }
  // A start of the program on the folder, with its own instance lock; it
  // ends connected and shows no message.
  void Start() {
    Startup startup(Shared(), folder_);
    startup.SetInstanceLockPath(folder_ + "/instance.lock");
    ASSERT_TRUE(startup.Main());
    ASSERT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  }
  // The files the start opened, closed.
  void Stop() {
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
  }

  QTemporaryDir dir_;
  std::string folder_;
  ui::MessageBoxScript boxes_;
};

}  // namespace vx::core::testing
