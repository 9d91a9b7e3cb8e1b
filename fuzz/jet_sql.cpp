// The translator alone (no database): any text either translates or fails
// with DbError. Also the script splitter, the column definitions and the
// quoting helper, whose literal must stay one literal whatever the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/db/error.h"
#include "platform/db/jet_sql.h"
#include "platform/db/script.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    db::TranslatedSql t = db::TranslateJetSql(text);
    if (t.statements.empty() && !t.alterColumn && !t.foreignKey) {
      std::fprintf(stderr, "a translation gave no statement\n");
      std::abort();
    }
  } catch (const db::DbError&) {
  }
  for (const db::ScriptStatement& s : db::SplitSqlScriptLines(text)) {
    if (s.text.empty() || s.line < 1) {
      std::fprintf(stderr, "the script splitter gave an empty statement\n");
      std::abort();
    }
  }
  (void)db::JetColumnDefinition(text, text, static_cast<int>(size));
  (void)db::JetFunctionSqlName(text);

  // The quoted input is one literal: the statement around it translates
  // and returns rows.
  if (text.find('\0') == std::string_view::npos) {
    try {
      db::TranslatedSql t = db::TranslateJetSql("SELECT " + db::QuoteText(text) + " AS t FROM x");
      if (t.statements.size() != 1 || !t.returnsRows || t.singleTable != "x") {
        std::fprintf(stderr, "a quoted text changed the statement around it\n");
        std::abort();
      }
    } catch (const db::DbError& e) {
      std::fprintf(stderr, "a quoted text failed to translate: %s\n", e.Description().c_str());
      std::abort();
    }
  }
  return 0;
}
