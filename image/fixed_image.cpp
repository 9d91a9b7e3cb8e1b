// The fixed image of panel types 10 and 22: one layout for both types and
// every version, built straight from the configuration (see panel_image.h
// for the map of its bytes).
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/shared_state.h"
#include "image/export_value.h"
#include "image/panel_image.h"
#include "library/output_slots.h"
#include "platform/db/recordset.h"

namespace vx::image {

using library::PanelImageResult;
using vx::db::Recordset;
using vx::db::Value;

namespace {

constexpr std::size_t kUpperIndex = 2528;
constexpr int kLines = 250;
constexpr std::size_t kKeyTable = 528;
constexpr int kKeyEntries = 250;
constexpr std::size_t kCheckByte = 527;

struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FixedBuilder {
 public:
  explicit FixedBuilder(std::int32_t panelCode) : panelCode_(panelCode) {}

  Image Run() {
    image_.assign(kUpperIndex + 1, 0);
    image_[1] = 'M';
    image_[2] = 'D';
    Recordset panel = Open("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panelCode_});
    if (panel.Eof()) throw Refusal("прибора нет в базе данных");
    if (Number(panel["КОД_ТП"], "тип прибора") == 22) image_[2] = 'G';
    if (const std::string refusal = library::PanelOutputsRefusal(panelCode_); !refusal.empty()) throw Refusal(refusal);
    // The packed parameters of the panel's zones and outputs, read at once.
    for (int cls : {4, 5}) {
      try {
        ReadPanelRecordImages(cls, panelCode_);
      } catch (const std::exception&) {
        // each record is then read on its own, and meets the failure there
      }
    }
    Zones();
    Relays();
    OutputModes();
    Options();
    Keys();
    std::uint32_t sum = 0;
    for (std::size_t i = 16; i <= kUpperIndex; ++i)
      if (i != kCheckByte) sum += image_[i];
    image_[kCheckByte] = static_cast<std::uint8_t>((sum & 0xFF) ^ 0xFF);
    return std::move(image_);
  }

 private:
  Recordset Open(const std::string& sql, const std::vector<Value>& params) {
    return core::Shared().LocalBase.OpenRecordset(sql, params);
  }

  static std::int32_t Number(const Value& v, const std::string& what) {
    if (v.IsNull()) throw Refusal(what + ": значение не задано");
    return v.ToLong();
  }

  std::int32_t Parameter(std::int32_t parametrId, std::int32_t classId, std::int32_t record, const std::string& what) {
    return Number(ReadRecordParameter(parametrId, classId, record), what + ", параметр " + std::to_string(parametrId));
  }

  // Adds to a byte; a sum past 255 is refused.
  void Add(std::size_t at, std::int64_t value, const std::string& what) {
    const std::int64_t sum = image_[at] + value;
    if (value < 0 || sum > 255)
      throw Refusal(what + ": байт " + std::to_string(at) + " получил бы значение " + std::to_string(sum) +
                    ", больше 255");
    image_[at] = static_cast<std::uint8_t>(sum);
  }

  static std::size_t LineByteA(std::int32_t line, const std::string& what) {
    if (line < 1 || line > kLines)
      throw Refusal(what + ": линия " + std::to_string(line) + " вне таблицы линий (1.." + std::to_string(kLines) +
                    ")");
    return static_cast<std::size_t>(14 + 2 * line);
  }

  // The panel's zones, each with the columns of its partition before its
  // own (Null for a zone without one). The zones lead the join: they are
  // found by the panel and each finds its partition by the partition's key,
  // where the partitions leading a right join would walk every partition of
  // the file.
  void Zones() {
    Recordset z = Open(
        "SELECT РАЗДЕЛ.*, ЗОНА.* FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА   WHERE "
        "ЗОНА.КОД_ПРИБОРА=? ORDER BY НОМЕР_ЗОНЫ",
        {panelCode_});
    for (; !z.Eof(); z.MoveNext()) {
      const std::int32_t kind = Number(z["КОД_ТЗ"], "тип зоны");
      if (kind != 1 && kind != 2) continue;
      const std::int32_t number = Number(z["НОМЕР_ЗОНЫ"], "номер зоны");
      const std::string what = "зона " + std::to_string(number);
      const std::int32_t zone = Number(z["КОД_ЗОНЫ"], what + ", код");
      const std::size_t a = LineByteA(number, what);
      const auto p = [&](std::int32_t n) { return Parameter(n, 4, zone, what); };
      if (kind == 1) {
        if (p(400) == 3) Add(a, p(401), what);
        if (p(406) == 1) Add(a, 4, what);
        if (p(405) == 1) Add(a, 8, what);
        Add(a, 16 * static_cast<std::int64_t>(p(400)), what);
      } else {
        Add(a, p(400), what);
      }
      Add(a, 64 * static_cast<std::int64_t>(p(410)), what);
      if (!z["НОМЕР_РАЗДЕЛА"].IsNull()) Add(a + 1, z["НОМЕР_РАЗДЕЛА"].ToLong(), what);
      if (z["КРУГЛОСУТОЧНАЯ"].ToBool()) Add(a + 1, 128, what);
    }
  }

  void Relays() {
    Recordset r =
        Open("SELECT * FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=9 AND КОД_ПРИБОРА=? ORDER BY НОМЕР_ВЫХОДА", {panelCode_});
    for (; !r.Eof(); r.MoveNext()) {
      const std::int32_t number = Number(r["НОМЕР_ВЫХОДА"], "номер реле");
      const std::string what = "реле " + std::to_string(number);
      const std::int32_t output = Number(r["КОД_ВЫХОДА"], what + ", код");
      const std::size_t a = LineByteA(number, what);
      const auto q = [&](std::int32_t n) { return Parameter(n, 5, output, what); };
      // Byte A is the relay's own; byte B keeps what a zone on the same line
      // put there unless the relay names a partition of its own.
      image_[a] = 0;
      Add(a, q(525), what);
      Add(a, 8 * static_cast<std::int64_t>(q(524)), what);
      const std::int32_t logic = q(523);
      if (logic == 1 || logic == 3) Add(a, 128, what);
      if (const auto partition = PartitionNumber(q(522))) {
        const std::int32_t n = Number(*partition, what + ", номер его раздела");
        if (n < 0 || n > 255) throw Refusal(what + ": номер раздела " + std::to_string(n) + " не помещается в байт");
        image_[a + 1] = static_cast<std::uint8_t>(n);
      }
      if (logic > 1) Add(a + 1, 128, what);
    }
  }

  // The number of a partition named by its code; nothing when there is no
  // such partition. The panel's own partitions are read at once, when the
  // first relay names one.
  std::optional<Value> PartitionNumber(std::int32_t code) {
    if (!partitions_) {
      partitions_.emplace();
      Recordset all = Open("SELECT КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?", {panelCode_});
      for (; !all.Eof(); all.MoveNext())
        if (all[0].kind() == Value::Kind::Integer) partitions_->emplace(all[0].ToInt64(), all[1]);
    }
    const auto known = partitions_->find(code);
    if (known != partitions_->end()) return known->second;
    Recordset partition = Open("SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?", {code});
    if (partition.Eof()) return std::nullopt;
    return partition["НОМЕР_РАЗДЕЛА"];
  }

  void OutputModes() {
    static const std::int32_t kFirst[] = {0, 0, 4, 16, 64};
    for (int k = 1; k <= 4; ++k) {
      const std::string what = "выход " + std::to_string(k);
      Recordset o = Open("SELECT * FROM ВЫХОД WHERE КОД_ПРИБОРА=? AND НОМЕР_ВЫХОДА=?", {panelCode_, k});
      if (o.Eof()) throw Refusal("у прибора нет выхода " + std::to_string(k));
      const std::int32_t mode = Number(o["КОД_РЕЖИМА"], what + ", режим");
      if (k == 1) {
        if (mode < 0 || mode > 3) throw Refusal(what + ": режим " + std::to_string(mode) + " не помещается в два бита");
        image_[516] = static_cast<std::uint8_t>(mode);
      } else if (mode == 1) {
        Add(516, kFirst[k], what);
      } else if (mode == 2) {
        Add(516, 2 * kFirst[k], what);
      }
    }
  }

  void Options() {
    const std::pair<std::int32_t, int> bits[] = {{9, 1}, {12, 4}, {17, 8}, {10, 16}, {13, 32}, {14, 64}};
    for (const auto& [parametr, value] : bits)
      if (Parameter(parametr, 2, panelCode_, "прибор") == 1) Add(517, value, "прибор");
  }

  void Keys() {
    Recordset k = Open(
        "SELECT * FROM КЛЮЧИ  WHERE БЛОКИРОВКА=False AND КЛЮЧИ.НОМЕР_КЛЮЧА<255 AND КЛЮЧИ.КОД_ПРИБОРА=? "
        "ORDER BY НОМЕР_КЛЮЧА",
        {panelCode_});
    // The lowest-numbered partition of every key of the panel (the first in
    // number order, a partition without a number first), in one query.
    std::map<std::int64_t, Value> partitionOf;
    Recordset links = Open(
        "SELECT [Р-К].КОД_КЛЮЧА, РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM [Р-К] INNER JOIN РАЗДЕЛ ON "
        "РАЗДЕЛ.КОД_РАЗДЕЛА=[Р-К].КОД_РАЗДЕЛА WHERE [Р-К].КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE "
        "КОД_ПРИБОРА=?) ORDER BY [Р-К].КОД_КЛЮЧА, РАЗДЕЛ.НОМЕР_РАЗДЕЛА",
        {panelCode_});
    for (; !links.Eof(); links.MoveNext())
      if (links[0].kind() == Value::Kind::Integer) partitionOf.emplace(links[0].ToInt64(), links[1]);
    std::size_t i = kKeyTable;
    int count = 0;
    for (; !k.Eof(); k.MoveNext()) {
      const std::string what = "ключ " + k["НОМЕР_КЛЮЧА"].ToText();
      if (++count > kKeyEntries)
        throw Refusal("у прибора больше " + std::to_string(kKeyEntries) + " ключей для записи");
      const auto id = IdentifierBytes(k["ИДЕНТИФИКАТОР"].ToText());
      for (std::size_t j = 0; j < id.size(); ++j) image_[i + j] = id[j];
      if (Number(k["КОД_ТИПА_КЛЮЧА"], what + ", тип") == 1) {
        image_[i + 7] = 126;
      } else {
        const auto p = partitionOf.find(Number(k["КОД_КЛЮЧА"], what + ", код"));
        if (p != partitionOf.end()) {
          const std::int32_t n = Number(p->second, what + ", номер его раздела");
          if (n < 0 || n > 255) throw Refusal(what + ": номер раздела " + std::to_string(n) + " не помещается в байт");
          image_[i + 7] = static_cast<std::uint8_t>(n);
        }
      }
      i += 8;
    }
  }

  std::int32_t panelCode_;
  Image image_;
  std::optional<std::map<std::int64_t, Value>> partitions_;  // the panel's partitions: number by code
};

}  // namespace

PanelImageResult BuildFixedPanelImage(std::int32_t panelCode) {
  PanelImageResult r;
  BuildReadCache cache;
  try {
    r.bytes = FixedBuilder(panelCode).Run();
  } catch (const std::exception& e) {
    r.bytes.clear();
    r.error = "Образ прибора (код " + std::to_string(panelCode) + ") не построен: " + e.what();
    r.context = "Error exportdata create!";
  }
  return r;
}

}  // namespace vx::image
