// The write log on a failing disk: a line that cannot be written whole
// leaves no part of itself, the reason is in Russian, and the next line goes
// on after the last whole one. A log read back says whether it holds a line
// whole, whatever its bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "macwriter/write_log.h"
#include "platform/app/save_file.h"

namespace vx::macwriter {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WriteLogOnAFailingDisk, ALineIsWholeOrNotThereAndTheReasonIsRussian) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("0503201190407.csv")).toStdString();
  WriteLog log;
  ASSERT_TRUE(log.Open(path));
  ASSERT_TRUE(log.Append(QStringLiteral("02 A7 C3 00 01 2F;Ольмин-100")));
  const std::string first = Read(path);
  struct Case {
    const char* what;
    std::optional<app::WriteFault> fault;
    std::optional<std::uint64_t> room;
    const char* reason;
  };
  for (const Case& c : {Case{"a disk that fills in the line", std::nullopt, 10, "Недостаточно места на диске."},
                        Case{"a flush that fails", app::WriteFault{app::WriteStep::Sync, 1, EIO}, std::nullopt,
                             "Ошибка диска или сети."},
                        Case{"a write that times out", app::WriteFault{app::WriteStep::Write, 1, ETIMEDOUT},
                             std::nullopt, "Истекло время ожидания записи."}}) {
    SCOPED_TRACE(c.what);
    app::SetWriteFault(c.fault);
    app::SetDiskRoom(c.room);
    EXPECT_FALSE(log.Append(QStringLiteral(" 02 A7 C3 00 01 30;Лимвар")));
    app::SetWriteFault(std::nullopt);
    app::SetDiskRoom(std::nullopt);
    EXPECT_EQ(log.FailureText(), QString::fromUtf8(c.reason));
    EXPECT_EQ(Read(path), first);
  }
  ASSERT_TRUE(log.Append(QStringLiteral(" 02 A7 C3 00 01 31;IP-модем")));
  log.Close();
  EXPECT_EQ(Read(path).size(), first.size() + std::string(" 02 A7 C3 00 01 31;IP-\xec\xee\xe4\xe5\xec\r\n").size());
}

// A run that starts within the second an earlier run started gets the same
// file name: it goes on after the earlier run's lines instead of emptying
// them.
TEST(WriteLogOfTheSameName, KeepsTheLinesOfTheEarlierRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("0503201190407.csv")).toStdString();
  {
    WriteLog first;
    ASSERT_TRUE(first.Open(path));
    ASSERT_TRUE(first.Append(QStringLiteral("02 A7 C3 00 00 01;Ольмин-100")));
  }
  WriteLog second;
  ASSERT_TRUE(second.Open(path));
  ASSERT_TRUE(second.Append(QStringLiteral(" 02 A7 C3 00 00 02;Лимвар")));
  second.Close();
  EXPECT_EQ(Read(path), std::string("02 A7 C3 00 00 01;\xce\xeb\xfc\xec\xe8\xed-100\r\n") +
                            " 02 A7 C3 00 00 02;\xcb\xe8\xec\xe2\xe0\xf0\r\n");
}

TEST(WriteLogOnAFailingDisk, AFolderThatCannotBeWrittenIsToldInRussian) {
  WriteLog log;
  EXPECT_FALSE(log.Open("/proc/no/such/folder/0503201190407.csv"));
  EXPECT_EQ(log.FailureText(), QStringLiteral("Папка, файл или устройство не найдены."));
}

const QString kLine = QStringLiteral("02 A7 C3 00 00 08;Ольмин-100;15.12.2026 23:59:59;Ivanov;WS-07");
const std::string kBytes = "02 A7 C3 00 00 08;\xce\xeb\xfc\xec\xe8\xed-100;15.12.2026 23:59:59;Ivanov;WS-07";

TEST(WriteLogReadBack, HoldsALineOnlyWhole) {
  const struct {
    const char* what;
    std::string text;
    bool holds;
  } cases[] = {
      {"the first line", kBytes + "\r\n", true},
      {"a later line", "x;y\r\n" + kBytes + "\r\nz\r\n", true},
      {"cut short", "x;y\r\n" + kBytes.substr(0, 20), false},
      {"without its CR LF", "x;y\r\n" + kBytes, false},
      {"the start of a longer line", kBytes + ";note\r\n", false},
      {"the end of a longer line", " " + kBytes + "\r\n", false},
      {"after a bare LF", "x\n" + kBytes + "\r\n", false},
      {"in UTF-8", "02 A7 C3 00 00 08;Ольмин-100;15.12.2026 23:59:59;Ivanov;WS-07\r\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextHoldsLine(c.text, kLine), c.holds) << c.what;
}

TEST(WriteLogReadBack, AMissingFileOrALinkHoldsNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("1512202623595.csv")).toStdString();
  EXPECT_EQ(LogHoldsLine(path, kLine), false);
  const std::string other = dir.filePath(QStringLiteral("other.csv")).toStdString();
  std::ofstream(other, std::ios::binary) << kBytes << "\r\n";
  EXPECT_EQ(LogHoldsLine(other, kLine), true);
  ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(LogHoldsLine(path, kLine), false);
}

}  // namespace
}  // namespace vx::macwriter
