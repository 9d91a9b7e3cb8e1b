// The "в файл" command through the dialog and message-box seams: the name
// rules, the question before replacing a file, the file written whole, the
// panel marked written and journalled only after success, and failures of
// the build and of the disk that leave no file and no mark.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "image/settings_fixture.h"
#include "model/codes.h"
#include "model/commands.h"
#include "model/selection_array.h"
#include "platform/app/save_file.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "support/disk_failures.h"
#include "support/small_disk.h"

namespace vx::image::testing {
namespace {

namespace fs = std::filesystem;

const QString kTitle = QStringLiteral("Укажите файл для экспорта конфигурационных данных");
const QString kFilter = QStringLiteral("Файлы настроек приборов (*.qcf)|*.qcf");
const QString kTooLong = QStringLiteral("Длина имени файла не должна превышать 25 символов!");
const QString kBadCharacter = QStringLiteral("Имя файла может содержать только цифры либо символы латинницы!");
const QString kDone = QStringLiteral(
    "Данные успешно выгружены в файл!\r\nДля загрузки данных из файла в прибор, разместите файл в корневом каталоге "
    "USB-накопителя. Затем подключите USB-носитель к БИУ прибора и инициируйте операцию импорта настроек из файла.");
const QString kFirmware = QStringLiteral(
    "\r\n\r\nУбедитесь, что Вы используете последнюю версию прошивки для БИУ (1.2.1)! Предыдущие версии БИУ могут "
    "некорректно отображать информацию по устройствам.");

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SettingsExportTest : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    if (HasFatalFailure()) return;
    Panel(10, 10, 3);
    Block(1001, 10, 8, 0, 0, "Основной");
    Block(1002, 10, 9, 0, 3);
    FirstOutputs(10, 1001);
    Set("ПРИБОР", "КОД_ПРИБОРА", 10, "ЗАПИСЬ=1, ВРЕМЯ_ВЫГРУЗКИ=Null");
    folder_ = fs::path(dumps_) / "qcf";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    SetSettingsClock([] { return kBuildTime; });
  }
  void TearDown() override {
    SetSettingsClock({});
    app::SetDiskRoom(std::nullopt);
    fs::permissions(folder_, fs::perms::owner_all);
    SettingsDbTest::TearDown();
  }

  QString Path(const char* name) const { return QString::fromStdString((folder_ / name).string()); }
  void Export() { ExportSettingsFile(dialog_, 10); }
  bool Written() { return Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=10") == 0; }
  std::int64_t Journalled() { return Long("SELECT Count(*) FROM Journal WHERE B=10 AND C=10 AND D=2"); }
  // The files of the folder, temporaries included.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Expects one box: its text, icon, buttons and title.
  static void ExpectBox(const ui::ShownMessage& box, const QString& text, int icon, int buttons, const QString& title) {
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, icon);
    EXPECT_EQ(box.buttons, buttons);
    EXPECT_EQ(box.title, title);
  }

  fs::path folder_;
  ui::FileDialog dialog_;
  ui::FileDialogScript files_;
  ui::MessageBoxScript boxes_;
};

TEST_F(SettingsExportTest, AnAcceptedNameGetsTheWholeFileTheMarkAndTheMessage) {
  files_.Choose(Path("ABC.qcf"));
  Export();
  ASSERT_EQ(files_.Shown().size(), 1u);
  EXPECT_EQ(files_.Shown()[0].kind, ui::FileDialog::Kind::Save);
  EXPECT_EQ(files_.Shown()[0].title, kTitle);
  EXPECT_EQ(files_.Shown()[0].filter, kFilter);
  EXPECT_EQ(ReadFile(folder_ / "ABC.qcf"), Build(10));
  EXPECT_EQ(Files(), std::vector<std::string>{"ABC.qcf"});
  EXPECT_TRUE(Written());
  EXPECT_FALSE(One("SELECT ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР WHERE КОД_ПРИБОРА=10").IsNull());
  EXPECT_EQ(Journalled(), 1);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  ExpectBox(boxes_.Shown()[0], kDone, ui::vbExclamation, ui::vbOKOnly, QStringLiteral("Экспорт параметров прибора"));
}

TEST_F(SettingsExportTest, APanelWithDevicesIsWarnedAboutTheDisplayUnitsFirmware) {
  Device(31, 10, 1001, 1, 1, "Табло");
  files_.Choose(Path("DEV.qcf"));
  Export();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, kDone + kFirmware);
  EXPECT_EQ(boxes_.Shown()[0].icon, ui::vbExclamation);
}

// The bare name (after the last "/"): Latin letters, digits and points, at
// most 25 characters. A refused name is said why, the dialog comes back
// empty; a name of spaces ends the command like Cancel.
TEST_F(SettingsExportTest, TheBareNameRules) {
  struct Case {
    const char* name;
    QString refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"ABC.qcf", {}},
      {"1.2.3", {}},
      {"abcdefghijklmnopqrstu.qcf", {}},         // 25 characters
      {"abcdefghijklmnopqrstuv.qcf", kTooLong},  // 26
      {"Имя.qcf", kBadCharacter},
      {"a b.qcf", kBadCharacter},
      {"a_b.qcf", kBadCharacter},
      {" ab.qcf", kBadCharacter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::FileDialogScript files;
    ui::MessageBoxScript boxes;
    dialog_.SetFileName(QString());
    files.Choose(Path(c.name));
    files.Cancel();
    Export();
    const bool exists = QFile::exists(Path(c.name));
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(exists);
      EXPECT_EQ(files.Shown().size(), 1u);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, kDone);
      fs::remove(folder_ / c.name);
    } else {
      EXPECT_FALSE(exists);
      ASSERT_EQ(files.Shown().size(), 2u) << "the dialog is shown again";
      EXPECT_EQ(files.Shown()[1].fileName, QString()) << "with an empty name";
      ASSERT_EQ(boxes.Shown().size(), 1u);
      ExpectBox(boxes.Shown()[0], c.refusal, ui::vbCritical, ui::vbOKOnly, ui::ApplicationTitle());
    }
  }
  EXPECT_EQ(Journalled(), 3);

  // Spaces only, a cancelled dialog: nothing said, nothing written.
  Set("ПРИБОР", "КОД_ПРИБОРА", 10, "ЗАПИСЬ=1");
  ui::MessageBoxScript boxes;
  files_.Choose(Path("   "));
  Export();
  files_.Cancel();
  Export();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(Written());
}

// An existing file: Yes replaces it whole, No asks for a name again with
// the name still in the dialog, Cancel ends the command.
TEST_F(SettingsExportTest, AnExistingFileIsReplacedOnlyAfterYes) {
  const QString question =
      QStringLiteral("Файл '") + Path("OLD.qcf") + QStringLiteral("' уже существует. Заменить его?");
  const Bytes old(20000, 0xAB);  // longer than the new content
  struct Case {
    const char* what;
    int answer;
    std::size_t dialogs;
    bool replaced;
  };
  for (const Case& c : {Case{"yes", ui::vbYes, 1, true}, Case{"no, then cancel", ui::vbNo, 2, false},
                        Case{"cancel", ui::vbCancel, 1, false}}) {
    SCOPED_TRACE(c.what);
    WriteFile(folder_ / "OLD.qcf", old);
    Set("ПРИБОР", "КОД_ПРИБОРА", 10, "ЗАПИСЬ=1");
    ui::FileDialogScript files;
    ui::MessageBoxScript boxes;
    files.Choose(Path("OLD.qcf"));
    files.Cancel();
    boxes.Answer(c.answer);
    Export();
    ASSERT_GE(boxes.Shown().size(), 1u);
    ExpectBox(boxes.Shown()[0], question, ui::vbQuestion, ui::vbYesNoCancel,
              QStringLiteral("Экспорт конфигурационных данных"));
    ASSERT_EQ(files.Shown().size(), c.dialogs);
    if (c.dialogs == 2) {
      EXPECT_EQ(files.Shown()[1].fileName, Path("OLD.qcf"));
    }
    EXPECT_EQ(ReadFile(folder_ / "OLD.qcf"), c.replaced ? Build(10) : old);
    EXPECT_EQ(Written(), c.replaced);
    EXPECT_EQ(Files(), std::vector<std::string>{"OLD.qcf"});
  }
  EXPECT_EQ(Journalled(), 1);
}

// Failures of the disk and of the build: a message that says what
// happened, no file (an existing one stays as it was), no mark.
TEST_F(SettingsExportTest, AFailedWriteLeavesNoFileAndNoMark) {
  struct Case {
    const char* what;
    std::function<QString()> arrange;  // the path to choose
  };
  const Case cases[] = {
      {"a disk that fills during the write",
       [&] {
         app::SetDiskRoom(1000);
         return Path("FULL.qcf");
       }},
      {"a disk that fills while replacing a file",
       [&] {
         app::SetDiskRoom(1000);
         WriteFile(folder_ / "KEEP.qcf", {1, 2, 3});
         boxes_.Answer(ui::vbYes);
         return Path("KEEP.qcf");
       }},
      {"a folder that cannot be written",
       [&] {
         fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
         // The superuser writes anyway: then a folder no one can create
         // files in.
         std::ofstream probe(folder_ / "probe");
         if (probe) {
           probe.close();
           fs::permissions(folder_, fs::perms::owner_all);
           fs::remove(folder_ / "probe");
           return QStringLiteral("/proc/RO.qcf");
         }
         return Path("RO.qcf");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = c.arrange();
    const std::size_t shown = boxes_.Shown().size();
    files_.Choose(path);
    Export();
    app::SetDiskRoom(std::nullopt);
    fs::permissions(folder_, fs::perms::owner_all);
    ASSERT_FALSE(boxes_.Shown().empty());
    const ui::ShownMessage& box = boxes_.Shown().back();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Не удалось записать файл '") + path + QStringLiteral("'.\r\n")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("Прибор не отмечен как записанный."))) << box.text.toStdString();
    EXPECT_EQ(box.icon, ui::vbCritical);
    EXPECT_EQ(box.title, QStringLiteral("Экспорт параметров прибора"));
    EXPECT_GE(boxes_.Shown().size(), shown + 1);
    if (path.endsWith(QStringLiteral("KEEP.qcf"))) {
      EXPECT_EQ(ReadFile(folder_ / "KEEP.qcf"), (Bytes{1, 2, 3}));
    } else {
      EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_EQ(Files().size(), fs::exists(folder_ / "KEEP.qcf") ? 1u : 0u) << "no temporary file is left";
    EXPECT_FALSE(Written());
    EXPECT_EQ(Journalled(), 0);
  }
}

// Every step of the write failing as a disk fails (the opening, a write,
// the flush, the close, the rename), over a new file and over an old one:
// the reason in Russian, no success message, no mark, no journal row, the
// old file as it was and no temporary file. A temporary file a killed
// export left goes with the next export of that file.
TEST_F(SettingsExportTest, EveryFailingStepOfTheWriteLeavesTheOldFileAndNoMark) {
  const Bytes old{7, 7, 7};
  for (bool replaces : {false, true}) {
    for (const vx::testing::DiskFailure& c : vx::testing::DiskFailures()) {
      SCOPED_TRACE(std::string(c.what) + (replaces ? ", replacing a file" : ", a new file"));
      fs::remove(folder_ / "STEP.qcf");
      if (replaces) {
        WriteFile(folder_ / "STEP.qcf", old);
        boxes_.Answer(ui::vbYes);
      }
      // What a killed export left.
      WriteFile(folder_ / "STEP.qcf.part", {1});
      const std::size_t shown = boxes_.Shown().size();
      files_.Choose(Path("STEP.qcf"));
      // The build first rewrites the image dump (one run of each step): the
      // second run of the step is the settings file's.
      app::SetWriteFault(app::WriteFault{c.step, 2, c.error});
      Export();
      app::SetWriteFault(std::nullopt);
      ASSERT_EQ(boxes_.Shown().size(), shown + (replaces ? 2 : 1));
      ExpectBox(boxes_.Shown().back(),
                QStringLiteral("Не удалось записать файл '") + Path("STEP.qcf") +
                    QStringLiteral("'.\r\nПроверьте, что папка доступна для записи и на диске достаточно места.\r\n"
                                   "Причина: ") +
                    QString::fromUtf8(c.reason) + QStringLiteral("\r\nПрибор не отмечен как записанный."),
                ui::vbCritical, ui::vbOKOnly, QStringLiteral("Экспорт параметров прибора"));
      EXPECT_EQ(Files(), replaces ? std::vector<std::string>{"STEP.qcf"} : std::vector<std::string>{});
      if (replaces) {
        EXPECT_EQ(ReadFile(folder_ / "STEP.qcf"), old);
      }
      EXPECT_FALSE(Written());
      EXPECT_EQ(Journalled(), 0);
    }
  }
}

// A real disk that is full, as a small tmpfs: with the whole file not
// fitting, and with no room at all, whether the file is new or replaces
// one. Every case ends in the failure message, the old file as it was, no
// temporary file, no mark and no journal row.
TEST_F(SettingsExportTest, AFullDiskIsToldAndLeavesTheOldFileAndNoMark) {
  const Bytes whole = Build(10);
  struct Case {
    const char* what;
    std::size_t free;  // bytes left free on the disk
    bool replaces;
  };
  for (const Case& c : {Case{"room for part of the file", whole.size() / 2, false},
                        Case{"room for part of the file, replacing one", whole.size() / 2, true},
                        Case{"no room", 0, false}, Case{"no room, replacing a file", 0, true}}) {
    SCOPED_TRACE(c.what);
    vx::testing::SmallDisk disk(64);
    if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const fs::path folder = fs::path(disk.Folder()) / "usb";
    fs::create_directories(folder);
    const QString path = QString::fromStdString((folder / "FULL.qcf").string());
    const Bytes old{1, 2, 3};
    if (c.replaces) {
      WriteFile(folder / "FULL.qcf", old);
      boxes_.Answer(ui::vbYes);
    }
    disk.FillLeaving(c.free);
    Set("ПРИБОР", "КОД_ПРИБОРА", 10, "ЗАПИСЬ=1");
    const std::size_t shown = boxes_.Shown().size();
    files_.Choose(path);
    Export();
    ASSERT_GT(boxes_.Shown().size(), shown);
    const ui::ShownMessage& box = boxes_.Shown().back();
    EXPECT_FALSE(box.text.contains(QStringLiteral("успешно"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Не удалось записать файл '") + path + QStringLiteral("'.\r\n")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Причина: Недостаточно места на диске."))) << box.text.toStdString();
    EXPECT_EQ(box.icon, ui::vbCritical);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    if (c.replaces) {
      EXPECT_EQ(left, std::vector<std::string>{"FULL.qcf"}) << "no temporary file is left";
      EXPECT_EQ(ReadFile(folder / "FULL.qcf"), old);
    } else {
      EXPECT_TRUE(left.empty()) << "no file, no temporary file";
    }
    EXPECT_FALSE(Written());
    EXPECT_EQ(Journalled(), 0);
    // The disk freed, the same export goes through.
    disk.Free();
    files_.Choose(path);
    if (c.replaces) boxes_.Answer(ui::vbYes);
    Export();
    EXPECT_EQ(ReadFile(folder / "FULL.qcf"), whole);
    EXPECT_TRUE(Written());
    Exec("DELETE FROM Journal WHERE B=10 AND C=10 AND D=2");
  }
}

TEST_F(SettingsExportTest, AConfigurationTheFileCannotCarryIsRefusedBeforeAnyFile) {
  Device(31, 10, 1001, 1, 300, "Триста");
  files_.Choose(Path("BAD.qcf"));
  Export();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  ExpectBox(boxes_.Shown()[0],
            QStringLiteral("Не удалось подготовить данные для выгрузки в файл.\r\nРаздел 23 файла настроек: значение "
                           "300 поля НОМЕР_УСТРОЙСТВА не помещается в байт (допустимо от 0 до 255).\r\nФайл не "
                           "записан."),
            ui::vbCritical, ui::vbOKOnly, QStringLiteral("Экспорт параметров прибора"));
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(Written());
  EXPECT_EQ(Journalled(), 0);
}

// Both "в файл" items run the command for the selected panel.
TEST_F(SettingsExportTest, BothMenuItemsExportTheSelectedPanel) {
  core::CommandRegistry commands;
  RegisterSettingsFileCommands(commands);
  core::Shared().CurrentSelection.Redim(model::kDefaultMaxClassId);
  core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel) = 10;
  int n = 0;
  for (model::CommandId id : {model::command::ExportToFile, model::command::ProgramMerkanToFile}) {
    SCOPED_TRACE(id.name);
    ASSERT_TRUE(commands.HasOwner(id));
    const QString path = Path(++n == 1 ? "TREE.qcf" : "CARD.qcf");
    files_.Choose(path);
    (*commands.Find(id))();
    EXPECT_EQ(ReadFile(path.toStdString()), Build(10));
  }
  EXPECT_EQ(Journalled(), 2);
}

// The items run on the main window's common dialog, which keeps the
// title, the filter and the chosen name for its next use.
TEST_F(SettingsExportTest, TheItemsUseTheMainWindowsDialog) {
  ui::FileDialog* shared = nullptr;
  ui::LoadFormWith(QStringLiteral("FMain"), [&] {
    auto* main = new QWidget;
    shared = new ui::FileDialog(main);
    shared->setObjectName(QStringLiteral("CDialog"));
    return main;
  });
  ASSERT_NE(shared, nullptr);
  core::Shared().CurrentSelection.Redim(model::kDefaultMaxClassId);
  core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel) = 10;
  files_.Choose(Path("MAIN.qcf"));
  ExportSettingsFile();
  EXPECT_EQ(shared->DialogTitle(), kTitle);
  EXPECT_EQ(shared->Filter(), kFilter);
  EXPECT_EQ(shared->FileName(), Path("MAIN.qcf"));
  ui::UnloadAllForms();
  EXPECT_TRUE(QFile::exists(Path("MAIN.qcf")));
  EXPECT_EQ(Journalled(), 1);
}

}  // namespace
}  // namespace vx::image::testing
