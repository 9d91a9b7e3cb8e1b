// A new panel's blocks and default zones (panel_setup.h).
#include "editors/panel_setup.h"

#include <string>

#include "core/shared_state.h"
#include "library/block_creation.h"
#include "library/panel_regime.h"
#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

std::int32_t First(const std::string& sql, const std::vector<vx::db::Value>& params) {
  return core::Shared().LocalBase.FirstLong(sql, params);
}

}  // namespace

bool CreateMandatoryBlocks(std::int32_t panel, std::int32_t panelType, const NewPanelBlocks& blocks) {
  vx::db::Database& db = core::Shared().LocalBase;
  std::vector<int> kinds;
  // The kinds are read to the end of the recordset before any block is made, so block creation
  // never runs while this query is being walked.
  vx::db::Recordset rs = db.OpenRecordset(
      "SELECT * FROM ТИП_БЛОКА  WHERE ТИП_БЛОКА.КОД_ТП=? AND ОБЯЗАТЕЛЬНЫЙ=True ORDER BY КОД_ТБ", {panelType});
  for (; !rs.Eof(); rs.MoveNext()) kinds.push_back(rs["КОД_ТБ"].ToLong());
  for (int kind : kinds)
    if (!library::CreateBlock(kind, 1, 0)) return false;
  if (panelType == 10) {
    for (int i = 1; i <= blocks.loopBlocks; ++i)
      if (!library::CreateBlock(library::kLoopBlock, i, 0)) return false;
    // Relay numbers continue after the loop numbers. Example: 3 loop and 2 relay blocks give loops
    // 1 to 3 and relays 4 and 5.
    for (int j = 1; j <= blocks.relayBlocks; ++j)
      if (!library::CreateBlock(library::kRelayBlock, blocks.loopBlocks + j, 0)) return false;
  } else if (panelType == 17) {
    // A request for 2 loop blocks makes the second module and returns that result at once, leaving
    // РЕЖИМ untouched; any other count sets РЕЖИМ to 1.
    if (blocks.loopBlocks == 2) return library::CreateBlock(library::kSecondModule, 2, 0);
    db.Execute("UPDATE ПРИБОР SET РЕЖИМ=1 WHERE КОД_ПРИБОРА=?", {panel});
  }
  return true;
}

void SetDefaultZones(std::int32_t panel, std::int32_t panelType) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  const std::int32_t partition =
      First("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=?", {panel});
  s.CurrentSelection(model::sel::Code, model::cls::Partition) = partition;
  // Without a partition numbered 1 the whole layout is skipped, but the 24-hour update below still
  // runs.
  if (partition != 0) {
    switch (panelType) {
      case 8:
      case 9:
      case 10:
      case 22:
        db.Execute("UPDATE ЗОНА SET КОД_ТЗ=1, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ IN(1,2) AND КОД_ПРИБОРА=?",
                   {partition, panel});
        db.Execute("UPDATE ЗОНА SET КОД_ТЗ=2, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ IN(3,4) AND КОД_ПРИБОРА=?",
                   {partition, panel});
        break;
      case 13:
      case 14:
      case 15:
      case 16:
        db.Execute("UPDATE ЗОНА SET КОД_ТЗ=1, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ IN(1,2) AND КОД_ПРИБОРА=?",
                   {partition, panel});
        break;
      case 17: db.Execute("UPDATE ЗОНА SET КОД_ТЗ=2, КОД_РАЗДЕЛА=? WHERE КОД_ПРИБОРА=?", {partition, panel}); break;
      case 11:
        // Type 11 hands the layout to ApplyPanelRegime with regime 0, the panel's first block
        // found by the query and partition 1.
        library::ApplyPanelRegime(panel, First("SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ПРИБОРА=?", {panel}), partition,
                                  0);
        break;
      default: break;
    }
  }
  // This runs for every type, so every fire zone (КОД_ТЗ 2) becomes 24-hour, including those the
  // blocks made before this call.
  db.Execute("UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=True WHERE КОД_ТЗ=2 AND КОД_ПРИБОРА=?", {panel});
}

}  // namespace vx::editors
