#pragma once
// A deep copy of one control panel within its site: the panel row, its
// blocks (in descending block kind), each block's executive devices with
// their functions, its outputs (tied to the copy of their device by the
// device's number), its partitions (in descending partition type) with their
// zones (and the zones' links to partitions copied so far, found again by
// type and number), scenarios with their reactions (the function found again
// by function type and device number) and readers, then the block's zones
// and readers that are in no partition of the panel (partition 0 in the
// copy), and last the panel's operator-command scenarios with their
// reactions.
//
// The copy gets the next panel number of the whole table (the largest plus
// one) and the date of the copy; the numbers of everything under it stay.
// It has never been programmed, so it is marked changed (ЗАПИСЬ 1), as a
// new panel is, and a copy of a type-11 panel gets the empty schedule a new
// one gets (model/schedule_layout.h), so that it can be programmed. An
// output's relay start partition (a parameter in its ДАННЫЕ) names the copy
// of the partition it named, or none when that was not one of the panel's.
// Left out: the keys and their partition links, communicators, zone
// thresholds, the source's schedule, the identifier, the change and write
// times, an output's КОД_РАЗДЕЛА, the УДАЛЕН marks and a device's Ignor. A
// reaction without a function (or whose function has no copy) is copied
// without one.
//
// Journal rows (operation 1, "Копирование прибора №<source number>"): the
// panel, each block, output, partition and zone.
//
// The whole copy is one transaction on LocalBase: a failing step rolls
// everything back, finishes the progress display and reaches the caller as
// db::DbError, so nothing half-copied is left. Returns the new panel's code;
// 0 when the source panel does not exist (nothing written).
#include <cstdint>

#include "model/progress.h"

namespace vx::library {

std::int32_t CopyPanel(std::int32_t sourcePanel, model::Progress& progress);

inline constexpr char kCopyingPanel[] = "Пожалуйста, подождите! Копирование прибора...";
inline constexpr char kCopyingStructure[] = "Пожалуйста, подождите! Копирование структуры...";
inline constexpr char kCopyJournalText[] = "Копирование прибора №";
// The caller's message before the error's text.
inline constexpr char kCopyFailed[] = "Error copy device!";

}  // namespace vx::library
