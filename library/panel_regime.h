#pragma once
// The working mode of a type-11 panel (ПРИБОР.РЕЖИМ, 0 to 5) laid out in its
// rows: the type and partition of zones 1 to 4, the access points it needs
// (partitions of type 2 named "Точка доступа", numbered 1 and 2) and its two
// readers (СЧИТЫВАТЕЛЬ 1 and 2, direction 0).
//
//   mode  zone 1       zone 2       zone 3     zone 4   readers
//   0     security, P  fire, P      off        off      1, 2 in P
//   1, 4  security, P  fire, P      line A1    line     1, 2 in A1
//   2     security, P  line A2      line A1    line     1 in A1, 2 in A2
//   3     security, P  line A1      line A1    line     1, 2 in A1
//   5     off          line A1      line A1    line     1, 2 in A1
//
// (P the partition given; "line" a zone of type 3, with no partition when
// no access point is named.) A zone keeps its image when its type changes;
// one that becomes a security zone holding a loop type (parameter 400) that
// no security loop's image carries, 0 or 1 (the tactic of a fire zone, the
// "Нет" of a zone switched off), gets the standard loop, 3, as a new
// security zone does (model/security_loop.h). In mode 5 every partition of the panel other
// than an access point is deleted; what still pointed at one of them
// (zones, outputs, readers, key links) is detached first, so no row is left
// pointing at a deleted partition.
#include <cstdint>

namespace vx::library {

// Lays out the mode that the panel row holds; a mode outside 0 to 5 (or
// Null) changes no zone. Last, every reader of the panel gets the site of
// CurrentSelection (class 1). One transaction: a failure (no panel row:
// DbError 3021) leaves nothing changed and reaches the caller. The fourth
// argument is not used.
void ApplyPanelRegime(std::int32_t panel, std::int32_t block, std::int32_t partition, std::int32_t unused);

}  // namespace vx::library
