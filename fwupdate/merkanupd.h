#pragma once
// MerkanUpd: the firmware update window. The user picks a user firmware file
// (*.qfw) and a COM port; "Прошить" starts the external loader `flashrun`
// of the program folder with them and waits for it to end. The window shows
// the wiring scheme picture and the notes of the program folder.
//
// While the loader runs, "Прошить" is disabled and the window takes no
// mouse or keyboard input; a request to close it is carried out once the
// loader has ended. The window still repaints. The loader's output appears
// in its console window (LoaderConsole), which closes when the loader ends.
// Whether the loader starts or not and whatever it does, no message is
// shown; a port typed into the list that names no entry starts nothing and
// is said to be wrong.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProcess;
class QPushButton;
class QTimer;

namespace vx::fwupdate {

class LoaderConsole;

class MerkanUpd : public QWidget {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "MerkanUpd";
  // How often the loader is checked for its end.
  static constexpr int kLoaderPollMs = 250;

  // The window of the program installed in `programFolder` (the folder of
  // the scheme, the notes and the loader). Loads at once.
  explicit MerkanUpd(const QString& programFolder, QWidget* parent = nullptr);
  // Waits for a loader still running: a firmware write is never cut off.
  ~MerkanUpd() override;

  QLineEdit* Text1;       // the chosen firmware file
  QPushButton* Command1;  // "Обзор"
  QPlainTextEdit* Text2;  // the notes
  QLabel* Picture1;       // the scheme picture
  QPushButton* Command2;  // "Прошить"
  QComboBox* Combo1;      // the port

  const QString& ProgramFolder() const { return programFolder_; }

  // The file choice ("Обзор").
  void Command1_Click();
  // The loader's start ("Прошить"): returns once the loader has started or
  // failed to; its end is noticed by the poll (LoaderEnded).
  void Command2_Click();

  // The interval of the check for the loader's end (tests shorten it).
  void SetPollInterval(int ms);
  bool LoaderRunning() const { return loader_ != nullptr; }
  // The console window of the last loader run (nullptr before the first).
  LoaderConsole* Console() const;

 signals:
  // The loader has ended (or has failed to start); "Прошить" is enabled.
  void LoaderEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormLoad();
  void CheckLoader();
  void FinishLoader();
  void ShowLoaderOutput();

  QString programFolder_;
  QTimer* poll_;
  std::unique_ptr<QProcess> loader_;
  QPointer<LoaderConsole> console_;
  bool closeRequested_ = false;
};

// The window's icon, drawn at 32×32 and 16×16.
QIcon MerkanUpdIcon();

}  // namespace vx::fwupdate
