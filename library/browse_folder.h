#pragma once
// The choice of a folder (the database backup asks where to copy the data
// file).
#include <string>

class QWidget;

namespace vx::library {

// Shows the folder dialog over `owner` with `title` (its first 254
// characters) as its prompt; returns the chosen folder, or "" when the
// user cancels.
std::string BrowseFolder(QWidget* owner, const std::string& title);

}  // namespace vx::library
