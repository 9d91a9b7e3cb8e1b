// The lines the write log is owed, kept in a file of their own beside it:
// written whole (a save killed in the middle leaves the old file) and read
// back as written, removed once nothing is owed, and a file that does not
// read as such refused whole and put aside, each one under a name of its
// own. A link or a second name at any of its names is refused, never
// written through, replaced or removed.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>

#include "leading_names.h"
#include "macwriter/owed_lines.h"
#include "support/child_process.h"

namespace vx::macwriter {
namespace {

const std::string kHeader = "Torvel: строки журнала записи, которые ещё не дописаны\n";

constexpr char kStamp[] = "20261215235959123456";
const OwedLine kSent{1, 0, {0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01}, OwedLine::State::Sent, {}, {}, {}, 0, {}};
const OwedLine kMarking{16777215, 2, {0x02, 0xA7, 0xC3, 0xFF, 0xFF, 0xFF}, OwedLine::State::Marking, "748", kStamp, {},
                        0,        {}};
// Being appended: a line of an unknown marking (owed its marking once
// logged), and a marked one.
const OwedLine kLoggingUnknown{
    7,
    1,
    {0x02, 0xA7, 0xC3, 0x00, 0x00, 0x07},
    OwedLine::State::Logging,
    "749",
    kStamp,
    "0503201190407.csv",
    0,
    " 02 A7 C3 00 00 07;Лимвар;05.03.2011 9:04:09;Ivanov;WS-07;записан в устройство, ответ сервера на отметку "
    "потерян: адрес не выдаётся повторно"};
const OwedLine kLoggingMarked{8,
                              0,
                              {0x02, 0xA7, 0xC3, 0x00, 0x00, 0x08},
                              OwedLine::State::Logging,
                              "",
                              "",
                              "15122026235959.csv",
                              4096,
                              "02 A7 C3 00 00 08;Ольмин-100;15.12.2026 23:59:59;Ivanov;WS-07"};
const std::string kLoggingHead = "8;0;02A7C3000008;logging;;;15122026235959.csv;4096;";

TEST(OwedLinesFile, ReadsBackWhatItWrote) {
  const std::string text = FormatOwedLines({kSent, kMarking});
  EXPECT_EQ(text, kHeader + "1;0;02A7C3000001;sent\n16777215;2;02A7C3FFFFFF;marking;748;" + kStamp + "\n");
  const auto back = ParseOwedLines(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<OwedLine>{kSent, kMarking}));
  const std::string logging = FormatOwedLines({kLoggingUnknown, kLoggingMarked});
  EXPECT_EQ(logging, kHeader + "7;1;02A7C3000007;logging;749;" + kStamp + ";0503201190407.csv;0;" +
                         kLoggingUnknown.line + "\n" + kLoggingHead + kLoggingMarked.line + "\n");
  EXPECT_EQ(ParseOwedLines(logging), (std::vector<OwedLine>{kLoggingUnknown, kLoggingMarked}));
  EXPECT_EQ(ParseOwedLines(FormatOwedLines({})), std::vector<OwedLine>{});
}

TEST(OwedLinesFile, AFileThatIsNotOneIsRefusedWhole) {
  const struct {
    const char* what;
    std::string text;
    std::size_t badLine;
  } cases[] = {
      {"empty", "", 1},
      {"another header", "Torvel\n1;0;02A7C3000001;sent\n", 1},
      {"cut short in its last line", kHeader + "1;0;02A7C3000001;se", 2},
      {"a line without its end", kHeader + "1;0;02A7C3000001;sent", 2},
      {"identifier 0", kHeader + "0;0;02A7C3000001;sent\n", 2},
      {"identifier past the pool", kHeader + "16777216;0;02A7C3000001;sent\n", 2},
      {"a negative identifier", kHeader + "-1;0;02A7C3000001;sent\n", 2},
      {"device kind 3", kHeader + "1;3;02A7C3000001;sent\n", 2},
      {"an address too short", kHeader + "1;0;02A7C30000;sent\n", 2},
      {"an address in lower case", kHeader + "1;0;02a7c3000001;sent\n", 2},
      {"an address not hexadecimal", kHeader + "1;0;02A7C30000G1;sent\n", 2},
      {"another state", kHeader + "1;0;02A7C3000001;marked\n", 2},
      {"a marking without its transaction", kHeader + "1;0;02A7C3000001;marking\n", 2},
      {"a marking without its stamp", kHeader + "1;0;02A7C3000001;marking;748\n", 2},
      {"a transaction not a number", kHeader + "1;0;02A7C3000001;marking;7a;" + kStamp + "\n", 2},
      {"a stamp too short", kHeader + "1;0;02A7C3000001;marking;748;2026121523595912345\n", 2},
      {"a stamp not a number", kHeader + "1;0;02A7C3000001;marking;748;2026-12-15 23:59:59.1\n", 2},
      {"a sent address with a transaction", kHeader + "1;0;02A7C3000001;sent;748\n", 2},
      {"a field more", kHeader + "1;0;02A7C3000001;marking;748;" + kStamp + ";x\n", 2},
      {"CR LF", kHeader + "1;0;02A7C3000001;sent\r\n", 2},
      {"an empty line", kHeader + "1;0;02A7C3000001;sent\n\n", 3},
      {"one address twice", kHeader + "1;0;02A7C3000001;sent\n1;0;02A7C3000001;marking;9\n", 3},
      // A line being appended is one the program makes of its own address,
      // into a log of its own name.
      {"a logged line of another address", kHeader + kLoggingHead + "02 A7 C3 00 00 09;Ольмин-100;1;2;3\n", 2},
      {"a logged line of kind 0 with a blank", kHeader + kLoggingHead + " 02 A7 C3 00 00 08;Ольмин-100;1;2;3\n", 2},
      {"a logged line of kind 1 without one",
       kHeader + "8;1;02A7C3000008;logging;;15122026235959.csv;" + "02 A7 C3 00 00 08;Лимвар;1;2;3\n", 2},
      {"a logged line of four fields", kHeader + kLoggingHead + "02 A7 C3 00 00 08;Ольмин-100;1;2\n", 2},
      {"a logged line with a CR", kHeader + kLoggingHead + "02 A7 C3 00 00 08;Ольмин-100;1;2;3\r\n", 2},
      {"a logged line with a control character", kHeader + kLoggingHead + "02 A7 C3 00 00 08;Ольмин\x01;1;2;3\n", 2},
      {"a log in another folder",
       kHeader + "8;0;02A7C3000008;logging;;;../15122026235959.csv;0;02 A7 C3 00 00 08;a;1;2;3\n", 2},
      {"a log of another name", kHeader + "8;0;02A7C3000008;logging;;;owed_lines.txt;0;02 A7 C3 00 00 08;a;1;2;3\n", 2},
      {"a logging line without its log", kHeader + "8;0;02A7C3000008;logging;;\n", 2},
      {"a logging line without its offset",
       kHeader + "8;0;02A7C3000008;logging;;;15122026235959.csv;02 A7 C3 00 00 08;a;1;2;3\n", 2},
      {"an offset not a number",
       kHeader + "8;0;02A7C3000008;logging;;;15122026235959.csv;-1;02 A7 C3 00 00 08;a;1;2;3\n", 2},
      {"a logging line with a transaction not a number",
       kHeader + "8;0;02A7C3000008;logging;x;" + kStamp + ";15122026235959.csv;0;02 A7 C3 00 00 08;a;1;2;3\n", 2},
      {"a logging line with a transaction and no stamp",
       kHeader + "8;0;02A7C3000008;logging;749;;15122026235959.csv;0;02 A7 C3 00 00 08;a;1;2;3\n", 2},
      {"a logging line with a stamp and no transaction",
       kHeader + "8;0;02A7C3000008;logging;;" + kStamp + ";15122026235959.csv;0;02 A7 C3 00 00 08;a;1;2;3\n", 2},
  };
  for (const auto& c : cases) {
    std::size_t badLine = 0;
    EXPECT_FALSE(ParseOwedLines(c.text, &badLine)) << c.what;
    EXPECT_EQ(badLine, c.badLine) << c.what;
  }
}

class OwedLinesInAFolder : public ::testing::Test {
 protected:
  std::string Folder() const { return dir.path().toStdString(); }
  QString FilePath() const { return dir.filePath(QString::fromLatin1(kOwedLinesFile)); }
  QByteArray Contents(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

TEST_F(OwedLinesInAFolder, IsWrittenWholeAndRemovedOnceNothingIsOwed) {
  OwedLines owed(Folder());
  std::string why;
  ASSERT_TRUE(owed.Load(&why)) << why;  // no file: nothing owed
  EXPECT_TRUE(owed.Lines().empty());
  owed.Put(kSent);
  owed.Put(kMarking);
  OwedLine marked = kSent;
  marked.state = OwedLine::State::Marking;
  marked.txid = "9";
  marked.stamp = kStamp;
  owed.Put(marked);  // in place of the line of its identifier
  ASSERT_TRUE(owed.Save(&why)) << why;
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(kOwedLinesFile)});

  OwedLines again(Folder());
  ASSERT_TRUE(again.Load(&why)) << why;
  EXPECT_EQ(again.Lines(), (std::vector<OwedLine>{marked, kMarking}));
  ASSERT_NE(again.Find(16777215), nullptr);
  again.Remove(1);
  again.Remove(16777215);
  ASSERT_TRUE(again.Save(&why)) << why;
  EXPECT_FALSE(QFile::exists(FilePath()));
}

TEST_F(OwedLinesInAFolder, ADamagedFileIsPutAsideAndSaidWithItsLine) {
  QFile f(FilePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray damaged = QByteArray::fromStdString(kHeader + "1;0;02A7C3000001;sent\n2;0;02A7C3\n");
  f.write(damaged);
  f.close();
  OwedLines owed(Folder());
  std::string why;
  EXPECT_FALSE(owed.Load(&why));
  EXPECT_TRUE(owed.Lines().empty());
  EXPECT_NE(why.find("повреждён (строка 3)"), std::string::npos) << why;
  EXPECT_NE(why.find(FilePath().toStdString() + ".bad"), std::string::npos) << why;
  // Every byte kept for whoever looks at it; the program goes on without it.
  EXPECT_FALSE(QFile::exists(FilePath()));
  EXPECT_EQ(Contents(FilePath() + ".bad"), damaged);
}

// Two damaged files in turn: each is put aside under a name of its own, the
// first keeps its bytes, and the message names where each was kept.
TEST_F(OwedLinesInAFolder, EachDamagedFileIsKeptUnderANameOfItsOwn) {
  const QByteArray damaged[] = {QByteArray::fromStdString(kHeader + "1;0;02A7C3000001;se"),
                                QByteArray::fromStdString(kHeader + "2;0;zz\n")};
  const QString kept[] = {FilePath() + ".bad", FilePath() + ".bad.2"};
  for (int i = 0; i < 2; ++i) {
    QFile f(FilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged[i]);
    f.close();
    OwedLines owed(Folder());
    std::string why;
    EXPECT_FALSE(owed.Load(&why));
    EXPECT_NE(why.find("Он сохранён как " + kept[i].toStdString() + ". "), std::string::npos) << why;
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Contents(kept[i]), damaged[i]) << i;
  EXPECT_FALSE(QFile::exists(FilePath()));
}

using test_names::Lead;
using test_names::Way;
using test_names::WayName;

// Each name the file goes by, and each way: a link or a second name at it
// leading to a user's file is refused with a text naming the file, and the
// user's file keeps every byte. At the file's own name it is neither written
// through nor replaced, read, put aside nor removed; at the name a damaged
// file is put aside under, that name is passed over.
TEST(OwedLinesNames, ALinkOrASecondNameAtItsNamesIsRefusedAndTheUsersFileKeepsEveryByte) {
  const QByteArray mine = "a user's own lines\n";
  for (Way way : {Way::Link, Way::SecondName}) {
    SCOPED_TRACE(WayName(way));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const QString path = dir.filePath(QString::fromLatin1(kOwedLinesFile));
    const QString user = dir.filePath("user.txt");
    QFile u(user);
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    u.write(mine);
    u.close();
    const auto contents = [](const QString& p) {
      QFile f(p);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The name leads to the user's file as it did.
    const auto stillLeads = [&](const QString& name) {
      EXPECT_EQ(QFileInfo(name).isSymLink(), way == Way::Link) << name.toStdString();
      EXPECT_EQ(contents(name), mine) << name.toStdString();
      EXPECT_EQ(contents(user), mine);
    };
    std::string why;

    ASSERT_TRUE(Lead(way, user, path));
    OwedLines written(folder);
    written.Put(kSent);
    EXPECT_FALSE(written.Save(&why));
    EXPECT_NE(why.find(path.toStdString()), std::string::npos) << why;
    stillLeads(path);

    OwedLines read(folder);
    EXPECT_FALSE(read.Load(&why));
    EXPECT_TRUE(read.Lines().empty());
    EXPECT_NE(why.find(path.toStdString()), std::string::npos) << why;
    EXPECT_EQ(why.find(".bad"), std::string::npos) << why;
    EXPECT_FALSE(QFileInfo::exists(path + ".bad"));
    stillLeads(path);

    // A file read, then a link or a second name in its place: nothing owed
    // any more removes neither.
    ASSERT_TRUE(QFile::remove(path));
    OwedLines mineOnly(folder);
    mineOnly.Put(kSent);
    ASSERT_TRUE(mineOnly.Save(&why)) << why;
    OwedLines removed(folder);
    ASSERT_TRUE(removed.Load(&why)) << why;
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(Lead(way, user, path));
    removed.Remove(kSent.id);
    EXPECT_FALSE(removed.Save(&why));
    EXPECT_NE(why.find(path.toStdString()), std::string::npos) << why;
    stillLeads(path);

    // A damaged file is put aside past the name that leads elsewhere.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(Lead(way, user, path + ".bad"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray damaged = QByteArray::fromStdString(kHeader + "1;0;zz\n");
    f.write(damaged);
    f.close();
    OwedLines aside(folder);
    EXPECT_FALSE(aside.Load(&why));
    EXPECT_NE(why.find("Он сохранён как " + path.toStdString() + ".bad.2. "), std::string::npos) << why;
    EXPECT_EQ(contents(path + ".bad.2"), damaged);
    EXPECT_FALSE(QFileInfo::exists(path));
    stillLeads(path + ".bad");
  }
}

// The program killed in the middle of writing the file (its size limit
// reached, as a kill at that write): the file the next start reads is the
// old one, whole.
TEST_F(OwedLinesInAFolder, ASaveKilledInTheMiddleLeavesTheOldFileWhole) {
  OwedLines owed(Folder());
  owed.Put(kSent);
  owed.Put(kMarking);
  std::string why;
  ASSERT_TRUE(owed.Save(&why)) << why;
  const QByteArray old = Contents(FilePath());
  constexpr int kKilled = 86;
  const pid_t child = vx::testing::ForkAlone();
  if (child == 0) {
    std::signal(SIGXFSZ, [](int) { _exit(kKilled); });
    const rlimit size{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &size);
    OwedLines more(Folder());
    more.Load(nullptr);
    for (int id = 100; id < 300; ++id)
      more.Put({id, 0, {0x02, 0xA7, 0xC3, 0, 0, 0}, OwedLine::State::Sent, {}, {}, {}, 0, {}});
    more.Save(nullptr);
    _exit(0);
  }
  const int status = vx::testing::WaitForChild(child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilled) << "not killed in the middle: " << status;
  EXPECT_EQ(Contents(FilePath()), old);
  OwedLines again(Folder());
  ASSERT_TRUE(again.Load(&why)) << why;
  EXPECT_EQ(again.Lines(), (std::vector<OwedLine>{kSent, kMarking}));
}

}  // namespace
}  // namespace vx::macwriter
