#pragma once
// The start-up's recognition of the data file, run on a connection that
// writes nothing and makes nothing beside the file (the layer's
// Open(…, recognise)), before anything is written to it.
#include "platform/db/database.h"

namespace vx::core {

// A data file of a version this program does not take (nothing written).
struct WrongVersionRefusal {};

// Takes the file as a data file of this program, or raises what refuses it:
// NotADataFile (core/connect_failures.h) with its cause for a file without
// the version table PCNDB (in whatever case: SQLite finds names so) or its
// version, or whose tables and columns are not those of its version
// (core/data_file_schema.h); WrongVersionRefusal for a version this program
// does not take; 3049 for a file the check or the opening is about to write
// (an upgrade, a sync, a file without log mode such as a copy put in DL by
// hand) that fails SQLite's quick check, or whose version cannot be read for
// damage. The roll-back's copy, checked before it is put back, goes back in
// log mode (vx::db::RestoreDatabaseFile): it is not checked again here, on
// the window's thread.
void RecogniseDataFile(vx::db::Database& db);

}  // namespace vx::core
