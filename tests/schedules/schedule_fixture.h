#pragma once
// The tree tests' configuration with schedule images: panel 3 (type 11)
// holds a zero image, panel 4 (type 11, site 2) a patterned one; both marked
// programmed. Panel 3 is the current panel. The reminder window is a bare
// stand-in, shown through a ModalScript by the tests that save.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <memory>
#include <string>

#include "core/shared_state.h"
#include "platform/db/recordset.h"
#include "platform/ui/window_registry.h"
#include "schedules/schedule_blob.h"
#include "tree/tree_fixture.h"

namespace vx::schedules::testing {

inline Bytes Pattern(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
  return b;
}

class ScheduleDbTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    ui::RegisterForm("FReminding", [] {
      auto* w = new QWidget;
      w->setObjectName("FReminding");
      return w;
    });
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (4, 2, 11, 6)");
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
    SetImage(3, Bytes(kScheduleImageSize, 0));
    SetImage(4, Pattern(kScheduleImageSize));
    SelectPanel(3);
  }
  void TearDown() override {
    ui::UnloadAllForms();
    ui::SetMdiArea(nullptr);
    host_.reset();
    TreeDbTest::TearDown();
  }

  void SelectPanel(std::int32_t panel) {
    core::SharedState& s = core::Shared();
    s.CurrentClassId = model::cls::Panel;
    s.CurrentSelection(model::sel::Code, model::cls::Panel) = panel;
    s.CurrentSelection(model::sel::Type, model::cls::Panel) = 11;
  }
  void SetImage(std::int32_t panel, const Bytes& image) {
    db().Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=" + std::to_string(panel), {db::Value(image)});
  }
  void SetNullImage(std::int32_t panel) {
    Exec("UPDATE ПРИБОР SET РАСПИСАНИЕ=Null WHERE КОД_ПРИБОРА=" + std::to_string(panel));
  }
  db::Value Column(std::int32_t panel, const char* column) {
    db::Recordset rs =
        db().OpenRecordset(std::string("SELECT ") + column + " FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(panel));
    return rs.Eof() ? db::Value() : rs[0];
  }
  Bytes Image(std::int32_t panel) {
    const db::Value v = Column(panel, "РАСПИСАНИЕ");
    return v.IsNull() ? Bytes() : v.AsBytes();
  }
  int Written(std::int32_t panel) { return Column(panel, "ЗАПИСЬ").ToLong(); }

  // The offsets at which two images differ.
  static std::vector<std::size_t> Differences(const Bytes& a, const Bytes& b) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
      if (i >= a.size() || i >= b.size() || a[i] != b[i]) out.push_back(i);
    return out;
  }

  // A main window's MDI area for the editors, as in the program.
  void Host() {
    host_ = std::make_unique<QMainWindow>();
    auto* area = new QMdiArea(host_.get());
    host_->setCentralWidget(area);
    host_->resize(900, 700);
    ui::SetMdiArea(area);
    host_->show();
  }
  // Saves a picture of the host when VX_SCREENSHOT_DIR names a folder.
  void Screenshot(const char* name) {
    const char* dir = std::getenv("VX_SCREENSHOT_DIR");
    if (!dir || !host_) return;
    QApplication::processEvents();
    host_->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
  }

  std::unique_ptr<QMainWindow> host_;
};

}  // namespace vx::schedules::testing
