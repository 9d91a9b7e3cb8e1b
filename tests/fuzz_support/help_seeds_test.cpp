// The help_file fuzz target's seeds (fuzz/support/help_seeds.py): every seed
// within the fuzz runs' input size (4096 bytes), a help file the reader
// opens whose files read as in the help file it was made from, or an LZX
// stream that decodes; the help files the script writes, of any number of
// names, with an index that leads to each name as a reader that searches
// the index finds it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/help.h"
#include "platform/ui/help_chm.h"

namespace vx::ui {
namespace {

constexpr qsizetype kMaxSeed = 4096;  // scripts/fuzz: -max_len
const QString kScripts = QStringLiteral(VX_SOURCE_DIR "/fuzz/support");

struct PythonRun {
  int code = -1;
  QString output;  // standard output and error
};

// python3 with `arguments`, to its end.
PythonRun Python(const QStringList& arguments) {
  QProcess python;
  python.setProcessChannelMode(QProcess::MergedChannels);
  python.start(QStringLiteral("python3"), arguments);
  PythonRun run;
  if (!python.waitForFinished(300000)) return run;
  run.output = QString::fromUtf8(python.readAll());
  run.code = python.exitStatus() == QProcess::NormalExit ? python.exitCode() : -1;
  return run;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<QIODevice> Device(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

std::unique_ptr<QIODevice> FileDevice(const QString& path) {
  auto file = std::make_unique<QFile>(path);
  file->open(QIODevice::ReadOnly);
  return file;
}

std::uint32_t Le32(const QByteArray& b, qsizetype at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

std::uint64_t EncInt(const QByteArray& b, qsizetype& at) {
  std::uint64_t v = 0;
  for (;;) {
    const auto c = static_cast<std::uint8_t>(b[at++]);
    v = (v << 7) | (c & 0x7F);
    if (!(c & 0x80)) return v;
  }
}

// The directory of a help file as a reader that searches its index sees it:
// from the header's root chunk, down the index chunks ("PMGI": the first
// name of each chunk below and its number) to the listing chunk that holds
// a name.
class IndexWalk {
 public:
  explicit IndexWalk(const QByteArray& file) : file_(file) {
    dir_ = static_cast<qsizetype>(Le32(file, 0x48));
    chunk_ = Le32(file, dir_ + 0x10);
    depth_ = Le32(file, dir_ + 0x18);
    root_ = static_cast<std::int32_t>(Le32(file, dir_ + 0x1C));
    head_ = static_cast<std::int32_t>(Le32(file, dir_ + 0x20));
    chunks_ = Le32(file, dir_ + 0x2C);
    first_ = dir_ + Le32(file, dir_ + 8);
  }

  // The number of index levels passed on the way to `name`, or nothing
  // when the way does not lead to it.
  std::optional<std::uint32_t> Find(const QString& name) const {
    std::int32_t chunk = root_ >= 0 ? root_ : head_;
    for (std::uint32_t levels = 0; chunk >= 0 && static_cast<std::uint32_t>(chunk) < chunks_; ++levels) {
      const QByteArray c = file_.mid(first_ + static_cast<qsizetype>(chunk) * chunk_, chunk_);
      const bool index = c.startsWith("PMGI");
      if (!index && !c.startsWith("PMGL")) return std::nullopt;
      const qsizetype end = c.size() - static_cast<qsizetype>(Le32(c, 4));
      qsizetype at = index ? 8 : 0x14;
      std::int32_t below = -1;
      while (at < end) {
        const auto length = static_cast<qsizetype>(EncInt(c, at));
        const QString entry = QString::fromUtf8(c.mid(at, length));
        at += length;
        if (index) {
          const auto number = static_cast<std::int32_t>(EncInt(c, at));
          if (entry.compare(name, Qt::CaseInsensitive) > 0) break;
          below = number;
        } else {
          for (int i = 0; i < 3; ++i) EncInt(c, at);
          if (entry.compare(name, Qt::CaseInsensitive) == 0) return levels;
        }
      }
      if (!index) return std::nullopt;
      chunk = below;
    }
    return std::nullopt;
  }
  std::uint32_t Depth() const { return depth_; }
  std::uint32_t Chunks() const { return chunks_; }

 private:
  const QByteArray& file_;
  qsizetype dir_ = 0, first_ = 0;
  std::uint32_t chunk_ = 0, depth_ = 0, chunks_ = 0;
  std::int32_t root_ = -1, head_ = -1;
};

// A help file of stored pages written by the script's own writer: one
// listing chunk, many, and many more than one index chunk can list.
TEST(HelpSeeds, AHelpFileOfAnyNumberOfNamesHasAnIndexThatLeadsToEachName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (int pages : {1, 30, 3000, 12000}) {
    SCOPED_TRACE(pages);
    const QString path = dir.filePath(QStringLiteral("pages.chm"));
    const PythonRun made = Python(
        {QStringLiteral("-c"),
         QStringLiteral("import sys; sys.path.insert(0, sys.argv[1]); import help_seeds as h; n = int(sys.argv[2]); "
                        "files = [('/#SYSTEM', h.system_file(b'topics/p00000.htm', b'T'))] + "
                        "[('/topics/p%05d.htm' % i, b'<p>%d</p>' % i) for i in range(n)]; "
                        "open(sys.argv[3], 'wb').write(h.write_chm(files))"),
         kScripts, QString::number(pages), path});
    ASSERT_EQ(made.code, 0) << made.output.toStdString();
    const QByteArray file = FileBytes(path);
    const std::unique_ptr<ChmFile> chm = ChmFile::Open(Device(file));
    ASSERT_NE(chm, nullptr);
    ASSERT_EQ(chm->Names().size(), pages + 1);
    const IndexWalk index(file);
    std::set<std::uint32_t> levels;
    for (int i = 0; i < pages; ++i) {
      const QString name = QStringLiteral("/topics/p%1.htm").arg(i, 5, 10, QLatin1Char('0'));
      ASSERT_EQ(chm->Read(name), QStringLiteral("<p>%1</p>").arg(i).toLatin1()) << name.toStdString();
      const auto found = index.Find(name);
      ASSERT_TRUE(found) << name.toStdString();
      levels.insert(*found);
    }
    ASSERT_TRUE(index.Find(QStringLiteral("/#SYSTEM")));
    EXPECT_FALSE(index.Find(QStringLiteral("/topics/p99999.htm")));
    // Every name lies as deep as the header says the index is.
    EXPECT_EQ(levels, std::set<std::uint32_t>{index.Depth() - 1});
    if (pages >= 3000) {
      EXPECT_GE(index.Depth(), 3u);
    }
  }
}

// The seeds of help files made by chmcmd: of 200 short pages, of 400
// pages, of a few long ones. Each seed the script writes fits; a file whose
// first compressed frame cannot fit gives no seed, and the script says so.
TEST(HelpSeeds, EachSeedFitsTheRunsInputAndReadsAsItsHelpFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList sources = {QStringLiteral(VX_SOURCE_DIR "/tests/fuzz_support/data/short_pages.chm"),
                               QStringLiteral(VX_SOURCE_DIR "/tests/platform/data/many_pages.chm"),
                               QStringLiteral(VX_SOURCE_DIR "/tests/platform/data/lzx_help.chm")};
  const PythonRun run = Python(QStringList{kScripts + QStringLiteral("/help_seeds.py"), dir.path()} + sources);
  ASSERT_EQ(run.code, 0) << run.output.toStdString();
  const QStringList written = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(written, (QStringList{"many_pages-lzx.bin", "short_pages-lzx.bin", "short_pages.bin", "stored.bin"}));
  for (const char* none : {"no seed many_pages.bin", "no seed lzx_help.bin", "no seed lzx_help-lzx.bin"})
    EXPECT_TRUE(run.output.contains(QString::fromUtf8(none))) << none << "\n" << run.output.toStdString();

  for (const QString& name : written) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray seed = FileBytes(dir.filePath(name));
    ASSERT_FALSE(seed.isEmpty());
    EXPECT_LE(seed.size(), kMaxSeed);
    if (seed[0] & 1) {
      // An LZX stream: the window, the last frame's length, its frames.
      LzxDecoder decoder(15 + static_cast<std::uint8_t>(seed[1]) % 7);
      const std::size_t last = 1 + (static_cast<std::uint8_t>(seed[2]) | static_cast<std::uint8_t>(seed[3]) << 8);
      std::vector<std::uint8_t> out(LzxDecoder::kFrameSize);
      qsizetype at = 4;
      int frames = 0;
      while (at < seed.size()) {
        ASSERT_LE(at + 2, seed.size());
        const qsizetype length = static_cast<std::uint8_t>(seed[at]) | static_cast<std::uint8_t>(seed[at + 1]) << 8;
        at += 2;
        ASSERT_LE(at + length, seed.size());
        const bool isLast = at + length == seed.size();
        if (frames++ % 2 == 0) decoder.Reset();
        EXPECT_TRUE(decoder.DecodeFrame(reinterpret_cast<const std::uint8_t*>(seed.constData() + at),
                                        static_cast<std::size_t>(length), out.data(), isLast ? last : out.size()))
            << "frame " << frames;
        at += length;
      }
      EXPECT_GE(frames, 1);
      continue;
    }
    const QByteArray help = seed.mid(1);
    const std::unique_ptr<ChmFile> chm = ChmFile::Open(Device(help));
    ASSERT_NE(chm, nullptr);
    const IndexWalk index(help);
    for (const QString& listed : chm->Names()) EXPECT_TRUE(index.Find(listed)) << listed.toStdString();
    if (name == QLatin1String("stored.bin")) continue;
    // The one help file of the sources whose seed holds compressed pages.
    const std::unique_ptr<ChmFile> source = ChmFile::Open(FileDevice(sources[0]));
    ASSERT_NE(source, nullptr);
    // The seed's files read as the help file's (its #SYSTEM is its own,
    // naming the same start page and title), a compressed page among them.
    int pages = 0;
    for (const QString& listed : chm->Names()) {
      if (listed == QLatin1String("/#SYSTEM")) continue;
      ASSERT_TRUE(source->Holds(listed)) << listed.toStdString();
      const std::optional<QByteArray> bytes = chm->Read(listed);
      ASSERT_TRUE(bytes) << listed.toStdString();
      EXPECT_EQ(bytes, source->Read(listed)) << listed.toStdString();
      if (listed.startsWith(QLatin1String("/topics/p"))) ++pages;
    }
    EXPECT_GE(pages, 1);
    EXPECT_EQ(chm->Read(QStringLiteral("/topics/p000.htm")), QByteArray("<p>\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0 0</p>\n"));
    const auto archive = OpenChmArchive(Device(help));
    const auto original = OpenChmArchive(FileDevice(sources[0]));
    ASSERT_TRUE(archive && original);
    EXPECT_EQ(archive->DefaultPage(), original->DefaultPage());
    EXPECT_EQ(archive->Title(), original->Title());
  }
}

}  // namespace
}  // namespace vx::ui
