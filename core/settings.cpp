#include "core/settings.h"

#include <QLabel>
#include <QProgressBar>
#include <exception>
#include <limits>
#include <optional>

#include "platform/db/recordset.h"
#include "platform/ui/window_registry.h"

namespace vx::core {

namespace {

// A whole number of a field when it fits [lo, hi]; nothing for Null, for a
// value of another kind, or one out of range.
std::optional<std::int64_t> FieldInRange(const vx::db::Recordset& rs, const char* name, std::int64_t lo,
                                         std::int64_t hi) {
  try {
    const vx::db::Value& v = rs[name];
    if (v.IsNull()) return std::nullopt;
    const std::int64_t n = v.ToInt64();
    if (n < lo || n > hi) return std::nullopt;
    return n;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

const std::array<std::uint8_t, 256>& Crc8TableValues() {
  static constexpr std::array<std::uint8_t, 256> table = {
      0, 94, 188, 226, 97, 63, 221, 131, 194, 156, 126, 32, 163, 253, 31, 65,
      157, 195, 33, 127, 252, 162, 64, 30, 95, 1, 227, 189, 62, 96, 130, 220,
      35, 125, 159, 193, 66, 28, 254, 160, 225, 191, 93, 3, 128, 222, 60, 98,
      190, 224, 2, 92, 223, 129, 99, 61, 124, 34, 192, 158, 29, 67, 161, 255,
      70, 24, 250, 164, 39, 121, 155, 197, 132, 218, 56, 102, 229, 187, 89, 7,
      219, 133, 103, 57, 186, 228, 6, 88, 25, 71, 165, 251, 120, 38, 196, 154,
      101, 59, 217, 135, 4, 90, 184, 230, 167, 249, 27, 69, 198, 152, 122, 36,
      248, 166, 68, 26, 153, 199, 37, 123, 58, 100, 134, 216, 91, 5, 231, 185,
      140, 210, 48, 110, 237, 179, 81, 15, 78, 16, 242, 172, 47, 113, 147, 205,
      17, 79, 173, 243, 112, 46, 204, 146, 211, 141, 111, 49, 178, 236, 14, 80,
      175, 241, 19, 77, 206, 144, 114, 44, 109, 51, 209, 143, 12, 82, 176, 238,
      50, 108, 142, 208, 83, 13, 239, 177, 240, 174, 76, 18, 145, 207, 45, 115,
      202, 148, 118, 40, 171, 245, 23, 73, 8, 86, 180, 234, 105, 55, 213, 139,
      87, 9, 235, 181, 54, 104, 138, 212, 149, 203, 41, 119, 244, 170, 72, 22,
      233, 183, 85, 11, 136, 214, 52, 106, 43, 117, 151, 201, 74, 20, 246, 168,
      116, 42, 200, 150, 21, 75, 169, 247, 182, 232, 10, 84, 215, 137, 107, 53,
  };
  return table;
}

const std::array<std::uint8_t, 128>& ScrambleTableValues() {
  static constexpr std::array<std::uint8_t, 128> table = {
      0x8A, 0xEB, 0xF3, 0x45, 0xCC, 0xDA, 0x82, 0xE8, 0x0C, 0x02, 0x9C, 0x49, 0x86, 0x6C, 0x71, 0x86,
      0x0A, 0xDA, 0x2B, 0xF0, 0xE9, 0x44, 0x4D, 0xF6, 0x7B, 0x41, 0x2C, 0x44, 0xBC, 0x34, 0x52, 0x84,
      0xBA, 0x58, 0xEE, 0x80, 0x38, 0xFF, 0x88, 0xEB, 0xB9, 0x54, 0xEB, 0x4E, 0x2E, 0xBF, 0x24, 0xD7,
      0x8E, 0x7E, 0x10, 0xBA, 0x1E, 0x75, 0xB3, 0x74, 0xF5, 0xA0, 0xCB, 0xE4, 0xEA, 0x69, 0xE0, 0x40,
      0xAA, 0xBA, 0x96, 0x87, 0xFA, 0x74, 0x65, 0x26, 0x95, 0xBA, 0xCA, 0xE8, 0x60, 0xCE, 0x40, 0xF4,
      0x6A, 0x6C, 0x14, 0x70, 0xF0, 0xBA, 0x1A, 0x68, 0x7E, 0xBD, 0x41, 0x9B, 0x46, 0x68, 0x55, 0x43,
      0xAC, 0xA7, 0x1B, 0xCD, 0x43, 0xA8, 0xDE, 0xCF, 0xE3, 0x7B, 0xF1, 0xD3, 0x65, 0xE2, 0x3A, 0x05,
      0x11, 0xDF, 0x30, 0x73, 0xE4, 0xEA, 0x42, 0x6A, 0x6C, 0x26, 0xDA, 0x70, 0x93, 0x77, 0xBC, 0x0C,
  };
  return table;
}

void FillCrc8Table(SharedState& state) { state.Crc8Table = Crc8TableValues(); }

void FillScrambleTable(SharedState& state) { state.ScrambleTable = ScrambleTableValues(); }

void LoadSettings(SharedState& state) {
  // Steps 1 to 5: the ports of the first row. Without a row (or a table)
  // they stay as they were.
  try {
    auto rs = state.LocalBase.OpenRecordset("SELECT * FROM НАСТРОЙКИ");
    rs.MoveFirst();
    if (auto v = FieldInRange(rs, "ПОРТ_ТМ", std::numeric_limits<std::int16_t>::min(),
                              std::numeric_limits<std::int16_t>::max()))
      state.TouchMemoryPort = static_cast<std::int16_t>(*v);
    state.TouchMemoryPortType = 1;
    if (auto v = FieldInRange(rs, "ПОРТ_IP", 0, 255)) state.PanelPort = static_cast<std::uint8_t>(*v);
    if (auto v = FieldInRange(rs, "ПОРТ_PR", 0, 255)) state.ProximityPort = static_cast<std::uint8_t>(*v);
  } catch (const std::exception&) {
    state.TouchMemoryPortType = 1;
  }
  state.HelpTopic = "outline_0.htm";
  // The tree window by its name; the progress window's handles when it is
  // loaded (loading it sets them itself).
  state.TreeForm = QStringLiteral("FTree");
  if (QWidget* splash = ui::FindForm(QStringLiteral("FSplash"))) {
    state.SplashForm = splash;
    state.SplashProgress = ui::FindControl<QProgressBar>(splash, QStringLiteral("ProgressBar1"));
    state.SplashInfo = ui::FindControl<QLabel>(splash, QStringLiteral("LInfo"));
  }
  state.RequiredColor = QColor(245, 255, 245);
  state.ReadOnlyColor = QColor(245, 244, 238);
  state.OptionalColor = QColor(253, 254, 255);
  state.MaxClassId = kDefaultMaxClassId;
  state.CurrentSelection.Redim(kDefaultMaxClassId);
  state.SelectionNames.assign(kDefaultMaxClassId + 1, std::string());
  FillCrc8Table(state);
  FillScrambleTable(state);
}

}  // namespace vx::core
