#pragma once
// The import of a version-1.0.2 database (Local.qdx): its sites, one root
// division "Персонал" per site, employees with their posts, the panels of
// the old types 1, 2 and 3 (new types 8, 9, 10) with their blocks, outputs,
// partitions, zones and keys, and the packed settings of panels and zones.
// Everything is read from the old file and written through the front end,
// whose linked tables reach the data file; old texts go in as bound values.
//
// The import runs in one transaction of the front end, PCNDB.Convert set
// in it too: when any row or the mark fails, nothing of it stays in the
// data file.
#include <cstdint>
#include <functional>
#include <string>

#include "model/progress.h"
#include "platform/db/database.h"

namespace vx::ui {
class FileDialog;
}

namespace vx::core {

struct SharedState;

// The text the progress shows during an import.
inline constexpr char kImportProgressText[] = "Пожалуйста, подождите. Конвертация базы данных...";

// Copies the old file into the current data and sets PCNDB.Convert, in one
// transaction. True when everything was copied; a failure raises its DbError
// after the transaction is rolled back (and the progress finished), so the
// data file is as it was. `progress` starts with a bar of the number of old
// panels of every type (at least 1) and kImportProgressText, steps once per
// imported panel and finishes at the end, also when the import fails.
bool ImportLegacyDatabase(vx::db::Database& legacyBase, vx::db::Database& localBase,
                          model::Progress& progress = model::NoProgress());
// The same on the open LegacyBase() and Shared().LocalBase, with the
// progress window.
bool ImportLegacyDatabase();

// The code of the post named `name` in ДОЛЖНОСТЬ, added when missing (the
// name compared as the database compares texts, without regard to case).
std::int32_t FindOrAddPost(vx::db::Database& localBase, const std::string& name);

// What an opened file is.
enum class LegacyFormat {
  Unknown,       // no table w02jkv5Q
  OtherVersion,  // w02jkv5Q with a Ver other than 102
  Version102,
};
LegacyFormat RecognizeLegacyDatabase(vx::db::Database& legacyBase);

// The connection to the old file that the import reads: opened read-only
// and exclusively, so that the file is read as it stands (not a byte of it
// changes, nothing is made beside it), by the start-up's offer and the menu
// command, and closed by them however they end.
vx::db::Database& LegacyBase();

// The user-visible texts.
extern const char* const kImportErrorText;  // "Ошибка импорта данных! Возможно …"
// A failure of the disk is told as kImportFailedText and the disk's cause
// ("Ошибка импорта данных! Недостаточно места на диске."), a file refused
// for its name (a symbolic link, one of several names) as kImportFailedText
// and the refusal's text.
extern const char* const kImportFailedText;
extern const char* const kWrongLegacyVersionText;
extern const char* const kLegacyFoundQuestion;
extern const char* const kAlreadyConvertedQuestion;

// Start-up step: while PCNDB.Convert is False and DataFolder/Local.qdx is a
// version-1.0.2 database, asks "Обнаружена база данных версии 1.0.2!
// Выполнить импорт данных?"; on Yes imports it and sets Convert. A file that
// cannot be opened or is not of that version is passed over without a
// message, except one refused for the name it is reached by (a symbolic
// link, one of several names), which is told as the menu command tells it
// (kImportFailedText and the refusal's text) and read no further; a failed
// import is reported with kImportErrorText (a failure of
// the disk with its cause) and leaves the data as it was, and the start-up
// goes on. After an import the security loops of the old types it brought
// (the zones above the record of zones checked) are converted at once
// (UpgradeSecurityLoopTypesOnce on the open data file); a failure of that
// conversion reaches the caller. Returns true when it imported.
bool OfferLegacyImport(SharedState& state, const std::string& connect);

// The main window's command "Импорт данных": asks for the file with
// `dialog`, checks it, imports it, sets Convert and runs `connectDatabase`.
// Every failure ends with kImportErrorText, a failure of the disk or a file
// refused for its name with its cause. Returns true when it imported.
bool ImportDataCommand(SharedState& state, vx::ui::FileDialog& dialog, const std::string& connect,
                       const std::function<void()>& connectDatabase);

}  // namespace vx::core
