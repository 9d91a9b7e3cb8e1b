#pragma once
// What the two scenario cards (CFReaction, CFScript) share: their database
// and selection, the list of a scenario's reactions, the value-entry dialog
// run over a scenario, the delete of the chosen reaction, the panel's mark
// for what they store at once, and the RTF text of their help boxes.
#include <QString>
#include <cstdint>
#include <functional>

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
// in a list filled by FillReactionList and deletes it when confirmed, the
// panel CurrentSelection(0, 2) marked changed with it (StoreMarkingPanel);
// false when the user declined or the delete failed (said; nothing
// changed), true otherwise (also when no reaction is chosen).
bool DeleteChosenReaction(ui::ListView* list);

// ---- What the cards store at once
// Scenarios and reactions entered in the value-entry dialog, copied or
// deleted reach the database at once, whether the card is saved or
// cancelled after: each is a change of the panel's configuration of its own.

// Runs `write` on LocalBase with the panel's changed mark in one
// transaction, so that the edit and its mark are saved together or not at
// all (a failure raises, nothing written); once committed the panel's node
// is told of its mark. The reminder to program the panel is not shown here,
// at every edit, but once for the card (RemindOfStoredEdits).
void StoreMarkingPanel(std::int32_t panel, const std::function<void()>& write);
// The card's save has reminded the user (or the card starts afresh): the
// edits stored so far need no reminder of their own.
void StoredEditsReminded();
// When a card has closed: the reminder of its save ("FReminding", unless
// ReminderSetting), once, for edits stored since the last reminder; nothing
// when there are none.
void RemindOfStoredEdits();

}  // namespace vx::scenarios
