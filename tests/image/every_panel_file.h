#pragma once
// A configured data file (fixtures/configuration.h, of the current schema)
// with a front end linked to it. Beside its panels (types 8, 10 in modes 3
// and 1, 11 in mode 0 and 17) panels made as the panel card makes them:
// types 9 and 13 to 16, and 11 in modes 1 to 5 (zone 4 a line zone in no
// partition). Every panel's, zone's and output's parameters hold values that
// differ from record to record, every output starts from a partition of its
// own panel, the type-11 panels hold a schedule and an identifier, and
// panels of types 8, 9, 10, 11 and 14 hold keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/shared_state.h"
#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "fixtures/template_cache.h"
#include "library/block_creation.h"
#include "library/panel_regime.h"
#include "model/parameter_image.h"
#include "model/schedule_layout.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tree/tree_engine.h"

namespace vx::image::testing {

class EveryPanelFile {
 public:
  static db::Database& db() { return core::Shared().LocalBase; }
  static std::int32_t Long(const std::string& sql, const std::vector<db::Value>& params = {}) {
    return db().FirstLong(sql, params);
  }

  // Makes the two files as <name>-Integrity.qdx and <name>-LocalBase.qdx in
  // the process's folder and opens the front end as LocalBase.
  static void OpenEveryPanelFile(const std::string& name) {
    const std::string folder = fixtures::ProcessFolder();
    const std::string data = folder + "/" + name + "-Integrity.qdx", front = folder + "/" + name + "-LocalBase.qdx";
    fixtures::RemoveDatabaseFiles(data);
    fixtures::RemoveDatabaseFiles(front);
    fixtures::MakeConfiguredDataFile(data, 210);
    fixtures::CopyShipped("LocalBase.qdx", front);
    core::Shared().LocalBase = db::Database::Open(front, false, false, fixtures::ShippedConnect());
    fixtures::LinkDataTables(db(), data);
    core::Shared().IntegrityPath = data;
  }

  // The panels made as the card makes them and every record's parameters;
  // the context services and the image builder installed first.
  static void FillEveryPanelFile() {
    // The configuration numbers the zones and outputs of each block from 1;
    // the type-10 panel's loop and relay blocks take their lines as the
    // program numbers them (block n: lines 21 + 4n to 24 + 4n), so that its
    // lines are not summed twice.
    db().Execute(
        "UPDATE ЗОНА SET НОМЕР_ЗОНЫ=20+4*(SELECT НОМЕР_БЛОКА FROM БЛОК WHERE БЛОК.КОД_БЛОКА=ЗОНА.КОД_БЛОКА)+НОМЕР_ЗОНЫ "
        "WHERE КОД_БЛОКА IN (SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ТБ=10)");
    db().Execute(
        "UPDATE ВЫХОД SET НОМЕР_ВЫХОДА=20+4*(SELECT НОМЕР_БЛОКА FROM БЛОК WHERE БЛОК.КОД_БЛОКА=ВЫХОД.КОД_БЛОКА)+"
        "НОМЕР_ВЫХОДА WHERE КОД_БЛОКА IN (SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ТБ=12)");
    for (int type : {9, 13, 14, 15, 16}) NewPanel(type, 0);
    for (int mode = 1; mode <= 5; ++mode) NewPanel(11, mode);
    db().BeginTrans();
    int salt = 0;
    for (db::Recordset p = db().OpenRecordset("SELECT КОД_ПРИБОРА, КОД_ТП FROM ПРИБОР ORDER BY КОД_ПРИБОРА"); !p.Eof();
         p.MoveNext())
      Fill(p[0].ToLong(), p[1].ToLong(), ++salt);
    db().CommitTrans();
  }

  // A panel as the card's save makes it: its mandatory blocks, its first
  // zones' types in partition 1 (type 11: the layout of its mode), the fire
  // zones round the clock.
  static void NewPanel(int type, int mode) {
    db().Execute(
        "INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ, ВЕРСИЯ) VALUES (1, ?, (SELECT "
        "Max(НОМЕР_ПРИБОРА)+1 "
        "FROM ПРИБОР), ?, ?)",
        {type, mode, type == 11 ? 4 : 3});
    const std::int32_t panel = Long("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР");
    tree::SetCurrentContext(model::cls::Panel, panel);
    std::vector<int> kinds;
    for (db::Recordset k = db().OpenRecordset(
             "SELECT КОД_ТБ FROM ТИП_БЛОКА WHERE КОД_ТП=? AND ОБЯЗАТЕЛЬНЫЙ=True ORDER BY КОД_ТБ", {type});
         !k.Eof(); k.MoveNext())
      kinds.push_back(k[0].ToLong());
    for (int kind : kinds) ASSERT_TRUE(library::CreateBlock(kind, 1, 0)) << type;
    const std::int32_t partition =
        Long("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=?", {panel});
    ASSERT_NE(partition, 0) << type;
    if (type == 11) {
      library::ApplyPanelRegime(panel, Long("SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ПРИБОРА=?", {panel}), partition, 0);
    } else {
      db().Execute("UPDATE ЗОНА SET КОД_ТЗ=1, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ IN (1,2) AND КОД_ПРИБОРА=?",
                   {partition, panel});
      if (type == 9)
        db().Execute("UPDATE ЗОНА SET КОД_ТЗ=2, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ IN (3,4) AND КОД_ПРИБОРА=?",
                     {partition, panel});
    }
    db().Execute("UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=True WHERE КОД_ТЗ=2 AND КОД_ПРИБОРА=?", {panel});
  }

  static db::Value Blob(int classId, const std::vector<std::pair<int, int>>& values) {
    model::Image image = model::NewClassImage(db(), classId);
    for (const auto& [id, v] : values) {
      const auto f = model::FindParametrField(db(), id);
      if (f) model::WriteParametrValue(image, f->offset, f->typeValue, f->sizeValue, v);
    }
    return db::Value(image);
  }

  // The parameters of a panel and of its zones and outputs, from the
  // record's number and the panel's salt; the outputs start from the
  // panel's partitions in turn.
  static void Fill(std::int32_t panel, int type, int salt) {
    db().Execute("UPDATE ПРИБОР SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=?", {Blob(model::cls::Panel, {{2, 31 + salt},
                                                                                             {3, 47 + salt},
                                                                                             {4, 5},
                                                                                             {5, 2 + salt % 3},
                                                                                             {6, 9},
                                                                                             {7, 12},
                                                                                             {8, salt % 2},
                                                                                             {9, 1},
                                                                                             {10, salt % 2},
                                                                                             {12, 1},
                                                                                             {13, 1},
                                                                                             {17, 1},
                                                                                             {19, 4321 + salt},
                                                                                             {20, 900},
                                                                                             {21, 8765},
                                                                                             {48, 120 + salt}}),
                                                                    panel});
    std::vector<std::int32_t> partitions;
    for (db::Recordset r =
             db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=? ORDER BY КОД_РАЗДЕЛА", {panel});
         !r.Eof(); r.MoveNext())
      partitions.push_back(r[0].ToLong());
    for (db::Recordset z =
             db().OpenRecordset("SELECT КОД_ЗОНЫ, НОМЕР_ЗОНЫ, КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?", {panel});
         !z.Eof(); z.MoveNext()) {
      const int m = z[1].ToLong() + salt;
      const bool fire = !z[2].IsNull() && z[2].ToLong() == 2;
      db().Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=?",
                   {Blob(model::cls::Zone, {{400, fire ? m % 3 + 1 : 2 + m % 2},
                                            {401, (m / 4) % 4},
                                            {402, m % 2},
                                            {403, (m / 2) % 2},
                                            {404, (m / 3) % 2},
                                            {405, (m / 5) % 2},
                                            {406, (m / 6) % 2},
                                            {407, (m * 37) % 256},
                                            {408, (m / 7) % 2},
                                            {409, (m / 8) % 2},
                                            {410, (m / 9) % 2}}),
                    z[0]});
    }
    for (db::Recordset o =
             db().OpenRecordset("SELECT КОД_ВЫХОДА, НОМЕР_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?", {panel});
         !o.Eof(); o.MoveNext()) {
      const int n = o[1].ToLong(), m = n + salt;
      const int start = partitions.empty() ? 0 : partitions[static_cast<std::size_t>(n) % partitions.size()];
      db().Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=?", {Blob(model::cls::Output, {{500, (m * 13) % 256},
                                                                                              {501, m % 2},
                                                                                              {502, (m * 71) % 601},
                                                                                              {503, (m / 2) % 2},
                                                                                              {505, (m / 3) % 2},
                                                                                              {506, (m + 1) % 2},
                                                                                              {507, (m / 4) % 2},
                                                                                              {508, (m / 5) % 2},
                                                                                              {510, (m / 6) % 2},
                                                                                              {522, start},
                                                                                              {523, m % 4},
                                                                                              {524, m % 16},
                                                                                              {525, m % 8}}),
                                                                    o[0]});
    }
    if (type == 11) {
      db::Bytes schedule(model::kScheduleImageSize);
      for (std::size_t i = 0; i < schedule.size(); ++i) schedule[i] = static_cast<std::uint8_t>(i * 7 + salt);
      db().Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=?, ИДЕНТИФИКАТОР=? WHERE КОД_ПРИБОРА=?",
                   {db::Value(schedule), 7000 + salt, panel});
    }
    if ((type == 8 || type == 9 || type == 14) &&
        Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {panel}) == 0) {
      for (int k = 1; k <= 2; ++k) {
        db().Execute(
            "INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, ДАННЫЕ) VALUES "
            "(1, "
            "?, 2, ?, ?, ?)",
            {panel, k, "0A00000000B1C2" + std::to_string(10 + k), Blob(model::cls::Key, {{700, 10 + k}, {701, k}})});
        if (!partitions.empty())
          db().Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (?, (SELECT Max(КОД_КЛЮЧА) FROM КЛЮЧИ))",
                       {partitions.front()});
      }
    }
  }
};

}  // namespace vx::image::testing
