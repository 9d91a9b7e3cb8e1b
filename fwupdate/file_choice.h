#pragma once
// The choice of the firmware file in the open-file dialog, with the name
// field read as the user typed it. Qt's own dialog cuts a typed name at
// every double quote and takes the first piece, so a path with quotes in it
// became another file. Here double quotes delimit names only when the whole
// field is quoted names ("a.qfw" "b.qfw", as the Windows dialog writes a
// choice of several); any other text is one name, quotes and all.
#include <QString>
#include <QStringList>

namespace vx::ui {
class FileDialog;
}

namespace vx::fwupdate {

// The files a name field's text names, each relative one taken in `folder`:
// none for an empty field, the names between the quotes when the field is
// nothing but quoted names, else the whole text as one name.
QStringList TypedFileNames(const QString& typed, const QString& folder);

// Shows `dialog` for opening; false when it was cancelled. On true, `names`
// holds the chosen files (one or more). A FileDialogScript answers as the
// name field would hold its text.
bool ChooseFiles(ui::FileDialog& dialog, QStringList* names);

}  // namespace vx::fwupdate
