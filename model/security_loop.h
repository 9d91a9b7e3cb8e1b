#pragma once
// The loop type of a security zone: zone parameter 400 ("Тип ШС"). The same
// parameter holds a fire zone's tactic (0 "1ИП" to 3) and 0 ("Нет") for the
// zones of other types. A panel's image carries a security loop's type in
// two bits whose values 0 and 1 read back as a fire zone and as a zone of no
// type, so a security zone's loop type is 2 ("Тревожная кнопка") or 3
// ("Стандартный", the type a new security zone gets). A zone that becomes a
// security zone while keeping its image may hold 0 or 1: it gets 3.
#include <cstdint>

#include "model/parameter_image.h"

namespace vx::model {

inline constexpr std::int32_t kLoopTypeParametr = 400;
inline constexpr int kStandardLoop = 3;

// Gives a security zone's image a loop type the panel's image carries: a
// loop type of 0 or 1 becomes 3, and every other byte stays. Returns
// whether the image changed (false for a loop type of 2 or more, and for an
// image too short to hold the field). `loop` is parameter 400's field
// (FindParametrField).
bool SettleSecurityLoopType(Image& image, const ParametrField& loop);

}  // namespace vx::model
