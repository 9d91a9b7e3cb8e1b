// The printed cards of a panel and a site, the readiness check before them,
// their failures, and the print command that chooses between them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <numeric>

#include "core/command_registry.h"
#include "failing_target.h"
#include "forms/parameters.h"
#include "model/commands.h"
#include "model/progress.h"
#include "platform/ui/window_registry.h"
#include "reports/card_sections.h"
#include "reports/cards.h"
#include "reports/print_failures.h"
#include "reports_fixture.h"

namespace vx::reports {
namespace {

using Kind = print::Operation::Kind;
using print::PrinterStatus;

// A progress window that remembers what it was asked to show.
class SplashStandIn : public QWidget, public model::Progress {
 public:
  static inline std::vector<std::string> shown;
  void Start(int, const std::string& text, int) override { shown.push_back(text); }
  void Step(const std::string&) override {}
  void Finish() override { shown.push_back("finish"); }
  bool Cancelled() const override { return false; }
};

class CardsTest : public testing::ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    SplashStandIn::shown.clear();
    ui::RegisterForm("FSplash", [] { return new SplashStandIn; });
  }
  void TearDown() override {
    ui::RegisterForm("FSplash", [] { return static_cast<QWidget*>(nullptr); });
    ReportsTest::TearDown();
  }
  static int Ended() { return print::Printer().EndedDocuments(); }
  static int Discarded() { return print::Printer().DiscardedDocuments(); }
  // The section titles the document printed, in order.
  static std::vector<QString> SectionTitles() {
    std::vector<QString> titles;
    for (const QString& t : Texts())
      if (t.startsWith(" - ") && t.endsWith(" - ")) titles.push_back(t.mid(3, t.size() - 6));
    return titles;
  }
  static const print::Operation* Find(const QString& text) {
    for (const print::Operation& op : print::Printer().Log())
      if (op.kind == Kind::Text && op.text == text) return &op;
    return nullptr;
  }
  ui::MessageBoxScript boxes_;
};

TEST_F(CardsTest, ANotReadyPrinterGetsTheBoxAndNothingIsPrinted) {
  struct Case {
    PrinterStatus status;
    void (*card)();
  } cases[] = {
      {PrinterStatus::NoDefaultPrinter, &PrintPanelCard},
      {PrinterStatus::CannotOpen, &PrintPanelCard},
      {PrinterStatus::NoDefaultPrinter, &PrintObjectCard},
      {PrinterStatus::CannotOpen, &PrintObjectCard},
  };
  Select(model::cls::Site, 1);
  Select(model::cls::Panel, 1, 8);
  for (const Case& c : cases) {
    print::ScopedPrintTarget target(print::LogOnlyTarget(c.status));
    ui::MessageBoxScript boxes;
    SplashStandIn::shown.clear();
    const int ended = Ended();
    c.card();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Принтер недоступен! Назначьте другой принтер по умолчанию и повторите попытку.");
    EXPECT_EQ(boxes.Shown()[0].title, "Ошибка печати");
    EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
    EXPECT_EQ(boxes.Shown()[0].buttons, ui::vbOKOnly);
    EXPECT_EQ(Ended(), ended);
    EXPECT_FALSE(print::Printer().DocumentOpen());
    // The wait was shown and taken away before the box.
    EXPECT_EQ(SplashStandIn::shown,
              (std::vector<std::string>{"Пожалуйста, подождите! Проверка готовности принтера...", "finish"}));
    EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
  }
}

TEST_F(CardsTest, ThePanelCardPrintsItsDataSettingsAndSections) {
  struct Case {
    std::int32_t type;
    std::vector<QString> sections;
  } cases[] = {
      {8, {"Зоны прибора", "Ключи прибора", "Выходы прибора", "Разделы прибора"}},
      {17, {"Зоны прибора", "Ключи прибора", "Выходы прибора"}},  // no partitions section
  };
  Exec("UPDATE ПРИБОР SET ХАРАКТЕРИСТИКА='Главный вход' WHERE КОД_ПРИБОРА=1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    print::ScopedPrintTarget target(print::LogOnlyTarget());
    Select(model::cls::Panel, 1, c.type);
    const int ended = Ended();
    PrintPanelCard();
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(Ended(), ended + 1);
    EXPECT_EQ(SectionTitles(), c.sections);

    const std::vector<QString> texts = Texts();
    ASSERT_GE(texts.size(), 14u);
    EXPECT_EQ(
        std::vector<QString>(texts.begin(), texts.begin() + 7),
        (std::vector<QString>{"Карточка прибора", " ", " ", "Прибор:", "№ 1 Главный вход", "Тип:", "Велорит-16"}));
    EXPECT_EQ(texts[7], "Дата отчета:");
    EXPECT_TRUE(QRegularExpression(R"(^\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d$)").match(texts[8]).hasMatch())
        << texts[8].toStdString();
    EXPECT_EQ(std::vector<QString>(texts.begin() + 9, texts.begin() + 14),
              (std::vector<QString>{" ", " ", " ", "- Настройки прибора -", " "}));

    const print::Operation* title = Find("Карточка прибора");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->size, 18);
    EXPECT_TRUE(title->bold);
    const print::Operation* label = Find("Прибор:");
    const print::Operation* value = Find("№ 1 Главный вход");
    ASSERT_TRUE(label && value);
    EXPECT_EQ(label->y, value->y);
    EXPECT_EQ(label->x, 0);
    EXPECT_EQ(value->x, 2000);
    EXPECT_TRUE(label->bold);
    EXPECT_FALSE(value->bold);
    EXPECT_EQ(value->size, 12);
    EXPECT_EQ(print::Printer().Log().back().kind, Kind::EndDoc);
  }
}

TEST_F(CardsTest, TheSettingsAreTheStoredOnesInARuledListAndAnOpenCardKeepsItsOwn) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Select(model::cls::Panel, 1, 8);
  // An open card's parameter list, edited and not saved.
  forms::ParameterSet& loaded = forms::LoadedParameters();
  loaded.Clear();
  loaded.Parameters.resize(2);
  loaded.Parameters[1].Name = "edited";
  loaded.ParameterCount = 1;
  PrintPanelCard();
  EXPECT_EQ(forms::LoadedParameters().ParameterCount, 1);
  EXPECT_EQ(forms::LoadedParameters().Parameters[1].Name, "edited");

  // Each row: bars at L, 2W/3 and W - 100, name and value after them, all
  // on one line, and a rule under it.
  const print::Operation* name = Find("  Задержка на вход, с");
  ASSERT_TRUE(name);
  const double w = print::Printer().ScaleWidth();
  std::vector<std::pair<double, QString>> row;
  const print::Operation* rule = nullptr;
  const auto& log = print::Printer().Log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind == Kind::Text && log[i].y == name->y && log[i].page == name->page)
      row.emplace_back(log[i].x, log[i].text);
    if (&log[i] == name) {
      for (std::size_t j = i; j < log.size() && !rule; ++j)
        if (log[j].kind == Kind::Line) rule = &log[j];
    }
  }
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[0], std::make_pair(0.0, QString("|")));
  EXPECT_EQ(row[1].first, 100);
  EXPECT_EQ(row[2], std::make_pair(w / 1.5, QString("|")));
  EXPECT_EQ(row[3].first, w / 1.5 + 100);
  EXPECT_TRUE(row[3].second.startsWith("  "));
  EXPECT_EQ(row[4], std::make_pair(w - 100, QString("|")));
  ASSERT_TRUE(rule);
  EXPECT_GT(rule->y, name->y);
  EXPECT_EQ(rule->x2 - rule->x, w);
}

// A panel of type 11 lists its schedules among its settings: their rows
// print the schedule's name and no value, never the caption of the card's
// button that opens the editor.
TEST_F(CardsTest, TheSchedulesRowsPrintTheirNamesAndNoButtonCaption) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Select(model::cls::Panel, 3, 11);
  PrintPanelCard();
  const std::vector<QString> texts = Texts();
  for (const char* name : {"  Недельное расписание", "  Расписание по датам", "  Праздничные дни"}) {
    const print::Operation* row = Find(QString::fromUtf8(name));
    ASSERT_TRUE(row) << name;
    int values = 0;
    for (const print::Operation& op : print::Printer().Log())
      if (op.kind == Kind::Text && op.y == row->y && op.page == row->page && op.x > row->x && op.text != "|") {
        ++values;
        EXPECT_EQ(op.text.trimmed(), QString()) << name;
      }
    EXPECT_EQ(values, 1) << name;
  }
  for (const QString& t : texts) EXPECT_FALSE(t.contains(QStringLiteral("Настроить"))) << t.toStdString();
}

TEST_F(CardsTest, APanelWithoutParametersPrintsTheHeadingAndItsRuleThenTheSections) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Exec("DELETE FROM Parametr WHERE ClassID=2");
  Select(model::cls::Panel, 1, 8);
  PrintPanelCard();
  const std::vector<QString> texts = Texts();
  const auto heading = std::find(texts.begin(), texts.end(), QString("- Настройки прибора -"));
  ASSERT_NE(heading, texts.end());
  // The heading's blank line, then the zones section's title lines.
  EXPECT_EQ(std::vector<QString>(heading + 1, heading + 4), (std::vector<QString>{" ", " ", " - Зоны прибора - "}));
}

// The zones table in the font the surface prints in: the mode of a
// 24-hour zone and the name of every zone type stand whole on their row,
// and every zone takes one printed line; the columns still span the
// printable width.
TEST_F(CardsTest, TheZonesModeFitsItsColumnAndEveryZoneTakesOneLine) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Select(model::cls::Panel, 1, 8);
  PrintPanelCard();
  EXPECT_TRUE(boxes_.Shown().empty());
  print::PrinterSurface& p = print::Printer();
  p.SetFontSize(9);
  p.SetFontBold(true);
  const std::vector<std::uint8_t> widths = SectionWidths(section::PanelZones);
  ASSERT_EQ(widths.size(), 5u);
  const auto fits = [&](const QString& text, std::size_t column) {
    EXPECT_LT(p.TextWidth(text), p.ScaleWidth() * widths[column] / 100) << text.toStdString();
  };
  fits(QStringLiteral("Круглосуточная"), 2);
  for (const std::string& type : Rows("SELECT НАИМЕНОВАНИЕ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ<>3"))
    fits(QString::fromStdString(type), 1);
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), 100);
  EXPECT_TRUE(Drew("|Круглосуточная"));
  // Zones 1, 2 and 5 (the others are left out), each on one printed line:
  // every line of the table's body starts with its first column's cell at
  // the left edge.
  std::vector<QString> firstCells;
  bool inZones = false;
  for (const print::Operation& op : p.Log()) {
    if (op.kind != Kind::Text) continue;
    if (op.text == " - Зоны прибора - ") inZones = true;
    if (op.text == " - Ключи прибора - ") break;
    if (inZones && op.x == 0 && op.text.startsWith('|') && op.text != "|№") firstCells.push_back(op.text);
  }
  EXPECT_EQ(firstCells, (std::vector<QString>{"|1", "|2", "|5"}));
}

TEST_F(CardsTest, TheSiteCardPrintsItsDataAndThreeSections) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА) VALUES (3, 30)");
  struct Case {
    std::int32_t site;
    QString number, type;
  } cases[] = {{1, "№ 10 Склад", "Офис"}, {3, "№ 30 ", ""}};  // no name, no type
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    Select(model::cls::Site, c.site);
    PrintObjectCard();
    EXPECT_TRUE(boxes_.Shown().empty());
    const std::vector<QString> texts = Texts();
    ASSERT_GE(texts.size(), 9u);
    EXPECT_EQ(std::vector<QString>(texts.begin(), texts.begin() + 7),
              (std::vector<QString>{"Карточка объекта", " ", " ", "Объект:", c.number, "Тип:", c.type}));
    EXPECT_EQ(SectionTitles(), (std::vector<QString>{"Оборудование объекта", "Ключи объекта", "Персонал объекта"}));
    EXPECT_EQ(print::Printer().Log().back().kind, Kind::EndDoc);
  }
}

// A description of 240 characters on the "Прибор:" line and a site name as
// long on the "Объект:" line wrap at their blanks (a word wider than the
// room inside it) under each other from L + 2000, within the printable
// width, and the "Тип:" line follows the last of their lines. Characters
// are 100 twips wide and lines 200 high: 91 characters fit beside a label.
TEST_F(CardsTest, TheLabelledLinesWrapWithinThePage) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  print::Printer().SetMetrics(print::FixedPitchMetrics(100, 200));
  QString words;
  for (int i = 0; words.size() < 240; ++i) words += QStringLiteral("слово%1 ").arg(i, 2, 10, QLatin1Char('0'));
  words = words.left(240);
  const QString word = QString(240, QChar(0x0416));  // "ЖЖЖ…", no blank
  const std::string panel = "UPDATE ПРИБОР SET ХАРАКТЕРИСТИКА=? WHERE КОД_ПРИБОРА=1",
                    site = "UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ=? WHERE КОД_ОБЪЕКТА=1";
  struct Case {
    const char* name;
    void (*card)();
    const std::string& update;
    QString text, value;
    std::vector<int> lengths;  // of the printed pieces
  } cases[] = {
      {"a panel's description", &PrintPanelCard, panel, words, "№ 1 " + words, {84, 88, 72}},
      {"a site's name", &PrintObjectCard, site, words, "№ 10 " + words, {85, 88, 72}},
      {"a name without a blank", &PrintObjectCard, site, word, "№ 10 " + word, {5, 91, 91, 58}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool onPanel = c.card == &PrintPanelCard;
    db().Execute(c.update, {c.text.toStdString()});
    Select(model::cls::Site, 1);
    Select(model::cls::Panel, 1, 8);
    c.card();
    EXPECT_TRUE(boxes_.Shown().empty());
    const print::Operation* label = Find(onPanel ? "Прибор:" : "Объект:");
    const print::Operation* type = Find("Тип:");
    ASSERT_TRUE(label && type);
    const double w = print::Printer().ScaleWidth();
    QString joined;
    std::vector<int> lengths;
    double y = label->y;
    for (const print::Operation& op : print::Printer().Log()) {
      if (op.kind != Kind::Text || op.x != 2000 || op.y < label->y || op.y >= type->y) continue;
      EXPECT_EQ(op.y, y) << op.text.toStdString();
      EXPECT_LE(op.x + 100.0 * op.text.size(), w) << op.text.toStdString();
      EXPECT_FALSE(op.bold);
      joined += op.text;
      lengths.push_back(static_cast<int>(op.text.size()));
      y += 200;
    }
    EXPECT_EQ(joined, c.value);
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(type->y, y) << "the next line follows the last piece";
  }
}

// Whatever the number of zones above it, the title of the keys section
// stands on the page of its header and first row: a panel card with 36 to
// 46 zones, whose table ends at every height of page 1's foot in turn.
TEST_F(CardsTest, ASectionsTitleStandsOnThePageOfItsHeader) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  print::Printer().SetMetrics(print::FixedPitchMetrics(100, 200));
  Select(model::cls::Panel, 1, 8);
  int pagesBroken = 0;
  for (int zones = 36; zones <= 46; ++zones) {
    SCOPED_TRACE(std::to_string(zones) + " zones");
    db().BeginTrans();
    for (int n = 6; n <= zones; ++n)
      Exec(
          "INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (1, 1, 1, 5, "
          "1, " +
          std::to_string(n) + ")");
    PrintPanelCard();
    db().Rollback();
    EXPECT_TRUE(boxes_.Shown().empty());
    const auto& log = print::Printer().Log();
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].kind != Kind::Text || !log[i].text.startsWith(" - ")) continue;
      // The title's page holds its header ("|…" at the left edge) and the
      // section's first row after it.
      std::size_t header = i + 1;
      while (header < log.size() &&
             !(log[header].kind == Kind::Text && log[header].x == 0 && log[header].text.startsWith('|')))
        ++header;
      ASSERT_LT(header, log.size()) << log[i].text.toStdString();
      EXPECT_EQ(log[header].page, log[i].page) << log[i].text.toStdString();
      if (log[i].page > 1 && log[i].y <= 450) ++pagesBroken;
    }
  }
  EXPECT_GT(pagesBroken, 0) << "some title begins a page";
}

TEST_F(CardsTest, FailuresAreShownAndTheCardsDocumentIsDiscarded) {
  struct Case {
    const char* name;
    void (*card)();
    std::int32_t code;
    QString failOn;  // the text the printer fails on
    QString box;     // the box shown
    bool ends;       // the card goes on to its end
    std::vector<QString> sections;
  } cases[] = {
      {"a panel that is not there", &PrintPanelCard, 99, "", "", false, {}},
      {"a site that is not there", &PrintObjectCard, 99, "", "", false, {}},
      {"the printer fails on the card's own line", &PrintPanelCard, 1, "Тип:", kPrintFailedText, false, {}},
      {"the printer fails inside a section's table: the card stops there",
       &PrintPanelCard,
       1,
       " - Ключи прибора - ",
       kPrintFailedText,
       false,
       {"Зоны прибора"}},
      {"the same on the site card",
       &PrintObjectCard,
       1,
       " - Ключи объекта - ",
       kPrintFailedText,
       false,
       {"Оборудование объекта"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fault = std::make_shared<testing::PrinterFault>();
    fault->failOnText = c.failOn;
    print::ScopedPrintTarget target(testing::FailingTarget(fault));
    Select(model::cls::Site, c.code);
    Select(model::cls::Panel, c.code, 8);
    Select(c.card == &PrintObjectCard ? model::cls::Site : model::cls::Panel, c.code, 8);
    ui::MessageBoxScript boxes;
    const int ended = Ended(), discarded = Discarded();
    c.card();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    if (c.box.isEmpty()) {
      EXPECT_FALSE(boxes.Shown()[0].text.isEmpty());  // the failure's own description
      EXPECT_EQ(boxes.Shown()[0].title, ui::ApplicationTitle());
    } else {
      EXPECT_EQ(boxes.Shown()[0].text, c.box);
      EXPECT_EQ(boxes.Shown()[0].title, "Ошибка системы");
    }
    EXPECT_EQ(boxes.Shown()[0].icon, 0);
    EXPECT_EQ(Ended(), ended + (c.ends ? 1 : 0));
    EXPECT_EQ(Discarded(), discarded + (c.ends ? 0 : 1));
    EXPECT_FALSE(print::Printer().DocumentOpen());
    std::vector<QString> printed = SectionTitles();
    EXPECT_EQ(printed, c.sections);
  }
}

TEST_F(CardsTest, APrintoutLeftOpenByAFailureNeverJoinsTheNextCard) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  print::Printer().Print("stale");
  const int discarded = Discarded();
  Select(model::cls::Site, 1);
  PrintObjectCard();
  EXPECT_EQ(Discarded(), discarded + 1);
  EXPECT_FALSE(Drew("stale"));
  EXPECT_EQ(Texts().front(), "Карточка объекта");
}

TEST_F(CardsTest, PrintCommandPrintsTheCardOfTheSelectedSiteOrPanel) {
  core::CommandRegistry commands;
  RegisterPrintCommands(commands);
  const auto* handler = commands.Find(model::command::Context(model::cmd::Print));
  ASSERT_TRUE(handler && commands.HasOwner(model::command::Context(model::cmd::Print)));
  struct Case {
    int classId;
    QString title;  // empty: nothing printed
  } cases[] = {{model::cls::Site, "Карточка объекта"}, {model::cls::Panel, "Карточка прибора"}, {model::cls::Zone, ""}};
  Select(model::cls::Site, 1);
  Select(model::cls::Panel, 1, 8);
  for (const Case& c : cases) {
    print::ScopedPrintTarget target(print::LogOnlyTarget());
    print::Printer().ClearLog();
    core::Shared().CurrentClassId = c.classId;
    const int ended = Ended();
    (*handler)();
    EXPECT_EQ(core::Shared().CurrentCommand, model::cmd::Print);
    EXPECT_EQ(Ended(), ended + (c.title.isEmpty() ? 0 : 1)) << c.classId;
    if (c.title.isEmpty()) continue;
    EXPECT_EQ(Texts().front(), c.title);
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A panel whose zones fill more than a page, a description that wraps and a
// key on partitions 12, 3 and 1, printed to PDF. With VX_PRINT_SAMPLES set
// to a folder, the PDFs stay there (scripts/print-samples renders them).
TEST_F(CardsTest, CardsPrintToPdfAndTheZonesBreakThePage) {
  QTemporaryDir temp;
  const QString folder =
      qEnvironmentVariableIsSet("VX_PRINT_SAMPLES") ? qEnvironmentVariable("VX_PRINT_SAMPLES") : temp.path();
  QDir().mkpath(folder);
  db().BeginTrans();
  for (int n = 6; n <= 90; ++n)
    Exec(
        "INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА) "
        "VALUES (1, 1, 1, " +
        std::string(n % 3 ? "5" : "6") + ", " + (n % 10 ? "1" : "5") + ", " + std::to_string(n) + ", 'Окно " +
        std::to_string(n) + "')");
  // 24-hour zones and temperature sensors among them, and a key whose owner
  // has no post.
  Exec("UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=True WHERE НОМЕР_ЗОНЫ IN (7, 14, 21)");
  Exec(
      "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ДОЛЖНОСТИ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО) "
      "VALUES (2, 1, 2, 0, 'Петров', 'Сергей', 'Николаевич')");
  Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=2 WHERE КОД_КЛЮЧА=2");
  Exec(
      "UPDATE ЗОНА SET ХАРАКТЕРИСТИКА='Склад горюче-смазочных материалов, северная стена, датчики разбития стекла "
      "и объёмные извещатели над воротами погрузочной рампы' WHERE КОД_ЗОНЫ=2");
  // A description and a site name of 240 characters wrap on their lines.
  const std::string longText =
      "Пожарно-охранный прибор склада горюче-смазочных материалов, установлен в помещении охраны у северных "
      "ворот, питание от щита ЩР-3, резерв от аккумулятора 17 А·ч, ответственный за эксплуатацию — начальник "
      "смены охраны";
  db().Execute("UPDATE ПРИБОР SET ХАРАКТЕРИСТИКА=? WHERE КОД_ПРИБОРА=1", {longText});
  db().Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ=? WHERE КОД_ОБЪЕКТА=1", {longText});
  // Zone 32, the last row of page 1, wraps into four lines: the row prints
  // whole on one page.
  Exec(
      "UPDATE ЗОНА SET ХАРАКТЕРИСТИКА='Окно 32 второго этажа над входом в склад: датчик разбития стекла, "
      "объёмный извещатель под потолком и магнитоконтактный датчик на раме окна' WHERE НОМЕР_ЗОНЫ=32");
  db().CommitTrans();
  struct Case {
    const char* file;
    int classId;
  } cases[] = {{"panel-card.pdf", model::cls::Panel}, {"site-card.pdf", model::cls::Site}};
  for (const Case& c : cases) {
    const QString path = QDir(folder).filePath(c.file);
    QFile::remove(path);
    print::ScopedPrintTarget target(print::PdfTarget(path));
    Select(model::cls::Site, 1);
    Select(model::cls::Panel, 1, 8);
    core::Shared().CurrentClassId = c.classId;
    PrintSelectedCard();
    EXPECT_TRUE(boxes_.Shown().empty());
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << c.file;
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    // The description's lines stand at L + 2000 within the printable width.
    int valueLines = 0;
    for (const print::Operation& op : print::Printer().Log()) {
      if (op.kind != print::Operation::Kind::Text || op.x != 2000) continue;
      print::Printer().SetFontSize(op.size);
      print::Printer().SetFontBold(op.bold);
      EXPECT_LE(op.x + print::Printer().TextWidth(op.text), print::Printer().ScaleWidth()) << op.text.toStdString();
      ++valueLines;
    }
    EXPECT_GE(valueLines, 2 + 3) << "the type, the date and the description's lines";
    if (c.classId != model::cls::Panel) continue;
    // The zones break the page; the description wraps in its column.
    EXPECT_GE(print::Printer().Log().back().page, 2);
    const std::vector<QString> texts = Texts();
    const auto first =
        std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("|Склад горюче"); });
    ASSERT_NE(first, texts.end());
    EXPECT_TRUE(first->endsWith(" ") && !first->endsWith("рампы")) << first->toStdString();
    EXPECT_TRUE(Drew("|1, 3, 12"));
    std::vector<print::Operation> zone32;
    bool in = false;
    for (const print::Operation& op : print::Printer().Log()) {
      if (op.kind != print::Operation::Kind::Text) continue;
      if (op.text == "|32") in = true;
      if (op.text == "|33") break;
      if (in) zone32.push_back(op);
    }
    ASSERT_GE(zone32.size(), 4u * 6);  // five columns and the closing bar, four lines
    for (const print::Operation& op : zone32) EXPECT_EQ(op.page, zone32.front().page) << op.text.toStdString();
  }
}

}  // namespace
}  // namespace vx::reports
