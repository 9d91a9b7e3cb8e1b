#pragma once
// The outputs a panel's image can take.
//
// A panel type's image has room for outputs of some types only, each type
// in a range of numbers, each number once: the rows of OutputSlots
// (LocalBase; data/README.md, "Panel images"). Outputs come with their
// block, which numbers them inside that room; an output row made otherwise
// (by an earlier version of the program, by hand) may fall outside it. The
// image builder refuses a panel with such an output, naming it, and the
// output's node offers "Удалить" (the menu rule of data/classes_menu.sql
// reads the same rows and gives the same answer).
#include <cstdint>
#include <string>

namespace vx::library {

// Why the output `outputCode` cannot go into its panel's image, as a
// sentence that names it (its number, code and type) and what to do; empty
// when its panel's image takes it. An output is not taken when its panel's
// type has no room for outputs of its type (a type not set among them),
// when its number is not set or outside that room, or when an output of
// the panel with a lower code holds the same type and number; an output of
// no panel (none, or one not in the database) is not taken either. An
// output that no longer exists gives an empty text. Reads LocalBase;
// database errors pass to the caller.
std::string OutputRefusal(std::int32_t outputCode);

// The same for the first output of the panel (by code) that its image
// cannot take; empty when it takes them all.
std::string PanelOutputsRefusal(std::int32_t panelCode);

}  // namespace vx::library
