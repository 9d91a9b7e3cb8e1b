#include "image/build_metadata.h"

#include "core/shared_state.h"
#include "platform/db/database.h"

namespace vx::image {

BuildMetadata& BuildMetadata::Current() {
  static BuildMetadata metadata;
  const vx::db::Database& db = core::Shared().LocalBase;
  const std::shared_ptr<vx::db::Connection> connection = db.Shared();
  // A connection that went keeps its control block alive in the weak
  // pointer, so a new connection can never pass for the old one.
  const bool same = connection && !metadata.connection_.expired() && !metadata.connection_.owner_before(connection) &&
                    !connection.owner_before(metadata.connection_);
  const auto mark = connection ? db.ChangeMark() : std::pair<std::int64_t, std::int64_t>{-1, -1};
  if (!same || mark != metadata.mark_) {
    metadata = BuildMetadata();
    metadata.connection_ = connection;
    metadata.mark_ = mark;
  }
  return metadata;
}

}  // namespace vx::image
