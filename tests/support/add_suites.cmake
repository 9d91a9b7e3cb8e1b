# Read by CTest: adds one test per test suite of a test executable
# ("<folder>.<Suite>", running that suite's cases in one process) from the
# list of cases that list_cases.cmake wrote after the build. A suite of more
# than SHARD_SIZE cases is cut into shards of at most that many cases
# ("<folder>.<Suite>.1of3", …) through GoogleTest's own sharding, so no single
# process holds up a parallel run. Until the executable is built, a test
# "<folder>.NOT_BUILT" stands for it and fails.
#
# Set by the including file: EXE, FOLDER, LISTING, WORKDIR, SHARD_SIZE and
# PROPERTIES (more test properties, as set_tests_properties takes them).
if(NOT EXISTS "${LISTING}")
  add_test("${FOLDER}.NOT_BUILT" "${EXE}_NOT_BUILT")
  return()
endif()

# Suites in the order the executable runs them, with their case counts.
file(STRINGS "${LISTING}" lines)
set(suites "")
unset(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(DEFINED suite AND line MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

foreach(suite IN LISTS suites)
  if(suite MATCHES "(^|/)DISABLED_" OR count_${suite} EQUAL 0)
    continue()
  endif()
  math(EXPR shards "(${count_${suite}} + ${SHARD_SIZE} - 1) / ${SHARD_SIZE}")
  foreach(index RANGE 1 ${shards})
    set(env "QT_QPA_PLATFORM=offscreen")
    if(shards EQUAL 1)
      set(name "${FOLDER}.${suite}")
    else()
      set(name "${FOLDER}.${suite}.${index}of${shards}")
      math(EXPR shard_index "${index} - 1")
      list(APPEND env "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${shard_index}")
    endif()
    add_test("${name}" "${EXE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${WORKDIR}" ENVIRONMENT "${env}" ${PROPERTIES})
  endforeach()
endforeach()
