#pragma once
// The program's front end in Shared() on copies of the shipped databases,
// for the benchmarks that run the program's own reads on a data file they
// fill (with the test fixtures) once and keep.
#include <string>

#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "platform/db/database.h"

namespace vx::bench {

// Opens in Shared() the front end `front` linked to the data file `data`,
// the front end open before closed. With `make`, both are first copied from
// the shipped files and linked, for the caller to fill the data file.
inline void OpenShippedFiles(const std::string& data, const std::string& front, bool make) {
  auto& s = vx::core::Shared();
  if (s.LocalBase.IsOpen()) s.LocalBase.Close();
  if (make) {
    vx::fixtures::CopyShipped("Integrity.qdx", data);
    vx::fixtures::CopyShipped("LocalBase.qdx", front);
  }
  s.LocalBase = vx::db::Database::Open(front, false, false, vx::fixtures::ShippedConnect());
  s.IntegrityPath = data;
  if (make) vx::fixtures::LinkDataTables(s.LocalBase, data);
}

}  // namespace vx::bench
