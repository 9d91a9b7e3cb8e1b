#include "platform/ui/file_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

#include "platform/ui/message_box.h"
#include "platform/ui/window_fit.h"

namespace vx::ui {

namespace {

// Qt's file model writes sizes and dates in the system locale (the
// machine's, usually English); the program speaks Russian whatever the
// machine's language, so the dialog shows them in the program's locale.
class LocalizedFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale;
    switch (index.column()) {
      case 1: {  // size in whole kilobytes, rounded up, as Windows lists files; folders show none
        if (files->isDir(source)) return QString();
        const qint64 kilobytes = (files->size(source) + 1023) / 1024;
        return locale.toString(kilobytes) + QStringLiteral(" КБ");
      }
      case 2:  // Qt's own text for a folder has no Russian translation
        if (files->isDir(source)) return QStringLiteral("Папка");
        return QIdentityProxyModel::data(index, role);
      case 3: return locale.toString(files->lastModified(source), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }
};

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

int ChosenFilterIndex(const QFileDialog& dialog) {
  // The dialog shows the descriptions alone (HideNameFilterDetails) and
  // reads the selected filter back as the text shown, which is none of its
  // name filters: the entry is the place in the type list.
  const qsizetype filters = dialog.nameFilters().size();
  if (const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    const int at = types->currentIndex();
    if (at >= 0 && at < filters) return at + 1;
  }
  const qsizetype entry = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
  return entry >= 0 ? static_cast<int>(entry) + 1 : 0;
}

FileDialog::FileDialog(QObject* owner) : QObject(owner) {}

QString FileDialog::FileTitle() const { return QFileInfo(fileName_).fileName(); }

std::unique_ptr<QFileDialog> FileDialog::MakeDialog(Kind kind) const {
  QWidget* owner = qobject_cast<QWidget*>(parent());
  auto dialog = std::make_unique<QFileDialog>(owner ? owner->window() : OwnerWindow());
  dialog->setObjectName(QStringLiteral("FileDialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  // No size grip over the corner of its last button (the frame resizes it).
  dialog->setSizeGripEnabled(false);
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt_);
  dialog->setProxyModel(new LocalizedFileColumns(dialog.get()));
  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
    for (int column : {2, 3}) details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  // The places list is as wide as its longest name ("Компьютер").
  if (auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar")))
    places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth() + 4);
  dialog->setAcceptMode(kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::AnyFile);
  const QString defaultTitle = kind == Kind::Save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть");
  dialog->setWindowTitle(title_.isEmpty() ? defaultTitle : title_);
  dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
  dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
  dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
  dialog->setLabelText(QFileDialog::Accept,
                       kind == Kind::Save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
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
  if (const int entry = ChosenFilterIndex(*dialog); entry > 0) filterIndex_ = entry;
  return true;
}

}  // namespace vx::ui
