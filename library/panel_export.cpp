/*
 * Drives the export of the selected panel. ExportPanelParameters looks up the panel type's rule
 * family and collects its ExportCommand ids. For each id it builds the image into the shared
 * buffer (BuildPanelImage) and hands it to the installed delivery callback (TransferPanelImage).
 * The key and programmer callbacks sit in function-local statics that feature windows fill through
 * the setters, and a target with no callback only gets a message.
 */
#include "library/panel_export.h"

#include <QString>
#include <exception>
#include <vector>

#include "core/shared_state.h"
#include "library/exchange_claim.h"
#include "library/panel_image.h"
#include "model/codes.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"

namespace vx::library {

namespace {

ImageTransfer& KeyTransfer() {
  static ImageTransfer transfer;
  return transfer;
}

ImageTransfer& ProgrammerTransfer() {
  static ImageTransfer transfer;
  return transfer;
}

void Tell(const std::string& text) { ui::MsgBox(QString::fromStdString(text), ui::vbCritical); }

}  // namespace

void SetKeyImageTransfer(ImageTransfer transfer) { KeyTransfer() = std::move(transfer); }
void SetProgrammerImageTransfer(ImageTransfer transfer) { ProgrammerTransfer() = std::move(transfer); }

// A target other than the key or the programmer does nothing; every path returns true, so only a
// failed build stops the export loop.
bool TransferPanelImage(int target) {
  if (target == ExportToKey) {
    if (KeyTransfer())
      KeyTransfer()();
    else
      Tell(kNoKeyTransferText);
  } else if (target == ExportToProgrammer) {
    if (ProgrammerTransfer())
      ProgrammerTransfer()();
    else
      Tell(kNoProgrammerTransferText);
  }
  return true;
}

int ExportCommandForPanelType(int panelType, int target) {
  switch (panelType) {
    case 8:
    case 9: return 3;
    case 10:
    case 22: return 4;
    case 13:
    case 14:
    case 15:
    case 16: return 6;
    // Type 17 gets a command only for the programmer; for the key it gets 0, like any unlisted
    // type.
    case 17: return target == ExportToProgrammer ? 9 : 0;
    default: return 0;
  }
}

std::string NoFamilyText(std::int32_t panelType) {
  return "Для прибора типа " + std::to_string(panelType) +
         " не найдено семейство правил экспорта (ТИП_ПРИБОРА.ArrayID). Экспорт невозможен.";
}

std::string NoExportRowsText(std::int32_t panelType, std::int32_t commandNum) {
  return "Для прибора типа " + std::to_string(panelType) + " нет правил экспорта команды " +
         std::to_string(commandNum) + ". Образ не построен.";
}

void ExportPanelParameters(std::int32_t commandNum, int target) {
  core::SharedState& s = core::Shared();
  const std::int32_t panelType = s.CurrentSelection(model::sel::Type, model::cls::Panel);
  // Type 11 panels never deliver from here, whatever target was asked: their images are only
  // built.
  if (panelType == 11) target = ExportNowhere;
  // A delivery is an exchange with a device: none starts while another runs,
  // and the images are built only when they can be delivered.
  ExchangeClaim claim;
  // `claim` lives until the function returns, so it covers every build and transfer; an export
  // that delivers nowhere takes no claim.
  if (target == ExportToKey || target == ExportToProgrammer) {
    claim = ClaimExchange(target == ExportToKey ? QStringLiteral("запись параметров прибора в ключ")
                                                : QStringLiteral("запись параметров прибора в программатор"));
    if (!claim) return;
  }

  std::vector<std::int32_t> commands;
  try {
    db::Recordset family =
        s.LocalBase.OpenRecordset("SELECT ArrayID FROM ТИП_ПРИБОРА WHERE КОД_ТП=?", {db::Value(panelType)});
    if (family.Eof() || family[0].IsNull()) {
      Tell(NoFamilyText(panelType));
      return;
    }
    const db::Value arrayId(family[0].ToLong());
    // A command number of 0 selects every CommandType 1 row of the family instead of the rows of
    // one number.
    db::Recordset rows =
        commandNum != 0
            ? s.LocalBase.OpenRecordset("SELECT CommandID FROM ExportCommand WHERE CommandNum=? AND ArrayID=?",
                                        {db::Value(commandNum), arrayId})
            : s.LocalBase.OpenRecordset("SELECT CommandID FROM ExportCommand WHERE CommandType=1 AND ArrayID=?",
                                        {arrayId});
    // All ids are collected before any build, so a failing read ends the export before anything is
    // built.
    for (; !rows.Eof(); rows.MoveNext()) commands.push_back(rows[0].ToLong());
  } catch (const std::exception& e) {
    // A failed read is reported with the missing-family text, with the database's message
    // appended.
    Tell(NoFamilyText(panelType) + "\n" + e.what());
    return;
  }
  if (commands.empty()) {
    Tell(NoExportRowsText(panelType, commandNum));
    return;
  }
  // Stops at the first failed build; images delivered before it stay delivered.
  for (std::int32_t id : commands) {
    const QString failure = QStringLiteral("Export command num. %1 failure!").arg(id);
    if (!BuildPanelImage(id) || !TransferPanelImage(target)) {
      ui::MsgBox(failure, ui::vbOKOnly);
      return;
    }
  }
}

}  // namespace vx::library
