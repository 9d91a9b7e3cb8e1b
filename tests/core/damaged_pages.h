#pragma once
// Damage in a chosen page of a database file, as a disk that lost a sector
// leaves it: the head of a leaf page of the b-tree of a table or an index
// overwritten.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "write_sweep.h"

namespace vx::core::testing {

inline std::size_t PageSize(const std::string& file) {
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(file.at(at)); };
  const std::size_t size = static_cast<std::size_t>(u8(16) << 8 | u8(17));
  return size == 1 ? 65536 : size;
}

// The number of a leaf page of the b-tree of the table or index `name`: the
// rightmost one, reached through each interior page's last child.
inline long LeafPage(const std::string& path, const std::string& name) {
  long page = 0;
  {
    // Read as the file stands: a reader of a file in log mode would leave
    // the log's files beside it.
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    EXPECT_EQ(sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                              nullptr),
              SQLITE_OK);
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?", -1, &q, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(q) == SQLITE_ROW) page = sqlite3_column_int(q, 0);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
  }
  EXPECT_GT(page, 0) << name;
  const std::string file = FileBytes(path);
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned long>(static_cast<unsigned char>(file.at(at))); };
  for (;;) {
    const std::size_t start = static_cast<std::size_t>(page - 1) * PageSize(file) + (page == 1 ? 100 : 0);
    if (u8(start) == 0x0D || u8(start) == 0x0A) return page;
    page = static_cast<long>(u8(start + 8) << 24 | u8(start + 9) << 16 | u8(start + 10) << 8 | u8(start + 11));
  }
}

// Overwrites the head of a page, as a disk that lost a sector leaves it.
inline void Damage(const std::string& path, long page) {
  const std::size_t size = PageSize(FileBytes(path));
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(static_cast<std::size_t>(page - 1) * size));
  const std::string junk(64, '\xA5');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

}  // namespace vx::core::testing
