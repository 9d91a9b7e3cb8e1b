/*
 * Shows pages of a compiled HTML help file in a single help window. ChmArchive reads files and the
 * "#SYSTEM" title and default page out of a ChmFile. HelpBrowser loads each "chm:" URL, whether
 * page, picture or style sheet, from that archive. OpenHelp keeps one window in g_window and
 * reuses it while the file and owner stay the same; otherwise it closes that window and opens the
 * file anew. Every failure ends in a message box or in text shown in place of the page. While a
 * HelpScript lives, requests are only recorded.
 */
#include "platform/ui/help.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <string>

#include "platform/app/installation.h"
#include "platform/text/cp1251.h"
#include "platform/ui/help_chm.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_fit.h"

namespace vx::ui {

namespace {

// The innermost live HelpScript; each one saves the previous, so scripts must end in reverse order
// of creation.
HelpScript* g_script = nullptr;
// Becomes null by itself when the window deletes itself on close.
QPointer<HelpWindow> g_window;

// Pages opened from the archive carry this scheme, which tells loadResource which URLs to serve
// from the archive.
const QString kScheme = QStringLiteral("chm");

QString FromCp1251(const QByteArray& bytes) {
  const std::string utf8 = vx::text::Cp1251ToUtf8(std::string_view(bytes.constData(), bytes.size()));
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A compiled help file, read through its checked directory.
class ChmArchive : public HelpArchive {
 public:
  // The title and default page are read once here; without a "#SYSTEM" file both stay "".
  explicit ChmArchive(std::unique_ptr<ChmFile> file) : file_(std::move(file)) { ReadSystem(); }

  std::optional<QByteArray> Read(const QString& path) const override { return file_->Read(path); }
  bool Holds(const QString& path) const override { return file_->Holds(path); }

  QString DefaultPage() const override { return defaultPage_; }
  QString Title() const override { return title_; }

 private:
  // The "#SYSTEM" file: a version, then records of a 16-bit code, a 16-bit
  // length and the data; code 2 is the default page, code 3 the title.
  void ReadSystem() {
    const std::optional<QByteArray> system = Read(QStringLiteral("/#SYSTEM"));
    if (!system) return;
    const QByteArray& s = *system;
    // The first 4 bytes are the version; records are little-endian, so the bytes 02 00 0A 00 give
    // code 2 and a length of 10.
    qsizetype at = 4;
    while (at + 4 <= s.size()) {
      const int code = static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
      const int length = static_cast<unsigned char>(s[at + 2]) | static_cast<unsigned char>(s[at + 3]) << 8;
      at += 4;
      // A record running past the end stops the scan; values read before it are kept.
      if (at + length > s.size()) break;
      QByteArray data = s.mid(at, length);
      at += length;
      // Text ends at the first NUL byte.
      if (const qsizetype nul = data.indexOf('\0'); nul >= 0) data.truncate(nul);
      if (code == 2) defaultPage_ = DecodeHelpText(data);
      if (code == 3) title_ = DecodeHelpText(data);
    }
  }

  std::unique_ptr<ChmFile> file_;
  QString defaultPage_;
  QString title_;
};

// The help window's browser: every page, picture and style sheet comes out
// of the archive.
class HelpBrowser : public QTextBrowser {
 public:
  HelpBrowser(const HelpArchive& archive, const QString& fileName, QWidget* parent)
      : QTextBrowser(parent), archive_(archive), fileName_(fileName) {
    setOpenLinks(true);
    setOpenExternalLinks(false);
  }

  QVariant loadResource(int type, const QUrl& name) override {
    QUrl url = name;
    // "pic.gif" on the page "chm:/dir/page.htm" resolves to "chm:/dir/pic.gif".
    if (url.isRelative()) url = source().resolved(url);
    // URLs outside the archive go to QTextBrowser's own loading, with the name as given.
    if (url.scheme() != kScheme) return QTextBrowser::loadResource(type, name);
    const QString path = url.path();
    std::optional<QByteArray> bytes;
    try {
      bytes = archive_.Read(path);
    } catch (const std::exception&) {
      bytes.reset();  // read as a damaged file
    }
    if (type == QTextDocument::HtmlResource) {
      // A page that cannot be read becomes the missing or damaged text, shown as the page.
      if (!bytes) return HelpWindow::UnreadablePageText(archive_, path, fileName_);
      return DecodeHelpText(*bytes);
    }
    // A missing picture or style sheet loads as nothing.
    if (!bytes) return {};
    if (type == QTextDocument::StyleSheetResource) return DecodeHelpText(*bytes);
    return *bytes;
  }

 private:
  const HelpArchive& archive_;
  QString fileName_;
};

}  // namespace

// The reason is set before each step, so a failing step leaves its own reason; with a null
// `failure` it goes to a local.
std::unique_ptr<HelpArchive> OpenChmArchive(const QString& path, HelpFileFailure* failure) {
  HelpFileFailure ignored;
  HelpFileFailure& why = failure ? *failure : ignored;
  why = HelpFileFailure::Missing;
  // False both for a missing path and for a folder.
  if (!QFileInfo(path).isFile()) return nullptr;
  auto file = std::make_unique<QFile>(path);
  why = HelpFileFailure::NoAccess;
  if (!file->open(QIODevice::ReadOnly)) return nullptr;
  why = HelpFileFailure::Damaged;
  // The archive takes the QFile; when refused, the file is destroyed and closed here.
  std::unique_ptr<HelpArchive> archive = OpenChmArchive(std::move(file));
  if (archive) why = HelpFileFailure::None;
  return archive;
}

std::unique_ptr<HelpArchive> OpenChmArchive(std::unique_ptr<QIODevice> device) {
  std::unique_ptr<ChmFile> chm = ChmFile::Open(std::move(device));
  if (!chm) return nullptr;
  return std::make_unique<ChmArchive>(std::move(chm));
}

QString DecodeHelpText(const QByteArray& bytes) {
  // A UTF-8 byte order mark decides the encoding, and it is dropped.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  // The charset is looked for in the first 2048 bytes only, read as Latin-1 so that every byte
  // maps to a character.
  static const QRegularExpression charset(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9_:.\-]+))"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = charset.match(QString::fromLatin1(bytes.left(2048)));
  if (m.hasMatch()) {
    const QString name = m.captured(1).toLower();
    // The Windows Cyrillic names use the program's own converter.
    if (name == QLatin1String("windows-1251") || name == QLatin1String("cp1251") || name == QLatin1String("x-cp1251"))
      return FromCp1251(bytes);
    QStringDecoder named(name.toLatin1().constData());
    // An unknown name falls through to the UTF-8 test below.
    if (named.isValid()) return named.decode(bytes);
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  // Any invalid UTF-8 sequence makes the whole text Windows Cyrillic.
  return utf8.hasError() ? FromCp1251(bytes) : text;
}

// "\dir\page.htm#part" becomes "dir/page.htm#part", then "dir/page.htm", then "/dir/page.htm"; ""
// or "#x" gives "".
QString HelpPagePath(const QString& topic) {
  QString path = topic.trimmed();
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (const qsizetype hash = path.indexOf(QLatin1Char('#')); hash >= 0) path.truncate(hash);
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  return path.isEmpty() ? QString() : QLatin1Char('/') + path;
}

// ---- HelpWindow --------------------------------------------------------

HelpWindow::HelpWindow(std::unique_ptr<HelpArchive> archive, const QString& fileName, QWidget* parent)
    : QWidget(parent, Qt::Window), archive_(std::move(archive)), fileName_(fileName) {
  setObjectName(QStringLiteral("HelpWindow"));
  // The window frees itself when closed, which nulls g_window.
  setAttribute(Qt::WA_DeleteOnClose);
  const QString title = archive_->Title();
  setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : title);

  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("bBack"));
  back_->setText(QStringLiteral("Назад"));
  back_->setEnabled(false);
  forward_ = new QToolButton(this);
  forward_->setObjectName(QStringLiteral("bForward"));
  forward_->setText(QStringLiteral("Вперед"));
  forward_->setEnabled(false);
  browser_ = new HelpBrowser(*archive_, fileName_, this);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  // The buttons follow the browser's history.
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);

  auto* bar = new QHBoxLayout;
  bar->addWidget(back_);
  bar->addWidget(forward_);
  bar->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(bar);
  layout->addWidget(browser_, 1);
  resize(760, 560);
  SetEscapeCloses(this);
}

HelpWindow::~HelpWindow() = default;

QString HelpWindow::MissingPageText(const QString& page, const QString& fileName) {
  if (page.isEmpty()) return QStringLiteral("В файле справки \"%1\" не указана начальная страница.").arg(fileName);
  return QStringLiteral("Страница \"%1\" не найдена в файле справки \"%2\".").arg(page, fileName);
}

QString HelpWindow::DamagedPageText(const QString& page, const QString& fileName) {
  return QStringLiteral("Страницу \"%1\" не удается прочитать: файл справки \"%2\" поврежден.").arg(page, fileName);
}

// Holds throwing counts as not listed; mid(1) drops the leading "/", and an empty path gives the
// "no start page" message.
QString HelpWindow::UnreadablePageText(const HelpArchive& archive, const QString& path, const QString& fileName) {
  bool listed = false;
  try {
    listed = !path.isEmpty() && archive.Holds(path);
  } catch (const std::exception&) {
    listed = false;
  }
  return listed ? DamagedPageText(path.mid(1), fileName) : MissingPageText(path.mid(1), fileName);
}

bool HelpWindow::ShowPage(const QString& topic) {
  QString wanted = topic.trimmed();
  // An empty topic uses the file's default page, which may itself be "".
  if (wanted.isEmpty()) wanted = archive_->DefaultPage();
  const QString path = HelpPagePath(wanted);
  std::optional<QByteArray> page;
  try {
    // No read is made for an empty path, which is then reported as missing.
    if (!path.isEmpty()) page = archive_->Read(path);
  } catch (const std::exception&) {
    page.reset();  // read as a damaged file
  }
  if (!page) {
    // Clears the back and forward history before the message replaces the page.
    browser_->clearHistory();
    browser_->setPlainText(UnreadablePageText(*archive_, path, fileName_));
    return false;
  }
  QUrl url;
  url.setScheme(kScheme);
  url.setPath(path);
  // HelpPagePath drops the anchor, so it is taken from `wanted`: "page.htm#part" gives
  // "chm:/page.htm#part".
  if (const qsizetype hash = wanted.indexOf(QLatin1Char('#')); hash >= 0) url.setFragment(wanted.mid(hash + 1));
  // setSource reads the page again, through loadResource.
  browser_->setSource(url, QTextDocument::HtmlResource);
  return true;
}

QString HelpWindow::CurrentPage() const {
  const QUrl source = browser_->source();
  return source.scheme() == kScheme ? source.path() : QString();
}

// ---- Opening -----------------------------------------------------------

HelpWindow* OpenHelp(QWidget* owner, const QString& asked, const QString& path, const QString& topic) {
  // Records the file as asked and the topic; no window is made.
  if (HelpScript* script = g_script) {
    script->shown_.push_back({asked, topic});
    return nullptr;
  }
  // A null owner gives a window without a parent.
  QWidget* ownerWindow = owner ? owner->window() : nullptr;
  // A window for another file or another owner window is closed; with the same file and owner it
  // is kept, and only the page changes.
  if (g_window && (g_window->FileName() != path || g_window->parentWidget() != ownerWindow)) {
    g_window->close();  // deletes itself
    g_window = nullptr;
  }
  try {
    if (!g_window) {
      HelpFileFailure failure = HelpFileFailure::None;
      std::unique_ptr<HelpArchive> archive = OpenChmArchive(path, &failure);
      if (!archive) {
        switch (failure) {
          case HelpFileFailure::Missing: MsgBox(kNoHelpFileText + path, vbExclamation); break;
          case HelpFileFailure::NoAccess: MsgBox(kNoAccessHelpFileText + path, vbExclamation); break;
          default: MsgBox(kDamagedHelpFileText + path, vbExclamation); break;
        }
        return nullptr;
      }
      // Stored before ShowPage, so the handlers below can delete it when ShowPage throws.
      g_window = new HelpWindow(std::move(archive), path, ownerWindow);
    }
    g_window->ShowPage(topic);
  } catch (const std::bad_alloc&) {
    // Deletes the window, whether new or reused, and g_window becomes null.
    delete g_window.data();
    MsgBox(kHelpOutOfMemoryText + path, vbExclamation);
    return nullptr;
  } catch (const std::exception&) {
    delete g_window.data();
    MsgBox(kDamagedHelpFileText + path, vbExclamation);
    return nullptr;
  }
  // A reused window is brought to the front as well.
  g_window->show();
  g_window->raise();
  g_window->activateWindow();
  return g_window;
}

void ShowHelp(QWidget* owner, const QString& helpFile, const QString& topic) {
  // "\Help\Help.chm" becomes "Help/Help.chm", which is then appended to the program folder with
  // "/".
  QString relative = helpFile;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
  const QString path = QString::fromStdString(vx::app::ProgramFolder()) + QLatin1Char('/') + relative;
  OpenHelp(owner, relative, path, topic);
}

HelpWindow* ShowHelpFile(QWidget* owner, const QString& path, const QString& topic) {
  // The full path serves both as the recorded file and as the one opened.
  return OpenHelp(owner, path, path, topic);
}

HelpWindow* CurrentHelpWindow() { return g_window; }

// Makes this script the current one until it ends.
HelpScript::HelpScript() : previous_(g_script) { g_script = this; }

// Puts back the script that was current before this one.
HelpScript::~HelpScript() { g_script = previous_; }

}  // namespace vx::ui
