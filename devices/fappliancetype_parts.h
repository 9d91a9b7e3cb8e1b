#pragma once
// What the two halves of the device-type reference book share: the window
// and its tree in fappliancetype.cpp, its panes, lists and their handlers in
// fappliancetype_panes.cpp.
#include <QString>
#include <cstdint>
#include <initializer_list>

#include "platform/db/database.h"
#include "platform/db/value.h"
#include "platform/ui/list_view.h"

namespace vx::devices::book {

// The front end, through which the book reads and writes.
vx::db::Database& Db();
// A field as text ("" for Null) and as a number (0 for Null).
QString Text(const vx::db::Value& v);
std::int32_t Long(const vx::db::Value& v);
// Aligns the cells of a row, column by column.
void Align(ui::ListItem* item, std::initializer_list<Qt::AlignmentFlag> flags);
// The key in a row's hidden column `column` of the selected row; 0 without one.
std::int32_t RowKey(ui::ListView* list, int column);

}  // namespace vx::devices::book
