// The panel card shows its panel's programming status as the run and the
// user's changes left it while the boxes that tell of them are open. The
// panel card is in edit mode and its panel is programmed through the COM
// port from the card's own "Программировать" menu: a run to its end shows
// the panel programmed (green) while its end box is open; with a parameter
// changed and "Применить" pressed mid-run, the save marks the panel changed
// and the card says so ("Не было выгрузки параметров!", in red) while the
// reminder is open and while the run's end box (programmed, but changed
// since) is open over it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "editors/cfdevice.h"
#include "editors/panel_card_rules.h"
#include "forms/buttons.h"
#include "library/panel_marks.h"
#include "links/link_fixture.h"
#include "links/main_window_link.h"
#include "platform/ui/message_box.h"
#include "shell/card_edits.h"

namespace vx::links::testing {
namespace {

class RunEndStatus : public MainWindowLinkTest {
 public:
  void Prepare() override {
    MainWindowLinkTest::Prepare();
    // The request bodies as the link tests' stand-in makes them.
    library::SetPanelImageBuilder(StandInBuilder);
  }
};

// The status line of the card: its text, and whether it is red.
std::string Status(const editors::CFDevice* card) {
  const bool red = card->LMessage->palette().color(QPalette::WindowText) == QColor(150, 0, 0);
  return card->LMessage->text().toStdString() + (red ? " (red)" : " (green)");
}

struct ProgrammingRun {
  const char* name;
  bool programmedBefore;  // the card opens green
  bool applyMidRun;       // a parameter changed and applied once the panel has its settings
  const char* box;        // the run's end box
  bool changedAtEnd;      // the status the card shows while the box is open
};

TEST_F(RunEndStatus, TheCardShowsTheStatusTheRunLeftWhileTheBoxesAreOpen) {
  const std::string programmed = editors::kProgrammedText.toStdString() + " (green)";
  const std::string changed = editors::kNotWrittenText.toStdString() + " (red)";
  const QString done = QStringLiteral("Прибор успешно запрограммирован!");
  const ProgrammingRun runs[] = {
      {"a run to its end", false, false, "", false},
      {"Применить mid-run", true, true, library::kChangedSinceBuiltText, true},
  };
  for (const ProgrammingRun& run : runs) {
    SCOPED_TRACE(run.name);
    db().Execute(
        run.programmedBefore
            ? "UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=#1/1/2026#, ВРЕМЯ_ВЫГРУЗКИ=#1/2/2026# WHERE "
              "КОД_ПРИБОРА=?"
            : "UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=#1/1/2026#, ВРЕМЯ_ВЫГРУЗКИ=Null WHERE КОД_ПРИБОРА=?",
        {db::Value(kPanel)});
    NewPanel();
    core::Shared().ReminderSetting = false;
    ClickOn(kPanelNode, Qt::LeftButton);
    auto* card = ui::FindForm<editors::CFDevice>();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(Status(card), run.programmedBefore ? programmed : changed);
    QTest::mouseClick(card->StandartButton(forms::ButtonEdit), Qt::LeftButton);
    ASSERT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
    // The parameters of the panel's list, which the panel receives.
    std::vector<shell::testing::CardEdit> edits;
    for (const shell::testing::CardEdit& e : shell::testing::EditsOf(card))
      if (e.control == QLatin1String("lvProperty")) edits.push_back(e);
    ASSERT_FALSE(edits.empty());

    std::string atReminder, atBox;
    ui::ModalScript modal;
    modal.Then([&](QWidget* reminder) {
      EXPECT_EQ(ui::FormName(reminder), QStringLiteral("FReminding"));
      atReminder = Status(card);
      // The run ends while the reminder is open.
      EXPECT_TRUE(RunUntil([] { return !library::ExchangeUnderWay(); }));
    });
    ui::MessageBoxScript boxes;
    boxes.WhileShown([&](const ui::ShownMessage& m) {
      if (m.text.startsWith(done)) atBox = Status(card);
    });
    // The run from the card's menu.
    QTest::mouseClick(card->bExport, Qt::LeftButton);
    QAction* throughPort = main_->MenuItem(QStringLiteral("MExportOlminCom"));
    ASSERT_TRUE(throughPort && throughPort->isEnabled());
    if (auto* menu = main_->findChild<QMenu*>(QStringLiteral("MExportOlmin"))) menu->hide();
    throughPort->trigger();
    if (run.applyMidRun) {
      // Once the panel has its settings (a pass of the event loop at a
      // time: the run has many requests to go), the change is made and
      // applied, from the event loop as the user's click comes.
      ASSERT_TRUE(RunUntil([&] { return panel_->Count(olmin::kPanelSettings) > 0; }, QEventLoop::AllEvents, 0));
      ASSERT_TRUE(library::ExchangeUnderWay()) << "the run ended before the change";
      shell::testing::FillParameters();  // the fixture's panel has no values of its own
      for (const shell::testing::CardEdit& e : edits)
        if (!core::Shared().PanelChanged) ASSERT_TRUE(shell::testing::MakeEdit(card, e)) << e.Describe();
      ASSERT_TRUE(core::Shared().PanelChanged) << "no parameter changed";
      QPushButton* apply = card->StandartButton(forms::ButtonApply);
      ASSERT_TRUE(apply->isEnabled()) << "the change did not enable Применить";
      QTest::mouseClick(apply, Qt::LeftButton);
    }
    ASSERT_TRUE(RunUntil([] { return !library::ExchangeUnderWay(); }));
    QCoreApplication::processEvents();

    const QString box = QString::fromUtf8(run.box);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{box.isEmpty() ? done : done + QStringLiteral("\n") + box});
    const std::string expected = run.changedAtEnd ? changed : programmed;
    EXPECT_EQ(atBox, expected) << "while the run's end box is open";
    if (run.applyMidRun) {
      EXPECT_EQ(modal.Shown(), QStringList{QStringLiteral("FReminding")});
      EXPECT_EQ(atReminder, changed) << "while the reminder is open";
    } else {
      EXPECT_EQ(modal.Shown(), QStringList{});
    }
    EXPECT_EQ(Status(card), expected) << "once the boxes are closed";
    QTest::mouseClick(card->StandartButton(forms::ButtonClose), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(LockState(), "enabled");
    panel_.reset();
  }
}

}  // namespace
}  // namespace vx::links::testing
