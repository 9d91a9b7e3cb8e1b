/*
 * Builds and runs a modal folder picker: a tree over the file system model with a prompt, a
 * new-folder button, OK and Cancel. OK is enabled only while the tree has a current folder, and
 * SelectedFolder reads that folder back after exec. MakeFolder asks for a name and creates the
 * folder under the current one, then selects it. BrowseForFolder either answers from the live
 * FolderDialogScript and records the call, or shows the real dialog over an owner.
 */
#include "platform/ui/folder_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/ui/input_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_fit.h"

namespace vx::ui {

namespace {}  // namespace

FolderDialog::FolderDialog(const QString& prompt, const QString& startFolder, QWidget* owner)
    : QDialog(owner), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)) {
  setObjectName(QStringLiteral("FolderDialog"));
  setWindowTitle(QStringLiteral("Обзор папок"));
  auto* label = new QLabel(prompt, this);
  label->setObjectName(QStringLiteral("Prompt"));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);

  // Only folders and drives are listed, without "." and "..".
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setReadOnly(false);
  model_->setRootPath(QDir::rootPath());
  tree_->setObjectName(QStringLiteral("Folders"));
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  // Only the name column stays; size, type and date columns are hidden.
  for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
  tree_->setRootIndex(model_->index(QDir::rootPath()));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* make = buttons->addButton(QStringLiteral("Создать папку"), QDialogButtonBox::ActionRole);
  make->setObjectName(QStringLiteral("bNewFolder"));
  QPushButton* ok = buttons->addButton(MsgBoxButtonText(vbOK), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("bOK"));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(MsgBoxButtonText(vbCancel), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("bCancel"));
  connect(make, &QPushButton::clicked, this, &FolderDialog::MakeFolder);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Each change of the current item re-checks OK, so it is disabled while nothing is current.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [ok, this] { ok->setEnabled(!SelectedFolder().isEmpty()); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(tree_, 1);
  layout->addWidget(buttons);
  resize(360, 420);

  // A start folder the model does not find leaves nothing selected, and the next line then
  // disables OK.
  SelectFolder(startFolder.isEmpty() ? QDir::homePath() : startFolder);
  ok->setEnabled(!SelectedFolder().isEmpty());
}

QString FolderDialog::SelectedFolder() const {
  const QModelIndex current = tree_->currentIndex();
  // On Windows, "C:/Users" comes back as "C:\Users"; with no current item the result is "".
  return current.isValid() ? QDir::toNativeSeparators(model_->filePath(current)) : QString();
}

void FolderDialog::SelectFolder(const QString& path) {
  // A relative path is resolved against the working folder before the lookup.
  const QModelIndex index = model_->index(QDir(path).absolutePath());
  if (!index.isValid()) return;
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
}

void FolderDialog::MakeFolder() {
  const QModelIndex parent = tree_->currentIndex();
  if (!parent.isValid()) return;
  const QString name = InputBox(QStringLiteral("Имя новой папки:"), windowTitle(), QStringLiteral("Новая папка"), this);
  // A name that is empty or only spaces creates nothing; the trimmed name is used for both the
  // folder and the message.
  if (name.trimmed().isEmpty()) return;
  // An invalid index means the folder could not be made under the current one.
  const QModelIndex made = model_->mkdir(parent, name.trimmed());
  if (!made.isValid()) {
    MsgBox(QStringLiteral("Не удалось создать папку \"") + name.trimmed() + QStringLiteral("\"."), vbExclamation);
    return;
  }
  // Selecting the new folder fires currentChanged, which keeps OK enabled.
  tree_->setCurrentIndex(made);
}

QString BrowseForFolder(const QString& prompt, const QString& startFolder, QWidget* owner) {
  if (FolderDialogScript* script = FolderDialogScript::Current()) {
    // Starts as a cancel with an empty answer; a queued answer overwrites it.
    ShownFolderDialog shown{prompt, startFolder, QString(), false};
    if (const auto* answer = script->Next()) {
      // A queued Cancel is an empty optional and returns "", as does a call with nothing queued.
      shown.answer = answer->value_or(QString());
      shown.scripted = true;
    }
    script->Record(shown);
    return shown.answer;
  }
  // Nobody could answer a dialog on the offscreen platform (the tests').
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    throw std::logic_error("folder dialog shown without a FolderDialogScript on the offscreen platform");
  // Without an owner the dialog is shown over ui::OwnerWindow().
  FolderDialog dialog(prompt, startFolder, owner ? owner : OwnerWindow());
  return dialog.exec() == QDialog::Accepted ? dialog.SelectedFolder() : QString();
}

}  // namespace vx::ui
