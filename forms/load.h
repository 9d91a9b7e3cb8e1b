#pragma once
// Loading a card from its record: Form says where the card stands and which
// query fetches the record, FormControls which control shows which column
// and how it is filled.
#include <cstdint>

#include "platform/db/value.h"

namespace vx::forms {

// Where a card stands, in twips of the main window's client area.
struct CardPlacement {
  double left = 0, top = 0, width = 0, height = 0;
};

// The placement from the Form row's FLeft, FTop, FWidth, FHeight (Null or
// -1: the default), the client area's width and height and the tree
// window's width: left FLeft or the tree's width, top FTop or 0; the width
// FWidth, widened to the room right of the tree (A = client width - tree
// width) when A is larger by less than 10 %, A by default; the height
// likewise against the client height. A designed size is never narrowed
// to the room: a card larger than the client area keeps its size and the
// area scrolls over it. A size of 0 counts as the default (the 10 % test
// would divide by it).
CardPlacement PlaceCard(const vx::db::Value& fLeft, const vx::db::Value& fTop, const vx::db::Value& fWidth,
                        const vx::db::Value& fHeight, double clientWidth, double clientHeight, double treeWidth);

// Fills CurrentForm from the current record of CurrentClassId by its
// metadata: chooses the card (SelectCardForm), places it (PlaceCard, never
// smaller than its controls reach, with the main window's area scrolled
// back to its origin), loads its parameters, fills each control of the
// FormControls rows (in ControlId order) and lays out the standard buttons.
// FormLoading is set for the whole run and cleared at its end; the early
// returns (no current record outside StateNew, no card, no Form row) leave
// it set and return false. A card without its Form row is reported
// ("Карточка " + its name + " не описана в метаданных (Form " + the form +
// ")"): a card that cannot show its record must not stay open to save its
// empty fields over it. A row naming a control the card lacks, or a kind
// the engine does not know, is reported ("Не загружен: " + the name) and
// passed over. Database errors end the load and reach the caller. True
// when the card was filled.
bool LoadClassForm(std::int32_t classId);

}  // namespace vx::forms
