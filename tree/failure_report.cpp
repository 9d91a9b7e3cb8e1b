// How the engine tells its failures: the builder's message for a class node
// in error (once per class node and run), the refused arguments of
// RefreshTree, and the description of a failure of the layers.
#include "platform/db/error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

std::string DescriptionOf(const std::exception& e) {
  if (auto* d = dynamic_cast<const vx::db::DbError*>(&e)) return d->Description();
  if (auto* u = dynamic_cast<const ui::UiError*>(&e)) return u->Description();
  return e.what();
}

std::string ParentCodeOf(int level) {
  if (level <= 1) return "0";
  try {
    vx::db::Recordset& r = LevelRecord(level - 1);
    return Positioned(r) ? r[1].ToText() : std::string();
  } catch (const std::exception&) {
    return {};  // only the failure message reads it: the message goes out without the code
  }
}

std::string LetterOf(int level) {
  try {
    vx::db::Recordset& c = LevelClass(level);
    return Positioned(c) ? Text(c, "ID") : std::string();
  } catch (const std::exception&) {
    return {};  // as above: the message goes out without the letter
  }
}

namespace {
long shown = 0;
}  // namespace

long FailureReport::Shown() { return shown; }

void FailureReport::Report(const std::exception& e, const std::string& letter, const std::string& parentCode) {
  if (!reported_.insert(letter).second) return;
  ++shown;
  ui::MsgBox(BuildFailureText(DescriptionOf(e), letter, parentCode), ui::vbOKOnly);
}

QString BuildFailureText(const std::string& description, const std::string& letter, const std::string& parentCode) {
  return QStringLiteral("Ошибка!   ") + QString::fromStdString(description) + QStringLiteral("\r\n") +
         QString::fromStdString(letter) + QStringLiteral("  ") + QString::fromStdString(parentCode);
}

QString BadArgumentsText(std::int32_t execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex) {
  return QStringLiteral("Ошибка ввода параметров: \r\nExecute=%1\r\nClass=%2\r\nID=%3\r\nTree=%4")
      .arg(execute)
      .arg(classId)
      .arg(recordId)
      .arg(treeIndex);
}

}  // namespace vx::tree
