#pragma once
// What the roll-back (Сервис → База данных → Откат изменений) asks and
// reports, as the program words it.
#include <QString>
#include <vector>

namespace vx::journey {

inline const QString kRollbackQuestion = QStringLiteral(
    "Внимание!\nВсе изменения, сделанные во время этого сеанса работы (с момента последнего запуска программы), "
    "будут утеряны!\nПродолжить выполнение?");
inline const QString kRollbackDone = QStringLiteral("Откат изменений в базе даннных выполнен успешно!");
// The menu's path: "База  данных" with two blanks, as the menu reads.
inline const std::vector<QString> kRollbackMenu = {"Сервис", "База  данных", "Откат изменений"};

}  // namespace vx::journey
