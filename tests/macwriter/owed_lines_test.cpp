// The lines the write log is owed, kept in a file of their own beside it:
// written whole and read back as written, removed once nothing is owed, and
// a file that does not read as such refused whole and put aside.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "macwriter/owed_lines.h"

namespace vx::macwriter {
namespace {

const std::string kHeader = "Torvel: строки журнала записи, которые ещё не дописаны\n";

const OwedLine kSent{1, 0, {0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01}, OwedLine::State::Sent, {}, {}, {}};
const OwedLine kMarking{16777215, 2, {0x02, 0xA7, 0xC3, 0xFF, 0xFF, 0xFF}, OwedLine::State::Marking, "748", {}, {}};

TEST(OwedLinesFile, ReadsBackWhatItWrote) {
  const std::string text = FormatOwedLines({kSent, kMarking});
  EXPECT_EQ(text, kHeader + "1;0;02A7C3000001;sent\n16777215;2;02A7C3FFFFFF;marking;748\n");
  const auto back = ParseOwedLines(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<OwedLine>{kSent, kMarking}));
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
      {"a transaction not a number", kHeader + "1;0;02A7C3000001;marking;7a\n", 2},
      {"a sent address with a transaction", kHeader + "1;0;02A7C3000001;sent;748\n", 2},
      {"a field more", kHeader + "1;0;02A7C3000001;marking;748;x\n", 2},
      {"CR LF", kHeader + "1;0;02A7C3000001;sent\r\n", 2},
      {"an empty line", kHeader + "1;0;02A7C3000001;sent\n\n", 3},
      {"one address twice", kHeader + "1;0;02A7C3000001;sent\n1;0;02A7C3000001;marking;9\n", 3},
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

}  // namespace
}  // namespace vx::macwriter
