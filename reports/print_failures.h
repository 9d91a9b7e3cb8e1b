#pragma once
// The readiness test of the default printer, run before a card is printed,
// and the two boxes every printing procedure shows when it stops on a
// failure.
#include <QString>
#include <exception>

namespace vx::reports {

inline const QString kPrinterNotReadyText =
    QStringLiteral("Принтер недоступен! Назначьте другой принтер по умолчанию и повторите попытку.");
inline const QString kPrinterNotReadyTitle = QStringLiteral("Ошибка печати");
inline const QString kPrintFailedText = QStringLiteral(
    "Не удалось осуществить печать. Возможные причины этой ошибки: отсутствует принтер, принтер выключен или в "
    "принтере закончилась бумага.");
inline const QString kPrintFailedTitle = QStringLiteral("Ошибка системы");
inline const QString kCheckingPrinterText = QStringLiteral("Пожалуйста, подождите! Проверка готовности принтера...");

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

}  // namespace vx::reports
