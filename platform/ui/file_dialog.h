#pragma once
// The common file dialog of a window (the main window's CDialog): a caller
// sets its properties, shows it for opening or saving, and reads the chosen
// file back from FileName. A cancelled dialog leaves FileName as it was and
// raises nothing. The dialog keeps its properties from one use to the next.
//
// Filter is written as the program writes it: descriptions and patterns
// alternating, separated by "|", several patterns of one entry separated by
// ";" ("Текст (*.txt)|*.txt|HTML (*.htm,*.html)|*.htm;*.html"). FilterIndex
// counts the entries from 1; after the dialog it names the entry that was
// selected when it closed.
//
// Tests script the answers with FileDialogScript: while one lives no dialog
// is shown; each ShowOpen / ShowSave takes the next queued answer and is
// recorded.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/answer_script.h"

class QFileDialog;
class QWidget;

namespace vx::ui {

class FileDialog : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Open, Save };

  // The dialogs show over `owner`'s window (ui::OwnerWindow() when the
  // owner is no widget).
  explicit FileDialog(QObject* owner = nullptr);

  const QString& DialogTitle() const { return title_; }
  void SetDialogTitle(const QString& title) { title_ = title; }
  const QString& Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  // The name of the chosen file without its folder.
  QString FileTitle() const;
  const QString& InitDir() const { return initDir_; }
  void SetInitDir(const QString& folder) { initDir_ = folder; }
  // The extension a save dialog adds to a name typed without one ("" adds
  // none).
  const QString& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const QString& ext) { defaultExt_ = ext; }
  // Whether a save dialog asks before replacing an existing file (off, as
  // the program's dialog is used).
  bool OverwritePrompt() const { return overwritePrompt_; }
  void SetOverwritePrompt(bool on) { overwritePrompt_ = on; }

  // Show the dialog modally; true when a file was chosen.
  bool ShowOpen() { return Show(Kind::Open); }
  bool ShowSave() { return Show(Kind::Save); }

  // The dialog Show would show, made but not shown (for looking at it).
  std::unique_ptr<QFileDialog> MakeDialog(Kind kind) const;

 private:
  bool Show(Kind kind);

  QString title_;
  QString filter_;
  int filterIndex_ = 1;
  QString fileName_;
  QString initDir_;
  QString defaultExt_;
  bool overwritePrompt_ = false;
};

// The entries of a Filter as Qt name filters ("Текст (*.txt) (*.txt)"), one
// per description-pattern pair.
QStringList FilterToNameFilters(const QString& filter);

// The filter entry (from 1) selected in a dialog made by MakeDialog; 0 when
// none is.
int ChosenFilterIndex(const QFileDialog& dialog);

// One dialog as shown.
struct ShownFileDialog {
  FileDialog::Kind kind = FileDialog::Kind::Open;
  QString title;
  QString filter;
  int filterIndex = 1;
  QString fileName;  // as set before the dialog
  QString initDir;
  bool chosen = false;  // false: cancelled (or nothing was queued)
};

// A file chosen in a scripted dialog.
struct ScriptedFile {
  QString path;
  int filterIndex = 0;  // 0 leaves FilterIndex as it is
};

class FileDialogScript : public AnswerScript<FileDialogScript, std::optional<ScriptedFile>, ShownFileDialog> {
 public:
  // The next dialog returns `path`, with the filter entry `filterIndex`
  // selected (0 leaves FilterIndex as it is).
  void Choose(const QString& path, int filterIndex = 0) { Queue(ScriptedFile{path, filterIndex}); }
  // The next dialog is cancelled. A dialog with nothing queued is cancelled
  // too.
  void Cancel() { Queue(std::nullopt); }
};

}  // namespace vx::ui
