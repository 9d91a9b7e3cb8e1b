#pragma once
// Copies of a database file, made and put back while the file is held
// exclusively, so that no other program writes to it meanwhile and no change
// it committed is missed or outlives the copy put back.
#include <string>

#include "platform/app/save_file.h"

namespace vx::db {

// Writes a copy of the database `source` to `destination`, replacing it only
// when the whole copy is written (through a temporary file beside it,
// app::TempFile, so two copies to one destination never meet). The
// source is opened exclusively with `connect`; the copy comes from SQLite's
// backup interface, so it holds every committed change, those still in the
// write-ahead log included, and it is one file with no side files. The copy
// passes SQLite's own check (PRAGMA integrity_check) before it replaces
// anything: a copy of a damaged file is removed and 3049 raised. Raises 3356
// when anyone holds the source, the opening's errors, and 3043 when the copy
// cannot be written.
//
// The temporary file is noted, before it is made, in a list beside the
// source (CopiesListPath) and taken off once it is renamed or removed: what a
// copy killed before its end left, in whatever folder it wrote, is removed
// by the next copy of the source and by RemoveKilledCopies. Only a copy
// named as the source (as every copy the program keeps of its data file is)
// is listed, by its path from the root through no link; a list the disk
// refuses does not stop the copy, which is then made unlisted.
void CopyDatabaseFile(const std::string& source, const std::string& destination, const std::string& connect);

// The list of the temporary files of the copies of `source` being written:
// `source` + ".copies", one path a line, written whole (a new file renamed
// over it) under its own flock.
std::string CopiesListPath(const std::string& source);

// Removes the temporary files (and what the engine kept beside them) that
// copies of `source` killed before their end left, as its list names them;
// a file a copy now under way holds stays, and so does its line. The list
// is read as a stranger's: a line is acted on only when it names, from the
// root and through no link, a temporary file of a copy named as the source
// (app::IsTempFileName) that is a plain file of one name; any other line is
// passed over and dropped, and a link in the list's place is left alone.
// Run while `source` is held exclusively: no copy of it is being begun then.
void RemoveKilledCopies(const std::string& source);

// Removes in `folder` the temporary files of copies to the file `name` there
// (app::TempFile's names), with the files the engine kept beside them, unless
// a copy holds them. Nothing else there is touched, and nothing is made.
void RemoveKilledEngineCopies(const std::string& folder, const std::string& name);

// Puts the copy `copy` in place of the database `target` while holding the
// target exclusively: 3356 when anyone holds it. The target's write-ahead log
// is applied first and its side files go, so that none of them can be read
// into the copy; the target is replaced in one rename. 3024 when the copy is
// missing, 3043 when it cannot be put in place (the target stays as it was).
// A copy in rollback-journal mode (CopyDatabaseFile's) goes in in
// write-ahead-log mode, as the target was: the bytes are the copy's, but
// for the log mode in its header (bytes 18 and 19), so that its first
// opening has nothing to write before anything else is. The caller puts
// back only a copy that passed SQLite's check: a file in that mode is
// taken as the data file it was (core/data_file_recognition.h).
void RestoreDatabaseFile(const std::string& copy, const std::string& target);

// 3043 with the reason of a failed write for the user: the Russian sentence
// of the system's cause `error` ("Недостаточно места на диске." …), the
// engine's text for 3043 without one.
[[noreturn]] void RaiseWriteFailure(int error);
// Raises that for an engine's result `rc` that is a failure of the disk,
// with the system's cause the engine saw (sqlite3_system_errno); returns for
// any other result.
void RaiseDiskFailure(int rc, int systemError);

// The temporary file an engine's copy to `destination` is written into:
// created and held (app::TempFile), with any side files a killed copy left
// under its name removed, as its journal would otherwise be rolled back into
// the new file. 3043 when it cannot be created.
void CreateEngineCopyFile(app::TempFile& held, const std::string& destination);
// Removes that file and any side files the engine left beside it.
void RemoveEngineCopyFile(app::TempFile& held);

}  // namespace vx::db
