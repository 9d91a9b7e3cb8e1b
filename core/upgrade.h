#pragma once
// The schema version of the data file and the upgrade chain: a data file of
// version 201 to 209 is brought to 210 by the fixed list of statements of its
// version (ids U01 to U37) and the common tail U38 to U41; a file at 210 only
// gets the reference-schema sync; any other version is refused.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"

namespace vx::core {

inline constexpr int kCurrentSchemaVersion = 210;

// The data file being checked: its connection (re-opened in place by U12),
// its path and the connect text that opens it.
struct DataFile {
  vx::db::Database& db;
  std::string path;
  std::string connect;
};

// Runs one step of the check under the caller's failure handling. Returns
// true when the step ran; false when the handling ended the connection (the
// check then stops at once). The default runs the step and lets a failure
// through to the caller.
using StepGuard = std::function<bool(const std::function<void()>& step)>;
bool RunUnguarded(const std::function<void()>& step);

// The statement of a step id ("U01" … "U41"); "" for the steps that are
// procedures rather than one statement (U08, U12, U30, U31).
std::string_view UpgradeStatement(std::string_view id);
// The steps of a starting version, the common tail included; empty for a
// version outside 201 to 209.
std::vector<std::string> UpgradeSequence(int version);
// Runs one step on the data file.
void RunUpgradeStep(DataFile& file, std::string_view id);

// U08: every key's partition becomes a row of [Р-К]; a key of a group
// partition (number 0, type 2) gets one row per type-2 partition of that
// group instead. A key whose partition is gone or Null gets none.
void MoveKeyPartitions(vx::db::Database& db);
// U30: every panel's ДАННЫЕ becomes 34 bytes, its first 29 kept and the rest
// 0. A shorter value keeps what it has and is padded with zeros; a Null one
// stays Null (the parameters then read as their defaults).
void WidenPanelData(vx::db::Database& db);

// After the chain: the columns it adds get the defaults the shipped file
// declares for them (0), so that new rows of an upgraded file are as on a
// fresh one. Columns that have them already are left as they are. The rows
// already there keep what the chain gave them: the value a step wrote, or
// Null where no step writes one (the outputs' ХАРАКТЕРИСТИКА_ЛК,
// КОД_УСТРОЙСТВА and ЛОКАЛЬНЫЙ_НОМЕР in files older than 205).
void RestoreShippedDefaults(vx::db::Database& db);

// Whether the data file has a table named exactly "PCNDB".
bool HasVersionTable(const vx::db::Database& db);
// dbver of the first row of PCNDB; a Null version reads as 210. Raises
// DbError when there is no row.
int ReadSchemaVersion(vx::db::Database& db);

enum class VersionOutcome {
  NoVersionTable,  // no table "PCNDB": nothing checked, nothing synced
  Synced,          // version 210: the reference-schema sync ran
  Upgraded,        // 201 to 209: the sequence of the version ran
  WrongVersion,    // any other version: nothing changed
  Ended,           // the guard ended the connection during a step
};

struct VersionCheck {
  VersionOutcome outcome = VersionOutcome::NoVersionTable;
  std::optional<int> version;  // as read
};

// The version check and upgrade, each read and each step run through `guard`.
// An upgrade runs in one transaction, the version set last of all (U37
// after the common tail and the shipped defaults): a step whose handling
// ends the connection, a failure let through, a commit that fails or a
// process that is killed leave the file as it was, and the next start
// upgrades it whole.
VersionCheck CheckSchemaVersion(DataFile& file, const StepGuard& guard = RunUnguarded);

}  // namespace vx::core
