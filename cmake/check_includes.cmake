# The include fence of the libraries (each sees only the folders it links)
# holds only for includes written from the source root ("core/backup.h").
# This check, run as a test, refuses the includes that would go around it:
# a path that climbs out of its folder ("../forms/parameters.h") or an
# absolute one.
#   cmake -DVX_SOURCE_DIR=<root> -P check_includes.cmake
file(GLOB_RECURSE sources
  ${VX_SOURCE_DIR}/*.h ${VX_SOURCE_DIR}/*.cpp)
set(found "")
foreach(source ${sources})
  if(source MATCHES "^${VX_SOURCE_DIR}/(build|\\.)")
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./|/)")
  foreach(line ${lines})
    file(RELATIVE_PATH name ${VX_SOURCE_DIR} ${source})
    string(APPEND found "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Includes that go around the library boundaries:\n${found}")
endif()
