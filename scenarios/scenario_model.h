#pragma once
// Scenarios of a panel and their reactions: the rules every scenario
// editor shares, as query builders and a few small operations on a
// connection. A scenario (СИТУАЦИЯ) is an event scenario of a reaction zone
// or an operator command (КОД_РАЗДЕЛА 0 and КОД_СОБЫТИЯ 0); both kinds share
// one series of numbers per panel. A reaction (РЕАКЦИЯ) commands one
// function instance into one target state after a delay.
//
// The builders take codes the program holds (never typed text): numbers are
// written in decimal. Names reach the database only as bound values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace vx::scenarios {

inline constexpr std::int32_t kMaxScenarioNumber = 1000;

// ---- Numbers and names

// The lowest number 1 .. 1000 that no scenario of the panel holds; none when
// all are taken (a save must then be refused, never given a used number).
std::optional<std::int32_t> FreeScenarioNumber(db::Database& db, std::int32_t panel);

// The word of a start event in scenario names: 3 "ТРЕВ.", 4 "НС ШП",
// 24 "ВНИМ.", 33 "ПОЖАР"; "" for any other code.
std::string EventWord(std::int32_t eventCode);
// The name of an event scenario: word, ", ", the zone's name.
std::string EventScenarioName(std::int32_t eventCode, const std::string& zoneName);

// A delay in the lists: "Нет" for 0 (and below), else minutes and seconds
// as "mm:ss" (the last five characters of SecondsToText).
std::string DelayText(std::int32_t seconds);

// The control permission of a scenario in listings: 0 "Нет", 1 "БИУ",
// 2 "ПЦН", 3 "БИУ+ПЦН"; "" otherwise.
std::string ControlPermissionText(std::int32_t value);

// The version of the panel's display-and-control unit (БЛОК with КОД_ТБ 9);
// none when the panel has no such unit.
std::optional<std::int32_t> BiuVersion(db::Database& db, std::int32_t panel);

// ---- What may be chosen

// Start events on offer for a scenario of zone `zone`: 3, 4, 24, 33 not
// used by another scenario of the zone (the edited scenario's event, when
// not 0, stays on offer). Fields: the СОБЫТИЯ_СИСТЕМЫ row.
std::string OfferedEventsSql(std::int32_t zone, std::int32_t editedEvent);

// Function instances on offer for a reaction of scenario `scenario` of
// scenario type `type` on `panel`: devices of the panel whose type serves
// `type`, function types with АВТОМАТИКА 1; for a new reaction without the
// functions exhausted in the scenario (as many reactions on it as its type
// has states, every state counted). Fields КОД_ФУНКЦИИ and Функция, by
// device number; `count` gives " Select Count(*) " over the same set.
std::string OfferedFunctionsSql(std::int32_t panel, std::int32_t type, std::int32_t scenario, bool newReaction,
                                bool count);

// Target states on offer for function instance `function` in `scenario`:
// the states of its type that a relay action reaches, without those other
// reactions of the scenario use for the function (`editedState`, when not
// 0, stays on offer), without state 2 for a unit of version 2; by СТАТУС
// descending. Fields КОД_ТИПА_СОСТОЯНИЯ and КОМАНДА.
std::string OfferedStatesSql(std::int32_t function, std::int32_t scenario, std::int32_t editedState,
                             std::int32_t biuVersion);

// The reactions of a scenario: Функция, Команда, ЗАДЕРЖКА, КОД_РЕАКЦИИ,
// ordered by delay, then device number.
std::string ReactionListSql(std::int32_t scenario);

// Scenarios whose reactions may be copied into `scenario`: the panel's
// other scenarios of the same type that have a reaction, by name. Fields
// КОД_СИТУАЦИИ and Script ("Команда:  " or "Реакция:   " and the name);
// `count` gives the number of them.
std::string CopySourcesSql(std::int32_t scenario, std::int32_t type, std::int32_t panel, bool count);

// The first field of a count query, with `params` bound to its "?" (0 when
// it gives nothing).
std::int32_t CountOf(db::Database& db, const std::string& sql, const std::vector<db::Value>& params = {});

// ---- Changes

// Replaces the reactions of `target` by copies of those of `source`, in the
// order of the source's keys. Does not mark the panel.
void ReplaceReactions(db::Database& db, std::int32_t source, std::int32_t target);

// (An operator command is deleted from the tree's menu with
// library::DeleteSituation.)

}  // namespace vx::scenarios
