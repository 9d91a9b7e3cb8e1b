#include "core/relink.h"

#include <vector>

#include "platform/db/connect_text.h"
#include "platform/db/recordset.h"

namespace vx::core {

std::string LinkedTableConnect(const std::string& password, const std::string& dataFile) {
  return "MS Access" + vx::db::ConnectPart("PWD", password) + vx::db::ConnectPart("DATABASE", dataFile);
}

namespace {

// Deletes every linked definition, walk after walk, until a whole walk finds
// none. (Deleting all that one walk finds leaves what deleting them one walk
// at a time leaves; the table definitions are read far less often.) Local
// tables stay.
void DeleteLinks(vx::db::Database& front) {
  for (;;) {
    std::vector<std::string> linked;
    for (const auto& def : front.TableDefs())
      if (def.IsLinked()) linked.push_back(def.name);
    if (linked.empty()) return;
    for (const auto& name : linked) front.DeleteTableDef(name);
  }
}

}  // namespace

bool RelinkTables(vx::db::Database& front, const std::string& password, const std::string& dataFile,
                  const StepGuard& guard, model::Progress& progress) {
  if (!guard([&] { DeleteLinks(front); })) return false;
  std::vector<std::string> names;
  long count = 0;
  const bool listed = guard([&] {
    names.clear();
    auto rs = front.OpenRecordset("SELECT * FROM Tables");
    rs.MoveLast();
    rs.MoveFirst();
    count = rs.RecordCount();
    for (; !rs.Eof(); rs.MoveNext()) names.push_back(rs["TableName"].ToText());
  });
  if (!listed) return false;
  progress.Start(static_cast<int>(count), std::string(), 1);
  const std::string connect = LinkedTableConnect(password, dataFile);
  for (const std::string& name : names) {
    vx::db::TableDef def;
    def.name = name;
    def.attributes = 0;
    def.sourceTableName = name;
    def.connect = connect;
    if (!guard([&] { front.AppendTableDef(def); })) return false;
    if (!guard([&] { front.RefreshLink(name); })) return false;
    progress.Step(kRelinkStepText);
  }
  progress.Finish();
  return true;
}

}  // namespace vx::core
