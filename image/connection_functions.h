#pragma once
// The image rules' own SQL functions live on LocalBase's connection: they
// are made once for each connection, and again for a new one (a reopened
// data file), never for every build.
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "core/shared_state.h"
#include "platform/db/database.h"

namespace vx::image {

// Runs `create` on LocalBase's connection unless it ran on that very
// connection before (`made` remembers which); false when LocalBase is not
// open or `create` fails, true when the functions are there.
inline bool MadeOncePerConnection(std::weak_ptr<vx::db::Connection>& made,
                                  const std::function<bool(sqlite3*)>& create) {
  const vx::db::Database& db = core::Shared().LocalBase;
  const std::shared_ptr<vx::db::Connection> connection = db.Shared();
  if (!connection) return false;
  if (!made.expired() && !made.owner_before(connection) && !connection.owner_before(made)) return true;
  if (!create(db.Handle())) return false;
  made = connection;
  return true;
}

}  // namespace vx::image
