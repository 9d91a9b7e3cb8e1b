#pragma once
// What the firmware update window takes from its program folder: the wiring
// scheme picture and the notes text. Neither has to exist; a file that is
// missing or cannot be read gives nothing and no message.
#include <QPixmap>
#include <QString>

class QByteArray;

namespace vx::fwupdate {

inline constexpr char kSchemeJpeg[] = "shema.jpg";
inline constexpr char kSchemeBitmap[] = "shema.bmp";
inline constexpr char kNotesFile[] = "!readmeu.txt";

// The scheme picture of `programFolder`: "shema.bmp" when it loads, else
// "shema.jpg" when it loads, else a null pixmap. The format is read from
// the file's content, not from its name.
QPixmap LoadSchemePicture(const QString& programFolder);

// The notes text of CP1251 bytes: line by line, each line followed by one
// "\n". A line ends at CR, CR LF or LF; the last line counts without a line
// end too; an empty file gives an empty text.
QString NotesText(const QByteArray& cp1251);

// The notes of `programFolder`'s "!readmeu.txt": empty when the file is
// missing or cannot be opened; when reading fails part-way, the lines read
// whole before the failure.
QString ReadNotes(const QString& programFolder);

}  // namespace vx::fwupdate
