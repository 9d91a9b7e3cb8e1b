#include "image/panel_image.h"

#include <QString>
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "core/shared_state.h"
#include "image/export_value.h"
#include "library/conversions.h"
#include "library/output_slots.h"
#include "library/selection_context.h"
#include "model/codes.h"
#include "model/panel_image_size.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::image {

using library::PanelImageRequest;
using library::PanelImageResult;
using vx::db::Recordset;
using vx::db::Value;

namespace {

constexpr char kCreate[] = "Error exportdata create!";
constexpr char kPut[] = "Error put data!";
const std::vector<ByteRule> kNoBytes;

// A failed build: what failed (naming the rule row) and the context line.
struct Failure : std::runtime_error {
  Failure(const std::string& what, const char* context) : std::runtime_error(what), context(context) {}
  const char* context;
};

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::int32_t LongOr(const Value& v, std::int32_t otherwise) { return v.IsNull() ? otherwise : v.ToLong(); }

// The upper index a panel type's image is given after the rules (the
// image's length: the buffer holds one byte more); none for the types whose
// image is as long as the rules make it.
std::optional<std::int32_t> FixedUpperIndex(std::int32_t panelType) {
  return model::PanelImageSize(panelType, model::ImageUse::Build);
}

// The selection the build works on: the panel's and the key's codes and
// types stand in classes 2 and 7 while it runs, and are put back after.
class BuildSelection {
 public:
  BuildSelection(std::int32_t panelCode, std::int32_t panelType, std::int32_t keyCode, std::int32_t keyType) {
    model::SelectionArray& sel = core::Shared().CurrentSelection;
    for (const auto& [cls, code, type] :
         {std::tuple{model::cls::Panel, panelCode, panelType}, std::tuple{model::cls::Key, keyCode, keyType}}) {
      if (!sel.Contains(model::sel::Type, cls)) continue;
      saved_.push_back({cls, sel(model::sel::Code, cls), sel(model::sel::Type, cls)});
      sel(model::sel::Code, cls) = code;
      sel(model::sel::Type, cls) = type;
    }
  }
  ~BuildSelection() {
    model::SelectionArray& sel = core::Shared().CurrentSelection;
    for (const Saved& s : saved_) {
      sel(model::sel::Code, s.cls) = s.code;
      sel(model::sel::Type, s.cls) = s.type;
    }
  }
  BuildSelection(const BuildSelection&) = delete;
  BuildSelection& operator=(const BuildSelection&) = delete;

 private:
  struct Saved {
    int cls;
    std::int32_t code;
    std::int32_t type;
  };
  std::vector<Saved> saved_;
};

// Where a build is, for a failure's description (made only then): the
// part, and the row of an iterated part.
struct Place {
  std::int32_t part = 0;
  std::int32_t command = 0;
  const std::string& iteration;  // empty: the part is not iterated
  std::int32_t row = 0;
  std::string Part() const {
    return "правило ExportPart " + std::to_string(part) + " команды " + std::to_string(command);
  }
  std::string Text() const {
    return iteration.empty() ? Part() : Part() + ", строка " + iteration + "=" + std::to_string(row);
  }
};

class Builder {
 public:
  Builder(std::int32_t commandId, std::int32_t panelCode, std::int32_t panelType, std::int32_t panelVersion,
          std::int32_t keyCode)
      : commandId_(commandId),
        panelCode_(panelCode),
        panelType_(panelType),
        panelVersion_(panelVersion),
        keyCode_(keyCode),
        db_(core::Shared().LocalBase) {}

  Image Run() {
    image_.assign(1, 0);
    const CommandRules& rules = Rules();
    if (rules.readsOutputs) RefuseOutputsNotTaken();
    for (const PartRule& part : rules.parts) {
      if (part.id == 528 && panelVersion_ == 1) break;
      const auto bytes = rules.bytes.find(part.id);
      BuildPart(part, bytes == rules.bytes.end() ? kNoBytes : bytes->second);
    }
    if (const auto upper = FixedUpperIndex(panelType_)) image_.resize(static_cast<std::size_t>(*upper) + 1, 0);
    if (commandId_ == 3 || commandId_ == 6) WriteKeyRecords();
    if (commandId_ == 46) WriteSingleKeyRecord();
    return std::move(image_);
  }

 private:
  Recordset Open(const std::string& sql, const std::string& what, const std::vector<Value>& params = {}) {
    try {
      return db_.OpenRecordset(sql, params);
    } catch (const std::exception& e) {
      throw Failure(what + ": " + e.what(), kCreate);
    }
  }

  // A command that reads the panel's outputs is not built while the panel
  // has an output its image cannot take: the refusal names it.
  void RefuseOutputsNotTaken() {
    std::string refusal;
    try {
      refusal = library::PanelOutputsRefusal(panelCode_);
    } catch (const std::exception& e) {
      throw Failure(std::string("выходы прибора: ") + e.what(), kCreate);
    }
    if (!refusal.empty()) throw Failure(refusal, kCreate);
  }

  void BuildPart(const PartRule& part, const std::vector<ByteRule>& bytes) {
    static const std::string kNoIteration;
    const Place where{part.id, commandId_, kNoIteration};
    std::int32_t begin = 0;
    std::int32_t size = 0;
    std::int32_t conversion = 0;
    try {
      begin = LongOr(part.beginPoint, 0);
      size = LongOr(part.size, 0);
      conversion = LongOr(part.conversion, 0);
    } catch (const std::exception& e) {
      throw Failure(where.Part() + ": " + e.what(), kCreate);
    }
    if (begin < 0 || size < 0) throw Failure(where.Part() + ": BeginPoint или Size меньше нуля", kCreate);
    const std::string source = part.source.ToText();
    if (conversion != 0) {
      const auto upper = FixedUpperIndex(panelType_);
      if (upper && static_cast<std::int64_t>(begin) + size - 1 > *upper)
        throw Failure(where.Part() + ": байты " + std::to_string(begin) + ".." + std::to_string(begin + size - 1) +
                          " лежат за пределами образа (последний байт " + std::to_string(*upper) + ")",
                      kCreate);
      if (image_.size() < static_cast<std::size_t>(begin) + static_cast<std::size_t>(size))
        image_.resize(static_cast<std::size_t>(begin) + static_cast<std::size_t>(size), 0);
      try {
        PutExportValue(image_, begin, std::to_string(conversion), source);
      } catch (const std::exception& e) {
        throw Failure(where.Part() + ": " + e.what(), kPut);
      }
      return;
    }
    if (size < 1) throw Failure(where.Part() + ": у части из байтов Size должен быть не меньше 1", kCreate);
    const std::string iteration = Trim(part.iteration.ToText());
    const std::vector<Value>& passes = Passes(iteration, where);
    // The condition on the row of an iterated part ends the row's sources,
    // its value bound: one statement for every row.
    const std::string rowCondition = iteration.empty() ? std::string() : " AND " + iteration + "=?";
    // An iterated part's sources are read for all its rows at once where
    // they can be (EvaluateForEveryRow): each statement then reads the
    // panel's rows once, not once for every row.
    const RowValuesOfPart values = iteration.empty() ? RowValuesOfPart() : ValuesOfEveryRow(passes, bytes, iteration);
    std::vector<Value> rowValue;
    std::int64_t counter = 0;
    const auto upper = FixedUpperIndex(panelType_);
    for (const Value& pass : passes) {
      std::int64_t slot = begin + counter * size;
      std::int32_t n = 0;
      if (!iteration.empty()) {
        try {
          n = pass.ToLong();
        } catch (const std::exception& e) {
          throw Failure(where.Part() + ": значение поля " + iteration + ": " + e.what(), kCreate);
        }
        slot = begin + (static_cast<std::int64_t>(n) - 1) * size;
        rowValue.assign(1, Value(n));
      }
      const Place at{part.id, commandId_, iteration, n};
      if (slot < 0) throw Failure(at.Text() + ": ячейка начиналась бы до начала образа", kCreate);
      // A slot beyond the end of a fixed-size image: a row of an iterated
      // part (a blocked or virtual key, say) is left out, as the size would
      // cut it off; a part that is not iterated is a fault of the rules.
      if (upper && slot + size - 1 > *upper) {
        if (!iteration.empty()) {
          ++counter;
          continue;
        }
        throw Failure(at.Text() + ": ячейка " + std::to_string(slot) + ".." + std::to_string(slot + size - 1) +
                          " лежит за пределами образа (последний байт " + std::to_string(*upper) + ")",
                      kCreate);
      }
      image_.resize(static_cast<std::size_t>(slot + size), 0);
      std::int32_t position = static_cast<std::int32_t>(slot);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const ByteRule& b = bytes[i];
        if (!b.conversion.empty()) {
          if (!iteration.empty() && b.kind != SourceKind::Number) {
            const Value* known = Known(values.bytes, i, n);
            if (known)
              PutValue(position, b, *known, at);
            else
              Put(position, b, b.source + rowCondition, at, rowValue);
          } else {
            Put(position, b, b.source, at);
          }
        } else if (!b.bits.empty()) {
          AssembleByte(position, b, rowCondition, rowValue,
                       iteration.empty() || i >= values.bits.size() ? nullptr : &values.bits[i], n, at);
        }
        ++position;
      }
      ++counter;
    }
  }

  // The passes over a part: the rows of its iteration's table of the panel
  // in the order of its field (read once a build for each iteration), or
  // one for each PCNdb row (the file has one; counted with the metadata)
  // when it is not iterated.
  const std::vector<Value>& Passes(const std::string& iteration, const Place& where) {
    const auto known = passes_.find(iteration);
    if (known != passes_.end()) return known->second;
    std::vector<Value> passes;
    if (iteration.empty()) {
      std::optional<std::size_t>& rows = MetadataOfBuild().pcnRows;
      if (!rows) rows = static_cast<std::size_t>(Open("SELECT 0 FROM PCNdb", where.Part()).RecordCount());
      passes.resize(*rows);
    } else {
      const auto dot = iteration.find('.');
      if (dot == std::string::npos)
        throw Failure(where.Part() + ": в Iteration «" + iteration + "» нет точки", kCreate);
      try {
        passes = ReadPassRows(iteration.substr(0, dot), iteration.substr(dot + 1), panelCode_);
      } catch (const std::exception& e) {
        throw Failure(where.Part() + ", Iteration " + iteration + ": " + e.what(), kCreate);
      }
    }
    return passes_.emplace(iteration, std::move(passes)).first->second;
  }

  // The values of an iterated part's sources for every row value, by byte
  // (and bit) rule; a row left out is read on its own.
  struct RowValuesOfPart {
    std::vector<RowValues> bytes;
    std::vector<std::vector<RowValues>> bits;
  };

  static const Value* Known(const std::vector<RowValues>& values, std::size_t i, std::int32_t n) {
    return i < values.size() ? values[i].Find(n) : nullptr;
  }

  RowValuesOfPart ValuesOfEveryRow(const std::vector<Value>& passes, const std::vector<ByteRule>& bytes,
                                   const std::string& iteration) {
    RowValuesOfPart values;
    std::vector<std::int32_t> rows;
    rows.reserve(passes.size());
    for (const Value& pass : passes) {
      try {
        rows.push_back(pass.ToLong());
      } catch (const std::exception&) {
        return values;  // the walk reports the row
      }
    }
    if (rows.empty()) return values;
    // Every query source of the part at once: sources that share their
    // FROM and WHERE are read with one statement.
    std::vector<const std::string*> sources;
    std::vector<std::pair<std::size_t, std::size_t>> places;  // byte, bit + 1 (0: the byte's own source)
    values.bytes.resize(bytes.size());
    values.bits.resize(bytes.size());
    const auto wanted = [](SourceKind kind) { return kind == SourceKind::Query || kind == SourceKind::QueryWithItems; };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const ByteRule& b = bytes[i];
      if (!b.conversion.empty()) {
        // A check byte (7) reads a range over the image as it stands.
        if (b.code != 7 && wanted(b.kind)) {
          sources.push_back(&b.source);
          places.emplace_back(i, 0);
        }
        continue;
      }
      values.bits[i].resize(b.bits.size());
      for (std::size_t j = 0; j < b.bits.size(); ++j)
        if (wanted(b.bits[j].kind)) {
          sources.push_back(&b.bits[j].source);
          places.emplace_back(i, j + 1);
        }
    }
    if (sources.empty()) return values;
    std::vector<RowValues> read;
    try {
      read = EvaluateForEveryRow(sources, iteration, rows, panelCode_);
    } catch (const std::exception&) {
      return values;  // each row meets the failure on its own
    }
    for (std::size_t k = 0; k < read.size(); ++k) {
      const auto [i, bit] = places[k];
      (bit == 0 ? values.bytes[i] : values.bits[i][bit - 1]) = std::move(read[k]);
    }
    return values;
  }

  // The rules of the command: its parts, and the byte and bit rows of
  // every part read at once; kept for the builds after (build_metadata.h).
  const CommandRules& Rules() {
    BuildMetadata& metadata = MetadataOfBuild();
    const auto known = metadata.commands.find(commandId_);
    if (known != metadata.commands.end()) return known->second;
    CommandRules rules;
    const std::string command = std::to_string(commandId_);
    Recordset bytes = Open(
        "SELECT ExportByte.ByteID, ExportByte.PartID, ExportByte.Conversion, ExportByte.source FROM ExportByte INNER "
        "JOIN ExportPart ON ExportByte.PartID=ExportPart.PartID WHERE ExportPart.CommandID=? "
        "ORDER BY ExportByte.ByteID",
        "правила ExportByte команды " + command, {Value(commandId_)});
    for (; !bytes.Eof(); bytes.MoveNext()) {
      ByteRule b;
      b.id = bytes[0].ToLong();
      b.source = bytes[3].ToText();
      b.kind = ClassifySource(b.source);
      try {
        const std::int32_t c = LongOr(bytes[2], 0);
        if (c != 0) b.conversion = std::to_string(c);
        b.code = ConversionCode(b.conversion);
      } catch (const std::exception& e) {
        throw Failure("правило ExportByte " + std::to_string(b.id) + ": " + e.what(), kCreate);
      }
      rules.bytes[bytes[1].ToLong()].push_back(std::move(b));
    }
    Recordset bits = Open(
        "SELECT ExportBit.BitID, ExportBit.ByteID, ExportBit.[Size], ExportBit.source FROM (ExportBit INNER JOIN "
        "ExportByte ON ExportBit.ByteID=ExportByte.ByteID) INNER JOIN ExportPart ON "
        "ExportByte.PartID=ExportPart.PartID WHERE ExportPart.CommandID=? ORDER BY ExportBit.BitID",
        "правила ExportBit команды " + command, {Value(commandId_)});
    std::map<std::int32_t, std::vector<BitRule>> byByte;
    for (; !bits.Eof(); bits.MoveNext()) {
      BitRule bit;
      bit.id = bits[0].ToLong();
      try {
        bit.size = LongOr(bits[2], 0);
      } catch (const std::exception& e) {
        throw Failure("правило ExportBit " + std::to_string(bit.id) + ": " + e.what(), kCreate);
      }
      bit.source = bits[3].ToText();
      bit.kind = ClassifySource(bit.source);
      byByte[bits[1].ToLong()].push_back(std::move(bit));
    }
    for (auto& [part, rulesOfPart] : rules.bytes)
      for (ByteRule& b : rulesOfPart)
        if (b.conversion.empty()) b.bits = std::move(byByte[b.id]);
    Recordset parts = Open("SELECT * FROM ExportPart WHERE CommandID=? ORDER BY PartId",
                           "правила ExportPart команды " + command, {Value(commandId_)});
    for (; !parts.Eof(); parts.MoveNext())
      rules.parts.push_back({parts["PartID"].ToLong(), parts["BeginPoint"], parts["Size"], parts["Conversion"],
                             parts["source"], parts["Iteration"]});
    const auto outputs = [](const std::string& text) { return text.find("ВЫХОД") != std::string::npos; };
    for (const PartRule& part : rules.parts)
      if (outputs(part.source.ToText()) || outputs(part.iteration.ToText())) rules.readsOutputs = true;
    for (const auto& [part, rulesOfPart] : rules.bytes)
      for (const ByteRule& b : rulesOfPart) {
        if (outputs(b.source)) rules.readsOutputs = true;
        for (const BitRule& bit : b.bits)
          if (outputs(bit.source)) rules.readsOutputs = true;
      }
    return metadata.commands.emplace(commandId_, std::move(rules)).first->second;
  }

  // Where a byte rule is, for a failure's description (made only then).
  static std::string ByteWhere(const ByteRule& b, const Place& at) {
    return "правило ExportByte " + std::to_string(b.id) + " (" + at.Text() + ")";
  }

  void Put(std::int32_t position, const ByteRule& b, const std::string& source, const Place& at,
           const std::vector<Value>& params = {}) {
    try {
      PutExportValue(image_, position, b.code, source, b.kind, params);
    } catch (const std::exception& e) {
      throw Failure(ByteWhere(b, at) + ": " + e.what(), kPut);
    }
  }

  // Put for a value already read.
  void PutValue(std::int32_t position, const ByteRule& b, const Value& value, const Place& at) {
    try {
      WriteConverted(image_, position, b.code, value);
    } catch (const std::exception& e) {
      throw Failure(ByteWhere(b, at) + ": " + e.what(), kPut);
    }
  }

  void AssembleByte(std::int32_t position, const ByteRule& b, const std::string& rowCondition,
                    const std::vector<Value>& rowValue, const std::vector<RowValues>* known, std::int32_t n,
                    const Place& at) {
    if (position < 0 || static_cast<std::size_t>(position) >= image_.size())
      throw Failure(ByteWhere(b, at) + ": байт " + std::to_string(position) + " лежит за пределами образа", kCreate);
    std::int32_t offset = 0;
    for (std::size_t j = 0; j < b.bits.size(); ++j) {
      const BitRule& bit = b.bits[j];
      const auto bitWhere = [&] {
        return "правило ExportBit " + std::to_string(bit.id) + " байта ExportByte " + std::to_string(b.id) + " (" +
               at.Text() + ")";
      };
      const bool onRow = !rowCondition.empty() && bit.kind != SourceKind::Number;
      const Value* value = onRow && known ? Known(*known, j, n) : nullptr;
      std::int64_t v = 0;
      try {
        if (value)
          v = value->ToInt64();
        else
          v = (onRow ? EvaluateExportSource(bit.source + rowCondition, bit.kind, rowValue)
                     : EvaluateExportSource(bit.source, bit.kind))
                  .ToInt64();
      } catch (const std::exception& e) {
        throw Failure(bitWhere() + ": " + e.what(), kCreate);
      }
      if (v == -1) v = 1;
      if (bit.size < 0 || bit.size > 8 || v < 0 || v >= (std::int64_t{1} << bit.size))
        throw Failure(bitWhere() + ": значение " + std::to_string(v) + " не помещается в поле из " +
                          std::to_string(bit.size) + " бит",
                      kCreate);
      const std::int64_t sum = image_[static_cast<std::size_t>(position)] + (v << offset);
      if (sum > 255)
        throw Failure(bitWhere() + ": значение байта было бы " + std::to_string(sum) + ", больше 255", kCreate);
      image_[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(sum);
      offset += bit.size;
    }
  }

  // Identifier bytes of every usable key at 144 + 16 (N - 1), then the check
  // byte at 143 over 16 .. 143 + 16 M.
  void WriteKeyRecords() {
    // Read as the rows are stepped, each row's number and identifier alone.
    std::vector<std::pair<Value, Value>> keys;
    try {
      db_.ForEachRow(
          "SELECT НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР FROM КЛЮЧИ WHERE НОМЕР_КЛЮЧА<255 and БЛОКИРОВКА= False AND "
          "КЛЮЧИ.КОД_ПРИБОРА=? ORDER BY НОМЕР_КЛЮЧА",
          {Value(panelCode_)}, [&](const vx::db::RowReader& row) {
            keys.emplace_back(row[0], row[1]);
            return true;
          });
    } catch (const std::exception& e) {
      throw Failure(std::string("ключи прибора: ") + e.what(), kCreate);
    }
    std::int64_t highest = 0;
    for (const auto& [number, identifier] : keys) {
      const std::int32_t n = number.ToLong();
      const std::int64_t r = 144 + 16 * (static_cast<std::int64_t>(n) - 1);
      if (n < 1 || r + 15 >= static_cast<std::int64_t>(image_.size()))
        throw Failure("ключ " + std::to_string(n) + ": его запись (байты " + std::to_string(r) + ".." +
                          std::to_string(r + 15) + ") не помещается в образ из " + std::to_string(image_.size()) +
                          " байт",
                      kCreate);
      const auto id = identifier.kind() == Value::Kind::Text ? IdentifierBytes(std::get<std::string>(identifier.raw()))
                                                             : IdentifierBytes(identifier.ToText());
      for (std::size_t i = 0; i < id.size(); ++i) image_[static_cast<std::size_t>(r) + i] = id[i];
      highest = n;
    }
    const std::int64_t last = 143 + 16 * highest;
    if (last >= static_cast<std::int64_t>(image_.size()))
      throw Failure("контрольному байту 143 нужен образ не короче 144 байт", kCreate);
    image_[143] = CheckByte(image_, 16, static_cast<std::int32_t>(last), 143);
  }

  // The selected key's row and its panel's version (what "SELECT КЛЮЧИ.*,
  // ПРИБОР.ВЕРСИЯ FROM КЛЮЧИ inner join ПРИБОР …" gives), from the rows the
  // build has read whole; nothing when there is no such row.
  struct KeyRow {
    Value identifier, version, type, direction, collector;
  };
  std::optional<KeyRow> SelectedKey() {
    const Value code(keyCode_);
    bool none = false;
    const auto row =
        RecordValues("КЛЮЧИ", "КОД_КЛЮЧА", code,
                     {"КОД_ПРИБОРА", "ИДЕНТИФИКАТОР", "КОД_ТИПА_КЛЮЧА", "AllowedDirection", "RunCollector"}, &none);
    if (none) return std::nullopt;
    if (row && (*row)[0].kind() == Value::Kind::Integer) {
      const auto version = RecordValue("ПРИБОР", "КОД_ПРИБОРА", (*row)[0], "ВЕРСИЯ", &none);
      if (none) return std::nullopt;
      if (version) return KeyRow{(*row)[1], *version, (*row)[2], (*row)[3], (*row)[4]};
    }
    Recordset key = Open(
        "SELECT КЛЮЧИ.*, ПРИБОР.ВЕРСИЯ FROM КЛЮЧИ inner join ПРИБОР on ПРИБОР.КОД_ПРИБОРА=КЛЮЧИ.КОД_ПРИБОРА WHERE "
        "КЛЮЧИ.КОД_КЛЮЧА=?",
        "выбранный ключ", {code});
    if (key.Eof()) return std::nullopt;
    return KeyRow{key["ИДЕНТИФИКАТОР"], key["ВЕРСИЯ"], key["КОД_ТИПА_КЛЮЧА"], key["AllowedDirection"],
                  key["RunCollector"]};
  }

  void WriteSingleKeyRecord() {
    const std::optional<KeyRow> key = SelectedKey();
    if (!key) return;
    if (image_.size() < 9)
      throw Failure(
          "записи ключа нужен образ не короче 9 байт, по правилам получилось " + std::to_string(image_.size()),
          kCreate);
    std::string identifier = key->identifier.ToText();
    const std::int32_t version = LongOr(key->version, 0);
    const QString chars = QString::fromStdString(identifier);
    const bool password = chars.size() < 16 && ReadsAsNumber(identifier);
    if (!password && version >= 4) identifier = "00000000" + chars.mid(8, 6).toStdString() + "00";
    const auto id = IdentifierBytes(identifier);
    for (std::size_t i = 0; i < id.size(); ++i) image_[2 + i] = id[i];
    if (LongOr(key->type, 0) != 3) return;
    std::uint8_t access = image_[1] & 0x3C;
    const std::int32_t entry = library::QueryLongValue(
        "Select СЧИТЫВАТЕЛЬ.НОМЕР from ([Р-К] inner join РАЗДЕЛ on [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА) inner join "
        "СЧИТЫВАТЕЛЬ on СЧИТЫВАТЕЛЬ.КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where СЧИТЫВАТЕЛЬ.НАПРАВЛЕНИЕ=1 and "
        "[Р-К].КОД_КЛЮЧА=?",
        {keyCode_});
    const std::int32_t exit = library::QueryLongValue(
        "Select СЧИТЫВАТЕЛЬ.НОМЕР from ([Р-К] inner join РАЗДЕЛ on [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА) inner join "
        "СЧИТЫВАТЕЛЬ on СЧИТЫВАТЕЛЬ.КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where СЧИТЫВАТЕЛЬ.НАПРАВЛЕНИЕ=2 and "
        "[Р-К].КОД_КЛЮЧА=?",
        {keyCode_});
    // A reader numbered outside 1..2 would set a bit of another field.
    const auto reader = [](std::int32_t n) { return n == 1 || n == 2; };
    if (entry == 0 || exit == 0) {
      access |= 0x03;
    } else {
      const Value directionValue = key->direction;
      const std::int32_t direction = directionValue.IsNull() ? -1 : directionValue.ToLong();
      if (direction == 0) access |= 0x03;
      if (direction == 1 && reader(entry)) access |= static_cast<std::uint8_t>(1u << (entry - 1));
      if (direction == 2 && reader(exit)) access |= static_cast<std::uint8_t>(1u << (exit - 1));
      const std::int32_t collector = library::QueryLongValue(
          "Select CardCollector from [Р-К] inner join РАЗДЕЛ on [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where "
          "[Р-К].КОД_КЛЮЧА=?",
          {keyCode_});
      if (collector > 0 && direction != 1 && LongOr(key->collector, 0) > 0 && reader(exit))
        access |= static_cast<std::uint8_t>(1u << (exit + 5));
    }
    image_[1] = access;
  }

  std::int32_t commandId_;
  std::int32_t panelCode_;
  std::int32_t panelType_;
  std::int32_t panelVersion_;
  std::int32_t keyCode_;
  vx::db::Database& db_;
  Image image_;
  std::map<std::string, std::vector<Value>> passes_;  // by iteration (empty: PCNdb)
};

// A failure's description as the user reads it: a sentence, from a
// capital letter.
std::string Sentence(const std::string& text) {
  QString t = QString::fromStdString(text);
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t.toStdString();
}

PanelImageResult Fail(const std::string& error, const char* context) {
  PanelImageResult r;
  r.error = Sentence(error);
  r.context = context;
  return r;
}

}  // namespace

std::array<std::uint8_t, 7> IdentifierBytes(const std::string& identifier) {
  std::array<std::uint8_t, 7> out{};
  // An identifier of ASCII characters (as identifiers are) is read by its
  // bytes, each a character.
  if (std::all_of(identifier.begin(), identifier.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string pin;  // a PIN's pseudo key; the identifier itself is read as it is
    if (identifier.size() < 16 && ReadsAsNumber(identifier)) pin = library::MakePinPseudoKey(identifier);
    const std::string& text = pin.empty() ? identifier : pin;
    // A pair that is not hex gives 0, as ParseHexByte reads it.
    const auto hex = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    for (std::size_t i = 0; i < 7; ++i) {
      const std::size_t at = 14 - 2 * i;
      if (at + 2 > text.size()) continue;
      const int high = hex(text[at]);
      const int low = hex(text[at + 1]);
      out[i] = high < 0 || low < 0 ? 0 : static_cast<std::uint8_t>(high * 16 + low);
    }
    return out;
  }
  QString text = QString::fromStdString(identifier);
  if (text.size() < 16 && ReadsAsNumber(identifier))
    text = QString::fromStdString(library::MakePinPseudoKey(identifier));
  for (int i = 0; i < 7; ++i) {
    const int at = 14 - 2 * i;  // characters 15 - 2i and 16 - 2i, from 1
    if (at + 2 > text.size()) continue;
    out[static_cast<std::size_t>(i)] = library::ParseHexByte(text.mid(at, 2).toStdString());
  }
  return out;
}

PanelImageResult BuildImage(std::int32_t commandId, const PanelImageRequest& request) {
  // One snapshot and one cache of what is read for the whole build, the
  // panel's and the key's rows included.
  BuildReadCache cache;
  std::int32_t type = 0;
  std::int32_t version = 0;
  std::int32_t keyType = 0;
  try {
    bool none = false;
    const Value code(request.panelCode);
    const auto panel = RecordValues("ПРИБОР", "КОД_ПРИБОРА", code, {"КОД_ТП", "ВЕРСИЯ"}, &none);
    bool found = panel.has_value();
    if (found) {
      type = LongOr((*panel)[0], 0);
      version = LongOr((*panel)[1], 0);
    } else if (!none) {
      Recordset panel =
          core::Shared().LocalBase.OpenRecordset("SELECT КОД_ТП, ВЕРСИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {code});
      found = !panel.Eof();
      if (found) {
        type = LongOr(panel[0], 0);
        version = LongOr(panel[1], 0);
      }
    }
    // Panel 0 is a panel the database does not know (one being identified
    // over the COM port): its requests are built from the rules alone.
    if (!found && request.panelCode != 0)
      return Fail("прибор (код " + std::to_string(request.panelCode) + ") не найден в базе данных", kCreate);
    if (request.keyCode != 0) {
      if (const auto t = RecordValue("КЛЮЧИ", "КОД_КЛЮЧА", Value(request.keyCode), "КОД_ТИПА_КЛЮЧА", &none)) {
        keyType = LongOr(*t, 0);
      } else if (!none) {
        Recordset key = core::Shared().LocalBase.OpenRecordset("SELECT КОД_ТИПА_КЛЮЧА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?",
                                                               {Value(request.keyCode)});
        if (!key.Eof()) keyType = LongOr(key[0], 0);
      }
    }
  } catch (const std::exception& e) {
    return Fail("не удалось прочитать прибор (код " + std::to_string(request.panelCode) + "): " + e.what(), kCreate);
  }
  if (commandId == 4 && (type == 10 || type == 22)) return BuildFixedPanelImage(request.panelCode);
  BuildSelection selection(request.panelCode, type, request.keyCode, keyType);
  try {
    PanelImageResult r;
    r.bytes = Builder(commandId, request.panelCode, type, version, request.keyCode).Run();
    return r;
  } catch (const Failure& f) {
    return Fail(f.what(), f.context);
  } catch (const std::exception& e) {
    return Fail(e.what(), kCreate);
  }
}

void InstallPanelImageBuilder() { library::SetPanelImageBuilder(&BuildImage); }

}  // namespace vx::image
