// The scheme picture and the notes of the program folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "fwupdate/program_files.h"
#include "support/print_qstring.h"

namespace vx::fwupdate {
namespace {

// The cases show the rules. Each of "\r\n", "\r" and "\n" ends a line, every output line ends with
// "\n" including a last line written without an end, and empty input gives empty text. The CP1251
// row checks the decoding of non-ASCII bytes.
TEST(NotesText, TakesEveryLineWhateverItsEnd) {
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"", ""},
      {"\r\n", "\n"},
      {"one\r\ntwo\r\n", "one\ntwo\n"},
      {"one\r\ntwo", "one\ntwo\n"},  // the last line without its end
      {"one\rtwo\r", "one\ntwo\n"},
      {"one\ntwo\n", "one\ntwo\n"},  // written on Linux
      {"one\r\n\r\nthree", "one\n\nthree\n"},
      {"\xcf\xf0\xee\xf8\xe8\xe2\xea\xe0 \xb8\xbb\r\n", "Прошивка ё»\n"},  // CP1251
  };
  for (const auto& c : cases) EXPECT_EQ(NotesText(c.bytes), c.text) << c.bytes.toStdString();
}

// ReadNotes reads "!readmeu.txt" in the given folder. It gives "" both when the file is missing
// and when a folder has that name.
TEST(ReadNotes, GivesNothingForAMissingOrUnreadableFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_EQ(ReadNotes(dir.path()), "");
  // A folder where the file should be cannot be read as one.
  ASSERT_TRUE(QDir(dir.path()).mkdir("!readmeu.txt"));
  EXPECT_EQ(ReadNotes(dir.path()), "");
}

TEST(ReadNotes, ReadsTheNotesFileOfTheProgramFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.path() + "/!readmeu.txt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\xd1\xf5\xe5\xec\xe0\r\nCOM1");
  f.close();
  // The CRLF becomes "\n", and the last line, written without an end, gains one.
  EXPECT_EQ(ReadNotes(dir.path()), "Схема\nCOM1\n");
}

// Each picture is a 40×30 image in a single colour, and Loaded samples its centre pixel at (20,
// 15). Near allows each channel to differ by under 16, because a JPEG does not keep colours
// exactly.
class SchemePicture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void Save(const char* name, QColor colour, const char* format) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(dir_.path() + "/" + name, format));
  }
  void Write(const char* name, const QByteArray& bytes) {
    QFile f(dir_.path() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The colour of the loaded picture; invalid when none loaded.
  QColor Loaded() const {
    const QPixmap p = LoadSchemePicture(dir_.path());
    return p.isNull() ? QColor() : p.toImage().pixelColor(20, 15);
  }
  static bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
           std::abs(a.blue() - b.blue()) < 16;
  }
  QTemporaryDir dir_;
};

TEST_F(SchemePicture, IsEmptyWithoutAFile) { EXPECT_FALSE(Loaded().isValid()); }

TEST_F(SchemePicture, IsTheJpegWhenOnlyItExists) {
  Save("shema.jpg", Qt::red, "JPG");
  EXPECT_TRUE(Near(Loaded(), Qt::red));
}

// When both files can be read, the bitmap wins.
TEST_F(SchemePicture, IsTheBitmapWhenBothExist) {
  Save("shema.jpg", Qt::red, "JPG");
  Save("shema.bmp", Qt::blue, "BMP");
  EXPECT_TRUE(Near(Loaded(), Qt::blue));
}

// An unreadable bitmap does not hide a readable JPEG.
TEST_F(SchemePicture, KeepsTheJpegWhenTheBitmapCannotBeRead) {
  Save("shema.jpg", Qt::red, "JPG");
  Write("shema.bmp", "BM not really a bitmap");
  EXPECT_TRUE(Near(Loaded(), Qt::red));
}

// A PNG saved as "shema.jpg" still loads, so the format is taken from the bytes and not from the
// extension.
TEST_F(SchemePicture, IsReadByContentWhateverTheName) {
  Save("shema.jpg", Qt::green, "PNG");
  EXPECT_TRUE(Near(Loaded(), Qt::green));
}

// The JPEG is 100 bytes of 0xff, and the bitmap's name is taken by a folder. With neither
// readable, the picture is null.
TEST_F(SchemePicture, IsEmptyWhenNoFileCanBeRead) {
  Write("shema.jpg", QByteArray(100, '\xff'));
  ASSERT_TRUE(QDir(dir_.path()).mkdir("shema.bmp"));
  EXPECT_FALSE(Loaded().isValid());
}

}  // namespace
}  // namespace vx::fwupdate
