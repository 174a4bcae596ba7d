# Helpers that give every library, test and benchmark the same settings.

set(LUME_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Crash reports walk the saved frame-pointer chain, in every build type.
add_compile_options(-fno-omit-frame-pointer)

if(LUME_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(LUME_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(LUME_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LUME_FUZZ needs clang (libFuzzer): configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # The libraries whose code the fuzzers' inputs steer report the code they reach
  # to the fuzzers (lume_add_fuzzer marks them); the fuzz targets link the fuzzing
  # engine itself.
  set(LUME_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()

# The vector code is compiled for fewer instruction sets: SSE4 and AVX2 beside
# the portable baseline, so the run-time choice is still made and tested, in a
# third of the compile time. The AVX-512 copy is the largest (the developers'
# builds test it on machines that have it); the SSSE3 one differs little from
# SSE4. Numbers, not names, so the shell needs no quoting:
# SSSE3 (1 << 12) | AVX3 (1 << 8) | AVX3_DL (1 << 7).
if(LUME_FEW_SIMD_TARGETS)
  add_compile_definitions(HWY_DISABLED_TARGETS=4480)
endif()

# Compiling through ccache when it is there, and never needing it. Precompiled
# headers are cached only with these allowances; clang must also leave the time
# stamps out of its precompiled headers. In depend mode ccache takes the list of
# headers from the compiler's dependency file instead of running the preprocessor
# first: on a miss that is a second compiler process and a few tenths of a
# second per file saved (a cold build spent about a seventh of its time there).
set(_lume_launcher "${CMAKE_CXX_COMPILER_LAUNCHER}")
if(LUME_CCACHE AND NOT _lume_launcher)
  find_program(LUME_CCACHE_PROGRAM ccache)
  set(_lume_launcher "${LUME_CCACHE_PROGRAM}")
endif()
if(_lume_launcher MATCHES "(^|/)ccache$")
  set(_lume_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_DEPEND=1 ${_lume_launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${_lume_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_lume_launcher})
endif()
set(LUME_PCH_OPTIONS "")
if(LUME_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(LUME_PCH_OPTIONS -Xclang -fno-pch-timestamp)
endif()

# Linking with lld when it is installed: the sanitized test executables link
# several times faster than with the default linker.
if(LUME_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld LUME_HAVE_LLD)
  if(LUME_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Test and benchmark files of a Debug build are compiled without optimization:
# they are most of what the build compiles, and at -O1 with the sanitizers they
# take more than twice as long. The libraries they exercise keep the build's flags.
# Under AddressSanitizer and UndefinedBehaviorSanitizer the test files are also
# left uninstrumented: the tests still run under both (the executables link
# the sanitizers' run time and every library of the game is instrumented), but
# the checks in the test files' own code cost near half of their compile time
# (a batch of eight location test files: 24 s with them, 13 s without) and
# find faults only in the tests.
set(LUME_TEST_OPTIONS $<$<CONFIG:Debug>:-O0>)
if(LUME_SANITIZE AND NOT LUME_SANITIZE STREQUAL "thread")
  list(APPEND LUME_TEST_OPTIONS -fno-sanitize=address,undefined)
endif()

# The standard headers most source files read: each library and the fuzz
# targets precompile them once rather than parsing them for every file (under
# the sanitizers that parsing is near half of a library file's compile time).
set(LUME_PCH_STD_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <ostream> <sstream> <string> <string_view> <vector>)

# The headers every test file reads, precompiled once (in lume_test_pch) for
# every test executable.
set(LUME_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <array> <cstdint> <cstring> <filesystem> <fstream> <functional> <map> <memory>
  <sstream> <string> <string_view> <vector>)

# lume_precompile_headers(<target> <header>...)
# Precompiled headers for one target, when they are on.
function(lume_precompile_headers target)
  if(LUME_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    target_compile_options(${target} PRIVATE ${LUME_PCH_OPTIONS})
  endif()
endfunction()

# lume_precompile_std_headers(<target>)
# The standard headers precompiled for a library or program when the compiler is
# clang, which reads a precompiled header lazily. gcc reads the whole of its
# image (77 MB with debugging information) for every file, which costs a small
# file more than it saves.
function(lume_precompile_std_headers target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    lume_precompile_headers(${target} ${LUME_PCH_STD_HEADERS})
  endif()
endfunction()

# lume_unity(<target>)
# With LUME_UNITY (CI) the target's files are compiled in batches of eight, each
# batch one compiler run: the headers, templates and inline functions the files
# share are then compiled, instrumented and optimized once per batch instead of
# once per file. A file that cannot share a batch (helpers of the same name as in
# another file of the target, code included again per instruction set) is kept
# on its own beside the target:
#   set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# A class saved with Boost serialization declares its tracking beside the class
# when a pointer to it is saved anywhere: left to Boost's default, whether it is
# tracked depends on which object files the program links, and batches change that.
# -DLUME_NO_UNITY_TARGETS="a;b" compiles the named targets file by file all the
# same, to tell whether a fault comes from the batching.
set(LUME_NO_UNITY_TARGETS "" CACHE STRING "Targets compiled file by file even with LUME_UNITY")
# The libraries in LUME_SMALL_UNITY_BATCHES are batched by the number given:
# their files are large and save their classes through the Boost archives, and
# a batch of eight of them took three to eight minutes on its own: the build's
# last minutes waited on one or two such batches while the other cores idled.
# Four files a batch took no more processor time than eight (the same eight
# files as two batches of four: 233 s against 232 s, side by side); smaller
# batches parse the shared headers more often.
set(LUME_SMALL_UNITY_BATCHES lume_locations=4 lume_profiles=4)
function(lume_unity target)
  if(LUME_UNITY AND NOT target IN_LIST LUME_NO_UNITY_TARGETS)
    set(size 8)
    foreach(small ${LUME_SMALL_UNITY_BATCHES})
      if(small MATCHES "^${target}=([0-9]+)$")
        set(size ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  endif()
endfunction()

# The libraries whose units register themselves from static objects: saved
# classes (Boost export), saved member functions, location classes. Nothing else
# refers to many of those units, so a program that reads scene files or saved
# state links these libraries whole; linked the usual way, the linker leaves
# the units out and their names are unknown at run time. This list is the game
# executable's (lume_link_self_registering); a test links whole only the
# libraries whose names it needs, one at a time. A library that registers more
# is added here. Each library comes before
# those it uses, so that the link line names each once (a library named twice
# whole would define its symbols twice); the cutscene player registers nothing
# but sits between the screens and the game screens it uses.
set(LUME_SELF_REGISTERING_LIBRARIES
  lume_locations lume_minigames lume_screens lume_cutscenes lume_game lume_objects lume_profiles lume_clips
  lume_scene)

# lume_link_self_registering(<target>)
# Links every library of LUME_SELF_REGISTERING_LIBRARIES whole into the target,
# also where the target reaches one through another library.
function(lume_link_self_registering target)
  target_link_libraries(${target} PRIVATE ${LUME_SELF_REGISTERING_LIBRARIES})
  if(LUME_SHARED_LIBRARIES)
    return()
  endif()
  foreach(library ${LUME_SELF_REGISTERING_LIBRARIES})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${library} WHOLE_ARCHIVE)
  endforeach()
endfunction()

# With LUME_SHARED_LIBRARIES (CI) the libraries are shared: a sanitized test
# executable that links the whole game statically is over a hundred megabytes,
# and a hundred of them filled the CI machine's disk. A shared library is always
# linked whole, so the libraries that register themselves need nothing more.
if(LUME_SHARED_LIBRARIES)
  set(LUME_LIBRARY_TYPE SHARED)
else()
  set(LUME_LIBRARY_TYPE STATIC)
endif()

# lume_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One library per source folder (static unless LUME_SHARED_LIBRARIES); its
# headers are included as "folder/File.h".
function(lume_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} ${LUME_LIBRARY_TYPE} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${LUME_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # What links a static library also links its private dependencies, and some
  # tests call those directly (libpng to read back a written picture): a shared
  # library passes them on the same way.
  if(LUME_SHARED_LIBRARIES)
    foreach(dep ${ARG_PRIVATE_DEPS})
      target_link_libraries(${name} INTERFACE $<LINK_ONLY:${dep}>)
    endforeach()
  endif()
  if(LUME_DEVELOPER_TOOLS)
    target_compile_definitions(${name} PUBLIC LUME_DEVELOPER_TOOLS=1)
  endif()
  list(LENGTH ARG_SOURCES source_count)
  if(source_count GREATER 2)
    lume_precompile_std_headers(${name})
  endif()
  lume_unity(${name})
endfunction()

# The test executables that run longest, longest first, with their seconds in a
# CI run on eight cores: ctest starts them before the others (a build without
# earlier timings would start them in the order they were added, and the last
# would run alone). A split executable's parts share its seconds.
set(LUME_SLOW_TESTS minigame_frame_tests=304 showcase_tests=217 game_take_use_tests=126
    menu_bar_modes_tests=121 screens_main_menu_tests=85 app_tests=82 location_j_playthrough_tests=68
    minigame_solver_playthrough_tests=67 location_d_playthrough_tests=66 location_g_playthrough_tests=64
    minigame_pairs_screen_tests=63 game_run_tests=63 location_f_playthrough_tests=53 raster_tests=34
    resources_parser_tests=23 resources_sample_tests=11)

# The test executables that ran longest as one process, with the number of
# parts ctest runs them in, side by side (see lume_add_test): alone, each was
# still running when every other test had ended.
set(LUME_SPLIT_TESTS minigame_frame_tests=4 showcase_tests=3 game_take_use_tests=2 menu_bar_modes_tests=2
    screens_main_menu_tests=2 app_tests=2)

# The test executables whose cases ctest runs each in a process of its own even
# where it runs the other executables once (CI): their cases play the game for
# minutes each, one after another they were the test run's longest poles, and a
# process start is nothing beside a case. LUME_SLOW_CASES gives the longest
# cases' seconds in a CI run, so that they start first.
set(LUME_EACH_CASE_TESTS locations_playthrough_tests location_h_playthrough_tests location_l_playthrough_tests
    location_e_playthrough_tests location_k_playthrough_tests location_i_playthrough_tests
    location_road_playthrough_tests)
set(LUME_SLOW_CASES
    LocationIPlaythroughTest.TheCavesGamesSearchesBridgeAndRaftLeadThroughTheGateToJ=236
    LocationBPlaythroughTest.TheEntrancePuzzleTheSearchAndTheSlidersLeadToTheMemoryBoard=181
    WholeGamePlaythroughTest.TheOpeningPlaysAAndBFromTheTitleScreenAndTheMemoryBoardOnToD=168
    LocationIPlaythroughTest.SavedAfterTheBridgeMidSearchAndAfterTheRaftItGoesOnToTheSameHandOver=154
    LocationBPlaythroughTest.SavedMidPuzzleAndAfterTheSlidersItGoesOnToTheSameHandOver=97
    LocationEWholePlaythroughTest.SavedAfterTheHeavyRockMidSearchAndAfterTheAxeItGoesOnThroughTheSameGate=96
    LocationEWholePlaythroughTest.TheGatesTheStatuesTheSearchesAndTheAxeLeadThroughTheSecondGateToF=94
    LocationKPlaythroughTest.TheHallTheLavaTempleTheWheelsTempleAndTheExplosionLeadToL=76
    LogoutRoadTest.EveryMomentContinuesWhereThePlayerWas=54
    LocationHPlaythroughTest.SavedAfterTheMelodyDuringTheGemSearchAndAfterTheSecondKeyItGoesOnToTheSameHandOverToI=76
    LocationHPlaythroughTest.TheScriptWinsTheChestsFindsTheGemsOpensTheGateAndHandsOverToI=71
    CloseRoadTest.EveryMomentOfAGameInTheDungeon=50
    LocationKPlaythroughTest.LeftAfterTheLavaTemplesCutsceneAndAfterTheWheelsItGoesOnToTheSameHandOverToL=46
    LocationAPlaythroughTest.SavedAfterTheCasketAndDuringTheCriticalMomentItGoesOnToTheSameHandOver=36
    CloseRoadTest.EveryStateAndFadeOfTheMainMenuAndANewGame=30
    LocationAPlaythroughTest.ANewProfileLearnsTheCampAndPlaysOnToLocationB=26
    LocationLPlaythroughTest.LPlayedToTheCreditsEndsOnTheMenuWithTheFinishedProfileReset=25
    LocationHPlaythroughTest.TheMacheteTheMelodyAndTheThickStalactiteLeadIntoH2=22
    LocationPlaythroughDemo.ARecordedTLocTestRunReplaysWithTheSameFramesAndSavedState=19
    LocationPlaythroughTest.ASavedLocationComesBackInTheNextStartOfTheGame=18
    CloseRoadTest.TheSplashesTheTitleScreenAndTheFirstMainMenu=15
    LocationDPlaythroughTest.TheHallAndItsTwoSideRoomsAreShownThroughTheArrows=13
    LocationEPlaythroughTest.TheBalanceGivesTheHeavyRockThatLightsTheTable=12)

# The exit status of a test executable whose run skipped a check and failed
# none (tests/support/TestMain.cpp): ctest shows the test as skipped, and CI
# fails on it.
set(LUME_TEST_SKIPPED_EXIT_CODE 77)

# lume_add_test(<name> SOURCES ... LIBS ...)
# Tests run on the headless backend and need no display or network.
function(lume_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUME_WARNINGS} ${LUME_TEST_OPTIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(NOT TARGET lume_test_main)
    # The main that fails a run of no case and reports skipped checks
    # (tests/support/TestMain.cpp), in place of GoogleTest's.
    add_library(lume_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
    target_compile_options(lume_test_main PRIVATE ${LUME_WARNINGS} ${LUME_TEST_OPTIONS})
    target_link_libraries(lume_test_main PUBLIC GTest::gtest GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest lume_test_main GTest::gmock)
  if(LUME_PCH)
    if(NOT TARGET lume_test_pch)
      # Compiled with the settings every test file gets, so that all can use it.
      file(WRITE ${CMAKE_BINARY_DIR}/lume_test_pch.cpp "// Only carries the tests' precompiled header.\n")
      add_library(lume_test_pch OBJECT ${CMAKE_BINARY_DIR}/lume_test_pch.cpp)
      target_compile_options(lume_test_pch PRIVATE ${LUME_WARNINGS} ${LUME_TEST_OPTIONS})
      target_link_libraries(lume_test_pch PRIVATE GTest::gtest GTest::gmock)
      if(LUME_DEVELOPER_TOOLS)
        target_compile_definitions(lume_test_pch PRIVATE LUME_DEVELOPER_TOOLS=1)
      endif()
      lume_precompile_headers(lume_test_pch ${LUME_TEST_PCH_HEADERS})
    endif()
    target_precompile_headers(${name} REUSE_FROM lume_test_pch)
    target_compile_options(${name} PRIVATE ${LUME_PCH_OPTIONS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  lume_unity(${name})
  set(environment "LUME_HEADLESS=1;LUME_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
  # Under AddressSanitizer a freed block stays poisoned until 32 MB more have been
  # freed (256 MB by default), the tests and the programs they start then reuse
  # memory instead of touching new pages: a quarter to a half of the heavier
  # tests' time went to those pages.
  # The playthroughs (every *_playthrough_tests) keep 8 MB: they play the game for
  # minutes, and with 32 MB they spent another eighth of their processor time on
  # the memory the larger quarantine holds. A use after free is still found
  # while the block is among the last 8 MB freed; the game's code they run is
  # also under the other tests with 32 MB.
  if(LUME_SANITIZE STREQUAL "thread")
    # A race fails the test that ran into it.
    string(APPEND environment ";TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  elseif(LUME_SANITIZE)
    if(name MATCHES "_playthrough_tests$")
      string(APPEND environment ";ASAN_OPTIONS=quarantine_size_mb=8")
    else()
      string(APPEND environment ";ASAN_OPTIONS=quarantine_size_mb=32")
    endif()
  endif()
  if(LUME_TEST_EACH_CASE OR name IN_LIST LUME_EACH_CASE_TESTS)
    # The cases are listed when ctest starts; a sanitized executable on a busy
    # machine may take longer than the default five seconds to list them.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # The environment is set on the discovered cases by a file ctest reads after
    # them: passed through gtest_discover_tests' PROPERTIES, a list of several
    # variables is split apart and only the first reaches the cases. The same
    # file gives the listed slow cases of this executable their cost.
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    set(costs "")
    foreach(slow ${LUME_SLOW_CASES})
      if(slow MATCHES "^([^=]+)=([0-9]+)$")
        string(APPEND costs "  list(FIND ${name}_TESTS [==[${CMAKE_MATCH_1}]==] index)\n"
          "  if(NOT index EQUAL -1)\n"
          "    set_tests_properties([==[${CMAKE_MATCH_1}]==] PROPERTIES COST ${CMAKE_MATCH_2})\n"
          "  endif()\n")
      endif()
    endforeach()
    file(WRITE ${env_file} "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==]\n"
      "    SKIP_RETURN_CODE ${LUME_TEST_SKIPPED_EXIT_CODE})\n"
      "${costs}"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  else()
    # One test per executable, printing only the failures: a sanitized process
    # takes about half a second to start and stop, which for a thousand small
    # cases is most of the run.
    # An executable of LUME_SPLIT_TESTS runs as that many tests, each with
    # GoogleTest's shard of the cases (every case runs in exactly one), which
    # ctest runs side by side.
    set(cost 0)
    foreach(slow ${LUME_SLOW_TESTS})
      if(slow MATCHES "^${name}=([0-9]+)$")
        set(cost ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set(parts 1)
    foreach(split ${LUME_SPLIT_TESTS})
      if(split MATCHES "^${name}=([0-9]+)$")
        set(parts ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(parts GREATER 1)
      math(EXPR last "${parts} - 1")
      math(EXPR cost "${cost} / ${parts}")
      foreach(part RANGE ${last})
        math(EXPR number "${part} + 1")
        set(test ${name}_${number}of${parts})
        add_test(NAME ${test} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        set_tests_properties(${test} PROPERTIES
          ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${parts};GTEST_SHARD_INDEX=${part}"
          SKIP_RETURN_CODE ${LUME_TEST_SKIPPED_EXIT_CODE})
        if(cost GREATER 0)
          set_tests_properties(${test} PROPERTIES COST ${cost})
        endif()
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}"
        SKIP_RETURN_CODE ${LUME_TEST_SKIPPED_EXIT_CODE})
      if(cost GREATER 0)
        set_tests_properties(${name} PROPERTIES COST ${cost})
      endif()
    endif()
  endif()
endfunction()

# lume_add_bench(<name> SOURCES ... LIBS ...)
function(lume_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUME_TEST_OPTIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # The benchmark library's header and the standard ones, precompiled once for
  # every benchmark (with clang, as for the libraries): they are two thirds of a
  # benchmark file's compile time.
  if(LUME_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    if(NOT TARGET lume_bench_pch)
      file(WRITE ${CMAKE_BINARY_DIR}/lume_bench_pch.cpp "// Only carries the benchmarks' precompiled header.\n")
      add_library(lume_bench_pch OBJECT ${CMAKE_BINARY_DIR}/lume_bench_pch.cpp)
      target_compile_options(lume_bench_pch PRIVATE ${LUME_TEST_OPTIONS})
      target_link_libraries(lume_bench_pch PRIVATE benchmark::benchmark)
      if(LUME_DEVELOPER_TOOLS)
        target_compile_definitions(lume_bench_pch PRIVATE LUME_DEVELOPER_TOOLS=1)
      endif()
      lume_precompile_headers(lume_bench_pch <benchmark/benchmark.h> ${LUME_PCH_STD_HEADERS})
    endif()
    target_precompile_headers(${name} REUSE_FROM lume_bench_pch)
    target_compile_options(${name} PRIVATE ${LUME_PCH_OPTIONS})
  endif()
endfunction()

# lume_add_fuzzer(<name> SOURCES ... LIBS ... [COVER ...] [SEEDS <folder>])
# A libFuzzer target of tests/fuzz; its seed inputs are in tests/fuzz/corpus/<name
# without the fuzz_ prefix>/ and its dictionary, if any, is tests/fuzz/<that name>.dict.
# The unit tests run it once over its seed inputs, so a fixed crash stays fixed.
# SEEDS names a folder of seeds (made at build time, or sample data), read after
# corpus/<reader>.
# The project libraries named in LIBS, and in COVER those it reaches only through
# them whose code its input steers too, are compiled with the fuzzer's coverage.
# The others it links (drawing, the application) run under the sanitizers but
# are not instrumented: their paths do not follow the input, and the
# instrumentation adds a sixth to their compile time.
function(lume_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;COVER;SEEDS" ${ARGN})
  foreach(library ${ARG_LIBS} ${ARG_COVER})
    # Also the library inside $<LINK_LIBRARY:WHOLE_ARCHIVE,lume_clips>.
    if(library MATCHES "(lume_[A-Za-z0-9_]+)")
      set(library ${CMAKE_MATCH_1})
      get_target_property(covered ${library} LUME_FUZZ_COVERED)
      if(NOT covered)
        target_compile_options(${library} PRIVATE ${LUME_FUZZ_COVERAGE})
        set_target_properties(${library} PROPERTIES LUME_FUZZ_COVERED ON)
      endif()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUME_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(LUME_PCH)
    if(NOT TARGET lume_fuzz_pch)
      # The standard headers, compiled once with the fuzz targets' settings.
      file(WRITE ${CMAKE_BINARY_DIR}/lume_fuzz_pch.cpp "// Only carries the fuzz targets' precompiled header.\n")
      add_library(lume_fuzz_pch OBJECT ${CMAKE_BINARY_DIR}/lume_fuzz_pch.cpp)
      target_compile_options(lume_fuzz_pch PRIVATE ${LUME_WARNINGS} -fsanitize=fuzzer)
      if(LUME_DEVELOPER_TOOLS)
        target_compile_definitions(lume_fuzz_pch PRIVATE LUME_DEVELOPER_TOOLS=1)
      endif()
      lume_precompile_headers(lume_fuzz_pch ${LUME_PCH_STD_HEADERS})
    endif()
    target_precompile_headers(${name} REUSE_FROM lume_fuzz_pch)
    target_compile_options(${name} PRIVATE ${LUME_PCH_OPTIONS})
  endif()
  string(REGEX REPLACE "^fuzz_" "" reader ${name})
  # tests/fuzz/run.sh reads a target's built seeds from fuzz/seeds-<reader>: seeds
  # kept elsewhere (the sample data) are linked there.
  set(built_seeds ${CMAKE_BINARY_DIR}/fuzz/seeds-${reader})
  if(ARG_SEEDS AND NOT ARG_SEEDS STREQUAL built_seeds)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    file(CREATE_LINK ${ARG_SEEDS} ${built_seeds} SYMBOLIC)
  endif()
  if(LUME_BUILD_TESTS)
    # libFuzzer may add inputs to the first folder it is given: that one is in the build.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/found-${reader})
    add_test(NAME FuzzCorpus.${reader}
      COMMAND ${name} -runs=0 ${CMAKE_BINARY_DIR}/fuzz/found-${reader} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${reader}
              ${ARG_SEEDS}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    # The known leaks of system libraries are suppressed as in run.sh.
    set_tests_properties(FuzzCorpus.${reader} PROPERTIES ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp;ASAN_OPTIONS=fast_unwind_on_malloc=0")
  endif()
endfunction()

# Adds every listed sub-folder. A listed folder without a CMakeLists.txt stops
# the configuration: skipped, its library, tool or tests would silently be left
# out of the build and of the test run.
function(lume_add_subdirectories)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      file(RELATIVE_PATH listed ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      file(RELATIVE_PATH lister ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "${listed}/CMakeLists.txt is missing: the folder is listed in ${lister} "
                          "and would not be built or tested")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()
