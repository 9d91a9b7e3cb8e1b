/*
 * Reads the optional scheme picture and the CP1251 notes from the program folder.
 * LoadSchemePicture tries the bitmap, then the JPEG, through LoadPicture. ReadNotes reads the
 * notes file in 4096-byte chunks and passes the bytes to NotesText, which converts them line by
 * line.
 */
#include "fwupdate/program_files.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <string_view>

#include "fwupdate/loader_command.h"
#include "platform/text/cp1251.h"

namespace vx::fwupdate {

namespace {

QPixmap LoadPicture(const QString& path) {
  QImageReader reader(path);
  // A JPEG named shema.bmp still loads.
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}  // namespace

QPixmap LoadSchemePicture(const QString& programFolder) {
  // The bitmap wins when both load.
  QPixmap picture = LoadPicture(InProgramFolder(programFolder, QString::fromLatin1(kSchemeBitmap)));
  if (picture.isNull()) picture = LoadPicture(InProgramFolder(programFolder, QString::fromLatin1(kSchemeJpeg)));
  return picture;
}

QString NotesText(const QByteArray& cp1251) {
  QString text;
  qsizetype start = 0;
  const qsizetype size = cp1251.size();
  auto addLine = [&](qsizetype end) {
    text += QString::fromStdString(text::Cp1251ToUtf8(std::string_view(cp1251.constData() + start, end - start)));
    text += QLatin1Char('\n');
  };
  for (qsizetype i = 0; i < size; ++i) {
    const char c = cp1251[i];
    if (c != '\r' && c != '\n') continue;
    addLine(i);
    // CR LF counts as one line end: "a\r\nb" gives the lines "a" and "b", so the text is "a\nb\n".
    if (c == '\r' && i + 1 < size && cp1251[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // An empty last piece adds no line, so "a\n" gives "a\n", not "a\n\n".
  if (start < size) addLine(size);
  return text;
}

QString ReadNotes(const QString& programFolder) {
  QFile file(InProgramFolder(programFolder, QString::fromLatin1(kNotesFile)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes;
  char chunk[4096];
  for (;;) {
    const qint64 n = file.read(chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      // Keep only the lines that were read whole.
      const qsizetype lastEnd = std::max(bytes.lastIndexOf('\r'), bytes.lastIndexOf('\n'));
      bytes.truncate(lastEnd + 1);
      break;
    }
    bytes.append(chunk, n);
  }
  return NotesText(bytes);
}

}  // namespace vx::fwupdate
