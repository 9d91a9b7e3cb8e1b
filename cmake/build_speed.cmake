# How the build keeps its cost down on a small machine (CI builds three
# trees on two cores): the headers nearly every file includes are compiled
# once per tree, the tests' own code is compiled without optimisation, and
# the executables are linked by lld where it is installed.
#
# Precompiled headers. A source file of ours spends most of its compile
# time in Qt's, the standard library's and GoogleTest's headers. Two host
# targets compile them once: vx_pch_code for the libraries, the programs, the
# tools and the benchmarks, vx_pch_tests (the same plus GoogleTest and
# GoogleMock, without optimisation) for the tests. Every other target reuses
# one of them (vx_use_precompiled_headers, called once every target exists).
# The headers are force-included, so they add nothing a file may rely on:
# each file still includes what it uses, and a build with -DVX_PCH=OFF
# compiles it as written.

# With g++ a precompiled header of these is some 200 MB that every compile
# reads back, which costs about what it saves: the default is on for clang.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(vx_pch_default ON)
else()
  set(vx_pch_default OFF)
endif()
option(VX_PCH "Precompile the Qt, standard-library and test-framework headers" ${vx_pch_default})

# Optimisation flags the tests' own code is compiled with in place of the
# build type's (the libraries under test keep theirs): the tests' code is
# assertions and fixtures, and -O2 costs it twice the compile time. The
# sanitizers' tree compiles the libraries with -O1 and the tests with this.
set(VX_TEST_OPTIMIZE "-O0" CACHE STRING "Optimisation of the tests' own code in optimised builds")

set(vx_pch_common
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <optional> <set> <sstream> <stdexcept> <string>
  <string_view> <unordered_map> <utility> <variant> <vector>
  <QApplication> <QByteArray> <QCoreApplication> <QDir> <QFile> <QList> <QObject> <QString>
  <QStringList> <QTimer> <QVariant> <QWidget> <QAction> <QComboBox> <QLabel> <QLineEdit>
  <QMainWindow> <QMdiArea> <QPushButton> <QTemporaryDir>)

function(vx_pch_host name)
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the precompiled headers the other targets reuse.\n")
  endif()
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE Qt6::Widgets ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
endfunction()

# Every target in this directory and below it that compiles C++.
function(vx_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vx_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(vx_is_test_target target out)
  set(result OFF)
  if(target MATCHES "^(test_|vx_test_main$|vx_fixtures$)")
    set(result ON)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Compiles the tests' own code with VX_TEST_OPTIMIZE, whatever the build type.
function(vx_test_optimisation target)
  if(VX_TEST_OPTIMIZE)
    separate_arguments(flags UNIX_COMMAND "${VX_TEST_OPTIMIZE}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

function(vx_use_precompiled_headers)
  vx_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    vx_is_test_target(${target} is_test)
    if(is_test)
      vx_test_optimisation(${target})
    endif()
  endforeach()
  if(NOT VX_PCH)
    return()
  endif()
  vx_pch_host(vx_pch_code)
  target_precompile_headers(vx_pch_code PRIVATE ${vx_pch_common})
  set(hosts vx_pch_code)
  if(TARGET GTest::gtest)
    vx_pch_host(vx_pch_tests GTest::gtest GTest::gmock)
    vx_test_optimisation(vx_pch_tests)
    target_precompile_headers(vx_pch_tests PRIVATE ${vx_pch_common} <gtest/gtest.h> <gmock/gmock.h>)
    list(APPEND hosts vx_pch_tests)
  endif()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target IN_LIST hosts)
      continue()
    endif()
    vx_is_test_target(${target} is_test)
    if(is_test AND TARGET vx_pch_tests)
      set(host vx_pch_tests)
    else()
      set(host vx_pch_code)
    endif()
    # A reused header is only taken where the compile flags match; the
    # headers' own include paths and macros come with Qt Widgets (and, for
    # the tests, GoogleTest), which every program of ours links anyway.
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    if(host STREQUAL "vx_pch_tests")
      target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()

# lld links the many test executables, each with its debug information, in
# a fraction of the time the default linker takes. Only clang's objects: an
# exception thrown through g++ 12's objects linked by lld 14 aborts the
# unwinder.
option(VX_LLD "Link with lld where the compiler can use it" ON)
if(VX_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" VX_HAVE_LLD)
  if(VX_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
