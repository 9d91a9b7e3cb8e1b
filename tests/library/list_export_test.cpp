// The export of a list to CSV and HTML files, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "library/list_export.h"
#include "platform/app/save_file.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "support/disk_failures.h"
#include "support/small_disk.h"

namespace vx::library {
namespace {

// Tests ExportListView, which asks for a file through the shared save dialog, writes the list and
// its conditions as CSV or HTML, drives a progress object and reports a failed write in a message
// box. Each test scripts the dialog with FileDialogScript (a path and a filter entry), records
// progress in RecordingProgress and captures boxes with MessageBoxScript. The written bytes are
// then compared with expected files in the source tree, or the folder is checked for what stayed.
// SetUp builds a three-column list with two rows and a three-row conditions list in a fresh
// temporary folder. The fault tests arm app::SetWriteFault and disarm it before any assertion.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// VX_SOURCE_DIR must be defined when the test is built; the expected files are read from the
// source tree, not the build tree.
std::string Expected(const char* name) {
  return ReadFile(std::string(VX_SOURCE_DIR) + "/tests/library/expected/" + name);
}

// Cancelled always answers false, so an export driven by this object never stops early; only
// Start's text and maximum and Finish are checked by the tests.
class RecordingProgress final : public model::Progress {
 public:
  // The third argument is ignored.
  void Start(int maximum, const std::string& text, int) override {
    started = true;
    max = maximum;
    this->text = text;
  }
  void Step(const std::string&) override { ++steps; }
  void Finish() override { finished = true; }
  bool Cancelled() const override { return false; }
  bool started = false, finished = false;
  int max = 0, steps = 0;
  std::string text;
};

class ListExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every column is 20 wide. The second row holds an empty cell, a semicolon and the characters
    // <, > and &, so the expected files pin down how each form writes them.
    for (const char* h : {"ДатаВремя", "Операция", "Компонент"}) list.AddColumn(QString::fromUtf8(h), 20);
    list.AddItems({{QStringLiteral("01.02.2024 10:00:00"), QStringLiteral("Добавить"), QStringLiteral("Прибор")},
                   {QString(), QStringLiteral("a;b"), QStringLiteral("<x> & y")}});
    conditions.AddColumn(QStringLiteral("Условие"), 90);
    // Only the first condition row is bold; the leading spaces of the others are part of their
    // text.
    conditions.AddItem(QStringLiteral("Операция"))->SetBold(true);
    conditions.AddItem(QStringLiteral("                Добавить:   1"));
    conditions.AddItem(QStringLiteral("                Удалить:   14"));
    // An ASSERT in SetUp ends the test at once when the temporary folder could not be made.
    ASSERT_TRUE(dir.isValid());
  }
  // The full path of a name inside the temporary folder, as std::string for ReadFile and the
  // dialog script.
  std::string Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }

  ui::ListView list, conditions;
  ui::FileDialog dialog;
  QTemporaryDir dir;
  const QString title = QStringLiteral("Журнал администратора");
};

TEST_F(ListExportTest, BothFormsMatchTheirExpectedFiles) {
  struct Case {
    int filter;
    const char* file;  // the name typed; the form follows the filter entry only
    const char* expected;
  };
  // The last two cases show that the extension typed is ignored: "c.htm" with filter 1 must hold
  // the CSV bytes, and "d.csv" with filter 2 the HTML bytes.
  const Case cases[] = {{1, "a.csv", "journal.csv"},
                        {2, "b.htm", "journal.htm"},
                        {1, "c.htm", "journal.csv"},
                        {2, "d.csv", "journal.htm"}};
  for (const Case& c : cases) {
    // A fresh script for each case, so Shown() lists only the dialogs of this export.
    ui::FileDialogScript script;
    script.Choose(QString::fromStdString(Path(c.file)), c.filter);
    RecordingProgress progress;
    // The shared dialog as another command left it.
    dialog.SetDialogTitle(QStringLiteral("Путь к базе данных Ventrix версии 1.0.2"));
    // The title set just before is not the one checked below, so the export must set its own title
    // on the shared dialog each time.
    EXPECT_TRUE(ExportListView(list, title, &conditions, dialog, progress));
    EXPECT_EQ(ReadFile(Path(c.file)), Expected(c.expected)) << c.file;
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].title, QStringLiteral("Сохранить в файл"));
    EXPECT_EQ(script.Shown()[0].filter, QString::fromUtf8(kListExportFilter));
    // The dialog opens with no file name filled in.
    EXPECT_EQ(script.Shown()[0].fileName, QString());
    EXPECT_EQ(script.Shown()[0].kind, ui::FileDialog::Kind::Save);
    EXPECT_EQ(progress.text, "Пожалуйста, подождите. Идет запись в файл...");
    EXPECT_EQ(progress.max, 3);
    EXPECT_TRUE(progress.finished);
  }
}

// A reader of HTML (Qt's, as a browser does) takes the code page from the
// file's head and reads the Cyrillic of the title, the conditions and the
// cells as the list shows them.
TEST_F(ListExportTest, TheHtmlFormTellsAReaderItsCodePage) {
  ui::FileDialogScript script;
  script.Choose(QString::fromStdString(Path("e.htm")), 2);
  RecordingProgress progress;
  ASSERT_TRUE(ExportListView(list, title, &conditions, dialog, progress));
  const QByteArray bytes = QByteArray::fromStdString(ReadFile(Path("e.htm")));
  // decoderForHtml picks the code page from the meta tag in the head, as a browser would.
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  ASSERT_TRUE(decoder.isValid());
  EXPECT_STREQ(decoder.name(), "windows-1251");
  // The whole file is decoded at once; each shown string must then appear in the decoded text.
  const QString text = decoder(bytes);
  for (const QString& shown : {title, QStringLiteral("Операция"), QStringLiteral("Добавить"),
                               QStringLiteral("ДатаВремя"), QStringLiteral("Прибор")})
    EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
}

TEST_F(ListExportTest, EmptyListsAndNoConditions) {
  ui::ListView empty;
  empty.AddColumn(QStringLiteral("A"), 50);
  empty.AddColumn(QString(), 50);
  // With no rows and no conditions, the CSV is the title line and the header line, each ending in
  // CRLF; every column, named or not, is followed by a semicolon, so two columns give "A;;".
  EXPECT_EQ(ListExportCsv(empty, QStringLiteral("T"), nullptr), "T\r\nA;;\r\n");
  // The HTML keeps its header row even when there are no items; the unnamed column gives an empty
  // cell.
  EXPECT_EQ(ListExportHtml(empty, QStringLiteral("T"), nullptr),
            "<html>\r\n<head>\r\n<meta charset=\"windows-1251\">\r\n<title>T</title>\r\n</head>\r\n<body>\r\n<h3 "
            "align=center>T</h3>\r\n"
            "<table border=1 width=100% cellpadding=2 cellspacing=0 align=center>\r\n"
            "<tr align=center><td>A</td><td></td></tr>\r\n</table>\r\n</body>\r\n</html>\r\n");
  empty.AddItems({{QString(), QString()}});
  // A row of two empty cells is written as ";;", like the header.
  EXPECT_EQ(ListExportCsv(empty, QStringLiteral("T"), nullptr), "T\r\nA;;\r\n;;\r\n");
}

TEST_F(ListExportTest, ACancelledDialogWritesAndShowsNothing) {
  ui::FileDialogScript script;
  script.Cancel();
  ui::MessageBoxScript boxes;
  RecordingProgress progress;
  // The export is given up before Start, so progress stays unstarted, no box is shown and the
  // folder holds no file.
  EXPECT_FALSE(ExportListView(list, title, &conditions, dialog, progress));
  EXPECT_FALSE(progress.started);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ListExportTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  // An existing file in a folder that cannot be written (root writes there
  // all the same), and a path under a file, which nobody can write.
  const QString folder = dir.filePath(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::string target = (folder + QStringLiteral("/old.csv")).toStdString();
  { std::ofstream(target, std::ios::binary) << "old"; }
  ::chmod(folder.toLocal8Bit().constData(), 0555);
  // A path whose parent is a regular file cannot be opened by anyone, root included.
  const std::string impossible = target + "/x.csv";
  for (const std::string& path : {impossible, target}) {
    // Root ignores the 0555 mode of the folder, so as root the write over the old file succeeds
    // and its checks are skipped.
    const bool rootCanWrite = geteuid() == 0 && path == target;
    ui::FileDialogScript script;
    script.Choose(QString::fromStdString(path), 1);
    ui::MessageBoxScript boxes;
    RecordingProgress progress;
    const bool ok = ExportListView(list, title, &conditions, dialog, progress);
    // Finish is reported whether the write worked or not.
    EXPECT_TRUE(progress.finished);
    if (rootCanWrite) continue;
    EXPECT_FALSE(ok) << path;
    ASSERT_EQ(boxes.Shown().size(), 1u) << path;
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("Файл не сохранен: "))) << path;
    // The old file is checked for both paths, so neither failure touched it.
    EXPECT_EQ(ReadFile(target), "old");
  }
  ::chmod(folder.toLocal8Bit().constData(), 0755);
}

// Each step of the write failing as a disk fails, for both forms, over an
// old file: false, the reason in Russian, the old file as it was, no
// temporary file (one a killed export left goes too).
TEST_F(ListExportTest, AFailingStepOfTheWriteIsToldInRussianAndLeavesTheOldFile) {
  const std::string target = Path("journal.csv");
  for (int form : {1, 2}) {
    for (const vx::testing::DiskFailure& c : vx::testing::DiskFailures()) {
      SCOPED_TRACE(std::string(c.what) + (form == 1 ? ", CSV" : ", HTML"));
      { std::ofstream(target, std::ios::binary) << "old"; }
      { std::ofstream(app::SaveFile::TempPath(target), std::ios::binary) << "left by a killed export"; }
      ui::FileDialogScript script;
      script.Choose(QString::fromStdString(target), form);
      ui::MessageBoxScript boxes;
      RecordingProgress progress;
      app::SetWriteFault(app::WriteFault{c.step, 1, c.error});
      const bool ok = ExportListView(list, title, &conditions, dialog, progress);
      // The fault is disarmed before the assertions, because a failing ASSERT leaves the test and
      // would keep it armed for the tests after it.
      app::SetWriteFault(std::nullopt);
      EXPECT_FALSE(ok);
      EXPECT_TRUE(progress.finished);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      // The message is the fixed prefix, the path, CRLF, then the reason that this failure case
      // expects.
      EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Файл не сохранен: ") + QString::fromStdString(target) +
                                           QStringLiteral("\r\n") + QString::fromUtf8(c.reason));
      EXPECT_EQ(boxes.Shown()[0].icon, ui::vbExclamation);
      EXPECT_EQ(ReadFile(target), "old");
      // Only the old file remains: no new file and no temporary file.
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("journal.csv")});
    }
  }
}

// The journal's CSV export to a disk that is really full (a small tmpfs):
// no file of 0 bytes or cut short, and the user is told.
TEST_F(ListExportTest, AnExportToAFullDiskIsToldAndLeavesNoFile) {
  // 400 rows of about 38 bytes each make the CSV well over the 8 KiB left in the second case.
  for (int i = 0; i < 400; ++i)
    list.AddItems({{QStringLiteral("01.02.2024 10:00:00"), QStringLiteral("Изменить"),
                    QStringLiteral("Зона ") + QString::number(i)}});
  for (std::size_t left : {std::size_t{0}, std::size_t{8 * 1024}}) {
    SCOPED_TRACE(left);
    vx::testing::SmallDisk disk(64);
    // Without a mountable tmpfs the test is skipped, not failed.
    if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    disk.FillLeaving(left);
    const std::string target = disk.Path("journal.csv");
    ui::FileDialogScript script;
    script.Choose(QString::fromStdString(target), 1);
    ui::MessageBoxScript boxes;
    RecordingProgress progress;
    EXPECT_FALSE(ExportListView(list, title, &conditions, dialog, progress));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Файл не сохранен: ") + QString::fromStdString(target) +
                                         QStringLiteral("\r\nНедостаточно места на диске."));
    // Only the filler stays, so no file of 0 bytes or cut short is left behind, and no temporary
    // file either.
    EXPECT_EQ(QDir(QString::fromStdString(disk.Folder())).entryList(QDir::Files),
              QStringList{QStringLiteral("filler")});
  }
}

}  // namespace
}  // namespace vx::library
