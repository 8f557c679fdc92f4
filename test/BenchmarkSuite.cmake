# tallisk_benchmark_suite(NAME LOGICS logic... COMMAND arg... LABELS label...
#   JOBS n FAST limit budget SLOW limit budget [LIMITS_PER_RUN k]
#   [FAST_ARGS arg...] [SLOW_ARGS arg...] [FAST_IS_SLOW])
#
# One test NAME.LOGIC.fast and one NAME.LOGIC.slow per logic over the shared
# benchmarks: COMMAND followed by --logic LOGIC, the class's arguments
# (default --speed fast and --speed slow), --fast-below 1 (fast: the
# reference solver needed less than a second), the class's --timeout limit
# and --budget seconds, and --jobs n. The fast tests carry the labels
# benchmarks;benchmarks-fast;LABELS (benchmarks;slow;LABELS with
# FAST_IS_SLOW), the slow ones benchmarks;slow;LABELS. A runner exits 77 to
# skip (no benchmarks beside the checkout). CTest stops a test after its
# budget, LIMITS_PER_RUN (default 2) limits more for the runs started just
# before the budget ended, and a minute.
function(tallisk_benchmark_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 S "FAST_IS_SLOW" "JOBS;LIMITS_PER_RUN"
    "LOGICS;COMMAND;LABELS;FAST;SLOW;FAST_ARGS;SLOW_ARGS")
  if(NOT DEFINED S_LIMITS_PER_RUN)
    set(S_LIMITS_PER_RUN 2)
  endif()
  if(NOT S_FAST_ARGS)
    set(S_FAST_ARGS --speed fast)
  endif()
  if(NOT S_SLOW_ARGS)
    set(S_SLOW_ARGS --speed slow)
  endif()
  set(fast_labels benchmarks benchmarks-fast ${S_LABELS})
  if(S_FAST_IS_SLOW)
    set(fast_labels benchmarks slow ${S_LABELS})
  endif()
  set(slow_labels benchmarks slow ${S_LABELS})
  foreach(logic IN LISTS S_LOGICS)
    foreach(speed fast slow)
      if(speed STREQUAL "fast")
        list(GET S_FAST 0 limit)
        list(GET S_FAST 1 budget)
        set(args ${S_FAST_ARGS})
        set(labels ${fast_labels})
      else()
        list(GET S_SLOW 0 limit)
        list(GET S_SLOW 1 budget)
        set(args ${S_SLOW_ARGS})
        set(labels ${slow_labels})
      endif()
      math(EXPR ctest_limit "${budget} + ${S_LIMITS_PER_RUN} * ${limit} + 60")
      add_test(NAME ${name}.${logic}.${speed}
        COMMAND ${S_COMMAND} --logic ${logic} ${args} --fast-below 1
          --timeout ${limit} --budget ${budget} --jobs ${S_JOBS})
      set_tests_properties(${name}.${logic}.${speed} PROPERTIES
        LABELS "${labels}" SKIP_RETURN_CODE 77 PROCESSORS ${S_JOBS} TIMEOUT ${ctest_limit})
    endforeach()
  endforeach()
endfunction()

# tallisk_checker_program(TARGET SOURCE): a checker program that a benchmark
# suite runs, built on the library, GoogleTest's assertions and the test
# support headers.
function(tallisk_checker_program target source)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE tallisk GTest::gtest)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/test)
endfunction()
