#pragma once
// What the two scenario cards (CFReaction, CFScript) share: their database
// and selection, the list of a scenario's reactions, the value-entry dialog
// run over a scenario, the delete of the chosen reaction, and the RTF text
// of their help boxes.
#include <QString>
#include <cstdint>

#include "core/shared_state.h"

namespace vx::ui {
class ListView;
}  // namespace vx::ui

namespace vx::scenarios {

namespace sel = model::sel;
namespace cls = model::cls;

// The local configuration base and a cell of the current selection.
inline db::Database& Db() { return core::Shared().LocalBase; }
inline std::int32_t Cell(int row, int classId) { return core::Shared().CurrentSelection(row, classId); }

// The start and end of a help box's RTF text (colour 1 is the dark red).
inline constexpr char kRtfHead[] = "{\\rtf1 {\\colortbl;\\red200\\green50\\blue50;}\\cf0 ";
inline constexpr char kRtfTail[] = " \\cf0.}";

// Text for an RTF body: "\", "{" and "}" escaped, so a name cannot end a
// group or start a control word.
QString RtfText(const QString& text);

// Fills `list` with the reactions of `scenario` (none for 0): columns "№",
// "Функция", "Команда", "Задержка" and the hidden КОД_РЕАКЦИИ, numbered from
// 1, on the read-only colour while viewing and the optional one otherwise.
void FillReactionList(ui::ListView* list, std::int32_t scenario);

// Shows the value-entry dialog in mode `regime` over `scenario` and
// `reaction` (0: a new one) and unloads it, also when it raises; true when
// the dialog stored.
bool RunValueEntry(int regime, std::int32_t scenario, std::int32_t reaction);

// Asks "Вы действительно хотите удалить действие?" about the reaction chosen
// in a list filled by FillReactionList and deletes it when confirmed; false
// when the user declined (nothing changed), true otherwise (also when no
// reaction is chosen).
bool DeleteChosenReaction(ui::ListView* list);

}  // namespace vx::scenarios
