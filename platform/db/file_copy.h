#pragma once
// Copies of a database file, made and put back while the file is held
// exclusively, so that no other program writes to it meanwhile and no change
// it committed is missed or outlives the copy put back.
#include <optional>
#include <string>
#include <string_view>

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
// The temporary file is noted in a list beside the source (CopiesListPath)
// before it takes its name (app::TempFile's BeforeNamed), and taken off
// once it is renamed or removed: what a copy killed before its end left, in
// whatever folder it wrote, is removed by the next copy of the source and by
// RemoveKilledCopies. Only a copy named as the source (as every copy the
// program keeps of its data file is) is listed. A list that cannot be
// written (a full disk, a link or a second name of a file in its place)
// makes no copy: 3043 with the cause, the list's name with a refusal of it,
// and nothing made; no copy is ever left behind unlisted.
void CopyDatabaseFile(const std::string& source, const std::string& destination, const std::string& connect);

// The list of the temporary files of the copies of `source` being written:
// `source` + ".copies", one CopiesListLine a line, written whole (a new file
// renamed over it) under its own flock.
std::string CopiesListPath(const std::string& source);
// A line of that list: the device and the inode of the file a copy made,
// in decimal, and its path from the root through no link, each separated
// by a blank; a backslash in the path is written "\\" and a line break
// "\n", so that every folder's name reads back.
std::string CopiesListLine(const app::FileId& id, const std::string& path);
// A line of the list as it is read: the identity and the path it names,
// when it is a line CopiesListLine writes (in its one form: numbers without
// leading zeros, the two escapes alone) for a temporary file of a copy
// named as `source`, its path from the root with no empty, "." or ".."
// component and no NUL; nothing for any other line.
struct CopiesListEntry {
  app::FileId id;
  std::string path;
};
std::optional<CopiesListEntry> ReadCopiesListLine(const std::string& source, std::string_view line);

// Removes the temporary files (and what the engine kept beside them) that
// copies of `source` killed before their end left, as its list names them;
// a file a copy now under way holds stays, and so does its line. The list
// is read as a stranger's: a line is acted on only when it names, from the
// root and through no link, a temporary file of a copy named as the source
// (app::IsTempFileName) that is a plain file of one name and the very file
// the line names by its device and inode (the files beside it go only
// then); any other line (one of an older list, which named no file, too) is
// passed over and dropped, and a list the door refuses (a link, a second
// name of a file) is neither read nor changed.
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
// The copy goes in in the log mode the target's header had before it was
// changed here (a write-ahead log, as every connection of the layer sets
// it, or a rollback journal; the log where the header says neither or the
// target is missing): the bytes are the copy's, but for the log mode in
// its header (bytes 18 and 19), so that its first opening has nothing to
// write before anything else is. The caller puts back only a copy that
// passed SQLite's check: a file in that mode is taken as the data file it
// was (core/data_file_recognition.h). A target that is a symbolic link
// (3055) or a file of several names (3050) is refused before anything is
// opened or written, and so (3043 naming it) is a link, a second name or
// anything but a plain file at the name of one of its side files.
void RestoreDatabaseFile(const std::string& copy, const std::string& target);

// 3043 with the reason of a failed write for the user: the Russian sentence
// of the system's cause `error` ("Недостаточно места на диске." …), the
// engine's text for 3043 without one; with the file's `path`, a refusal of
// the door (a link, a second name) names the file (app::RefusalText).
[[noreturn]] void RaiseWriteFailure(int error, const std::string& path = {});
// Raises that for an engine's result `rc` that is a failure of the disk,
// with the system's cause the engine saw (sqlite3_system_errno); returns for
// any other result.
void RaiseDiskFailure(int rc, int systemError);

// The temporary file an engine's copy to `destination` is written into:
// created and held (app::TempFile, told `beforeNamed` when given), with any
// side files a killed copy left under its name removed, as its journal would
// otherwise be rolled back into the new file. 3043 when it cannot be
// created, or when one of those names is a link, a second name of a file or
// no plain file (naming it; it stays, and no file is made).
void CreateEngineCopyFile(app::TempFile& held, const std::string& destination,
                          const app::TempFile::BeforeNamed& beforeNamed = {});
// Removes that file and any side files the engine left beside it.
void RemoveEngineCopyFile(app::TempFile& held);

}  // namespace vx::db
