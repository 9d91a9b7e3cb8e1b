#pragma once
// The large data file the benchmarks measure on: 1,000 sites, 5 panels each
// (5,000, with their 34-byte images), 20 zones per panel (100,000), and
// 200,000 keys: 2,000 on panel 1, the others spread over panels 2 to 5,000.
// At a scale of 10 (the start-up's benchmark), ten times as many sites,
// panels, zones and keys; panel 1 still holds 2,000 keys.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app/installation.h"
#include "platform/db/database.h"

namespace vx::bench {

inline constexpr int kSites = 1000;
inline constexpr int kPanels = 5000;
inline constexpr int kZones = 100000;
inline constexpr int kKeys = 200000;
inline constexpr int kBigPanel = 1;  // the panel with many keys
inline constexpr int kBigPanelKeys = 2000;

// Fills a copy of the shipped data file, in one transaction.
inline void FillLargeDataFile(const std::string& path, const std::string& connect, int scale = 1) {
  const int sites = kSites * scale, panels = kPanels * scale, zones = kZones * scale, keys = kKeys * scale;
  vx::db::Database db = vx::db::Database::Open(path, true, false, connect);
  db.BeginTrans();
  for (int s = 1; s <= sites; ++s)
    db.Execute("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (?,?,?)",
               {s, s, "Объект " + std::to_string(s)});
  const vx::db::Bytes image(34, 0);
  for (int p = 1; p <= panels; ++p)
    db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ДАННЫЕ) VALUES (?,?,9,?,?)",
               {p, (p - 1) / 5 + 1, p, image});
  for (int z = 1; z <= zones; ++z)
    db.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (?,?,?,1,?)",
               {z, ((z - 1) / 20) / 5 + 1, (z - 1) / 20 + 1, (z - 1) % 20 + 1});
  for (int k = 1; k <= keys; ++k) {
    const int panel = k <= kBigPanelKeys ? kBigPanel : 2 + (k - kBigPanelKeys - 1) % (panels - 1);
    db.Execute(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
        "VALUES (?,?,?,1,?,?)",
        {k, (panel - 1) / 5 + 1, panel, k, std::to_string(1000000000 + k)});
  }
  db.CommitTrans();
}

// Copies of the shipped front end and data file in a folder of their own,
// the data file filled as above; the folder goes with the object. With
// VX_BENCH_KEEP set to a folder, the files are made there (its subfolder
// `name`) and kept, for a profiler to start the program on them.
struct LargeFiles {
  std::filesystem::path dir;
  std::string data, front, connect, password;
  bool keep = false;

  LargeFiles(const std::string& name, const std::string& shippedDir, int scale = 1) {
    namespace fs = std::filesystem;
    const char* kept = std::getenv("VX_BENCH_KEEP");
    keep = kept && *kept;
    dir = keep ? fs::path(kept) / name : fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    data = (dir / "Integrity.qdx").string();
    front = (dir / "LocalBase.qdx").string();
    connect = vx::app::PasswordConnect(shippedDir);
    password = vx::app::DatabasePassword(shippedDir);
    fs::copy_file(shippedDir + "/Integrity.qdx", data, fs::copy_options::overwrite_existing);
    fs::copy_file(shippedDir + "/LocalBase.qdx", front, fs::copy_options::overwrite_existing);
    FillLargeDataFile(data, connect, scale);
  }
  LargeFiles(const LargeFiles&) = delete;
  LargeFiles& operator=(const LargeFiles&) = delete;
  ~LargeFiles() {
    if (keep) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace vx::bench
