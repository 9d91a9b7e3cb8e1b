#pragma once
// LoaderConsole: the console window of the firmware loader. The loader is a
// console program; here its output (standard output and error together)
// appears in this window of ours, titled with the loader's command line as
// a console window is. It opens when a loader starts and closes when the
// loader has ended, as the loader's own console would; the next start
// clears it.
#include <QStringDecoder>
#include <QWidget>

class QByteArray;
class QPlainTextEdit;

namespace vx::fwupdate {

class LoaderConsole : public QWidget {
  Q_OBJECT
 public:
  explicit LoaderConsole(QWidget* parent = nullptr);

  // Empties the window for a new loader run titled `commandLine`.
  void Begin(const QString& commandLine);
  // Appends bytes the loader printed (UTF-8; a character split between two
  // pieces is joined).
  void Append(const QByteArray& bytes);

  // Everything shown so far.
  QString Text() const;

 private:
  QPlainTextEdit* output_;
  QStringDecoder decoder_{QStringDecoder::Utf8};
};

}  // namespace vx::fwupdate
