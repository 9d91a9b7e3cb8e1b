/*
 * Tests of the help viewer against small compiled help files that ChmWriter builds, with every
 * file lying uncompressed in content section 0. HelpFixture writes one such file to a temporary
 * folder. The tests then open it through OpenChmArchive and ShowHelpFile, follow its links, and
 * check how missing, damaged or foreign files are reported through the message boxes that
 * MessageBoxScript records. Other tests cover topic paths, page decoding by character set, the
 * program-folder lookup, HelpScript's recording, and a window over an archive with no default
 * page. The damage cases patch bytes at offsets that ChmWriter names, so those constants must
 * track the layout Bytes() writes.
 */
#include "platform/ui/help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "platform/app/installation.h"
#include "platform/text/cp1251.h"
#include "platform/ui/message_box.h"
#include "support/print_qstring.h"

// Readable QStrings in failure messages.

namespace vx::ui {
namespace {

// The file's path follows the newline, so every check compares against kDamagedText + path.
const QString kDamagedText =
    QStringLiteral("Не удается прочитать файл справки: он поврежден или не является файлом справки.\n");

// Pages and the title are stored as Windows Cyrillic bytes, so UTF-8 literals are converted before
// they are added.
QByteArray Cp1251(const char* utf8) { return QByteArray::fromStdString(vx::text::Utf8ToCp1251(utf8)); }

// Writes a compiled help file whose files all lie uncompressed in content
// section 0: the ITSF header, header section 0, a directory of one PMGL
// chunk, then the files.
class ChmWriter {
 public:
  // files_ is keyed by path, so a second Add for the same path replaces the first.
  void Add(const std::string& path, const QByteArray& bytes) { files_[path] = bytes; }
  // The directory gives `length` for the file at `path`, whatever it holds.
  void ClaimLength(const std::string& path, uint64_t length) { claimed_[path] = length; }
  // The "#SYSTEM" file naming the default page and the title.
  void System(const QByteArray& defaultPage, const QByteArray& title) {
    // A leading 32-bit value of 3, then records of code, length and data; the length counts the
    // terminating zero, so "outline_0.htm" (13 bytes) is written with a length of 14.
    QByteArray s;
    Put32(s, 3);
    auto record = [&s](int code, const QByteArray& data) {
      Put16(s, code);
      Put16(s, static_cast<int>(data.size()) + 1);
      s += data;
      s += '\0';
    };
    record(2, defaultPage);
    record(3, title);
    Add("/#SYSTEM", s);
  }

  // False when the file cannot be opened or when fewer bytes are written than Bytes() built.
  bool Write(const QString& path) const {
    const QByteArray file = Bytes();
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
  }

  // Where the header keeps the directory's offset, and where the directory
  // header keeps the size of its chunks.
  static constexpr int kDirectoryOffsetAt = 0x48;
  // Header of 0x60 bytes plus the 0x18-byte block after it: the ITSP directory header starts at
  // 0x78, which is also the dirOffset that Bytes() writes.
  static constexpr int kDirectory = 0x60 + 0x18;
  // The fifth 32-bit value of the ITSP header, after "ITSP", 1 and 0x54; this is where Bytes()
  // writes kChunk.
  static constexpr int kChunkSizeAt = kDirectory + 0x10;
  // The ITSP header is 0x54 bytes ("ITSP", twelve 32-bit values, 16 filler bytes, four more
  // values), so the single PMGL chunk follows it directly.
  static constexpr int kChunkAt = kDirectory + 0x54;
  // The 32-bit free-space count right after the "PMGL" signature.
  static constexpr int kFreeSpaceAt = kChunkAt + 4;

  // Files are sorted case-insensitively, and their bytes are laid end to end in that order. Each
  // directory entry holds the name's encoded length, the name, section 0, the offset into the
  // content and the length (the claimed one if any). With two files of 10 and 4 bytes, the second
  // entry gets offset 10.
  QByteArray Bytes() const {
    constexpr int kChunk = 0x1000;
    // files_ orders names by byte, but the directory needs the case-insensitive order that the
    // test of "/OUTLINE_11.HTM" relies on, hence the separate sort.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) names.push_back(name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    QByteArray content, entries;
    for (const std::string& name : names) {
      const QByteArray& bytes = files_.at(name);
      PutEncInt(entries, name.size());
      entries += QByteArray::fromStdString(name);
      PutEncInt(entries, 0);  // section 0: uncompressed
      PutEncInt(entries, content.size());
      PutEncInt(entries, claimed_.count(name) ? claimed_.at(name) : uint64_t(bytes.size()));
      content += bytes;
    }
    QByteArray chunk("PMGL");
    // 0x14 is the chunk header: "PMGL" and four 32-bit values. The entries must fit in one chunk,
    // because the resize below to kChunk - 2 cuts off anything past it.
    Put32(chunk, static_cast<uint32_t>(kChunk - 0x14 - entries.size()));  // free space
    Put32(chunk, 0);
    Put32(chunk, 0xFFFFFFFF);  // no previous chunk
    Put32(chunk, 0xFFFFFFFF);  // no next chunk
    chunk += entries;
    chunk.resize(kChunk - 2, '\0');
    // The last two bytes hold the entry count, which makes the chunk exactly kChunk bytes.
    Put16(chunk, static_cast<int>(names.size()));

    QByteArray itsp("ITSP");
    // The fourth value is the chunk size that kChunkSizeAt points at; the second matches the
    // 0x54-byte header length.
    for (uint32_t v : {1u, 0x54u, 0x0Au, uint32_t(kChunk), 2u, 1u, 0xFFFFFFFFu, 0u, 0u, 0xFFFFFFFFu, 1u, 0x419u})
      Put32(itsp, v);
    itsp += QByteArray(16, '\x6A');
    for (uint32_t v : {0x54u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}) Put32(itsp, v);

    // Example: dirLength is 0x54 + 0x1000 = 0x1054, so the content begins at 0x78 + 0x1054 =
    // 0x10CC.
    const uint64_t dirOffset = 0x60 + 0x18;
    const uint64_t dirLength = itsp.size() + chunk.size();
    const uint64_t dataOffset = dirOffset + dirLength;
    QByteArray file("ITSF");
    for (uint32_t v : {3u, 0x60u, 1u, 0u, 0x419u}) Put32(file, v);
    file += QByteArray(32, '\x10');
    // The third of these five values lands at 0x48 (kDirectoryOffsetAt); the first two give where
    // the 0x18-byte block starts and its size.
    for (uint64_t v : {uint64_t(0x60), uint64_t(0x18), dirOffset, dirLength, dataOffset}) Put64(file, v);
    QByteArray section0;
    Put32(section0, 0x1FE);
    Put32(section0, 0);
    // dataOffset plus the content's size equals the whole file's length.
    Put64(section0, dataOffset + content.size());
    Put64(section0, 0);
    file += section0 + itsp + chunk + content;
    return file;
  }

 private:
  // Little-endian 16-bit value, low byte first.
  static void Put16(QByteArray& b, int v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
  }
  // Little-endian 32-bit value.
  static void Put32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  }
  // Little-endian 64-bit value.
  static void Put64(QByteArray& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b += char((v >> (8 * i)) & 0xFF);
  }
  // Big-endian groups of seven bits, the high bit set on all but the last.
  static void PutEncInt(QByteArray& b, uint64_t v) {
    // Example: 300 is 2·128 + 44, giving the bytes 0x82 then 0x2C; 0 gives a single 0x00.
    QByteArray groups;
    groups.prepend(char(v & 0x7F));
    for (v >>= 7; v; v >>= 7) groups.prepend(char(0x80 | (v & 0x7F)));
    b += groups;
  }
  // A path in claimed_ overrides only the length written in the directory; the bytes stored in the
  // content stay the real ones.
  std::map<std::string, QByteArray> files_;
  std::map<std::string, uint64_t> claimed_;
};

// Overwrites in place, little-endian; at + 8 must lie within b.
void Patch64(QByteArray& b, int at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Overwrites in place, little-endian; at + 4 must lie within b.
void Patch32(QByteArray& b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The files this process has open.
int OpenFiles() { return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size()); }

// A 4×4 red image encoded as PNG in memory; it serves both as a stored file and as the bytes a
// read must return.
QByteArray Png() {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A help file like the program's: Windows Cyrillic pages linking to each
// other, a picture, a default page and a title.
struct HelpFixture : ::testing::Test {
  // outline_10 names its charset, outline_0 does not, and outline_11 is stored as the literal's
  // own bytes without conversion to Cp1251, so decoding is exercised three ways.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ChmWriter chm;
    chm.System("outline_0.htm", Cp1251("Справка АРМ"));
    chm.Add("/outline_0.htm", Cp1251("<html><body><p>Начало</p></body></html>"));
    chm.Add("/outline_10.htm",
            Cp1251("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                   "</head><body><p>Объект</p><a href=\"outline_11.htm\">Приборы</a><img src=\"img/plan.png\">"
                   "</body></html>"));
    chm.Add("/outline_11.htm", QByteArray("<html><body><p>Прибор</p></body></html>"));
    chm.Add("/img/plan.png", Png());
    path = dir.filePath("Help.chm");
    ASSERT_TRUE(chm.Write(path));
  }
  // Deleting the current window keeps a later ShowHelpFile from finding and reusing it.
  void TearDown() override {
    if (HelpWindow* w = CurrentHelpWindow()) delete w;
  }
  QTemporaryDir dir;
  QString path;
};

TEST_F(HelpFixture, TheArchiveReadsPagesDefaultPageAndTitle) {
  const auto chm = OpenChmArchive(path);
  ASSERT_NE(chm, nullptr);
  EXPECT_EQ(chm->DefaultPage(), "outline_0.htm");
  EXPECT_EQ(chm->Title(), "Справка АРМ");
  ASSERT_TRUE(chm->Read("/outline_11.htm").has_value());
  EXPECT_EQ(*chm->Read("/outline_11.htm"), QByteArray("<html><body><p>Прибор</p></body></html>"));
  EXPECT_TRUE(chm->Read("/OUTLINE_11.HTM").has_value()) << "names compare case-insensitively";
  EXPECT_EQ(chm->Read("/img/plan.png"), Png());
  EXPECT_FALSE(chm->Read("/outline_99.htm").has_value());
}

// A path that does not exist, a short text file, and a folder.
TEST_F(HelpFixture, FilesThatAreNoHelpFilesAreNotOpened) {
  EXPECT_EQ(OpenChmArchive(dir.filePath("missing.chm")), nullptr);
  QFile text(dir.filePath("text.chm"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("это не справка");
  text.close();
  EXPECT_EQ(OpenChmArchive(text.fileName()), nullptr);
  EXPECT_EQ(OpenChmArchive(dir.path()), nullptr);
}

// The image is looked up by the page's relative URL, so the browser has to resolve "img/plan.png"
// from inside the archive.
TEST_F(HelpFixture, F1ShowsTheTopicPageWithItsPicture) {
  HelpWindow* window = ShowHelpFile(nullptr, path, "outline_10.htm");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Справка АРМ");
  EXPECT_EQ(window->CurrentPage(), "/outline_10.htm");
  const QString text = window->Browser()->toPlainText();
  EXPECT_TRUE(text.contains("Объект")) << text.toStdString();
  EXPECT_TRUE(text.contains("Приборы"));
  const QVariant picture = window->Browser()->document()->resource(QTextDocument::ImageResource, QUrl("img/plan.png"));
  EXPECT_FALSE(picture.isNull()) << "the picture comes out of the help file";
}

TEST_F(HelpFixture, LinksLeadToOtherPagesOfTheFile) {
  HelpWindow* window = ShowHelpFile(nullptr, path, "outline_10.htm");
  ASSERT_NE(window, nullptr);
  QTextBrowser* browser = window->Browser();
  // The keyboard way of following a link: Tab to it, Enter.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(browser, &tab);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(browser, &enter);
  EXPECT_EQ(window->CurrentPage(), "/outline_11.htm");
  EXPECT_TRUE(browser->toPlainText().contains("Прибор"));
  // Going back must restore the page and also update CurrentPage.
  browser->backward();
  EXPECT_EQ(window->CurrentPage(), "/outline_10.htm");
}

TEST_F(HelpFixture, TopicsAsTheProgramNamesThem) {
  HelpWindow* window = ShowHelpFile(nullptr, path, "");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->CurrentPage(), "/outline_0.htm") << "no topic: the default page";
  // A leading backslash and a "#plan" fragment both resolve to the plain page path.
  EXPECT_TRUE(window->ShowPage("\\outline_11.htm"));
  EXPECT_EQ(window->CurrentPage(), "/outline_11.htm");
  EXPECT_TRUE(window->ShowPage("outline_10.htm#plan"));
  EXPECT_EQ(window->CurrentPage(), "/outline_10.htm");
}

TEST_F(HelpFixture, AMissingPageIsReportedInTheWindow) {
  HelpWindow* window = ShowHelpFile(nullptr, path, "outline_99.htm");
  ASSERT_NE(window, nullptr);
  // After a failed page CurrentPage is empty, but the window stays usable.
  EXPECT_EQ(window->CurrentPage(), "");
  EXPECT_EQ(window->Browser()->toPlainText(),
            "Страница \"outline_99.htm\" не найдена в файле справки \"" + path + "\".");
  EXPECT_TRUE(window->ShowPage("outline_11.htm")) << "the window still works";
}

TEST_F(HelpFixture, OneHelpWindowPerFileAndOwner) {
  QWidget owner;
  // The same owner and the same file give back the same window, now showing the new topic.
  HelpWindow* first = ShowHelpFile(&owner, path, "outline_10.htm");
  HelpWindow* again = ShowHelpFile(&owner, path, "outline_11.htm");
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->CurrentPage(), "/outline_11.htm");
  EXPECT_EQ(again->parentWidget(), &owner) << "owned by the window that asked";
  const QString other = dir.filePath("HelpFile.chm");
  ASSERT_TRUE(QFile::copy(path, other));
  // A different file gets its own window, which becomes the current one.
  HelpWindow* second = ShowHelpFile(&owner, other, "outline_0.htm");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FileName(), other);
  EXPECT_EQ(CurrentHelpWindow(), second);
}

TEST_F(HelpFixture, MissingOrUnreadableFilesAreReportedInAMessageBox) {
  // Records boxes instead of showing them, so a test can check their text, icon and title.
  MessageBoxScript boxes;
  const QString missing = dir.filePath("Help/HelpFile.chm");
  EXPECT_EQ(ShowHelpFile(nullptr, missing, "outline_32.htm"), nullptr);
  QFile broken(dir.filePath("broken.chm"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(QByteArray(200, 'x'));
  broken.close();
  EXPECT_EQ(ShowHelpFile(nullptr, broken.fileName(), "outline_0.htm"), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Файл справки не найден: справка не входит в поставку программы.\n" + missing);
  EXPECT_EQ(boxes.Shown()[0].icon, vbExclamation);
  EXPECT_EQ(boxes.Shown()[0].title, ApplicationTitle());
  EXPECT_EQ(boxes.Shown()[1].text, kDamagedText + broken.fileName());
  EXPECT_EQ(CurrentHelpWindow(), nullptr);
}

// A help file put under the program folder is outside input: whatever its
// directory claims, F1 says the file cannot be read and the program goes on
// with the file closed again.
TEST_F(HelpFixture, DamagedOrForeignFilesAreReportedAndClosed) {
  // Builds a small valid file; an optional change is applied to the writer before Bytes().
  const auto made = [](const std::function<void(ChmWriter&)>& change = {}) {
    ChmWriter chm;
    chm.System("outline_0.htm", Cp1251("Справка АРМ"));
    chm.Add("/outline_0.htm", QByteArray("<p>Начало</p>"));
    chm.Add("/outline_10.htm", QByteArray("<p>Объект</p>"));
    if (change) change(chm);
    return chm.Bytes();
  };
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // 2^62 bytes, far beyond any file.
  QByteArray hugeSystem = made([](ChmWriter& c) { c.ClaimLength("/#SYSTEM", uint64_t(1) << 62); });
  // Just under 2^31 bytes, beyond this file's end.
  QByteArray systemPastEnd = made([](ChmWriter& c) { c.ClaimLength("/#SYSTEM", 0x7FFFFFF0); });
  QByteArray pagePastEnd = made([](ChmWriter& c) { c.ClaimLength("/outline_10.htm", 5000); });
  QByteArray truncated = made();
  truncated.chop(8);
  // The chunk starts at kDirectory + 0x54, so this cuts the file 40 bytes into it.
  QByteArray inDirectory = made().left(ChmWriter::kDirectory + 0x54 + 40);
  // The first 0x60 bytes are the ITSF header alone.
  QByteArray headerOnly = made().left(0x60);
  QByteArray directoryPastEnd = made();
  // Moves the directory 0x1000 bytes past the end of the file.
  Patch64(directoryPastEnd, ChmWriter::kDirectoryOffsetAt, directoryPastEnd.size() + 0x1000);
  QByteArray noChunkSize = made();
  Patch32(noChunkSize, ChmWriter::kChunkSizeAt, 0);
  QByteArray hugeChunks = made();
  Patch32(hugeChunks, ChmWriter::kChunkSizeAt, 0xFFFFFFF0);
  QByteArray freeSpace = made();
  Patch32(freeSpace, ChmWriter::kFreeSpaceAt, 0x7FFFFFFF);
  QByteArray unknownChunk = made();
  unknownChunk.replace(ChmWriter::kChunkAt, 4, "PMGX");
  const Case cases[] = {
      {"the #SYSTEM entry claims a huge length", hugeSystem},
      {"the #SYSTEM entry runs past the end", systemPastEnd},
      {"a page runs past the end", pagePastEnd},
      {"the file is cut short", truncated},
      {"the file is cut inside its directory", inDirectory},
      {"the file is a header alone", headerOnly},
      {"the directory lies past the end", directoryPastEnd},
      {"directory chunks of no size", noChunkSize},
      {"directory chunks larger than the file", hugeChunks},
      {"a chunk claims more free space than it has", freeSpace},
      {"a directory chunk of no known kind", unknownChunk},
      {"a text file", QByteArray("это не справка")},
      {"an empty file", QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.filePath("damaged.chm");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.bytes);
    out.close();
    // The count of open descriptors is taken before and after, to show the damaged file is closed
    // again.
    const int open = OpenFiles();
    MessageBoxScript boxes;
    HelpWindow* window = nullptr;
    EXPECT_NO_THROW(window = ShowHelpFile(nullptr, file, "outline_10.htm"));
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(CurrentHelpWindow(), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, kDamagedText + file);
    EXPECT_EQ(boxes.Shown()[0].icon, vbExclamation);
    EXPECT_EQ(OpenFiles(), open) << "the file is closed again";
  }
  // The program goes on: a sound file still opens.
  EXPECT_NE(ShowHelpFile(nullptr, path, "outline_10.htm"), nullptr);
}

TEST(HelpTest, TheHelpFileIsLookedForUnderTheProgramFolder) {
  const QString expected = QString::fromStdString(vx::app::ProgramFolder()) + "/Help/Help.chm";
  // A real file at that path would open, and the not-found box checked below would never appear.
  if (QFile::exists(expected)) GTEST_SKIP() << "a help file lies beside the tests";
  MessageBoxScript boxes;
  // A relative path with backslashes is resolved under the program folder with forward slashes.
  ShowHelp(nullptr, "\\Help\\Help.chm", "outline_0.htm");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Файл справки не найден: справка не входит в поставку программы.\n" + expected);
}

TEST(HelpTest, AScriptRecordsTheRequestsAndOpensNothing) {
  // While the script exists, requests are recorded, nothing opens and ShowHelpFile returns
  // nullptr. Recorded files lose a leading backslash and have backslashes turned into slashes.
  HelpScript script;
  ShowHelp(nullptr, "\\Help\\Help.chm", "outline_19.htm");
  ShowHelp(nullptr, "Help/HelpFile.chm", "outline_32.htm");
  EXPECT_EQ(ShowHelpFile(nullptr, "/opt/x/Help.chm", ""), nullptr);
  ASSERT_EQ(script.Shown().size(), 3u);
  EXPECT_EQ(script.Shown()[0].file, "Help/Help.chm");
  EXPECT_EQ(script.Shown()[0].topic, "outline_19.htm");
  EXPECT_EQ(script.Shown()[1].file, "Help/HelpFile.chm");
  EXPECT_EQ(script.Shown()[2].file, "/opt/x/Help.chm");
  EXPECT_EQ(CurrentHelpWindow(), nullptr);
}

TEST(HelpTest, PagePathsOfTopics) {
  struct Case {
    QString topic;
    QString path;
  };
  const Case cases[] = {
      {"outline_10.htm", "/outline_10.htm"},
      {"/outline_10.htm", "/outline_10.htm"},
      {"\\dir\\page.htm#part", "/dir/page.htm"},
      {" outline_0.htm ", "/outline_0.htm"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic.toStdString());
    // Backslashes become slashes, a leading slash is added, the fragment and surrounding spaces
    // go, and an empty topic stays empty.
    EXPECT_EQ(HelpPagePath(c.topic), c.path);
  }
}

TEST(HelpTest, PageTextsAreDecodedByTheirCharacterSet) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString text;
  };
  const Case cases[] = {
      {"named windows-1251", Cp1251("<meta charset=\"windows-1251\">Справка"),
       "<meta charset=\"windows-1251\">Справка"},
      {"named utf-8", QByteArray("<meta charset=utf-8>Справка"), "<meta charset=utf-8>Справка"},
      {"named koi8-r", QByteArray("<meta charset=koi8-r>\xF3\xD0\xD2\xC1\xD7\xCB\xC1"), "<meta charset=koi8-r>Справка"},
      {"unnamed, reads as UTF-8", QByteArray("Справка"), "Справка"},
      {"unnamed, Windows Cyrillic", Cp1251("Справка"), "Справка"},
      {"byte order mark", QByteArray("\xEF\xBB\xBFСправка"), "Справка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text without a named charset is tried as UTF-8 and otherwise read as Windows Cyrillic; a
    // UTF-8 byte order mark is removed.
    EXPECT_EQ(DecodeHelpText(c.bytes), c.text);
  }
}

// An archive that lacks a default page, as a hand-made help file may.
class NoDefaultArchive : public HelpArchive {
 public:
  // Compares case-insensitively, so the topic "A.HTM" finds "/a.htm".
  std::optional<QByteArray> Read(const QString& path) const override {
    if (path.compare("/a.htm", Qt::CaseInsensitive) == 0) return QByteArray("<p>A</p>");
    return std::nullopt;
  }
  QString DefaultPage() const override { return {}; }
  QString Title() const override { return {}; }
};

TEST(HelpTest, AFileWithoutDefaultPageSaysSoWhenNoTopicIsNamed) {
  HelpWindow window(std::make_unique<NoDefaultArchive>(), "/opt/x/Help.chm");
  // An empty title from the archive leaves the window titled "Справка".
  EXPECT_EQ(window.windowTitle(), "Справка");
  EXPECT_FALSE(window.ShowPage(""));
  EXPECT_EQ(window.Browser()->toPlainText(), "В файле справки \"/opt/x/Help.chm\" не указана начальная страница.");
  EXPECT_TRUE(window.ShowPage("A.HTM"));
  EXPECT_EQ(window.Browser()->toPlainText(), "A");
}

}  // namespace
}  // namespace vx::ui
