#pragma once
// The export driver: programs the selected panel by building each image of
// its family's export commands (BuildPanelImage) and handing it to the
// window that delivers it. The delivering windows live in feature folders
// and install themselves here:
//   - SetKeyImageTransfer: the Touch Memory key writer (FKeyNew in its
//     export mode) for target 0, "в ключ";
//   - SetProgrammerImageTransfer: the USB programmer window (FFlesh) for
//     target 1, "в программатор".
// A transfer reads the image from ExportBuffer() while it runs and marks
// the panel written itself after a verified write; the driver never does.
#include <cstdint>
#include <functional>
#include <string>

namespace vx::library {

// Where an image goes: 0 the Touch Memory key, 1 the USB programmer, 2 (and
// any other value) nowhere: the image is only built (type-11 panels, which
// are programmed over the COM port).
enum ExportTarget : int { ExportToKey = 0, ExportToProgrammer = 1, ExportNowhere = 2 };

// Shows the delivering window modally over the image in ExportBuffer() and
// returns when it is closed.
using ImageTransfer = std::function<void()>;
// Target 0: installed by the key writer. An empty function removes it.
void SetKeyImageTransfer(ImageTransfer transfer);
// Target 1: installed by the USB programmer. An empty function removes it.
void SetProgrammerImageTransfer(ImageTransfer transfer);

// Hands the image in ExportBuffer() to the target's window. Always true:
// whether the user wrote the image does not change the driver's course. A
// target whose window is not installed tells the user so.
bool TransferPanelImage(int target);

// The export command number the "в ключ" and "в программатор" items use for
// a panel type: 3 for types 8 and 9, 4 for 10 and 22, 6 for 13 to 16, 9 for
// type 17 (only to the programmer); 0 when the item does nothing for the
// type.
int ExportCommandForPanelType(int panelType, int target);

// Programs the selected panel (CurrentSelection type of class 2): builds the
// image of every ExportCommand row of its family with the command number
// (for number 0: every row of CommandType 1) in table order and hands each
// to the target. A build that fails shows "Export command num. <id>
// failure!" and ends the export; a panel type without a family, a failing
// read of the rules and a family without rows for the number are told to
// the user and nothing is built. A delivery to the key or the programmer
// claims the devices for its whole run (ClaimExchange): while another
// exchange runs it is refused, nothing built.
void ExportPanelParameters(std::int32_t commandNum, int target);

// The texts of the failures the driver reports in its own words.
std::string NoFamilyText(std::int32_t panelType);
std::string NoExportRowsText(std::int32_t panelType, std::int32_t commandNum);
inline constexpr char kNoKeyTransferText[] = "Запись образа в ключ недоступна: окно записи ключа не подключено.";
inline constexpr char kNoProgrammerTransferText[] =
    "Запись образа в программатор недоступна: окно программатора не подключено.";

}  // namespace vx::library
