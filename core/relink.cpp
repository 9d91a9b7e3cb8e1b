/*
 * Checks and rewrites the front end's linked tables. RelinkTables lists the names in Tables under
 * the guard and builds one connect text. It then either keeps links that LinksAreCurrent accepts
 * or replaces the whole set in one guarded write. Either way it drives the progress bar one step
 * per name.
 */
#include "core/relink.h"

#include <algorithm>
#include <vector>

#include "core/fast_paths.h"
#include "platform/db/connect_text.h"
#include "platform/db/recordset.h"

namespace vx::core {

// A function-local static: one FastPaths, made on the first call and shared by every later caller.
FastPaths& StartupFastPaths() {
  static FastPaths paths;
  return paths;
}

// The fixed prefix is followed by the PWD part and then the DATABASE part, always in that order,
// so equal inputs give equal texts for the comparison in LinksAreCurrent.
std::string LinkedTableConnect(const std::string& password, const std::string& dataFile) {
  return "MS Access" + vx::db::ConnectPart("PWD", password) + vx::db::ConnectPart("DATABASE", dataFile);
}

bool LinksAreCurrent(const vx::db::Database& front, const std::vector<std::string>& names, const std::string& connect) {
  const std::vector<vx::db::TableDef> links = front.Links();
  // A count mismatch settles the case before any search, for example four links against three
  // names.
  if (links.size() != names.size()) return false;
  for (const std::string& name : names) {
    const auto same = std::find_if(links.begin(), links.end(), [&](const vx::db::TableDef& d) {
      return d.name == name && d.sourceTableName == name && d.connect == connect;
    });
    if (same == links.end()) return false;
  }
  // Reachability is asked only once every name has matched a link.
  return front.LinksReachable();
}

bool RelinkTables(vx::db::Database& front, const std::string& password, const std::string& dataFile,
                  const StepGuard& guard, model::Progress& progress) {
  std::vector<std::string> names;
  long count = 0;
  // The list is cleared inside the step so that each run of it starts from an empty list.
  const bool listed = guard([&] {
    names.clear();
    auto rs = front.OpenRecordset("SELECT * FROM Tables");
    // Moving to the last row and back before RecordCount makes the count cover every row before
    // the walk from the first row.
    rs.MoveLast();
    rs.MoveFirst();
    count = rs.RecordCount();
    for (; !rs.Eof(); rs.MoveNext()) names.push_back(rs["TableName"].ToText());
  });
  if (!listed) return false;
  progress.Start(static_cast<int>(count), std::string(), 1);
  const std::string connect = LinkedTableConnect(password, dataFile);
  // With the fast path off, the links are rewritten on every call without being compared.
  if (!StartupFastPaths().keepCurrentLinks || !LinksAreCurrent(front, names, connect)) {
    std::vector<vx::db::TableDef> links;
    for (const std::string& name : names) {
      vx::db::TableDef def;
      def.name = name;
      def.attributes = 0;
      def.sourceTableName = name;
      def.connect = connect;
      links.push_back(std::move(def));
    }
    if (!guard([&] { front.ReplaceLinks(links); })) return false;
  }
  // The bar steps once per name whether the links were kept or written.
  for (std::size_t i = 0; i < names.size(); ++i) progress.Step(kRelinkStepText);
  progress.Finish();
  return true;
}

}  // namespace vx::core
