#pragma once
// The configured data file with a panel of every type (fixtures/every_panel.h)
// and a front end linked to it, made and opened in the process's folder.
#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "fixtures/every_panel.h"
#include "fixtures/template_cache.h"
#include "platform/db/database.h"

namespace vx::image::testing {

class EveryPanelFile {
 public:
  static db::Database& db() { return core::Shared().LocalBase; }
  static std::int32_t Long(const std::string& sql, const std::vector<db::Value>& params = {}) {
    return db().FirstLong(sql, params);
  }

  // Makes the two files as <name>-Integrity.qdx and <name>-LocalBase.qdx in
  // the process's folder and opens the front end as LocalBase.
  static void OpenEveryPanelFile(const std::string& name) {
    const std::string folder = fixtures::ProcessFolder();
    const std::string data = folder + "/" + name + "-Integrity.qdx", front = folder + "/" + name + "-LocalBase.qdx";
    fixtures::RemoveDatabaseFiles(data);
    fixtures::RemoveDatabaseFiles(front);
    fixtures::MakeConfiguredDataFile(data, 210);
    fixtures::CopyShipped("LocalBase.qdx", front);
    core::Shared().LocalBase = db::Database::Open(front, false, false, fixtures::ShippedConnect());
    fixtures::LinkDataTables(db(), data);
    core::Shared().IntegrityPath = data;
  }

  // The panels made as the card makes them and every record's parameters;
  // the context services and the image builder installed first.
  static void FillEveryPanelFile() { fixtures::AddEveryPanelType(); }

  // A panel as the card's save makes it.
  static void NewPanel(int type, int mode) { fixtures::every_panel::NewPanel(type, mode); }
};

}  // namespace vx::image::testing
