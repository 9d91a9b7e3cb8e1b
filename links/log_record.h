#pragma once
// The fields of a panel's log replies that are read before any lookup: the
// event date. Pure: bytes in, a date out.
#include "links/panel_frames.h"

namespace vx::links {

// The date of an event reply of a panel type (11: binary bytes 28-33, 17:
// BCD bytes 7-12), read day first as the panel writes it, a two-digit year
// of this century; 0 when the bytes give no valid date (a field out of its
// range included: nothing is carried over). FrameError when the reply is
// too short for them.
double LogReplyDate(const Bytes& reply, int panelType);

}  // namespace vx::links
