#pragma once
// The readiness test of the default printer, run before every printout,
// the two boxes every printout shows when it stops on a failure, and the
// one way a printout runs as a document (PrintDocument).
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

namespace vx::print {
class PrinterSurface;
}

class QMdiSubWindow;

namespace vx::reports {

inline const QString kPrinterNotReadyText =
    QStringLiteral("Принтер недоступен! Назначьте другой принтер по умолчанию и повторите попытку.");
inline const QString kPrinterNotReadyTitle = QStringLiteral("Ошибка печати");
inline const QString kPrintFailedText = QStringLiteral(
    "Не удалось осуществить печать. Возможные причины этой ошибки: отсутствует принтер, принтер выключен или в "
    "принтере закончилась бумага.");
inline const QString kPrintFailedTitle = QStringLiteral("Ошибка системы");
inline const QString kCheckingPrinterText = QStringLiteral("Пожалуйста, подождите! Проверка готовности принтера...");

// The window that printed: the active window of the main window's area
// when a printout begins. The readiness test's progress window, the boxes
// and what the printout opens meanwhile (the journal window whose
// conditions the event-log viewer prints) take the activation on their
// way; when the object goes, the printout over, good or failed, the window
// that printed is the active one again, in front of the others (unless it
// went meanwhile).
class PrintingWindow {
 public:
  PrintingWindow();
  ~PrintingWindow();
  PrintingWindow(const PrintingWindow&) = delete;
  PrintingWindow& operator=(const PrintingWindow&) = delete;

 private:
  QPointer<QMdiSubWindow> window_;
};

// Shows the progress window with "Пожалуйста, подождите! Проверка
// готовности принтера...", asks the print target's probe, and takes the
// window away again. True when the printer is ready; otherwise (no default
// printer, or one that cannot be opened) shows "Принтер недоступен! …"
// titled "Ошибка печати" with the critical icon and returns False. Prints
// nothing.
bool CheckPrinterReady();

// The box of a failure that stopped a printout: a printer failure (482)
// gives "Не удалось осуществить печать. …" titled "Ошибка системы", any
// other failure its own description under the program's title; OK only,
// no icon.
void ShowPrintFailure(const std::exception& failure);

// Runs one printout as one document of the program's printer surface. The
// readiness test comes first (CheckPrinterReady): a printer that is not
// ready gets its box and nothing is drawn. Then whatever an earlier failure
// left open is discarded, `draw` draws the document (passing every failure
// on) and the document is ended. The first failure, of the drawing or of
// the end, stops the printout there: the document is discarded, so nothing
// of it reaches the printer and no file of it is left, and the failure is
// shown once (ShowPrintFailure). With `hourglass` the hourglass shows while
// the document is drawn and ended, never over a box. When the printout is
// over, good or failed, the window that printed is the active one again, in
// front (PrintingWindow). True when the document was ended.
bool PrintDocument(const std::function<void(print::PrinterSurface&)>& draw, bool hourglass = false);

}  // namespace vx::reports
