/*
 * Forwards each call to the matching function of the one process-wide ContextServices, built on
 * first use; Need raises DbError 91 when that function is still empty, so an uninstalled service
 * fails loudly instead of doing nothing.
 */
#include "core/context_services.h"

#include "platform/db/error.h"

namespace vx::core {

namespace {

// Hands back the function itself, so the caller invokes it directly; the check happens before
// every call, not once at installation.
template <class F>
const F& Need(const F& f) {
  if (!f) vx::db::Raise(vx::db::err::ObjectVariableNotSet);
  return f;
}

}  // namespace

ContextServices& Services() {
  static ContextServices services;
  return services;
}

std::string ExpandPlaceholders(const std::string& text) { return Need(Services().ExpandContextPlaceholders)(text); }

void SetRecordContext(std::int32_t classId, std::int32_t recordId) {
  Need(Services().SetCurrentContext)(classId, recordId);
}

void AddJournalRow(model::JournalOperation operation, std::int32_t record, std::int32_t classId,
                   const std::string& text) {
  Need(Services().AddJournalRecord)(operation, record, classId, text);
}

MainWindowHold HoldMainWindow() { return Need(Services().HoldMainWindow)(); }

}  // namespace vx::core
