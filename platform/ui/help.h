#pragma once
// Help: F1 opens a page of the program's compiled help file
// ("Help/Help.chm" or "Help/HelpFile.chm" under the program folder, page
// such as "outline_10.htm") in a help window of our own. The window reads
// the file's pages, pictures and style sheets straight out of the compiled
// file (help_chm.h) and follows the links between pages.
//
// The system ships no help file: a missing one is reported in a message box
// that says so (kNoHelpFileText and the path looked at), so is one that
// cannot be opened or read; a page the file does not hold, or cannot give,
// is reported in the help window itself. A help file put under the program
// folder is outside input: nothing it holds escapes as an exception from
// ShowHelp, and the program goes on.
//
// Tests record the requests with HelpScript: while one lives, ShowHelp opens
// no window. The window itself works on a HelpArchive, which tests may fake.
#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QTextBrowser;
class QToolButton;

namespace vx::ui {

// What F1 and the help commands say, each followed by the file's path:
// when the help file is not there, when it cannot be opened, when it is no
// compiled help file or a damaged one (its directory or sections do not fit
// the file), and when there is no memory to read it.
inline const QString kNoHelpFileText =
    QStringLiteral("Файл справки не найден: справка не входит в поставку программы.\n");
inline const QString kNoAccessHelpFileText = QStringLiteral("Не удалось открыть файл справки:\n");
inline const QString kDamagedHelpFileText =
    QStringLiteral("Не удается прочитать файл справки: он поврежден или не является файлом справки.\n");
inline const QString kHelpOutOfMemoryText = QStringLiteral("Недостаточно памяти для чтения файла справки:\n");

// The files inside one compiled help file.
class HelpArchive {
 public:
  virtual ~HelpArchive() = default;
  // The bytes of the file at `path` (from the archive's root: "/outline_10.htm";
  // letter case does not matter), or nothing when there is no such file.
  virtual std::optional<QByteArray> Read(const QString& path) const = 0;
  // Whether the archive lists a file at `path`, readable or not.
  virtual bool Holds(const QString& path) const { return Read(path).has_value(); }
  // The page the help file opens at when none is named ("" when it names
  // none), and its title ("" when none).
  virtual QString DefaultPage() const = 0;
  virtual QString Title() const = 0;
};

// Why a help file was not opened.
enum class HelpFileFailure {
  None,
  Missing,   // no such file
  NoAccess,  // the file cannot be opened for reading
  Damaged,   // no compiled help file, or a damaged one
};

// Opens a compiled HTML help file (help_chm.h); nullptr when it cannot be
// read as one, and then `failure` says why. The file is closed again at
// once when it is refused, else with the archive.
std::unique_ptr<HelpArchive> OpenChmArchive(const QString& path, HelpFileFailure* failure = nullptr);
// The same for the bytes on `device` (open for reading, seekable), which
// the archive keeps; nullptr for no compiled help file or a damaged one.
std::unique_ptr<HelpArchive> OpenChmArchive(std::unique_ptr<QIODevice> device);

// The text of a help page or style sheet: the character set its HTML names,
// else UTF-8 when it reads as UTF-8, else the Windows Cyrillic code page.
QString DecodeHelpText(const QByteArray& bytes);

// The archive path of a topic as the program names it ("outline_10.htm",
// "\dir\page.htm#part" …): "/outline_10.htm", "/dir/page.htm".
QString HelpPagePath(const QString& topic);

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // `fileName` is the help file's path, for the window's messages.
  HelpWindow(std::unique_ptr<HelpArchive> archive, const QString& fileName, QWidget* parent = nullptr);
  ~HelpWindow() override;

  // Shows a page ("" the file's default page). False when the file has no
  // such page: the window then says so in place of the page.
  bool ShowPage(const QString& topic);
  // The archive path of the page shown ("" when the page was missing).
  QString CurrentPage() const;
  const QString& FileName() const { return fileName_; }
  const HelpArchive& Archive() const { return *archive_; }
  QTextBrowser* Browser() const { return browser_; }

  // The text shown in place of a page the file lacks, and of one it lists
  // but whose bytes cannot be read (a damaged file).
  static QString MissingPageText(const QString& page, const QString& fileName);
  static QString DamagedPageText(const QString& page, const QString& fileName);
  // The one of the two that fits the page at archive path `path`.
  static QString UnreadablePageText(const HelpArchive& archive, const QString& path, const QString& fileName);

 private:
  std::unique_ptr<HelpArchive> archive_;
  QString fileName_;
  QTextBrowser* browser_;
  QToolButton* back_;
  QToolButton* forward_;
};

// F1: opens `helpFile` under the program folder ("Help/Help.chm"; written
// with "\" as the program writes it, it is read the same) at `topic`, in
// the help window owned by `owner`'s window.
void ShowHelp(QWidget* owner, const QString& helpFile, const QString& topic);
// The same for a help file given by its full path. Returns the help window,
// or nullptr when the file could not be opened (the message box has told
// the user so) or while a HelpScript lives.
HelpWindow* ShowHelpFile(QWidget* owner, const QString& path, const QString& topic);

// The help window now open, or nullptr.
HelpWindow* CurrentHelpWindow();

// One request for help.
struct ShownHelp {
  QString file;  // as asked: "Help/Help.chm", or the full path of ShowHelpFile
  QString topic;
};

class HelpScript {
 public:
  HelpScript();
  ~HelpScript();
  HelpScript(const HelpScript&) = delete;
  HelpScript& operator=(const HelpScript&) = delete;
  const std::vector<ShownHelp>& Shown() const { return shown_; }

 private:
  friend HelpWindow* OpenHelp(QWidget*, const QString&, const QString&, const QString&);
  std::vector<ShownHelp> shown_;
  HelpScript* previous_;
};

}  // namespace vx::ui
