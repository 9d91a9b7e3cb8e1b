// Every way a dialog or an exchange ends gives the main window back, in the
// built program as a user drives it: Ventrix started in a program folder of
// its own on a configured data file, a type-11 panel of it emulated over a
// pseudo-terminal on COM 1. Each command that opens a dialog or starts an
// exchange is chosen from the real menus (the menu bar, the tree's context
// menu after a right click), and each is ended every way the user has: its
// OK, its cancel button, Escape, the close of its window (the windows of
// the main window's area have no close button), a port gone. After
// each, the main window takes the user's commands again: no other window
// open, the tree and the menus (Справочники of Сервис among them) enabled,
// and the tree with the rows it showed.
// One start of the program serves every case.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "journey/journey.h"
#include "links/panel_emulators.h"
#include "platform/db/database.h"

namespace vx::journey {
namespace {

using links::testing::DailyAtNoon;
using namespace std::chrono_literals;
using links::testing::OlminEmulator;

constexpr std::uint32_t kIdentity = 777;

class DialogsEnd : public ::testing::Test {
 public:
  void SetUp() override {
    NewPanel();
    // The configured data file, its type-11 panel (4, "Офис") known by its
    // identity with a whole schedule; COM 1 leads to the emulated panel and
    // no other port exists.
    {
      db::Database data = db::Database::Open(ventrix_.Dl() + "/Integrity.qdx", true, false, fixtures::ShippedConnect());
      fixtures::FillConfiguration(data, 210);
      data.Execute(
          "UPDATE ПРИБОР SET ВЕРСИЯ=3, ИДЕНТИФИКАТОР=?, ДАТА_ВВОДА=#6/1/2025#, РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=4",
          {db::Value(static_cast<long long>(kIdentity)), db::Value(std::vector<std::uint8_t>(1152, 0))});
      data.Close();
    }
    {
      db::Database front =
          db::Database::Open(ventrix_.Dl() + "/LocalBase.qdx", true, false, fixtures::ShippedConnect());
      for (int n = 1; n <= 16; ++n)
        front.Execute("INSERT INTO PortMap (ComNumber, DevicePath) VALUES (?, ?)",
                      {db::Value(n), db::Value(n == 1 ? portLink_ : "/nonexistent/ttyVX" + std::to_string(n))});
      front.Close();
    }
    ventrix_.StartToMainWindow();
  }
  void TearDown() override {
    if (ventrix_.Running()) ventrix_.Stop();
    ::unlink(portLink_.c_str());
  }

  // A panel on the port, afresh; with `present` false, the port gone.
  void NewPanel(bool present = true) {
    panel_.reset();
    ::unlink(portLink_.c_str());
    if (!present) return;
    panel_ = std::make_unique<OlminEmulator>(3, kIdentity);
    panel_->SetLog(DailyAtNoon(8), 8);
    ASSERT_EQ(::symlink(panel_->DevicePath().c_str(), portLink_.c_str()), 0);
  }

  // The tree's rows in sight, one line each: its depth and its text.
  static std::vector<std::string> TreeLines(const Screen& s) {
    std::vector<std::string> lines;
    for (const Seen& r : Program::TreeRows(s))
      lines.push_back(std::to_string(r.Json().value("depth").toInt()) + " " + r.Text().toStdString());
    return lines;
  }

  // A window of the main window's area (one of its controls) by name.
  static std::optional<Seen> InArea(const Screen& s, const char* form) {
    const std::optional<Seen> main = s.Window(QStringLiteral("FMain"));
    return main ? main->Control(QString::fromUtf8(form)) : std::nullopt;
  }
  void WaitForInArea(const char* form) {
    ventrix_.WaitFor(form, [form](const Screen& s) { return InArea(s, form).has_value() && s.Boxes().empty(); });
  }
  // A right click on the tree's row of `row`, then the items of `items` of
  // the context menu.
  void Context(const std::vector<QString>& row, const std::vector<QString>& items) {
    // On its label, as a user clicks it (the row runs on past the label,
    // and a click there is no click on the node).
    const Seen node = ventrix_.OpenTreeTo(row);
    display_.Click(node.Place().x + std::min(node.Place().width / 2, 12), node.Place().CenterY(), 3);
    ventrix_.ChoosePopup(items);
  }
  // The main window takes the user's commands again: no other window open,
  // no box, the menus and the tree enabled, and Справочники of Сервис too.
  void ExpectTheMainWindowBack(const std::string& what) {
    ventrix_.WaitFor("the main window usable after " + what, [](const Screen& s) {
      const std::optional<Seen> main = s.Window(QStringLiteral("FMain"));
      if (!main || !Program::MainWindowUsable(s)) return false;
      // No window of the main window's area but the tree and the background.
      for (const Seen& c : main->Controls())
        if (c.Class() == QLatin1String("QMdiSubWindow") && c.Name() != QLatin1String("FTreeFrame") &&
            c.Name() != QLatin1String("FSubstrateFrame"))
          return false;
      return true;
    });
    bool references = false;
    for (const Seen& item : ventrix_.MenuItems(QStringLiteral("Сервис")))
      if (item.Text().remove('&').trimmed() == QStringLiteral("Справочники")) references = item.Enabled();
    EXPECT_TRUE(references) << what << ": Справочники of Сервис is disabled";
  }

  Display display_;
  Program ventrix_{display_};
  std::string portLink_ = ventrix_.Folder() + "/com1";
  std::unique_ptr<OlminEmulator> panel_;
};

// One case: how the command is chosen and what it opens, and one way it
// ends.
struct Case {
  std::string name;
  std::function<void(DialogsEnd&)> open;
  std::function<void(DialogsEnd&)> end;
};

TEST_F(DialogsEnd, EveryCommandEndedEveryWayGivesTheMainWindowBack) {
  const auto menu = [](std::vector<QString> path) { return [path](DialogsEnd& t) { t.ventrix_.ChooseMenu(path); }; };
  const auto context = [](std::vector<QString> row, std::vector<QString> items) {
    return [row, items](DialogsEnd& t) { t.Context(row, items); };
  };
  const auto inArea = [](const char* form) { return [form](DialogsEnd& t) { t.WaitForInArea(form); }; };
  const auto then = [](std::function<void(DialogsEnd&)> first, std::function<void(DialogsEnd&)> second) {
    return [first, second](DialogsEnd& t) {
      first(t);
      second(t);
    };
  };
  // A key to a window once it takes the keys (a window of the main
  // window's area holds the keyboard's focus; a dialog is active).
  const auto key = [](const char* window, const char* name) {
    return [window, name](DialogsEnd& t) { t.ventrix_.KeyTo(QString::fromUtf8(window), name); };
  };
  const auto click = [](const char* control) {
    return [control](DialogsEnd& t) { t.ventrix_.ClickControl(QStringLiteral("FMain"), control); };
  };
  const auto answer = [](const char* button) {
    return [button](DialogsEnd& t) { t.ventrix_.AnswerBox(QString::fromUtf8(button)); };
  };
  const auto closeRequest = [](const char* window) {
    return [window](DialogsEnd& t) {
      // On the screen and active, its title bar's button there to press.
      const Screen s = t.ventrix_.WaitFor(window, [&](const Screen& s) { return t.ventrix_.TakesKeys(s, window); });
      t.display_.RequestClose(s.Window(window)->XWindow());
    };
  };
  // The reading over: its period window gone, and the log window it shows
  // (a reading read to the end, or ended by a failure, keeps its rows
  // there) closed by its "Закрыть".
  const auto periodGone = [](DialogsEnd& t) {
    t.ventrix_.WaitFor("the period window gone", [](const Screen& s) { return !InArea(s, "FDiapason"); });
  };
  const auto closeLog = [](DialogsEnd& t) {
    t.ventrix_.WaitFor("the log window", [](const Screen& s) {
      return InArea(s, "FLog") && !InArea(s, "FDiapason") && !InArea(s, "FSplash") && s.Boxes().empty();
    });
    t.ventrix_.ClickControl(QStringLiteral("FMain"), QStringLiteral("bClose"));
  };
  const std::vector<QString> panel = {"Объекты", "Офис", "Приборы", "0004 Ольмин-100"};
  auto under = [&](std::vector<QString> more) {
    std::vector<QString> path = panel;
    path.insert(path.end(), more.begin(), more.end());
    return path;
  };
  const auto readLog = then(context(panel, {"Журнал событий"}), inArea("FDiapason"));
  const auto readConnected = then(menu({"Сервис", "COM-порт", "Считать журнал событий"}), inArea("FDiapason"));
  const auto portGone = [](DialogsEnd& t) { t.NewPanel(false); };

  const std::vector<Case> cases = {
      // The event log's period, every way.
      {"Журнал событий: the period's Отменить", readLog, then(click("bCancel"), periodGone)},
      {"Журнал событий: Escape on the period", readLog, then(key("FDiapason", "Escape"), periodGone)},
      {"Журнал событий: Прочитать, read to the end", readLog, then(click("bApply"), closeLog)},
      {"Журнал событий: Прочитать with the port gone", readLog,
       then(then(portGone, click("bApply")), then(answer("ОК"), closeLog))},
      {"Считать журнал событий: Escape on the period", readConnected, then(key("FDiapason", "Escape"), periodGone)},
      // The link's other exchanges.
      {"Идентифицировать прибор: the panel's card, closed",
       then(menu({"Сервис", "COM-порт", "Идентифицировать прибор"}), inArea("CFDevice")), click("Закрыть")},
      {"Очистить журнал событий: Нет", context(panel, {"Очистить журнал событий"}), answer("Нет")},
      {"Очистить журнал событий: Да (the log shown cleared)", context(panel, {"Очистить журнал событий"}),
       then(answer("Да"), closeLog)},
      {"Программировать через USB: to its end", context(panel, {"Программировать", "через USB"}), answer("ОК")},
      {"Программировать через USB: no panel", then(portGone, context(panel, {"Программировать", "через USB"})),
       answer("ОК")},
      // Dialogs over the main window.
      {"Настройки: Отмена", then(menu({"Сервис", "Настройки"}), inArea("FSetting")), click("bCancel")},
      {"Настройки: Escape", then(menu({"Сервис", "Настройки"}), inArea("FSetting")), key("FSetting", "Escape")},
      {"Справочник должностей: Escape",
       then(menu({"Сервис", "Справочники", "Справочник должностей"}), inArea("FReference")),
       key("FReference", "Escape")},
      {"Справочник должностей: its cancel",
       then(menu({"Сервис", "Справочники", "Справочник должностей"}), inArea("FReference")), click("bCancel")},
      {"Копировать ключи: Escape", then(context(under({"Ключи (2)"}), {"Копировать ключи"}), inArea("FCopyKey")),
       key("FCopyKey", "Escape")},
      {"Копировать настройки зоны: Escape",
       then(context(under({"Зоны", "Зона 1 Зона 1"}), {"Копировать настройки зоны"}), inArea("FSubTree")),
       key("FSubTree", "Escape")},
      {"the panel card in edit mode: Escape", then(context(panel, {"Редактировать"}), inArea("CFDevice")),
       key("CFDevice", "Escape")},
      {"the panel card in edit mode: Закрыть", then(context(panel, {"Редактировать"}), inArea("CFDevice")),
       click("Закрыть")},
      // Questions asked in a window of their own.
      {"Добавить прибор: Отмена", context({"Объекты", "Офис", "Приборы"}, {"Добавить прибор"}),
       [](DialogsEnd& t) { t.ventrix_.ClickControl(QStringLiteral("FChoiseType"), QStringLiteral("BCancel")); }},
      {"Добавить прибор: Escape", context({"Объекты", "Офис", "Приборы"}, {"Добавить прибор"}),
       key("FChoiseType", "Escape")},
      {"Добавить прибор: the close of its window", context({"Объекты", "Офис", "Приборы"}, {"Добавить прибор"}),
       closeRequest("FChoiseType")},
      {"О программе: the close of its window", menu({"Помощь", "О программе"}), closeRequest("FAbout")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(*this);
    const std::vector<std::string> rows =
        TreeLines(ventrix_.WaitFor("the tree's rows", [](const Screen& s) { return !Program::TreeRows(s).empty(); }));
    c.end(*this);
    ExpectTheMainWindowBack(c.name);
    if (HasFatalFailure()) return;
    // The tree keeps the rows the user had open.
    ventrix_.WaitFor(
        "the tree's rows as they were after " + c.name, [&](const Screen& s) { return TreeLines(s) == rows; }, 10s);
    if (!panel_) NewPanel();
  }
}

}  // namespace
}  // namespace vx::journey
