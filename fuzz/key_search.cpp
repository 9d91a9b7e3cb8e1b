// The identifier a key reader hands to the key search (outside bytes): the
// saved query made for it has the same quoting whatever it holds, and the
// layer's translator accepts it.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/db/jet_sql.h"
#include "tree/fsubtree.h"

namespace {

int Count(const std::string& s, char c) {
  int n = 0;
  for (char x : s) n += x == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString id = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::string sql = vx::tree::KeySearchTreeSql(id, 7, 1);
  static const std::string reference = vx::tree::KeySearchTreeSql(QStringLiteral("0"), 7, 1);
  for (char quote : {'\'', '"', '[', ']', ';', '?'}) {
    if (Count(sql, quote) != Count(reference, quote)) {
      std::fprintf(stderr, "key_search: the identifier changed the query's quoting\n");
      std::abort();
    }
  }
  (void)vx::db::TranslateJetSql(sql);
  return 0;
}
