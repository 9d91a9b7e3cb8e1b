/*
 * Runs the open-file dialog and turns its name field's text into absolute paths. ChooseFiles
 * answers from a FileDialogScript or from the dialog MakeDialog builds. Both routes pass the typed
 * text and the dialog's folder to TypedFileNames. The dialog's selectedFiles serve only when it
 * has no "fileNameEdit" field.
 */
#include "fwupdate/file_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/ui/file_dialog.h"

namespace vx::fwupdate {

QStringList TypedFileNames(const QString& typed, const QString& folder) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return {};
  static const QRegularExpression quotedOnly(QStringLiteral(R"re(^("[^"]*"\s*)+$)re"));
  static const QRegularExpression quoted(QStringLiteral(R"re("([^"]*)")re"));
  QStringList names;
  // For "a.qfw"  "b.qfw" this matches and gives a.qfw and b.qfw; for a "b".qfw it fails, so the
  // text stays one name with its quotes.
  if (quotedOnly.match(text).hasMatch()) {
    for (auto it = quoted.globalMatch(text); it.hasNext();)
      if (const QString name = it.next().captured(1).trimmed(); !name.isEmpty()) names << name;
  } else {
    names << text;
  }
  const QDir in(folder);
  for (QString& name : names) name = in.absoluteFilePath(name);
  return names;
}

bool ChooseFiles(ui::FileDialog& dialog, QStringList* names) {
  if (ui::FileDialogScript::Current()) {
    if (!dialog.ShowOpen()) return false;
    *names = TypedFileNames(dialog.FileName(), dialog.InitDir());
    return !names->isEmpty();
  }
  const auto shown = dialog.MakeDialog(ui::FileDialog::Kind::Open);
  const auto* field = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (shown->exec() != QDialog::Accepted) return false;
  *names = field ? TypedFileNames(field->text(), shown->directory().absolutePath()) : shown->selectedFiles();
  return !names->isEmpty();
}

}  // namespace vx::fwupdate
