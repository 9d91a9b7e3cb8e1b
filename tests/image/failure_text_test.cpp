// What the user reads when an image cannot be built: the export's box (the
// builder's description, a line break and the context line) and the
// settings file's refusal, each in Russian, naming what to mend.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "core/shared_state.h"
#include "image/image_fixture.h"
#include "image/settings_file.h"
#include "library/panel_image.h"
#include "model/codes.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace vx::image {
namespace {

// The fixture builds images that fail and reads the message box each failure shows.
class FailureTexts : public testing::ImageDbTest {
 public:
  // The text of the box the export shows for the selected panel's image.
  QString Shown(int command, int panel) {
    // The panel is selected with key 0, and the build must report failure.
    auto& sel = core::Shared().CurrentSelection;
    sel(model::sel::Code, model::cls::Panel) = panel;
    sel(model::sel::Code, model::cls::Key) = 0;
    const std::size_t before = boxes_.Shown().size();
    EXPECT_FALSE(library::BuildPanelImage(command));
    // If no new box was shown, the result is an empty string, which no case's expected text
    // matches.
    if (boxes_.Shown().size() == before) return {};
    return boxes_.Shown().back().text;
  }

  // Latin words of a text that are not the names of the rule tables.
  static QStringList English(const QString& text) {
    // Collects Latin words of two or more letters other than the four rule table names. A message
    // may name those tables, but any other Latin word counts as untranslated.
    QStringList words;
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    for (auto it = latin.globalMatch(text); it.hasNext();) {
      const QString w = it.next().captured();
      if (w != QLatin1String("ExportCommand") && w != QLatin1String("ExportPart") && w != QLatin1String("ExportByte") &&
          w != QLatin1String("ExportBit"))
        words << w;
    }
    return words;
  }

  // A type-10 panel with outputs 1 to 4.
  void Merkan() {
    Panel(10, 10);
    for (int k = 1; k <= 4; ++k) Output(100 + k, 10, k, 1, 0);
  }

  // Records every message box shown during the test.
  ui::MessageBoxScript boxes_;
};

// The box text is the description, then "\n", then a fixed English context. Only the first line is
// checked for Latin words.
TEST_F(FailureTexts, TheExportsBoxSaysWhatFailedInRussian) {
  struct Case {
    const char* name;
    std::function<void(FailureTexts&)> make;
    int command;
    int panel;
    const char* description;
    const char* context;
  };
  // In "a line byte past 255", partition number 200 plus 128 for round the clock gives 328. In
  // "bit fields", an 8-bit field of 255 plus a 1-bit field of 1 placed above it gives 255 + 256 =
  // 511.
  const std::vector<Case> cases = {
      {"a panel without output 4",
       [](FailureTexts& t) {
         t.Merkan();
         t.Exec("DELETE FROM ВЫХОД WHERE КОД_ВЫХОДА=104");
       },
       4, 10, "Образ прибора (код 10) не построен: у прибора нет выхода 4", "Error exportdata create!"},
      {"a line byte past 255",
       [](FailureTexts& t) {
         t.Merkan();
         t.Partition(1001, 10, 200);
         t.Zone(10001, 10, 1, 2, 1001, true);
       },
       4, 10, "Образ прибора (код 10) не построен: зона 1: байт 17 получил бы значение 328, больше 255",
       "Error exportdata create!"},
      {"a zone beyond the line table",
       [](FailureTexts& t) {
         t.Merkan();
         t.Zone(10251, 10, 251, 1, 0, false);
       },
       4, 10, "Образ прибора (код 10) не построен: зона 251: линия 251 вне таблицы линий (1..250)",
       "Error exportdata create!"},
      {"a panel that is not in the database", [](FailureTexts&) {}, 3, 99, "Прибор (код 99) не найден в базе данных",
       "Error exportdata create!"},
      {"a partition number wider than its bits",
       [](FailureTexts& t) {
         t.Panel(8, 8);
         t.Partition(801, 8, 200);
         t.Zone(8001, 8, 1, 1, 801, false);
       },
       3, 8,
       "Правило ExportBit 306021 байта ExportByte 30602 (правило ExportPart 306 команды 3, строка "
       "ЗОНА.НОМЕР_ЗОНЫ=1): значение 200 не помещается в поле из 7 бит",
       "Error exportdata create!"},
      {"a value its conversion cannot take",
       [](FailureTexts& t) {
         t.Panel(8, 8);
         t.Zone(8001, 8, 1, 2, 0, false, {{400, 100}, {410, 3}});
       },
       3, 8, "Правило ExportByte 30601 (правило ExportPart 306 команды 3, строка ЗОНА.НОМЕР_ЗОНЫ=1): Переполнение",
       "Error put data!"},
      {"bit fields that add up past 255",
       [](FailureTexts& t) {
         t.Panel(8, 8);
         t.Exec(
             "INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (9001, 91, 0, "
             "99, 'проба')");
         t.Exec(
             "INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES "
             "(900101, 9001, 0, 1, 0, NULL, NULL)");
         t.Exec("INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (90010101, 900101, 0, NULL)");
         t.Exec("INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (900101011, 90010101, 8, '255')");
         t.Exec("INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (900101012, 90010101, 1, '1')");
       },
       9001, 8,
       "Правило ExportBit 900101012 байта ExportByte 90010101 (правило ExportPart 900101 команды 9001): значение "
       "байта было бы 511, больше 255",
       "Error exportdata create!"},
      {"a key's zone whose number is not whole (a damaged file)",
       [](FailureTexts& t) {
         t.Panel(8, 8);
         t.Partition(801, 8, 1);
         t.Zone(8001, 8, 2, 1, 801, false);
         t.Exec("UPDATE ЗОНА SET НОМЕР_ЗОНЫ=2.5 WHERE КОД_ЗОНЫ=8001");
         t.Key(8101, 8, 1, 2, "5E0000012345AB01", false, {801});
       },
       3, 8,
       "Правило ExportByte 31109 (правило ExportPart 311 команды 3, строка КЛЮЧИ.НОМЕР_КЛЮЧА=1): зона 2.5: номер "
       "зоны в маске ключа должен быть целым числом от 1 до 24",
       "Error put data!"},
      {"a usable key beyond the image",
       [](FailureTexts& t) {
         t.Panel(8, 8);
         t.Key(8129, 8, 129, 2, "5E0000012345AB01");
       },
       3, 8, "Ключ 129: его запись (байты 2192..2207) не помещается в образ из 2193 байт", "Error exportdata create!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh database from SetUp and drops it with TearDown.
    SetUp();
    c.make(*this);
    const QString shown = Shown(c.command, c.panel);
    EXPECT_EQ(shown.toStdString(), std::string(c.description) + "\n" + c.context);
    EXPECT_TRUE(English(shown.section(QLatin1Char('\n'), 0, 0)).isEmpty()) << shown.toStdString();
    TearDown();
  }
  // The final SetUp leaves a set-up state for the TearDown that gtest runs after the test body.
  SetUp();
}

// The failures of the image requests themselves, before any rule is read:
// no builder in the program (the export's box), a request number the rules
// lack and rules that cannot be read (what the panel link shows).
TEST_F(FailureTexts, TheRequestsOwnFailuresAreInRussian) {
  Panel(8, 8);
  // With no builder installed, the request fails before any rule is read.
  library::SetPanelImageBuilder(nullptr);
  const QString shown = Shown(3, 8);
  // The builder is put back at once, before the checks, so the rest of the test has it.
  InstallPanelImageBuilder();
  EXPECT_EQ(shown.toStdString(),
            "Образ прибора не построен: построитель образов не подключён к программе\nError exportdata create!");
  EXPECT_TRUE(English(shown.section(QLatin1Char('\n'), 0, 0)).isEmpty()) << shown.toStdString();

  // BuildCommandBody returns the error and context rather than showing a box.
  const auto missing = library::BuildCommandBody(5, 78, {8, 0});
  EXPECT_EQ(missing.error, "Среди правил образов (ExportCommand) нет запроса 78 для семейства приборов 5");
  EXPECT_EQ(missing.context, "Error exportdata create!");

  // Dropping the table makes the rule read fail. Only the prefix is fixed, but the whole text, the
  // database's detail included, must hold no other Latin word.
  Exec("DROP TABLE ExportCommand");
  const auto unread = library::BuildCommandBody(5, 44, {8, 0});
  const QString text = QString::fromStdString(unread.error);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось прочитать правила образов (ExportCommand): ")))
      << unread.error;
  EXPECT_TRUE(English(text).isEmpty()) << unread.error;
}

// The settings file of a panel whose fixed image cannot be built is
// refused with the builder's description, in Russian.
TEST_F(FailureTexts, TheSettingsFileRefusalSaysWhyTheImageFailed) {
  Merkan();
  Exec("DELETE FROM ВЫХОД WHERE КОД_ВЫХОДА=104");
  // The chosen file lives under the test's dump folder. The last check shows that a refused export
  // leaves no file there.
  const std::string folder = dumps_ + "/qcf";
  std::filesystem::create_directories(folder);
  ui::FileDialog dialog;
  ui::FileDialogScript files;
  files.Choose(QString::fromStdString(folder + "/M10.qcf"));
  ExportSettingsFile(dialog, 10);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  const QString shown = boxes_.Shown()[0].text;
  // The refusal's lines are joined with "\r\n" and wrap the builder's description, so the whole
  // box is checked for Latin words.
  EXPECT_EQ(shown.toStdString(),
            "Не удалось подготовить данные для выгрузки в файл.\r\nРаздел 2 файла настроек: образ прибора (код 10) не "
            "построен: у прибора нет выхода 4\r\nФайл не записан.");
  EXPECT_TRUE(English(shown).isEmpty()) << shown.toStdString();
  EXPECT_FALSE(std::filesystem::exists(folder + "/M10.qcf"));
}

}  // namespace
}  // namespace vx::image
