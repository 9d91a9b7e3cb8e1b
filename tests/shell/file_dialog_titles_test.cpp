// The main window's file dialog is shared by every command that asks for a
// file, and keeps its settings from one use to the next: each command gives
// it its own title, whatever the command before it left there.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/database_menu.h"
#include "image/settings_file.h"
#include "journals/fjournal.h"
#include "journals/report_request.h"
#include "links/flog.h"
#include "main_window_fixture.h"
#include "model/commands.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"

namespace vx::shell {
namespace {

// Only the fileDialog hook of the database commands is wired, and it points at the main window's
// CDialog, so every command here opens that one dialog.
class SharedFileDialogTest : public testing::MainWindowTest {
 protected:
  void RegisterMoreCommands(core::CommandRegistry& commands) override {
    journals::RegisterJournalForm();
    journals::RegisterJournalCommands(commands);
    image::RegisterSettingsFileCommands(commands);
    core::RegisterDatabaseCommands(
        commands,
        {.runMain = {}, .connectDatabase = {}, .closeChildForms = {}, .fileDialog = [this] { return main_->CDialog; }});
  }
  // Looks up the handler and calls it. A failed ASSERT returns from Run only, so the test goes on
  // and then fails on the dialog count.
  void Run(model::CommandId id) {
    const core::CommandRegistry::Handler* handler = commands_.Find(id);
    ASSERT_NE(handler, nullptr);
    (*handler)();
  }
};

TEST_F(SharedFileDialogTest, EveryCommandThatOpensItGivesItsOwnTitle) {
  struct Case {
    const char* name;
    QString title;
    std::function<void()> run;
  };
  const QString exportTitle = QStringLiteral("Укажите файл для экспорта конфигурационных данных");
  const QString saveTitle = QStringLiteral("Сохранить в файл");
  const std::vector<Case> cases = {
      {"the import of a version-1.0.2 database", QStringLiteral("Путь к базе данных Ventrix версии 1.0.2"),
       [this] { Run(model::command::ImportData); }},
      {"the export of a panel's settings", exportTitle, [this] { Run(model::command::ExportToFile); }},
      {"the programming of a Меркан panel into a file", exportTitle,
       [this] { Run(model::command::ProgramMerkanToFile); }},
      {"the reading of a panel's event-log file", QStringLiteral("Открыть файл журнала событий прибора"),
       [this] { Run(model::command::PanelLogFile); }},
      {"the administrator's journal saved to a file", saveTitle,
       [] {
         journals::OpenAdminJournal();
         journals::FJournal* journal = ui::FindForm<journals::FJournal>();
         ASSERT_NE(journal, nullptr);
         journal->bSave_Click();
         ui::UnloadForm(journal);
       }},
      {"a panel's event log saved to a file", saveTitle,
       [] {
         links::FLog* log = ui::LoadForm<links::FLog>();
         ASSERT_NE(log, nullptr);
         // A column is added only if the list view has none, so that AddItem has a column to fill.
         if (log->LV->ColumnCount() == 0) log->LV->AddColumn(QStringLiteral("Событие"), 100);
         log->LV->AddItem(QStringLiteral("Тревога"));
         log->bExport_Click();
         ui::UnloadForm(log);
       }},
  };
  // Each command after every other one: in order, then backwards.
  std::vector<const Case*> order;
  // All cases in order, then in reverse, so each adjacent pair of commands runs both ways round.
  for (const Case& c : cases) order.push_back(&c);
  for (auto it = cases.rbegin(); it != cases.rend(); ++it) order.push_back(&*it);
  // The dialog starts out holding the import's title, so every later command has to replace a
  // title that was left behind.
  main_->CDialog->SetDialogTitle(QStringLiteral("Путь к базе данных Ventrix версии 1.0.2"));
  for (const Case* c : order) {
    SCOPED_TRACE(c->name);
    // The scripts are made inside the loop, so Shown() holds only this run's dialogs; Cancel makes
    // the dialog return with no file chosen.
    ui::FileDialogScript files;
    files.Cancel();
    // Any message box a command shows after the cancel is handled by this script and does not
    // block the run.
    ui::MessageBoxScript boxes;
    c->run();
    // Exactly one dialog must appear; a second dialog or a different one would fail here.
    ASSERT_EQ(files.Shown().size(), 1u) << "the shared dialog was not the one shown";
    EXPECT_EQ(files.Shown()[0].title, c->title);
    EXPECT_FALSE(files.Shown()[0].chosen);
  }
}

}  // namespace
}  // namespace vx::shell
