# Runs a test program (PROGRAM) with home folders that are not its run's own and expects it to end
# before any test, with status 1 and a message naming the folder; with the run's own folders it
# lists its tests. MAKER is ThisRun for a test main, StartingTest for a program that a test starts
# (only the refusal is run for it).
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp "/tmp")
endif()
string(RANDOM LENGTH 12 id)
# A temporary home as a test main makes it, and a folder outside every temporary folder of the tests.
set(made "${temp}/suite_test_${id}")
set(outside "${temp}/home_refused_${id}")
foreach(folder home home/.config home/.local/share home/.local/state home/.cache)
  file(MAKE_DIRECTORY "${made}/${folder}")
endforeach()
file(MAKE_DIRECTORY "${outside}")
set(own
  "SUITE_TEMPORARY_HOME=${made}" "HOME=${made}/home" "XDG_CONFIG_HOME=${made}/home/.config"
  "XDG_DATA_HOME=${made}/home/.local/share" "XDG_STATE_HOME=${made}/home/.local/state"
  "XDG_CACHE_HOME=${made}/home/.cache")

set(failures "")
function(run_with name expect_refusal)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${own} ${ARGN} "${PROGRAM}" --gtest_list_tests
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(expect_refusal)
    if(NOT code EQUAL 1 OR NOT err MATCHES "No test runs: .*\n  ${name}=${outside}")
      set(failures "${failures}\n${name} elsewhere was not refused (status ${code}):\n${out}${err}" PARENT_SCOPE)
    endif()
  elseif(NOT code EQUAL 0 OR err MATCHES "No test runs")
    set(failures "${failures}\nthe run's own folders were refused (status ${code}):\n${out}${err}" PARENT_SCOPE)
  endif()
endfunction()

if(MAKER STREQUAL "ThisRun")
  run_with("" FALSE)
  run_with(HOME TRUE "HOME=${outside}")
  run_with(XDG_CACHE_HOME TRUE "XDG_CACHE_HOME=${outside}")
else()
  run_with(HOME TRUE "HOME=${outside}")
  run_with(XDG_CONFIG_HOME TRUE "XDG_CONFIG_HOME=${outside}")
endif()
file(REMOVE_RECURSE "${made}" "${outside}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
