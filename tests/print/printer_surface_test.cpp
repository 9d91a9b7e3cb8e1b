// The printer surface: positions in twips, the operation log, page breaks of
// text that reaches the bottom, and documents that reach their target whole
// or not at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "platform/app/save_file.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "support/small_disk.h"

namespace vx::print {
namespace {

using Kind = Operation::Kind;

// The pages of a PDF file, counted by its page objects.
int PdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = f.readAll();
  if (!bytes.startsWith("%PDF")) return -1;
  int pages = 0;
  for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
    if (bytes.mid(at + 11, 1) != "s") ++pages;
  return pages;
}

TEST(PrinterSurface, A4HasMarginsSoThePaperIsTallerThanThePrintableArea) {
  PrinterSurface p;
  p.SetPaperSize(kPaperA4);
  EXPECT_NEAR(p.PaperHeight(), 297 / 25.4 * 1440, 1);
  EXPECT_NEAR(p.ScaleWidth(), 210 / 25.4 * 1440 - 2 * kMarginTwips, 1);
  EXPECT_NEAR(p.ScaleHeight(), p.PaperHeight() - 2 * kMarginTwips, 1e-6);
  p.SetOrientation(kLandscape);
  EXPECT_NEAR(p.ScaleWidth(), 297 / 25.4 * 1440 - 2 * kMarginTwips, 1);
  EXPECT_EQ(p.ScaleLeft(), 0);
  EXPECT_EQ(p.ScaleTop(), 0);
}

TEST(PrinterSurface, RefusesPageSetUpItDoesNotKnow) {
  PrinterSurface p;
  struct Case {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"paper 0", [&] { p.SetPaperSize(0); }},         {"paper 256", [&] { p.SetPaperSize(256); }},
      {"orientation 3", [&] { p.SetOrientation(3); }}, {"line width 0", [&] { p.SetDrawWidth(0); }},
      {"font size 0", [&] { p.SetFontSize(0); }},
  };
  for (const Case& c : cases) {
    try {
      c.set();
      ADD_FAILURE() << c.what << " was taken";
    } catch (const PrintError& e) {
      EXPECT_EQ(e.Number(), kInvalidPropertyValue) << c.what;
    }
  }
  EXPECT_EQ(p.PaperSize(), kPaperA4);
  EXPECT_EQ(p.Orientation(), kPortrait);
}

TEST(PrinterSurface, PrintWritesAtThePositionAndMovesToTheNextLine) {
  ScopedPrintTarget target(LogOnlyTarget());
  PrinterSurface p;
  p.SetMetrics(FixedPitchMetrics(100, 200));
  p.SetFontSize(12);
  p.SetFontBold(true);
  p.CurrentX = 1500;
  p.CurrentY = 300;
  EXPECT_EQ(p.TextWidth("abc"), 300);
  p.Print("abc");
  EXPECT_EQ(p.CurrentX, 0);
  EXPECT_EQ(p.CurrentY, 500);
  p.Line(0, 500, 2000, 500);
  EXPECT_EQ(p.CurrentX, 2000);
  EXPECT_EQ(p.CurrentY, 500);
  ASSERT_EQ(p.Log().size(), 2u);
  EXPECT_EQ(p.Log()[0].kind, Kind::Text);
  EXPECT_EQ(p.Log()[0].x, 1500);
  EXPECT_EQ(p.Log()[0].y, 300);
  EXPECT_EQ(p.Log()[0].text, "abc");
  EXPECT_EQ(p.Log()[0].size, 12);
  EXPECT_TRUE(p.Log()[0].bold);
  EXPECT_EQ(p.Log()[1].kind, Kind::Line);
  EXPECT_EQ(p.Log()[1].x2, 2000);
  p.EndDoc();
  EXPECT_EQ(p.Log().back().kind, Kind::EndDoc);
  EXPECT_EQ(p.EndedDocuments(), 1);
  EXPECT_FALSE(p.DocumentOpen());
}

TEST(PrinterSurface, TextThatWouldPassTheBottomGoesToTheTopOfANewPage) {
  ScopedPrintTarget target(LogOnlyTarget());
  PrinterSurface p;
  p.SetMetrics(FixedPitchMetrics(100, 200));
  const double bottom = p.ScaleHeight();
  struct Case {
    double y;
    bool breaks;
  } cases[] = {{bottom - 200, false}, {bottom - 199, true}, {bottom + 5000, true}};
  for (const Case& c : cases) {
    p.Discard();
    p.CurrentX = 700;
    p.CurrentY = c.y;
    p.Print("x");
    ASSERT_FALSE(p.Log().empty());
    const Operation& text = p.Log().back();
    EXPECT_EQ(text.page, c.breaks ? 2 : 1) << c.y;
    EXPECT_EQ(text.y, c.breaks ? 0 : c.y) << c.y;
    EXPECT_EQ(text.x, 700) << c.y;  // the line keeps its indent
    EXPECT_EQ(p.Page(), c.breaks ? 2 : 1);
  }
}

// A line break in a printed text prints as one: each line is written under
// the one before from the same X, and the next output follows the last line.
// A line that would pass the bottom goes to the next page as any line does.
TEST(PrinterSurface, ALineBreakPrintsAsOne) {
  ScopedPrintTarget target(LogOnlyTarget());
  PrinterSurface p;
  p.SetMetrics(FixedPitchMetrics(100, 200));
  const double bottom = p.ScaleHeight();
  struct Case {
    const char* name;
    QString text;
    std::vector<QString> lines;
    double y = 300;
  } cases[] = {
      {"one line", "06й-ЖЁЮЯ", {"06й-ЖЁЮЯ"}},
      {"CR LF", "06й-ЖЁЮЯ\r\n07й-ЖЁЮЯ", {"06й-ЖЁЮЯ", "07й-ЖЁЮЯ"}},
      {"LF", "06й-ЖЁЮЯ\n07й-ЖЁЮЯ", {"06й-ЖЁЮЯ", "07й-ЖЁЮЯ"}},
      {"CR alone", "a\rb", {"a", "b"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"an empty line between", "a\r\n\r\nb", {"a", "", "b"}},
      {"a break at the end", "a\r\n", {"a", ""}},
      {"an empty text", "", {""}},
      {"the second line passes the bottom", "a\nb", {"a", "b"}, bottom - 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.Discard();
    p.CurrentX = 1500;
    p.CurrentY = c.y;
    p.Print(c.text);
    std::vector<Operation> texts;
    for (const Operation& op : p.Log())
      if (op.kind == Kind::Text) texts.push_back(op);
    ASSERT_EQ(texts.size(), c.lines.size());
    double y = c.y;
    int page = 1;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      if (y + 200 > bottom) y = 0, page = 2;
      const Operation& op = texts[i];
      EXPECT_EQ(op.text, c.lines[i]) << i;
      EXPECT_EQ(op.x, 1500) << i;
      EXPECT_EQ(op.y, y) << i;
      EXPECT_EQ(op.page, page) << i;
      y += 200;
    }
    EXPECT_EQ(p.CurrentX, 0);
    EXPECT_EQ(p.CurrentY, y);
  }
}

TEST(PrinterSurface, APdfDocumentIsWrittenWholeWhenItEnds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("card.pdf");
  ScopedPrintTarget target(PdfTarget(path));
  PrinterSurface p;
  p.SetFontSize(12);
  p.Print("Карточка");
  EXPECT_FALSE(QFile::exists(path));  // nothing before the end
  p.NewPage();
  p.Line(0, 100, p.ScaleWidth(), 100);
  p.EndDoc();
  EXPECT_EQ(PdfPages(path), 2);
  EXPECT_FALSE(QFile::exists(path + ".part"));
}

// The program keeps no log of what it drew: a long printout reaches its
// printer whole, and nothing of it stays in memory after it.
TEST(PrinterSurface, WithoutItsLogADocumentStillReachesItsTargetWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("journal.pdf");
  ScopedPrintTarget target(PdfTarget(path));
  PrinterSurface p;
  p.Print("before");
  p.Discard();
  p.KeepLog(false);
  EXPECT_TRUE(p.Log().empty());
  p.SetMetrics(FixedPitchMetrics(100, 200));
  const int lines = static_cast<int>(p.ScaleHeight() / 200) * 3;  // three pages
  for (int i = 0; i < lines; ++i) p.Print(QString::number(i));
  p.Line(0, 100, p.ScaleWidth(), 100);
  EXPECT_EQ(p.Page(), 3);
  p.EndDoc();
  EXPECT_EQ(PdfPages(path), 3);
  EXPECT_TRUE(p.Log().empty());
  EXPECT_EQ(p.Log().capacity(), 0u);
}

// A PDF file the disk does not take whole fails the document (482) and is
// never left under its name: a file already there keeps every byte, and no
// temporary file stays. A write refused part way stops the document at the
// next page it begins.
TEST(PrinterSurface, APdfFileTheDiskDoesNotTakeWholeFailsAndLeavesWhatWasThere) {
  struct Case {
    const char* name;
    std::optional<app::WriteFault> fault;
    std::optional<std::uint64_t> room;  // bytes the disk still takes
    bool smallDisk = false;             // a real tmpfs of 64 KB
    bool stopsAtAPage = false;          // the failure is met before the end
  } cases[] = {
      {"the disk fills part way", {}, 3000, false, true},
      {"a write that fails part way", app::WriteFault{app::WriteStep::Write, 3, EIO}, {}, false, true},
      {"the flush at the end fails", app::WriteFault{app::WriteStep::Sync, 1, ENOSPC}, {}},
      {"the rename at the end is refused", app::WriteFault{app::WriteStep::Rename, 1, EACCES}, {}},
      {"a small disk that fills", {}, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    std::optional<vx::testing::SmallDisk> disk;
    QString folder = dir.path();
    if (c.smallDisk) {
      disk.emplace(64);
      if (!disk->Mounted()) continue;  // mounting is not allowed here: the seams above cover the same paths
      folder = QString::fromStdString(disk->Folder());
    }
    const QString path = QDir(folder).filePath("journal.pdf");
    {
      QFile old(path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("an earlier printout");
    }
    ScopedPrintTarget target(PdfTarget(path));
    PrinterSurface p;
    p.SetMetrics(FixedPitchMetrics(100, 200));
    app::SetWriteFault(c.fault);
    app::SetDiskRoom(c.room);
    int pages = 0;
    try {
      // Lines of every glyph a page can hold, over thirty pages.
      const int lines = static_cast<int>(p.ScaleHeight() / 200) * 30;
      for (int i = 0; i < lines; ++i)
        p.Print(QStringLiteral("%1 Журнал администратора: изменение настроек прибора %2").arg(i).arg(i * 7919));
      pages = p.Page();
      p.EndDoc();
      ADD_FAILURE() << "the document was ended as done";
    } catch (const PrintError& e) {
      EXPECT_EQ(e.Number(), kPrinterError);
    }
    app::SetWriteFault(std::nullopt);
    app::SetDiskRoom(std::nullopt);
    if (c.stopsAtAPage) EXPECT_EQ(pages, 0) << "the document went on to its end";
    p.Discard();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier printout");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"journal.pdf"});
  }
}

TEST(PrinterSurface, ADiscardedDocumentNeverReachesItsTargetNorTheNextOne) {
  QTemporaryDir dir;
  const QString first = dir.filePath("first.pdf");
  const QString second = dir.filePath("second.pdf");
  PrinterSurface p;
  {
    ScopedPrintTarget target(PdfTarget(first));
    p.Print("abandoned");
    p.NewPage();
    p.Print("abandoned too");
    p.Discard();
  }
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_FALSE(QFile::exists(first + ".part"));
  EXPECT_EQ(p.DiscardedDocuments(), 1);
  EXPECT_EQ(p.Page(), 1);
  {
    ScopedPrintTarget target(PdfTarget(second));
    p.Print("kept");
    p.EndDoc();
  }
  EXPECT_EQ(PdfPages(second), 1);
  ASSERT_EQ(p.Log().size(), 2u);
  EXPECT_EQ(p.Log()[0].text, "kept");
}

TEST(PrinterSurface, ATargetThatCannotBeOpenedIsAPrinterFailure) {
  QTemporaryDir dir;
  ScopedPrintTarget target(PdfTarget(dir.filePath("missing/folder/card.pdf")));
  PrinterSurface p;
  try {
    p.Print("x");
    ADD_FAILURE() << "printed into a folder that does not exist";
  } catch (const PrintError& e) {
    EXPECT_EQ(e.Number(), kPrinterError);
  }
  EXPECT_FALSE(p.DocumentOpen());
}

TEST(PrinterSurface, TheRealFontMeasuresGrowWithSizeAndBoldness) {
  PrinterSurface p;
  p.SetFontSize(9);
  const double regular = p.TextWidth("Карточка прибора");
  const double line9 = p.TextHeight();
  p.SetFontBold(true);
  EXPECT_GT(p.TextWidth("Карточка прибора"), regular);
  p.SetFontSize(18);
  EXPECT_GT(p.TextWidth("Карточка прибора"), 1.9 * regular);
  EXPECT_GT(p.TextHeight(), 1.9 * line9);
  // A 9-point line is taller than the 9 points and well under 250 twips,
  // the room a table keeps at the bottom of a page.
  EXPECT_GT(line9, 180);
  EXPECT_LT(line9, 250);
}

}  // namespace
}  // namespace vx::print
