// The printer's documents: made whole in a file of the program's own and
// handed to the printer's queue only once they ended whole. A document
// discarded, refused at a page or refused by the queue sends nothing and
// leaves nothing, neither in the temporary folder nor at a printer's output
// file, whose earlier printout keeps every byte.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/save_file.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "support/print_qstring.h"

namespace vx::print {
namespace {

// The pages of a PDF document, counted by its page objects.
int PdfPages(const QByteArray& bytes) {
  if (!bytes.startsWith("%PDF") || !bytes.trimmed().endsWith("%%EOF")) return -1;
  int pages = 0;
  for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
    if (bytes.mid(at + 11, 1) != "s") ++pages;
  return pages;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything in a folder and below it, by path.
QStringList Entries(const QString& folder) {
  QStringList out;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    out << name;
    for (const QString& below : Entries(dir.filePath(name))) out << name + QLatin1Char('/') + below;
  }
  return out;
}

// A queue that keeps what it was handed: each job's bytes, read when it
// was handed over (the file is the program's and goes after).
struct Queue {
  std::vector<QByteArray> jobs;
  std::vector<PageSetup> setups;
  bool takes = true;
  JobHandOver HandOver() {
    return [this](const std::string& pdf, const PageSetup& last) {
      jobs.push_back(ReadAll(QFile::decodeName(pdf.c_str())));
      setups.push_back(last);
      return takes;
    };
  }
};

class PrinterQueueTest : public ::testing::Test {
 protected:
  // The program's temporary folder is the test's own, so that whatever a
  // document leaves there is seen.
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    saved_ = qgetenv("TMPDIR");
    hadTemp_ = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp_.path()));
    printer_.SetMetrics(FixedPitchMetrics(100, 200));
  }
  void TearDown() override {
    app::SetWriteFault(std::nullopt);
    app::SetDiskRoom(std::nullopt);
    printer_.Discard();
    if (hadTemp_)
      qputenv("TMPDIR", saved_);
    else
      qunsetenv("TMPDIR");
  }

 public:
  // Draws `pages` pages of lines; before page `refuse` begins (0: none),
  // the disk refuses the next write of the document's file.
  void Draw(int pages, int refuse = 0) {
    const int lines = static_cast<int>(printer_.ScaleHeight() / 200);
    for (int page = 1; page <= pages; ++page) {
      if (page > 1) {
        if (page == refuse) app::SetWriteFault(app::WriteFault{app::WriteStep::Write, 1, ENOSPC});
        printer_.NewPage();
      }
      for (int i = 0; i < lines; ++i) printer_.Print(QStringLiteral("Страница %1, строка %2").arg(page).arg(i));
    }
  }

  PrinterSurface printer_;

 protected:
  QTemporaryDir temp_;
  QByteArray saved_;
  bool hadTemp_ = false;
};

TEST_F(PrinterQueueTest, ADocumentEndedWholeIsHandedOverOnceAndLeavesNothing) {
  Queue queue;
  ScopedPrintTarget target(QueueTarget(queue.HandOver()));
  printer_.SetOrientation(kLandscape);
  Draw(3);
  EXPECT_TRUE(queue.jobs.empty()) << "nothing goes before the end";
  printer_.EndDoc();
  ASSERT_EQ(queue.jobs.size(), 1u);
  EXPECT_EQ(PdfPages(queue.jobs[0]), 3);
  EXPECT_EQ(queue.setups[0].orientation, kLandscape);
  EXPECT_EQ(Entries(temp_.path()), QStringList{});
}

// However a printout stops short of its end, the queue gets nothing and
// the temporary folder keeps nothing; the next document goes through whole.
TEST_F(PrinterQueueTest, ADocumentThatDoesNotEndWholeSendsNothing) {
  struct Case {
    const char* name;
    std::function<void(PrinterQueueTest&)> stop;  // draws and stops the document
    bool failed;                                  // the stop is a failure (482)
  } cases[] = {
      {"page 3 refused",
       [](PrinterQueueTest& t) {
         t.Draw(5, 3);
         t.printer_.EndDoc();
       },
       true},
      {"the disk fills part way",
       [](PrinterQueueTest& t) {
         app::SetDiskRoom(4000);
         t.Draw(30);
         t.printer_.EndDoc();
       },
       true},
      {"the flush at the end fails",
       [](PrinterQueueTest& t) {
         t.Draw(2);
         app::SetWriteFault(app::WriteFault{app::WriteStep::Sync, 1, EIO});
         t.printer_.EndDoc();
       },
       true},
      {"discarded by the printout",
       [](PrinterQueueTest& t) {
         t.Draw(2);
         t.printer_.Discard();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Queue queue;
    ScopedPrintTarget target(QueueTarget(queue.HandOver()));
    bool failed = false;
    try {
      c.stop(*this);
    } catch (const PrintError& e) {
      EXPECT_EQ(e.Number(), kPrinterError);
      failed = true;
    }
    app::SetWriteFault(std::nullopt);
    app::SetDiskRoom(std::nullopt);
    printer_.Discard();
    EXPECT_EQ(failed, c.failed);
    EXPECT_TRUE(queue.jobs.empty()) << "a job of " << queue.jobs.size() << " was sent";
    EXPECT_EQ(Entries(temp_.path()), QStringList{});
    Draw(1);
    printer_.EndDoc();
    ASSERT_EQ(queue.jobs.size(), 1u);
    EXPECT_EQ(PdfPages(queue.jobs[0]), 1);
    EXPECT_EQ(Entries(temp_.path()), QStringList{});
  }
}

TEST_F(PrinterQueueTest, AQueueThatRefusesTheDocumentFailsThePrintout) {
  Queue queue;
  queue.takes = false;
  ScopedPrintTarget target(QueueTarget(queue.HandOver()));
  Draw(2);
  EXPECT_THROW(printer_.EndDoc(), PrintError);
  EXPECT_EQ(queue.jobs.size(), 1u);
  EXPECT_EQ(printer_.EndedDocuments(), 0);
  EXPECT_EQ(Entries(temp_.path()), QStringList{});
}

// A printer that prints into a file: a document refused at page 3, or
// discarded, writes nothing there and the earlier printout stays whole; one
// that ends whole replaces it whole.
TEST_F(PrinterQueueTest, APrinterWithAnOutputFileKeepsItsLastPrintoutUntilANewOneEndsWhole) {
  // The printer's folder, in the temporary folder: nothing else stays there.
  ASSERT_TRUE(QDir(temp_.path()).mkdir(QStringLiteral("out")));
  const QString path = temp_.filePath(QStringLiteral("out/printer.pdf"));
  const QStringList onlyTheFile = {QStringLiteral("out"), QStringLiteral("out/printer.pdf")};
  ScopedPrintTarget target(PrinterFileTarget(path));
  Draw(2);
  printer_.EndDoc();
  const QByteArray good = ReadAll(path);
  ASSERT_EQ(PdfPages(good), 2);

  EXPECT_THROW(
      {
        Draw(5, 3);
        printer_.EndDoc();
      },
      PrintError);
  app::SetWriteFault(std::nullopt);
  printer_.Discard();
  EXPECT_EQ(printer_.Page(), 1);
  EXPECT_EQ(ReadAll(path), good);
  Draw(4);
  printer_.Discard();
  EXPECT_EQ(ReadAll(path), good);
  EXPECT_EQ(Entries(temp_.path()), onlyTheFile);

  Draw(4);
  printer_.EndDoc();
  EXPECT_EQ(PdfPages(ReadAll(path)), 4);
  EXPECT_EQ(Entries(temp_.path()), onlyTheFile);
}

}  // namespace
}  // namespace vx::print
