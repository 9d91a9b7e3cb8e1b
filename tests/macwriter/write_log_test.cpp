// The write log on a failing disk: a line that cannot be written whole
// leaves no part of itself, the reason is in Russian, and the next line goes
// on after the last whole one. A link or a second name at its name, made
// before or while it is open, is refused with the file named, and the file
// behind it keeps every byte. A log read back says whether it holds a line
// where its append put it, whatever its bytes and its size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "leading_names.h"
#include "macwriter/write_log.h"
#include "platform/app/save_file.h"

namespace vx::macwriter {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log a start on 5 March 2011 at 9:04:07 makes in `dir`.
std::string LogIn(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("0503201190407.csv")).toStdString(); }

TEST(WriteLogOnAFailingDisk, ALineIsWholeOrNotThereAndTheReasonIsRussian) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = LogIn(dir);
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
  const std::string path = LogIn(dir);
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

using test_names::Lead;
using test_names::Way;
using test_names::WayName;

// A new log's name, and the name of one a run started within the same
// second left: a link to a user's file (one not there yet, for a new log),
// or a second name of it, at the name. The log is not made nor opened, the
// failure names the file, and nothing is made behind the name nor written
// into the user's file.
TEST(WriteLogNames, ALinkOrASecondNameAtItsNameIsRefused) {
  const std::string mine = "a user's own lines\r\n";
  const struct {
    const char* what;
    Way way;
    bool userFileThere;
  } cases[] = {
      {"a link to a file not there yet (a new log)", Way::Link, false},
      {"a link to a user's file (an existing log)", Way::Link, true},
      {"a second name of a user's file (an existing log)", Way::SecondName, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString user = dir.filePath("user.csv");
    if (c.userFileThere) std::ofstream(user.toStdString(), std::ios::binary) << mine;
    const std::string path = LogIn(dir);
    ASSERT_TRUE(Lead(c.way, user, QString::fromStdString(path)));
    WriteLog log;
    EXPECT_FALSE(log.Open(path));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(log.FailureText().contains(QString::fromStdString(path))) << log.FailureText().toStdString();
    EXPECT_FALSE(log.Append(QStringLiteral("02 A7 C3 00 00 01;Ольмин-100")));
    EXPECT_EQ(QFileInfo::exists(user), c.userFileThere);
    if (c.userFileThere) EXPECT_EQ(Read(user.toStdString()), mine);
  }
}

// A link or a second name put at the name of the open log: the line is not
// written, the failure names the file, and the file behind the name keeps
// every byte. A log moved away or removed meanwhile is made again at its
// name.
TEST(WriteLogNames, WhatTakesItsNameWhileItIsOpenIsNotWrittenThrough) {
  for (Way way : {Way::Link, Way::SecondName}) {
    SCOPED_TRACE(WayName(way));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = LogIn(dir);
    const QString user = dir.filePath("user.csv");
    std::ofstream(user.toStdString(), std::ios::binary) << "mine\r\n";
    WriteLog log;
    ASSERT_TRUE(log.Open(path));
    ASSERT_TRUE(log.Append(QStringLiteral("02 A7 C3 00 00 01;Ольмин-100")));
    const std::string first = Read(path);
    if (way == Way::Link) {
      ASSERT_EQ(::rename(path.c_str(), (path + ".moved").c_str()), 0);
      ASSERT_TRUE(QFile::link(user, QString::fromStdString(path)));
    } else {
      ASSERT_TRUE(Lead(way, QString::fromStdString(path), dir.filePath("other.csv")));
    }
    EXPECT_FALSE(log.Append(QStringLiteral(" 02 A7 C3 00 00 02;Лимвар")));
    EXPECT_TRUE(log.FailureText().contains(QString::fromStdString(path))) << log.FailureText().toStdString();
    EXPECT_EQ(Read(user.toStdString()), "mine\r\n");
    EXPECT_EQ(Read(way == Way::Link ? path + ".moved" : path), first);
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = LogIn(dir);
  WriteLog log;
  ASSERT_TRUE(log.Open(path));
  ASSERT_TRUE(log.Append(QStringLiteral("02 A7 C3 00 00 01;Ольмин-100")));
  ASSERT_EQ(::rename(path.c_str(), (path + ".moved").c_str()), 0);
  // Where the next line will begin is told of the log at its name.
  ASSERT_TRUE(log.Ready());
  EXPECT_EQ(log.End(), std::optional<std::uint64_t>(0));
  ASSERT_TRUE(log.Append(QStringLiteral(" 02 A7 C3 00 00 02;Лимвар")));
  EXPECT_EQ(Read(path), " 02 A7 C3 00 00 02;\xcb\xe8\xec\xe2\xe0\xf0\r\n");
  EXPECT_EQ(Read(path + ".moved"), "02 A7 C3 00 00 01;\xce\xeb\xfc\xec\xe8\xed-100\r\n");
}

const QString kLine = QStringLiteral("02 A7 C3 00 00 08;Ольмин-100;15.12.2026 23:59:59;Ivanov;WS-07");
const std::string kBytes = "02 A7 C3 00 00 08;\xce\xeb\xfc\xec\xe8\xed-100;15.12.2026 23:59:59;Ivanov;WS-07";

TEST(WriteLogReadBack, HoldsTheLineOnlyWholeWhereItsAppendPutIt) {
  const struct {
    const char* what;
    std::string bytes;  // from the offset on
    bool holds;
  } cases[] = {
      {"the line", kBytes + "\r\n", true},
      {"the line, more after it", kBytes + "\r\nz\r\n", true},
      {"cut short", kBytes.substr(0, 20), false},
      {"without its CR LF", kBytes, false},
      {"without its LF", kBytes + "\r", false},
      {"the start of a longer line", kBytes + ";note\r\n", false},
      {"after a blank", " " + kBytes + "\r\n", false},
      {"in UTF-8", "02 A7 C3 00 00 08;Ольмин-100;15.12.2026 23:59:59;Ivanov;WS-07\r\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LineAt(c.bytes, kLine), c.holds) << c.what;
}

TEST(WriteLogReadBack, AMissingFileALinkOrAFolderHoldsNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("1512202623595.csv")).toStdString();
  EXPECT_EQ(LogHoldsLine(path, kLine, 0), false);
  const std::string other = dir.filePath(QStringLiteral("other.csv")).toStdString();
  std::ofstream(other, std::ios::binary) << "x;y\r\n" << kBytes << "\r\n";
  EXPECT_EQ(LogHoldsLine(other, kLine, 5), true);
  EXPECT_EQ(LogHoldsLine(other, kLine, 0), false);
  EXPECT_EQ(LogHoldsLine(other, kLine, 6), false);
  EXPECT_EQ(LogHoldsLine(other, kLine, 1000), false);  // past its end
  ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(LogHoldsLine(path, kLine, 5), false);
  const std::string folder = dir.filePath(QStringLiteral("0101202000000.csv")).toStdString();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(LogHoldsLine(folder, kLine, 0), false);
}

// A log far larger than any run writes (a user's file at its name): only the
// line's bytes at its offset are looked at.
TEST(WriteLogReadBack, AHugeFileIsLookedAtOnlyWhereTheLineWouldBe) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("1512202623595.csv")).toStdString();
  constexpr std::uint64_t kAt = std::uint64_t{300} << 20;
  {
    std::ofstream f(path, std::ios::binary);
    f.seekp(static_cast<std::streamoff>(kAt));
    f << kBytes << "\r\n";
  }
  EXPECT_EQ(LogHoldsLine(path, kLine, kAt), true);
  EXPECT_EQ(LogHoldsLine(path, kLine, kAt - 2), false);
  EXPECT_EQ(LogHoldsLine(path, kLine, 0), false);
}

// A log that cannot be looked at (here: its folder a file) says nothing
// either way, and why.
TEST(WriteLogReadBack, ALogThatCannotBeLookedAtSaysNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string notAFolder = dir.filePath(QStringLiteral("file")).toStdString();
  std::ofstream(notAFolder, std::ios::binary) << kBytes << "\r\n";
  int error = 0;
  EXPECT_EQ(LogHoldsLine(notAFolder + "/1512202623595.csv", kLine, 0, &error), std::nullopt);
  EXPECT_EQ(error, ENOTDIR);
}

}  // namespace
}  // namespace vx::macwriter
