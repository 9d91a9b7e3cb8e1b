#pragma once
// Settings of one installation, kept in "ventrix.ini" in the program folder
// (INI format). Each has a default, so the file is optional.
//
//   [Database]
//   Password=<the password of every database file of the program>
#include <string>

namespace vx::app {

// The folder of the running executable.
std::string ProgramFolder();

// The database password of the installation in `programFolder`; the
// default is the word the shipped databases are built with.
std::string DatabasePassword(const std::string& programFolder);

// The connect text that opens a database with that password: ";pwd=…".
std::string PasswordConnect(const std::string& programFolder);

}  // namespace vx::app
