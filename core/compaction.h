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

// The message of a compaction failure by its number ("" for none).
std::string CompactFailureText(int number, const std::string& source);

// Compacts both files. `silent` touches no window and opens neither
// connection again. A passing file left by an earlier attempt is removed.
// On a failure of either compaction its message is shown, both database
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
