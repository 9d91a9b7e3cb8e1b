// Connect texts read from outside (rows of the link catalogue, the
// installation's password): ConnectValue takes any text; a value written
// by ConnectPart, whatever it holds, reads back whole and adds no key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/db/connect_text.h"
#include "platform/db/database.h"

namespace db = vx::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)db::ConnectValue(text, "PWD");
  (void)db::ConnectValue(text, "DATABASE");
  // The input as a password and as a folder of a link text.
  const std::string connect =
      "MS Access" + db::ConnectPart("PWD", text) + db::ConnectPart("DATABASE", "/data/Integrity.qdx");
  if (db::ConnectValue(connect, "PWD") != text) {
    std::fprintf(stderr, "connect_text: a value not read back whole\n");
    std::abort();
  }
  if (db::ConnectValue(connect, "DATABASE") != "/data/Integrity.qdx") {
    std::fprintf(stderr, "connect_text: a value replaced another key\n");
    std::abort();
  }
  return 0;
}
