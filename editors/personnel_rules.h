#pragma once
// What the owner panel of the key card and the employee card write without
// a window: posts found or made by name, employees added and corrected,
// the texts of their lists and the tree key of an employee.
#include <QString>
#include <cstdint>
#include <string>

namespace vx::editors {

// The code of the post named `name` (ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ equal to it,
// bound, never part of the statement); a post of that name is added when
// there is none.
std::int32_t FindOrAddPost(const std::string& name);

// The five texts of an employee, as typed.
struct EmployeeFields {
  std::string surname, name, patronymic, phone, address;
  std::int32_t post = 0;      // 0 for " Сотрудник"
  std::int32_t division = 0;  // КОД_ПОДРАЗДЕЛЕНИЯ
};

// Whether the owner panel may store the five boxes: each holds something
// besides blanks.
bool OwnerFieldsComplete(const QString& surname, const QString& name, const QString& patronymic, const QString& phone,
                         const QString& address);

// Adds an employee of `site`; gives the new КОД_ПЕРСОНАЛА.
std::int32_t AddEmployee(std::int32_t site, const EmployeeFields& fields);
// Corrects an employee (the site stays).
void UpdateEmployee(std::int32_t employee, const EmployeeFields& fields);

// The list texts of the owner panel.
QString EmployeeEntryText(const QString& surname, const QString& name, const QString& patronymic);
QString DivisionEntryText(const QString& site, const QString& division, bool root);
inline constexpr char kPlainEmployeePost[] = " Сотрудник";

// The tree key of an employee's node under a division: "Q2" and the three
// codes in seven digits each.
std::string EmployeeNodeKey(std::int32_t site, std::int32_t division, std::int32_t employee);

// The numbers of the partitions a key opens, by number, joined by ", ".
QString KeyPartitionNumbers(std::int32_t key);

}  // namespace vx::editors
