// Every exchange of the panel link gives the main window back, however it
// ends. The program's own link runs on the main window's two timers, its
// commands come from the real menus (the tree's context menu after a right
// click, the COM-порт menu) through the command registry, against a type-11
// panel emulated over a pseudo-terminal, and the windows are shown as the
// program shows them. Each command is ended every way it can end: the
// period window of a log reading by its "Отменить", by Escape, by the close
// of its window, by "Закрыть" of the log window, by its "Прочитать" to the
// end, with the port gone or with the panel gone silent; the other
// exchanges by their end, a refusal, no panel, the port gone, a silent
// panel. After each, once nothing but the main window's own windows is left,
// the tree, the background and the six menus are enabled.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/exchange_claim.h"
#include "links/link_fixture.h"
#include "links/main_window_link.h"
#include "platform/ui/message_box.h"

namespace vx::links::testing {
namespace {

using EveryWayOut = MainWindowLinkTest;

// How the period window of a log reading ends.
struct PeriodEnd {
  const char* name;
  std::function<void(FDiapason*, EveryWayOut&)> act;
  const char* box;  // the message the user is shown, if any
};

TEST_F(EveryWayOut, EveryEndOfALogReadingGivesTheMainWindowBack) {
  const PeriodEnd ends[] = {
      {"its Отменить", [](FDiapason* period, EveryWayOut&) { QTest::mouseClick(period->bCancel, Qt::LeftButton); },
       nullptr},
      {"Escape", [](FDiapason* period, EveryWayOut&) { QTest::keyClick(period->DTPFirst, Qt::Key_Escape); }, nullptr},
      {"the close of its window", [](FDiapason* period, EveryWayOut&) { ui::WindowFrame(period)->close(); }, nullptr},
      {"Закрыть of the log window",
       [](FDiapason*, EveryWayOut&) { QTest::mouseClick(LogWindow()->bClose, Qt::LeftButton); }, nullptr},
      {"Прочитать, read to the end",
       [](FDiapason* period, EveryWayOut&) { QTest::mouseClick(period->bApply, Qt::LeftButton); }, nullptr},
      {"Прочитать with the port gone",
       [](FDiapason* period, EveryWayOut& test) {
         test.panel_.reset();
         QTest::mouseClick(period->bApply, Qt::LeftButton);
       },
       "Ошибка! Не удалось передать команду прибору через СОМ-порт."},
      {"Прочитать with the panel gone silent",
       [](FDiapason* period, EveryWayOut& test) {
         test.panel_->Misbehave({Fault::Silence, -1, 1000});
         QTest::mouseClick(period->bApply, Qt::LeftButton);
       },
       "Прибор не отвечает!"},
  };
  // The reading from the context menu of the panel's node and from the
  // COM-порт menu (the connected panel, looked up by its identity).
  const std::pair<const char*, std::function<void(EveryWayOut&)>> readings[] = {
      {"Журнал событий", [](EveryWayOut& t) { t.ContextCommand(model::cmd::ReadLog); }},
      {"Считать журнал событий", [](EveryWayOut& t) { t.MainMenuCommand(model::command::ReadPanelLog); }},
  };
  for (const auto& [reading, start] : readings) {
    for (const PeriodEnd& end : ends) {
      SCOPED_TRACE(std::string(reading) + ", ended by " + end.name);
      NewPanel();
      ui::MessageBoxScript boxes;
      start(*this);
      ASSERT_TRUE(RunUntil([] { return Period() != nullptr || !library::ExchangeUnderWay(); }));
      FDiapason* period = Period();
      ASSERT_NE(period, nullptr) << "the period was not asked";
      ASSERT_TRUE(ui::WindowFrame(period)->isVisible());
      EXPECT_EQ(LockState(), "locked") << "while the period is asked";
      end.act(period, *this);
      ExpectTheMainWindowBack(end.name);
      if (end.box) {
        ASSERT_FALSE(boxes.Texts().empty());
        EXPECT_TRUE(boxes.Texts().front().startsWith(QString::fromUtf8(end.box)))
            << boxes.Texts().front().toStdString();
      } else {
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{});
      }
      panel_.reset();
    }
  }
}

// How another exchange of the link ends, and what starts it.
struct ExchangeEnd {
  const char* name;
  std::function<void(EveryWayOut&)> start;
  std::function<void(EveryWayOut&)> before;  // the panel's part, before the command
  int answer = 0;                            // the answer to the command's question, if it asks
  const char* told = nullptr;                // how the last box the user is shown begins
};

TEST_F(EveryWayOut, EveryEndOfEveryOtherExchangeGivesTheMainWindowBack) {
  library::SetPanelImageBuilder(StandInBuilder);
  const auto identify = [](EveryWayOut& t) { t.MainMenuCommand(model::command::IdentifyPanel); };
  const auto clear = [](EveryWayOut& t) { t.ContextCommand(model::cmd::ClearLog); };
  const auto program = [](EveryWayOut& t) {
    t.ClickOn(kPanelNode, Qt::RightButton);
    QAction* item = t.main_->MenuItem(QString::fromUtf8(model::command::ExportThroughPort.name.data()));
    ASSERT_TRUE(item && item->isVisible() && item->isEnabled());
    item->trigger();
  };
  const auto noPanel = [](EveryWayOut& t) {
    t.panel_.reset();
    core::ComPorts()[1] = "/nonexistent/ttyVX1";
  };
  const auto silentOn = [](int command) {
    return [command](EveryWayOut& t) { t.panel_->Misbehave({Fault::Silence, command, 1000}); };
  };
  // The port gone once the panel has taken its settings.
  const auto goneAfterSettings = [](EveryWayOut& t) {
    auto* watch = new QTimer(t.main_);
    watch->setInterval(1);
    QObject::connect(watch, &QTimer::timeout, watch, [&t, watch] {
      if (t.panel_ && t.panel_->Count(olmin::kPanelSettings) > 0) {
        t.panel_.reset();
        watch->deleteLater();
      }
    });
    watch->start();
  };
  const ExchangeEnd ends[] = {
      {"Идентифицировать прибор: the panel answers", identify, {}},
      {"Идентифицировать прибор: no panel", identify, noPanel, 0, "Устройство не обнаружено!"},
      {"Идентифицировать прибор: the panel silent", identify, silentOn(olmin::kIdentity), 0, "Прибор не отвечает!"},
      {"Очистить журнал событий: answered Нет", clear, {}, ui::vbNo},
      {"Очистить журнал событий: cleared", clear, {}, ui::vbYes},
      {"Очистить журнал событий: the panel silent", clear, silentOn(olmin::kClearLog), ui::vbYes,
       "Прибор не отвечает!"},
      {"programming: to its end", program, {}, 0, "Прибор успешно запрограммирован!"},
      {"programming: no panel", program, noPanel, 0, "Устройство не обнаружено!"},
      {"programming: refused", program,
       [](EveryWayOut& t) {
         t.panel_->Misbehave({Fault::Refusal, olmin::kPanelSettings});
       },
       0, "Ошибка! Возможно, не снята перемычка"},
      {"programming: the panel silent", program, silentOn(olmin::kZoneSettings), 0, "Прибор не отвечает!"},
      {"programming: the port gone", program, goneAfterSettings, 0,
       "Ошибка! Не удалось передать команду прибору через СОМ-порт."},
  };
  for (const ExchangeEnd& end : ends) {
    SCOPED_TRACE(end.name);
    NewPanel();
    if (end.before) end.before(*this);
    ui::MessageBoxScript boxes;
    if (end.answer) boxes.Answer(end.answer);
    end.start(*this);
    ExpectTheMainWindowBack(end.name);
    const std::vector<QString> shown = boxes.Texts();
    if (end.told) {
      ASSERT_FALSE(shown.empty());
      EXPECT_TRUE(shown.back().startsWith(QString::fromUtf8(end.told))) << shown.back().toStdString();
    } else {
      EXPECT_TRUE(shown.empty() || shown.back().startsWith(QStringLiteral("Журнал в приборе")))
          << shown.back().toStdString();
    }
    panel_.reset();
  }
}

}  // namespace
}  // namespace vx::links::testing
