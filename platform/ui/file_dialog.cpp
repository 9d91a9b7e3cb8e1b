#include "platform/ui/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

#include "platform/ui/message_box.h"

namespace vx::ui {

namespace {


}  // namespace

QStringList FilterToNameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    // Qt reads the patterns from the last parentheses; the description
    // before them is what the dialog shows.
    out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

FileDialog::FileDialog(QObject* owner) : QObject(owner) {}

QString FileDialog::FileTitle() const { return QFileInfo(fileName_).fileName(); }

std::unique_ptr<QFileDialog> FileDialog::MakeDialog(Kind kind) const {
  QWidget* owner = qobject_cast<QWidget*>(parent());
  auto dialog = std::make_unique<QFileDialog>(owner ? owner->window() : QApplication::activeWindow());
  dialog->setObjectName(QStringLiteral("FileDialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt_);
  dialog->setAcceptMode(kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::AnyFile);
  const QString defaultTitle = kind == Kind::Save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть");
  dialog->setWindowTitle(title_.isEmpty() ? defaultTitle : title_);
  dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
  dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
  dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
  dialog->setLabelText(QFileDialog::Accept, kind == Kind::Save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
  dialog->setLabelText(QFileDialog::Reject, MsgBoxButtonText(vbCancel));

  const QStringList filters = FilterToNameFilters(filter_);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.value(std::clamp(filterIndex_, 1, static_cast<int>(filters.size())) - 1));
  }
  if (!defaultExt_.isEmpty()) dialog->setDefaultSuffix(defaultExt_);
  const QFileInfo current(fileName_);
  if (!initDir_.isEmpty())
    dialog->setDirectory(initDir_);
  else if (!fileName_.isEmpty() && current.isAbsolute())
    dialog->setDirectory(current.absolutePath());
  if (!fileName_.isEmpty()) dialog->selectFile(current.isAbsolute() ? current.fileName() : fileName_);
  return dialog;
}

bool FileDialog::Show(Kind kind) {
  if (FileDialogScript* script = FileDialogScript::Current()) {
    ShownFileDialog shown{kind, title_, filter_, filterIndex_, fileName_, initDir_, false};
    if (const auto* answer = script->Next(); answer && answer->has_value()) {
      fileName_ = (*answer)->path;
      if ((*answer)->filterIndex > 0) filterIndex_ = (*answer)->filterIndex;
      shown.chosen = true;
    }
    script->Record(shown);
    return shown.chosen;
  }
  // Nobody could answer a dialog on the offscreen platform (the tests').
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    throw std::logic_error("file dialog shown without a FileDialogScript on the offscreen platform");
  const auto dialog = MakeDialog(kind);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
  fileName_ = dialog->selectedFiles().first();
  const qsizetype entry = dialog->nameFilters().indexOf(dialog->selectedNameFilter());
  if (entry >= 0) filterIndex_ = static_cast<int>(entry) + 1;
  return true;
}


}  // namespace vx::ui
