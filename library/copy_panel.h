#pragma once
// A deep copy of one control panel within its site: the panel row; every
// block (in descending block kind) with its executive devices and their
// functions and its outputs (tied to the copy of their device by the
// device's number); then each block's partitions (in descending partition
// type) with their zones, scenarios with their reactions (the function
// found again by function type and device number, on any block) and
// readers, and the block's zones and readers that are in no partition of
// the panel (partition 0 in the copy); then the panel's operator-command
// scenarios with their reactions; last the zones' links to partitions.
// Every zone and reader stays on the copy of its own block, whichever
// block its partition is on (the block of its partition when its own is
// none of the panel's).
//
// The copy gets the next panel number of the whole table (the largest plus
// one) and the date of the copy; the numbers of everything under it stay.
// It has never been programmed, so it is marked changed (ЗАПИСЬ 1), as a
// new panel is, and a copy of a type-11 panel gets the empty schedule a new
// one gets (model/schedule_layout.h), so that it can be programmed. Blocks
// and partitions marked УДАЛЕН (hidden from the tree, left out of what
// they are left out of) keep the mark in the copy, so that the copy gives
// the images and the settings file its source gives. A partition that a
// zone's link or a relay's start partition (a parameter in an output's
// ДАННЫЕ) names is the copy of the source's partition in its place: the
// partition itself, or for another panel's partition the source's of the
// same type and number, as the start-up's check points the source's relay
// (core/relay_starts.h); none when there is none.
// Left out: the keys and their partition links, communicators, zone
// thresholds, the source's schedule, the identifier, the change and write
// times and an output's КОД_РАЗДЕЛА. A device keeps its Ignor (its card's
// "Не выводить сообщение…"), which the settings file carries. A reaction
// without a function (or whose function has no copy) is copied without
// one.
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
