/*
 * Reads and writes the workstation settings in the front end. FieldInRange turns any field into an
 * optional whole number. LoadComPortMap and SaveComPortMap move the COM map to and from PortMap.
 * LoadSettings fills the ports from НАСТРОЙКИ, sets the fixed start values of the shared state,
 * and refreshes the program's COM map.
 */
#include "core/settings.h"

#include <exception>
#include <limits>
#include <optional>

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::core {

namespace {

// A whole number of a field when it fits [lo, hi]; nothing for Null, for a
// value of another kind, or one out of range.
std::optional<std::int64_t> FieldInRange(const vx::db::Recordset& rs, const char* name, std::int64_t lo,
                                         std::int64_t hi) {
  // Any throw from the lookup or the conversion becomes nothing, so callers need no handler of
  // their own.
  try {
    const vx::db::Value& v = rs[name];
    if (v.IsNull()) return std::nullopt;
    const std::int64_t n = v.ToInt64();
    // Both bounds are inclusive: with 1..255, ComNumber 0 or 256 gives nothing.
    if (n < lo || n > hi) return std::nullopt;
    return n;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ComPortMap& ComPorts() {
  static ComPortMap map;
  return map;
}

ComPortMap LoadComPortMap(db::Database& localBase) {
  ComPortMap map;
  try {
    auto rs = localBase.OpenRecordset("SELECT ComNumber, DevicePath FROM PortMap ORDER BY ComNumber");
    for (; !rs.Eof(); rs.MoveNext()) {
      const auto number = FieldInRange(rs, "ComNumber", 1, 255);
      const db::Value& path = rs["DevicePath"];
      // A row is taken only when both its number and its path are usable; a later row with the
      // same number would replace the earlier one.
      if (number && !path.IsNull() && !path.ToText().empty()) map[static_cast<int>(*number)] = path.ToText();
    }
  } catch (const std::exception&) {
    // A failure part-way discards rows already read, and the whole map comes back empty.
    return {};
  }
  return map;
}

void SaveComPortMap(db::Database& localBase, const ComPortMap& map) {
  try {
    localBase.Execute("CREATE TABLE PortMap (ComNumber Long NOT NULL PRIMARY KEY, DevicePath Text(255) NOT NULL)");
  } catch (const db::DbError& e) {
    // Only "table exists" is passed over; any other error of the creation reaches the caller.
    if (e.Number() != db::err::TableExists) throw;
  }
  db::Transaction transaction(localBase);
  // Every old row is deleted before the inserts, so numbers left out of `map` disappear. Commit is
  // reached only after the last insert.
  localBase.Execute("DELETE * FROM PortMap");
  for (const auto& [number, path] : map)
    localBase.Execute("INSERT INTO PortMap (ComNumber, DevicePath) VALUES (?, ?)",
                      {db::Value(number), db::Value(path)});
  transaction.Commit();
}

PortSettings& Ports() {
  static PortSettings ports;
  return ports;
}

void LoadSettings(SharedState& state, PortSettings& ports) {
  // Steps 1 to 5: the ports of the first row. Without a row (or a table)
  // they stay as they were.
  try {
    auto rs = state.LocalBase.OpenRecordset("SELECT * FROM НАСТРОЙКИ");
    // On an empty table this move throws, and the handler below skips the port steps.
    rs.MoveFirst();
    if (auto v = FieldInRange(rs, "ПОРТ_ТМ", std::numeric_limits<std::int16_t>::min(),
                              std::numeric_limits<std::int16_t>::max()))
      ports.TouchMemoryPort = static_cast<std::int16_t>(*v);
    // The type is set to 1 on both paths, after a read and in the handler, so it ends as 1 either
    // way.
    ports.TouchMemoryPortType = 1;
    if (auto v = FieldInRange(rs, "ПОРТ_IP", 0, 255)) ports.PanelPort = static_cast<std::uint8_t>(*v);
    if (auto v = FieldInRange(rs, "ПОРТ_PR", 0, 255)) ports.ProximityPort = static_cast<std::uint8_t>(*v);
  } catch (const std::exception&) {
    ports.TouchMemoryPortType = 1;
  }
  // From here every value is set unconditionally, whatever the table gave.
  state.HelpTopic = "outline_0.htm";
  // The tree window by its name.
  state.TreeForm = QStringLiteral("FTree");
  state.RequiredColor = QColor(245, 255, 245);
  state.ReadOnlyColor = QColor(245, 244, 238);
  state.OptionalColor = QColor(253, 254, 255);
  state.MaxClassId = model::kDefaultMaxClassId;
  // The selection is resized to the default class count and filled with zeros, and the names get
  // one entry per class 0..kDefaultMaxClassId.
  state.CurrentSelection.Redim(model::kDefaultMaxClassId);
  state.SelectionNames.assign(model::kDefaultMaxClassId + 1, std::string());
}

void LoadSettings(SharedState& state) {
  LoadSettings(state, Ports());
  // The COM map is replaced as a whole on each load, so rows removed from PortMap vanish here too.
  ComPorts() = LoadComPortMap(state.LocalBase);
}

}  // namespace vx::core
