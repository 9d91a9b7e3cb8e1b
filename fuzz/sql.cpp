// The program's SQL dialect, translated and run: each input is a script of
// up to eight statements run in turn on the scratch database (a statement
// that returns rows is opened as a row set and read to its end), inside a
// transaction that is rolled back afterwards. A statement may fail with the
// layer's DbError; any other exception or a crash is a fault.
//
// One more check on the layer's quoting helper: the input's text, quoted
// with QuoteText, comes back unchanged as the value of a SELECT.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/scratch_database.h"
#include "platform/db/error.h"
#include "platform/db/jet_sql.h"
#include "platform/db/recordset.h"

using namespace vx;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ScratchDatabase::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScratchDatabase& scratch = fuzz::ScratchDatabase::Get();
  db::Database& database = scratch.Begin();
  for (const std::string& statement : fuzz::Statements(data, size, 8)) {
    try {
      bool rows = false;
      try {
        rows = db::TranslateJetSql(statement).returnsRows;
      } catch (const db::DbError&) {
      }
      if (rows) {
        fuzz::ReadAll(database, statement);
      } else {
        database.Execute(statement);
      }
    } catch (const db::DbError&) {
    }
  }

  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') == std::string::npos) {
    try {
      db::Recordset rs = database.OpenRecordset("SELECT " + db::QuoteText(text) + " AS t");
      if (rs.Eof() || rs[0].ToText() != text) {
        std::fprintf(stderr, "a quoted text did not come back unchanged\n");
        std::abort();
      }
    } catch (const db::DbError& e) {
      // Too big for the engine is the one fair refusal.
      if (text.size() < 100000) {
        std::fprintf(stderr, "a quoted text failed: %d %s\n", e.Number(), e.Description().c_str());
        std::abort();
      }
    }
  }
  scratch.End();
  return 0;
}
