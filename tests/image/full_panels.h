#pragma once
// Full panels of every type the image builder serves, every zone, output
// and key slot of their images filled, with values that differ from record
// to record (within each parameter's range): types 8 and 9 with 16 and 24
// zones and 128 keys, 13 to 16 with 3, 5, 6 and 8 zones and 64 keys, 10 and
// 22 with 250 lines (zones and relays) and 250 keys, 11 with zones 1 to 4,
// two relays and as many keys as asked, 17 with 8 zones and 8 outputs.
// Among the keys are blocked, general, access and virtual ones and
// passwords; every eleventh record has no packed parameters (it reads the
// defaults). Besides, small damaged panels whose zones or keys share a
// number (WriteDuplicates, WriteShared). Used by the image tests and
// bench/bench_image; it needs no test framework.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/parameter_image.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace vx::image::testing {

// The numbers of records a full panel of a type gets.
struct FullPanelShape {
  int type;
  int zones;    // zones numbered 1..zones (types 10 and 22: lines, relays among them)
  int outputs;  // outputs numbered 1..outputs
  int keys;     // usable keys numbered 1..keys (besides blocked and virtual ones)
};

// The panel code of a full panel of a type: 100 + the type.
inline int FullPanelCode(int type) { return 100 + type; }

class FullPanelWriter {
 public:
  explicit FullPanelWriter(db::Database& db) : db_(db) {}

  // Every `every`-th record (by number) is written without packed
  // parameters (it reads the defaults); 0: none is.
  FullPanelWriter& WithoutParametersEvery(int every) {
    bare_ = every;
    return *this;
  }

  // Shifts the parameter values of the panels written next (another panel
  // of the same shape then holds other values).
  FullPanelWriter& Salt(int salt) {
    salt_ = salt;
    return *this;
  }

  // The shape of a type's full panel; `keys` (type 11) keys instead of 40.
  static FullPanelShape ShapeOf(int type, int type11Keys = 40) {
    switch (type) {
      case 8: return {8, 16, 4, 128};
      case 9: return {9, 24, 4, 128};
      case 13: return {13, 3, 2, 64};
      case 14: return {14, 5, 2, 64};
      case 15: return {15, 6, 2, 64};
      case 16: return {16, 8, 2, 64};
      case 10:
      case 22: return {type, 250, 4, 250};
      case 11: return {11, 4, 2, type11Keys};
      case 17: return {17, 8, 8, 0};
      default: return {type, 0, 0, 0};
    }
  }

  // Writes a panel of the shape, in one transaction, under `code` (0:
  // FullPanelCode of its type).
  void Write(const FullPanelShape& shape, int code = 0) {
    db_.BeginTrans();
    const int p = code != 0 ? code : FullPanelCode(shape.type);
    const bool fixed = shape.type == 10 || shape.type == 22;
    Panel(p, shape.type);
    const int partitions = fixed ? 100 : 8;
    for (int i = 1; i <= partitions; ++i) Partition(p * 1000 + i, p, i, shape.type == 11 && i == 2);
    for (int n = 1; n <= shape.zones; ++n) {
      if (fixed && IsRelayLine(n)) continue;
      Zone(p, n, partitions);
    }
    for (int n = 1; n <= shape.outputs; ++n) Output(p, n, OutputType(shape.type), n % 4);
    if (fixed)
      for (int n = 1; n <= shape.zones; ++n)
        if (IsRelayLine(n)) Relay(p, n, partitions);
    if (shape.type == 11) {
      Exec("INSERT INTO СЧИТЫВАТЕЛЬ (КОД_СЧИТЫВАТЕЛЯ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (" +
           std::to_string(p * 10 + 1) + ", " + std::to_string(p) + ", " + std::to_string(p * 1000 + 2) + ", 1, 1)");
      Exec("INSERT INTO СЧИТЫВАТЕЛЬ (КОД_СЧИТЫВАТЕЛЯ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (" +
           std::to_string(p * 10 + 2) + ", " + std::to_string(p) + ", " + std::to_string(p * 1000 + 2) + ", 2, 2)");
    }
    // Usable keys 1..keys; blocked keys beside them at numbers the image
    // also holds slots for (their records stay empty), virtual keys past 254.
    for (int n = 1; n <= shape.keys; ++n) Key(p, n, n, false, partitions);
    // (Type 11 numbers its keys up to 2,000: it gets none of these.)
    if (shape.keys > 0 && shape.type != 11) {
      Key(p, 300, 300, false, partitions);
      Key(p, 301, 301, true, partitions);
      if (fixed)
        Key(p, 303, 251, true, partitions);
      else
        Key(p, 302, shape.keys, true, partitions);  // a blocked key beside usable key `keys`
    }
    db_.CommitTrans();
  }

  // The lines of a type-10 or type-22 panel that carry relays: four lines of
  // two relay blocks.
  static bool IsRelayLine(int n) { return (n >= 29 && n <= 32) || (n >= 245 && n <= 248); }

  // A damaged type-8 panel: two zones numbered 3 and two keys numbered 4,
  // each pair with different values, besides ordinary zones and keys.
  void WriteDuplicates(int panel) {
    db_.BeginTrans();
    Panel(panel, 8);
    for (int i = 1; i <= 3; ++i) Partition(panel * 1000 + i, panel, i, false);
    for (int n = 1; n <= 6; ++n) Zone(panel, n, 3);
    ZoneRow(panel * 1000 + 900, panel, 3, 2, panel * 1000 + 2, true, {{400, 1}, {410, 2}, {407, 99}, {402, 1}});
    for (int n = 1; n <= 8; ++n) Key(panel, n, n, false, 3);
    KeyRow(panel * 10000 + 900, panel, 4, 1, "0F0000000000AA01", false, {panel * 1000 + 3}, {{700, 201}, {703, 1}});
    for (int n = 1; n <= 4; ++n) Output(panel, n, 1, n % 4);
    db_.CommitTrans();
  }

  // Damaged panels whose zones or keys share a number (a file damaged or
  // imported so). Besides the rows named, a panel holds partitions 1 to 3,
  // zones 1 to its type's count (1-3 in partition 1, 4-8 in 2, the rest in
  // 3; security zones, zone 2 a fire zone) and keys 1 to 4 (security keys,
  // key k linked to partition (k - 1) % 3 + 1). Of two rows of one number
  // the one named first has the lower code.
  enum class Shared {
    // Zone 3 twice (the line entries of types 8, 9, 11 and 13 to 17):
    kSensorThenClockZone,        // a temperature sensor of partition 2, a round-the-clock security zone of partition 1
    kClockZoneThenSensor,        // the same two, the other way round
    kTwoSecurityZones,           // security zones of partitions 1 and 2
    kZoneWithoutPartitionFirst,  // a security zone of no partition, a security zone of partition 2
    kZoneOfMissingPartitionFirst,  // a security zone whose partition row is missing, a fire zone of partition 1
    kZoneOfNoTypeFirst,            // a zone without a type (Null), a security zone of partition 2
    kFireThenDisabledZone,         // a fire zone of partition 3, a disabled zone of partition 1
    kTwoOtherZones,                // a ТД zone, a temperature sensor
    // Key 5 twice (the key records of types 8, 9 and 13 to 16):
    kGeneralThenSecurityKey,  // a general key, a security key of partition 1
    kSecurityThenGeneralKey,  // the same two, the other way round
    kTwoSecurityKeys,         // security keys of partitions 1 and 2
    kTwoGeneralKeys,          // general keys
    kGeneralThenBlockedKey,   // a general key, a blocked security key of partition 1
    kKeyOfNoTypeFirst,        // a key without a type (Null) of partition 2, a security key of partition 1
    // Zones of one number and the zone masks of the keys (types 8, 9 and 13 to 16):
    kZoneRepeatedInKeysPartition,        // partition 1 holds zones 1 to m (m: 8, or the type's count) and a
                                         // second zone m, partition 2 the zones after m; key 1 of partition 1
    kZoneRepeatedAcrossKeysPartitions,   // zone 1 in partition 1 and another in partition 2; key 1 of both
    kZoneRepeatedOutsideKeysPartitions,  // zone 2 in partition 1 and another in partition 2; key 1 of partition 1
    kPartitionLinkedTwice,               // (no shared number) key 1 linked to partition 1 twice
  };
  static constexpr Shared kSharedCases[] = {Shared::kSensorThenClockZone,
                                            Shared::kClockZoneThenSensor,
                                            Shared::kTwoSecurityZones,
                                            Shared::kZoneWithoutPartitionFirst,
                                            Shared::kZoneOfMissingPartitionFirst,
                                            Shared::kZoneOfNoTypeFirst,
                                            Shared::kFireThenDisabledZone,
                                            Shared::kTwoOtherZones,
                                            Shared::kGeneralThenSecurityKey,
                                            Shared::kSecurityThenGeneralKey,
                                            Shared::kTwoSecurityKeys,
                                            Shared::kTwoGeneralKeys,
                                            Shared::kGeneralThenBlockedKey,
                                            Shared::kKeyOfNoTypeFirst,
                                            Shared::kZoneRepeatedInKeysPartition,
                                            Shared::kZoneRepeatedAcrossKeysPartitions,
                                            Shared::kZoneRepeatedOutsideKeysPartitions,
                                            Shared::kPartitionLinkedTwice};

  // The panel types whose rules read what a case damages: the line entries
  // are in the images of types 8, 9 and 13 to 16 and in the bodies of types
  // 11 and 17; the key records in the images of 8, 9 and 13 to 16.
  static std::vector<int> TypesOf(Shared what) {
    if (what <= Shared::kTwoOtherZones) return {8, 9, 11, 13, 14, 15, 16, 17};
    return {8, 9, 13, 14, 15, 16};
  }

  // The code of the damaged panel of a case and type.
  static constexpr int SharedPanelCode(Shared what, int type) { return 1000 + 20 * static_cast<int>(what) + type; }

  void WriteShared(Shared what, int type) {
    const int panel = SharedPanelCode(what, type);
    const int zones = ShapeOf(type).zones;
    const auto partition = [&](int i) { return panel * 1000 + i; };
    const auto zone = [&](int code, int number, int zoneType, int in, bool roundTheClock) {
      ZoneRow(code, panel, number, zoneType, in, roundTheClock,
              {{400, zoneType == 2 ? 2 : 1}, {407, 10 + number}, {410, number % 4}});
    };
    const int second = panel * 1000 + 900;  // the code of the second row of a number
    db_.BeginTrans();
    Panel(panel, type);
    for (int i = 1; i <= 3; ++i) Partition(partition(i), panel, i, false);
    const bool zoneCase = what <= Shared::kTwoOtherZones;
    const int m = std::min(8, zones);
    for (int n = 1; n <= zones; ++n) {
      if (zoneCase && n == 3) continue;
      int in = partition(n <= 3 ? 1 : (n <= 8 ? 2 : 3));
      if (what == Shared::kZoneRepeatedInKeysPartition) in = partition(n <= m ? 1 : 2);
      zone(panel * 1000 + n, n, n == 2 ? 2 : 1, in, false);
    }
    switch (what) {
      case Shared::kSensorThenClockZone:
        zone(panel * 1000 + 3, 3, 5, partition(2), false);
        zone(second, 3, 1, partition(1), true);
        break;
      case Shared::kClockZoneThenSensor:
        zone(panel * 1000 + 3, 3, 1, partition(1), true);
        zone(second, 3, 5, partition(2), false);
        break;
      case Shared::kTwoSecurityZones:
        zone(panel * 1000 + 3, 3, 1, partition(1), false);
        zone(second, 3, 1, partition(2), false);
        break;
      case Shared::kZoneWithoutPartitionFirst:
        zone(panel * 1000 + 3, 3, 1, 0, false);
        zone(second, 3, 1, partition(2), false);
        break;
      case Shared::kZoneOfMissingPartitionFirst:
        zone(panel * 1000 + 3, 3, 1, partition(77), false);
        zone(second, 3, 2, partition(1), false);
        break;
      case Shared::kZoneOfNoTypeFirst:
        zone(panel * 1000 + 3, 3, 1, partition(1), false);
        Exec("UPDATE ЗОНА SET КОД_ТЗ=Null WHERE КОД_ЗОНЫ=" + std::to_string(panel * 1000 + 3));
        zone(second, 3, 1, partition(2), false);
        break;
      case Shared::kFireThenDisabledZone:
        zone(panel * 1000 + 3, 3, 2, partition(3), false);
        zone(second, 3, 4, partition(1), false);
        break;
      case Shared::kTwoOtherZones:
        zone(panel * 1000 + 3, 3, 3, partition(1), false);
        zone(second, 3, 5, partition(2), false);
        break;
      case Shared::kZoneRepeatedInKeysPartition: zone(second, m, 1, partition(1), false); break;
      case Shared::kZoneRepeatedAcrossKeysPartitions: zone(second, 1, 1, partition(2), false); break;
      case Shared::kZoneRepeatedOutsideKeysPartitions: zone(second, 2, 1, partition(2), false); break;
      default: break;
    }
    const auto key = [&](int code, int number, int keyType, bool blocked, std::vector<int> links) {
      char rom[17];
      std::snprintf(rom, sizeof rom, "%02X0000%06X01", (code * 29) % 256, code % 0xFFFFFF);
      KeyRow(code, panel, number, keyType, rom, blocked, links, {{700, 10 + number}});
    };
    for (int k = 1; k <= 4; ++k) {
      std::vector<int> links{partition((k - 1) % 3 + 1)};
      if (k == 1 && what == Shared::kZoneRepeatedAcrossKeysPartitions) links = {partition(1), partition(2)};
      if (k == 1 && what == Shared::kPartitionLinkedTwice) links = {partition(1), partition(1)};
      key(panel * 10000 + k, k, 2, false, links);
    }
    const int firstKey = panel * 10000 + 5;
    const int secondKey = panel * 10000 + 900;
    switch (what) {
      case Shared::kGeneralThenSecurityKey:
        key(firstKey, 5, 1, false, {});
        key(secondKey, 5, 2, false, {partition(1)});
        break;
      case Shared::kSecurityThenGeneralKey:
        key(firstKey, 5, 2, false, {partition(1)});
        key(secondKey, 5, 1, false, {});
        break;
      case Shared::kTwoSecurityKeys:
        key(firstKey, 5, 2, false, {partition(1)});
        key(secondKey, 5, 2, false, {partition(2)});
        break;
      case Shared::kTwoGeneralKeys:
        key(firstKey, 5, 1, false, {});
        key(secondKey, 5, 1, false, {partition(2)});
        break;
      case Shared::kGeneralThenBlockedKey:
        key(firstKey, 5, 1, false, {});
        key(secondKey, 5, 2, true, {partition(1)});
        break;
      case Shared::kKeyOfNoTypeFirst:
        key(firstKey, 5, 2, false, {partition(2)});
        Exec("UPDATE КЛЮЧИ SET КОД_ТИПА_КЛЮЧА=Null WHERE КОД_КЛЮЧА=" + std::to_string(firstKey));
        key(secondKey, 5, 2, false, {partition(1)});
        break;
      default: break;
    }
    db_.CommitTrans();
  }

 private:
  using Params = std::vector<std::pair<int, int>>;

  static int OutputType(int panelType) {
    if (panelType == 11) return 9;
    if (panelType == 17) return 8;
    return 1;
  }

  void Exec(const std::string& sql, const std::vector<db::Value>& params = {}) { db_.Execute(sql, params); }

  db::Value Blob(int classId, const Params& values) {
    model::Image image = model::NewClassImage(db_, classId);
    for (const auto& [id, v] : values) {
      auto f = fields_.find(id);
      if (f == fields_.end()) f = fields_.emplace(id, model::FindParametrField(db_, id)).first;
      if (f->second) model::WriteParametrValue(image, f->second->offset, f->second->typeValue, f->second->sizeValue, v);
    }
    return db::Value(image);
  }

  void SetBlob(const std::string& table, const std::string& idField, int code, int classId, int n,
               const Params& values) {
    if (bare_ != 0 && n % bare_ == bare_ - 1) return;
    Exec("UPDATE " + table + " SET ДАННЫЕ=? WHERE " + idField + "=" + std::to_string(code), {Blob(classId, values)});
  }

  void Panel(int code, int type) {
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ, РЕЖИМ) VALUES (" +
         std::to_string(code) + ", 1, " + std::to_string(type) + ", " + std::to_string(code) + ", " +
         std::to_string(type == 11 ? 4 : 3) + ", " + std::to_string(type % 3) + ")");
    SetBlob("ПРИБОР", "КОД_ПРИБОРА", code, 2, 0,
            {{2, 31 + salt_},
             {3, 47 + salt_},
             {4, 5},
             {5, 2},
             {6, 9},
             {7, 12},
             {8, 1},
             {9, 1},
             {10, 0},
             {12, 1},
             {13, 1},
             {14, 0},
             {17, 1},
             {19, 4321},
             {20, 900},
             {21, 8765},
             {44, 1},
             {48, 120}});
  }

  void Partition(int code, int panel, int number, bool collector) {
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "CardCollector) VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, " + (collector ? "2" : "1") + ", " +
        std::to_string(number) + ", " + (collector ? "1" : "0") + ")");
  }

  void ZoneRow(int code, int panel, int number, int type, int partition, bool roundTheClock, const Params& p) {
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
        "КРУГЛОСУТОЧНАЯ) VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, " + std::to_string(partition) + ", " +
        std::to_string(type) + ", " + std::to_string(number) + ", " + (roundTheClock ? "True" : "False") + ")");
    SetBlob("ЗОНА", "КОД_ЗОНЫ", code, 4, number, p);
  }

  // Zone n: mostly security and fire zones, some of types 3 to 5; in one of
  // the partitions or none; parameters from n.
  void Zone(int panel, int n, int partitions) {
    static const int kTypes[] = {1, 1, 2, 1, 3, 2, 1, 4, 1, 5, 2};
    const int type = kTypes[n % 11];
    const int partition = n % 7 == 0 ? 0 : panel * 1000 + 1 + n % partitions;
    const int m = n + salt_;
    ZoneRow(panel * 1000 + n, panel, n, type, partition, n % 5 == 0,
            {{400, type == 2 ? m % 3 + 1 : m % 4},
             {401, (m / 4) % 4},
             {402, m % 2},
             {403, (m / 2) % 2},
             {404, (m / 3) % 2},
             {405, (m / 5) % 2},
             {406, (m / 6) % 2},
             {407, (m * 37) % 256},
             {408, (m / 7) % 2},
             {409, (m / 8) % 2},
             {410, (m / 9) % 4}});
  }

  void Output(int panel, int n, int type, int mode) {
    const int code = panel * 1000 + 500 + n;
    Exec(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
        "КОД_РЕЖИМА) VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, " + std::to_string(type) + ", " +
        std::to_string(n) + ", " + std::to_string(mode) + ")");
    const int m = n + salt_;
    SetBlob("ВЫХОД", "КОД_ВЫХОДА", code, 5, n,
            {{500, (m * 13) % 256},
             {501, m % 2},
             {502, (m * 71) % 601},
             {503, (m / 2) % 2},
             {505, (m / 3) % 2},
             {506, (m + 1) % 2},
             {507, (m / 4) % 2},
             {508, (m / 5) % 2},
             {510, (m / 6) % 2},
             {522, panel * 1000 + 1 + n % 3},
             {523, m % 4},
             {524, m % 16},
             {525, m % 8}});
  }

  // A relay (output type 9) on line n of a type-10 or type-22 panel.
  void Relay(int panel, int n, int partitions) {
    const int code = panel * 1000 + 500 + n;
    Exec(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
        "КОД_РЕЖИМА) VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, 9, " + std::to_string(n) + ", 0)");
    SetBlob(
        "ВЫХОД", "КОД_ВЫХОДА", code, 5, n,
        {{522, n % 6 == 0 ? 999999 : panel * 1000 + 1 + n % partitions}, {523, n % 4}, {524, n % 16}, {525, n % 8}});
  }

  void KeyRow(int code, int panel, int number, int type, const std::string& identifier, bool blocked,
              const std::vector<int>& partitions, const Params& p) {
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, "
        "БЛОКИРОВКА, ТИХАЯ_ТРЕВОГА, AllowedDirection, RunCollector) VALUES (" +
            std::to_string(code) + ", 1, " + std::to_string(panel) + ", " + std::to_string(type) + ", " +
            std::to_string(number) + ", ?, " + (blocked ? "True" : "False") + ", " +
            (number % 3 == 0 ? "True" : "False") + ", " + std::to_string(number % 3) + ", " +
            std::to_string(number % 2) + ")",
        {db::Value(identifier)});
    for (int partition : partitions)
      Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (" + std::to_string(partition) + ", " +
           std::to_string(code) + ")");
    SetBlob("КЛЮЧИ", "КОД_КЛЮЧА", code, 7, number, p);
  }

  // Key `index` numbered `number`: general, access or security; a password
  // or a ROM code; linked to none, one or two partitions.
  void Key(int panel, int index, int number, bool blocked, int partitions) {
    const int type = index % 10 == 0 ? 1 : (index % 10 == 7 ? 3 : 2);
    char rom[17];
    std::snprintf(rom, sizeof rom, "%02X%06X%06X01", (index * 29) % 256, index * 7919 % 0xFFFFFF, index);
    const std::string identifier = index % 9 == 4 ? std::to_string(1000 + index) : std::string(rom);
    std::vector<int> linked;
    if (index % 4 >= 1) linked.push_back(panel * 1000 + 1 + index % partitions);
    if (index % 4 == 3) linked.push_back(panel * 1000 + 1 + (index / 3) % partitions);
    KeyRow(panel * 10000 + index, panel, number, type, identifier, blocked, linked,
           {{700, (index * 5 + salt_) % 256},
            {701, (index * 3 + salt_) % 256},
            {702, (index + salt_) % 2},
            {703, (index / 2) % 2}});
  }

  db::Database& db_;
  int salt_ = 0;
  int bare_ = 11;
  std::map<int, std::optional<model::ParametrField>> fields_;
};

}  // namespace vx::image::testing
