#pragma once
// The numbers every subsystem shares: the component classes (ClassId of the
// metadata table Class), the commands a card carries out (the indexes of
// the context menu MContext, which the menu commands also set), and the
// state of a card.
#include <cstdint>

namespace vx::model {

// Component classes (the ClassId of table Class).
namespace cls {
inline constexpr int Site = 1;
inline constexpr int Panel = 2;
inline constexpr int Partition = 3;
inline constexpr int Zone = 4;
inline constexpr int Output = 5;
inline constexpr int Modem = 6;
inline constexpr int Key = 7;
inline constexpr int Employee = 9;
inline constexpr int Division = 18;
inline constexpr int Block = 19;
inline constexpr int AccessPoint = 20;
inline constexpr int IdentifierRead = 21;
inline constexpr int ReactionZone = 23;
inline constexpr int ExecutiveDevice = 24;
inline constexpr int ScenarioType = 26;
inline constexpr int OperatorCommand = 27;
}  // namespace cls

// The largest ClassId of the shipped metadata: the selection arrays have
// columns 0 to this until the metadata says otherwise.
inline constexpr int kDefaultMaxClassId = 27;

// The state of a card: viewing a record, making a new one, editing one.
enum class EditStateKind : std::int16_t { StateView = 0, StateNew = 1, StateEdit = 2 };

// The command being carried out: the index of the context-menu item, or one
// of the menu commands that set it.
using CommandCode = std::int16_t;
namespace cmd {
inline constexpr CommandCode None = 0;
inline constexpr CommandCode Add = 1;
inline constexpr CommandCode AddSecond = 2;
inline constexpr CommandCode Edit = 3;
inline constexpr CommandCode Copy = 5;
inline constexpr CommandCode Block = 8;
inline constexpr CommandCode Unblock = 9;
inline constexpr CommandCode Export = 10;
inline constexpr CommandCode Delete = 14;
inline constexpr CommandCode Print = 15;
inline constexpr CommandCode Journal = 16;
inline constexpr CommandCode Schedule = 21;
inline constexpr CommandCode ReadLog = 23;
inline constexpr CommandCode ClearLog = 24;
// From the context menu: read-back through the USB programmer; from the
// COM-port menu: identify the panel.
inline constexpr CommandCode ReadBackOrIdentify = 25;
// From the context menu: copy a zone's settings; from the COM-port menu:
// find the panel and read its log.
inline constexpr CommandCode ZoneCopyOrFindLog = 26;
}  // namespace cmd

// The operation a journal row records (its column B): the command that
// made the change. OfCurrentCommand takes CurrentCommand's code.
enum class JournalOperation : int {
  OfCurrentCommand = 0,
  Created = 1,
  Changed = 3,
  KeyBlocked = 8,
  KeyUnblocked = 9,
  PanelWritten = 10,
  Deleted = 14,
};

}  // namespace vx::model
