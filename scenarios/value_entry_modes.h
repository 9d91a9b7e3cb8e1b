#pragma once
// The scenario modes of the value-entry dialog (library/faddscript.h):
// 0, an event scenario of the reaction zone CurrentSelection(0, 23)
// (IDSituation 0 for a new one), named by its event word and the zone;
// 1, a reaction of scenario IDSituation (IDReaction 0 for a new one), and
// 6, a copy of another scenario's reactions into IDSituation. The scenario
// type and the panel are CurrentSelection(0, 26) and (0, 2). Each OK that
// stores marks the panel changed in the same transaction (StoreMarkingPanel);
// a copy the user declines to let replace the reactions stores nothing.
namespace vx::scenarios {

// Registers modes 0, 1 and 6 with the dialog.
void RegisterScenarioValueEntryModes();

// The question before reactions are replaced: "Данный сценарий уже содержит
// некоторую последовательность действий(n), заменить сценарий?".
inline constexpr char kReplaceQuestionHead[] = "Данный сценарий уже содержит некоторую последовательность действий(";
inline constexpr char kReplaceQuestionTail[] = "), заменить сценарий?";

}  // namespace vx::scenarios
