#pragma once
// Connect texts: "<prefix>;KEY=value;KEY=value", such as ";pwd=secret" or
// "MS Access;PWD=x;DATABASE=/p/Integrity.qdx". A value that holds ';', '{'
// or '}', or blanks at either end, is written in braces with every '}'
// doubled ("PWD={a;b}"); ConnectValue (database.h) reads such a value
// whole, so no value, whatever it holds, can add a key or stand for one.
#include <string>
#include <string_view>

namespace vx::db {

// ";KEY=value", the value in braces when it needs them. Build every connect
// text from these parts, never by joining raw values.
std::string ConnectPart(std::string_view key, std::string_view value);

}  // namespace vx::db
