#pragma once
// The programmer's window and the export driver against an emulated
// programmer on COM3 (every other COM number leads nowhere), on the tree
// fixture's configuration: site 1 with panel 1 (type 8) selected. The image
// builder is replaced by one that gives an image of the panel type's size
// with a chosen signature at bytes 1 and 2 and a byte pattern after it.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "core/settings.h"
#include "core/shared_state.h"
#include "library/panel_export.h"
#include "library/panel_image.h"
#include "model/codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "programmer/fflesh.h"
#include "programmer/programmer_commands.h"
#include "programmer_emulator.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::programmer::testing {

inline library::ImageBytes PatternImage(std::size_t length, char a, char b) {
  library::ImageBytes image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  image[0] = 0;
  if (length > 2) image[1] = static_cast<std::uint8_t>(a), image[2] = static_cast<std::uint8_t>(b);
  return image;
}

// A file as a panel leaves it for reading: the signature at bytes 0 and 1.
inline test::ProgBytes PanelFile(std::size_t length, char a, char b) {
  test::ProgBytes file(length);
  for (std::size_t i = 0; i < length; ++i) file[i] = static_cast<std::uint8_t>((i * 5 + 1) & 0xFF);
  file[0] = static_cast<std::uint8_t>(a);
  file[1] = static_cast<std::uint8_t>(b);
  return file;
}

class ProgrammerTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    emulator_ = std::make_unique<test::ProgrammerEmulator>();
    core::ComPortMap map;
    for (int n = 1; n <= 16; ++n) map[n] = "/nonexistent/vx-programmer-com" + std::to_string(n);
    map[3] = emulator_->DevicePath();
    core::ComPorts() = map;
    SetExchangeTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(3000), std::chrono::milliseconds(3000)});
    dumpFolder_ = std::filesystem::temp_directory_path() / ("vx-programmer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dumpFolder_);
    library::SetImageDumpFolder(dumpFolder_.string());
    library::SetPanelImageBuilder([this](std::int32_t commandId, const library::PanelImageRequest&) {
      ++builds_;
      library::PanelImageResult r;
      if (failBuild_ == commandId) {
        r.error = "build refused";
        r.context = "Error exportdata create!";
        return r;
      }
      r.bytes = PatternImage(imageLength_, signature_[0], signature_[1]);
      return r;
    });
    InstallProgrammerTransfer();
    SetImageImporter([this](std::int32_t site) {
      imported_.push_back(site);
      importedImage_ = library::ExportBuffer();
    });
    SelectPanel(1, 8);
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ВЫГРУЗКИ=NULL");
  }

  void TearDown() override {
    ui::UnloadAllForms();
    library::SetPanelImageBuilder({});
    library::SetProgrammerImageTransfer({});
    library::SetKeyImageTransfer({});
    library::SetImageDumpFolder({});
    library::ExportBuffer().clear();
    library::ExportBufferStamp() = {};
    SetImageImporter({});
    SetExchangeTiming({});
    ProgrammerWriteMode() = false;
    core::ComPorts().clear();
    emulator_.reset();
    std::filesystem::remove_all(dumpFolder_);
    TreeDbTest::TearDown();
  }

  void SelectPanel(std::int32_t code, std::int32_t type, std::int32_t site = 1) {
    auto& s = core::Shared();
    s.CurrentSelection(model::sel::Code, model::cls::Site) = site;
    s.CurrentSelection(model::sel::Code, model::cls::Panel) = code;
    s.CurrentSelection(model::sel::Type, model::cls::Panel) = type;
    s.CurrentClassId = code ? model::cls::Panel : model::cls::Site;
  }

  // The action for the programmer window when it is shown: choose the file
  // (its place in the list), start, and let the exchange run until the
  // window has unloaded itself.
  void RunWhenShown(ui::ModalScript& modal, int fileIndex = 0, std::function<void(FFlesh*)> during = {}) {
    modal.Then([this, fileIndex, during](QWidget* w) {
      auto* window = dynamic_cast<FFlesh*>(w);
      ASSERT_NE(window, nullptr);
      shownCaption_ = window->windowTitle();
      goCaption_ = window->bGo->text();
      for (int i = 0; i < window->CBNumFile->count(); ++i) fileItems_ << window->CBNumFile->itemText(i);
      window->CBNumFile->setCurrentIndex(fileIndex);
      window->bGo->click();
      QElapsedTimer guard;
      guard.start();
      QTimer wake;  // the loop below sleeps until an event; this one comes at least every 50 ms
      wake.start(50);
      bool seen = false;
      while (ui::FindForm<FFlesh>() && guard.elapsed() < 120000) {
        if (during && !seen && window->TimerInOut->isActive() && emulator_->CountOf(WriteBlock) > 20) {
          seen = true;
          during(window);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      }
      EXPECT_EQ(ui::FindForm<FFlesh>(), nullptr) << "the exchange did not end";
    });
  }

  // An image as the program's build leaves it for the transfer: in the
  // buffer, with the stamp of the selected panel.
  static void Built(library::ImageBytes image) {
    library::ExportBuffer() = std::move(image);
    library::ExportBufferStamp() =
        library::ReadPanelChangeStamp(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel));
  }

  bool Written(int panel) {
    return One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(panel)).ToLong() == 0 &&
           One("SELECT Count(*) FROM Journal WHERE B=10 AND C=" + std::to_string(panel) + " AND D=2").ToLong() == 1;
  }

  std::unique_ptr<test::ProgrammerEmulator> emulator_;
  std::filesystem::path dumpFolder_;
  std::size_t imageLength_ = 2193;
  char signature_[2] = {'1', '6'};
  std::int32_t failBuild_ = -1;
  int builds_ = 0;
  std::vector<std::int32_t> imported_;
  library::ImageBytes importedImage_;
  QString shownCaption_, goCaption_;
  QStringList fileItems_;
};

}  // namespace vx::programmer::testing

// Failures show the texts, not their UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
