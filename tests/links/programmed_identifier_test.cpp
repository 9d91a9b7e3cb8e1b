// A type-11 panel learns its identifier from the programming: an emulated
// panel that reported another installation's identifier reports the
// panel's own once it is programmed, so that its event log reads at once,
// without the box of an unregistered panel.
#include <gtest/gtest.h>

#include <QDate>
#include <QPushButton>

#include "image/panel_image.h"
#include "library/panel_marks.h"
#include "links/fdiapason.h"
#include "links/flog.h"
#include "links/link_fixture.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::links::testing {
namespace {

std::string First(const ui::MessageBoxScript& boxes) {
  const auto texts = boxes.Texts();
  return texts.empty() ? std::string() : texts.front().toStdString();
}

class ProgrammedIdentifier : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (HasFatalFailure()) return;
    image::InstallPanelImageBuilder();
    // The whole log, as the range window offers it.
    link.Hooks().rangeAsked = [] {
      auto* range = dynamic_cast<FDiapason*>(ui::FindForm(QStringLiteral("FDiapason")));
      ASSERT_NE(range, nullptr);
      range->bApply->click();
    };
  }
  void TearDown() override {
    ui::UnloadAllForms();
    LinkTest::TearDown();
  }
  bool Run(void (PanelLink::*command)()) {
    SelectPanel(kOlminPanel, 11);
    ended = false;
    result.reset();
    (link.*command)();
    return RunExchange();
  }
};

TEST_F(ProgrammedIdentifier, APanelJustProgrammedReportsItsOwnIdentifierAndItsLogReadsWithoutABox) {
  struct Case {
    const char* what;
    std::uint32_t reported;  // before the programming
  };
  for (const Case& c : {Case{"a panel from the factory", 0}, Case{"a panel programmed elsewhere", 4242},
                        Case{"a panel programmed here before", kOlminIdentity}}) {
    SCOPED_TRACE(c.what);
    // A panel as its card saves it: an identifier of its own, never
    // programmed.
    const std::int32_t identifier = library::GeneratePanelIdentifier(kOlminPanel);
    db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=NULL WHERE КОД_ПРИБОРА=3");
    OlminEmulator panel(3, c.reported);
    // Events of the days to come: the programming dates the panel's start
    // today, and the log is read from then.
    std::map<int, LogEvent> events;
    for (int i = 1; i <= 3; ++i) {
      const QDate d = QDate::currentDate().addDays(i);
      events[i] = LogEvent{1, 0, 0, d.year() % 100, d.month(), d.day()};
    }
    panel.SetLog(events, 3);
    MapPorts({panel.DevicePath()});

    {
      ui::MessageBoxScript boxes;
      ASSERT_TRUE(Run(&PanelLink::ProgramSelectedPanel));
      ASSERT_EQ(result, ExchangeResult::Programmed) << First(boxes);
    }
    EXPECT_EQ(panel.Identity(), static_cast<std::uint32_t>(identifier)) << "the panel holds what it was sent";

    ui::MessageBoxScript boxes;
    ASSERT_TRUE(Run(&PanelLink::ReadPanelLog));
    EXPECT_TRUE(boxes.Texts().empty()) << First(boxes);
    auto* log = dynamic_cast<FLog*>(ui::FindForm(QStringLiteral("FLog")));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->LV->Items().size(), 3u) << "the three events of panel 3";
    EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel), kOlminPanel);
    ui::UnloadAllForms();
  }
}

}  // namespace
}  // namespace vx::links::testing
