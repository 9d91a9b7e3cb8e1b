#pragma once
// The compaction of both database files: each is compacted into a passing
// file of the data folder (CopyIntegrity.qdx, CopyLocal.qdx), and only when
// both compactions have succeeded does each passing file take the name of
// the file it was made from, by a rename that replaces that file in one
// step, so the file is never missing.
#include <string>

namespace vx::core {

struct SharedState;

extern const char* const kCompactTitle;

// The message of a compaction of `source` that failed with the error
// `number`, naming its cause: the two messages of the engine's numbers
// (3356 held, and a lock another program keeps, 3260; 3799 a disk without
// room), a damaged file (3049), and any other failure with `cause`, its
// reason in the user's words.
std::string CompactFailureText(int number, const std::string& source, const std::string& cause = {});

// Compacts both files. `silent` touches no window and opens neither
// connection again. A passing file left by an earlier attempt is removed.
// A damaged file is not compacted. On a failure of either compaction its
// message is shown (naming the cause), both database
// files stay as they were, no compacted copy is left in the data folder,
// and (interactive) both connections open again;
// false. A failure of the replacing renames or of opening the connections
// again is raised to the caller.
bool Compress(SharedState& state, bool silent);
bool CompressDatabase(bool silent);

// The main window's command "Сжать базу": closes the child windows,
// compacts interactively, and reports a failure that the compaction raised.
void CompressCommand();

}  // namespace vx::core
