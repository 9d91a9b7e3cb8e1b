#pragma once
// The folder dialog: the tree of the computer's folders under a prompt
// text, with "Создать папку", "ОК" and "Отмена"; returns the chosen
// folder's path, or "" when the user cancels.
//
// Tests script the answers with FolderDialogScript: while one lives no
// dialog is shown; each call takes the next queued answer and is recorded.
#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "platform/ui/answer_script.h"

class QFileSystemModel;
class QTreeView;
class QWidget;

namespace vx::ui {

// Shows the dialog modally over `owner` (ui::OwnerWindow() when nullptr),
// with `startFolder` (the home folder when "") selected.
QString BrowseForFolder(const QString& prompt, const QString& startFolder = {}, QWidget* owner = nullptr);

// The dialog BrowseForFolder shows.
class FolderDialog : public QDialog {
  Q_OBJECT

 public:
  FolderDialog(const QString& prompt, const QString& startFolder, QWidget* owner = nullptr);
  // The folder selected in the tree, or "" when none is.
  QString SelectedFolder() const;
  void SelectFolder(const QString& path);
  QTreeView* Tree() const { return tree_; }

 private:
  void MakeFolder();

  QFileSystemModel* model_;
  QTreeView* tree_;
};

// One dialog as shown.
struct ShownFolderDialog {
  QString prompt;
  QString startFolder;
  QString answer;         // what it returned
  bool scripted = false;  // false when nothing was queued (it was cancelled)
};

class FolderDialogScript : public AnswerScript<FolderDialogScript, std::optional<QString>, ShownFolderDialog> {
 public:
  // The next dialog returns `path`.
  void Choose(const QString& path) { Queue(path); }
  // The next dialog is cancelled. A dialog with nothing queued is cancelled
  // too.
  void Cancel() { Queue(std::nullopt); }
};

}  // namespace vx::ui
