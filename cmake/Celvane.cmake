# Helpers shared by every folder of the build.

# celvane_add_plugin(name [SUBDIR dir] SOURCES ... [LIBS ...])
# A plug-in is a plain shared object bound by name at run time. It is named
# "<name>.so" and lives in host/lib[/SUBDIR] of the build tree and of the
# installation, which is where the binding routines look for it.
function(celvane_add_plugin name)
  cmake_parse_arguments(P "" "SUBDIR" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CELVANE_LIBDIR}/${P_SUBDIR})
  if(P_LIBS)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION host/lib/${P_SUBDIR})
endfunction()

# celvane_add_program(name SOURCES ... [LIBS ...])
function(celvane_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  if(P_LIBS)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION host/bin)
endfunction()

# celvane_add_bench(name SOURCES ... [LIBS ...])
# A benchmark program: built into host/bench of the build tree and
# installed into host/bench, apart from the user's programs in host/bin.
function(celvane_add_bench name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CELVANE_BENCHDIR})
  if(P_LIBS)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION host/bench)
endfunction()

# Test programs link without debug information: each one carries most of
# the navigator statically, and its debug sections made the test folder
# 3.4 GB and every test link three times slower. The objects keep theirs
# (the libraries' in full, the tests' own line tables: a test relinked by
# hand for gdb has them), and the symbol table stays for sanitizer reports
# and backtraces.
function(celvane_test_link_options name)
  target_link_options(${name} PRIVATE -Wl,--strip-debug)
endfunction()

# The test programs' own objects are compiled at -O1 with line tables
# only, like the sanitizer copies below: they were nearly half of a cold
# build's processor time at the build type's -O2 -g (the database's record
# tests took 21 s a unit, 11 s so), which on a two-processor machine is
# some ten minutes of every fresh build. What they test is the libraries
# and programs they link or start, which keep the build type's flags;
# backtraces keep their lines. A developer who wants a test's variables
# in gdb configures with -DCELVANE_TEST_COMPILE_FLAGS= (the build type's).
set(CELVANE_TEST_COMPILE_FLAGS "-O1;-g1" CACHE STRING
    "Compile flags of the test programs' own sources, after the build type's")

# Every GoogleTest program's tests are discovered with these options. A
# parameterised test's ctest name would otherwise end in a comment with
# blanks ("Ruduvoz/Tour.Googletest/Plain  # GetParam() = false"), and ctest
# reads its cost file back split at blanks: such a test's measured time was
# never found again, and the longest window tours of the suite started in
# the order they were declared, on a fresh tree and on every later run alike.
set(CELVANE_GTEST_NAMES NO_PRETTY_TYPES NO_PRETTY_VALUES)

# celvane_add_gtest(name LABEL unit|e2e|gui SOURCES ... [LIBS ...]
#                   [COST seconds] [COSTS pattern seconds ...])
# One GoogleTest program; each of its tests becomes a ctest test with the
# label. COST is about how long each of its tests runs: ctest starts the
# costly tests first in a parallel run, so that a long one does not begin
# last and hold the run up alone. COSTS gives the tests matching each
# GoogleTest pattern (patterns that share no test) their own cost, the
# other tests COST or none: a program's one long test then does not lend its
# minutes to the short ones beside it. CI runs on a fresh tree, where ctest
# knows only these costs; a tree run before uses the costs ctest measured
# for the tests without one here.
function(celvane_add_gtest name)
  cmake_parse_arguments(P "" "LABEL;COST" "SOURCES;LIBS;COSTS" ${ARGN})
  if(NOT P_LABEL)
    set(P_LABEL unit)
  endif()
  add_executable(${name} ${P_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CELVANE_TESTDIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS} celvane_testsupport GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${CELVANE_TEST_COMPILE_FLAGS})
  celvane_test_link_options(${name})
  celvane_discover_costed_tests(${name} COST "${P_COST}" COSTS ${P_COSTS}
    PROPERTIES LABELS ${P_LABEL} ENVIRONMENT "ZORVAN_BASE=${CMAKE_BINARY_DIR}")
endfunction()

# celvane_discover_costed_tests(target [COST seconds]
#                               [COSTS pattern seconds ...] PROPERTIES ...)
# The program's tests discovered with the properties, those matching each
# pattern of COSTS with its cost, the rest with COST (none when empty).
function(celvane_discover_costed_tests target)
  cmake_parse_arguments(P "" "COST" "COSTS;PROPERTIES" ${ARGN})
  set(costed)
  while(P_COSTS)
    list(POP_FRONT P_COSTS pattern seconds)
    if(NOT seconds MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${target}: COSTS wants a pattern and its seconds, not \"${pattern} ${seconds}\"")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${CELVANE_GTEST_NAMES}
      TEST_FILTER ${pattern} PROPERTIES ${P_PROPERTIES} COST ${seconds})
    list(APPEND costed ${pattern})
  endwhile()
  set(rest)
  if(costed)
    list(JOIN costed ":" costed)
    set(rest TEST_FILTER "-${costed}")
  endif()
  set(cost)
  if(P_COST)
    set(cost COST ${P_COST})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${CELVANE_GTEST_NAMES} ${rest}
    PROPERTIES ${P_PROPERTIES} ${cost})
endfunction()

# celvane_add_nav_gui_test(name SOURCES ... LIBS ... [COST seconds]
#                          [COSTS pattern seconds ...]
#                          [TESTS folder...] [MWM] [MWM_FILTER pattern]
#                          [NEEDS target...])
# One of the navigator's window tests: a GoogleTest program labelled gui
# (the test support starts its Xvfb), with the shared test headers of the
# navigator/ui folders named by TESTS on its include path, in that order
# ("kit" for the kit's window helpers, "link" for the scripted engine).
# MWM runs its tests once more under mwm, MWM_FILTER only those matching
# the pattern; NEEDS names the programs the tests start (kstrndb, ruduvoz),
# built before the test. Motif is linked first, as the program links it:
# Xt has a vendor shell class of its own, and when a library's dependencies
# put Xt ahead of Motif, every shell is made from Xt's and the first Motif
# dialog crashes.
function(celvane_add_nav_gui_test name)
  cmake_parse_arguments(P "MWM" "COST;MWM_FILTER" "SOURCES;LIBS;TESTS;NEEDS;COSTS" ${ARGN})
  set(cost)
  if(P_COST)
    set(cost COST ${P_COST})
  endif()
  if(P_COSTS)
    list(PREPEND P_COSTS COSTS)
  endif()
  celvane_add_gtest(${name} LABEL gui ${cost} ${P_COSTS} SOURCES ${P_SOURCES}
    LIBS -Wl,--push-state,--no-as-needed ${MOTIF_XM} -Wl,--pop-state ${P_LIBS})
  if(P_TESTS)
    list(TRANSFORM P_TESTS REPLACE "^(.+)$" "${CMAKE_SOURCE_DIR}/navigator/ui/\\1/tests")
    target_include_directories(${name} PRIVATE ${P_TESTS})
  endif()
  if(P_NEEDS)
    add_dependencies(${name} ${P_NEEDS})
  endif()
  if(P_MWM_FILTER)
    celvane_add_mwm_tests(${name} FILTER ${P_MWM_FILTER})
  elseif(P_MWM)
    celvane_add_mwm_tests(${name})
  endif()
endfunction()

# The sanitizer copies of test programs: AddressSanitizer and UBSan, every
# finding fatal. Their objects are compiled at -O1 with line tables only:
# the copies were a third of a cold build's processor time at the build
# type's -O2 -g (an e2e test's unit took 42 s, 20 s so), the sanitizers'
# checks are the same at -O1, and the links strip the debug information
# anyway (celvane_test_link_options). CELVANE_SAN_FLAGS are also the link's.
set(CELVANE_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(CELVANE_SAN_COMPILE_FLAGS ${CELVANE_SAN_FLAGS} -O1 -g1)

# celvane_sanitize(target...): builds the targets' own sources with the
# sanitizers and links them with their run-time.
function(celvane_sanitize)
  foreach(t ${ARGN})
    target_compile_options(${t} PRIVATE ${CELVANE_SAN_COMPILE_FLAGS})
    target_link_options(${t} PRIVATE ${CELVANE_SAN_FLAGS})
  endforeach()
endfunction()

# celvane_add_asan_gtest(name LABEL unit|e2e|gui SOURCES ... LIBS ... [FILTER pattern])
# A test program whose own sources are built with AddressSanitizer and
# UBSan (the libraries it links stay as they are); its tests, those that
# match the GoogleTest FILTER when one is given, run as "asan.<test>".
function(celvane_add_asan_gtest name)
  cmake_parse_arguments(P "" "LABEL;FILTER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CELVANE_TESTDIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS} celvane_testsupport GTest::gtest GTest::gtest_main)
  celvane_test_link_options(${name})
  celvane_sanitize(${name})
  set(filter)
  if(P_FILTER)
    set(filter TEST_FILTER ${P_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST ${CELVANE_GTEST_NAMES} TEST_PREFIX "asan." ${filter}
    PROPERTIES LABELS ${P_LABEL} ENVIRONMENT "ZORVAN_BASE=${CMAKE_BINARY_DIR}"
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
endfunction()

# celvane_add_mwm_tests(target [FILTER pattern])
# The window tests of a kit test program once more under Debian's mwm
# (CELVANE_TEST_WM=mwm), as "mwm.<test>": those matching the GoogleTest
# FILTER when one is given.
function(celvane_add_mwm_tests target)
  cmake_parse_arguments(P "" "FILTER" "" ${ARGN})
  set(filter)
  if(P_FILTER)
    set(filter TEST_FILTER ${P_FILTER})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${CELVANE_GTEST_NAMES} TEST_PREFIX "mwm." ${filter}
    PROPERTIES LABELS gui ENVIRONMENT "ZORVAN_BASE=${CMAKE_BINARY_DIR}"
    ENVIRONMENT_MODIFICATION "CELVANE_TEST_WM=set:mwm")
endfunction()

# celvane_add_script_test(name LABEL unit|e2e|gui COMMAND ...)
# A test driven by a script (Tcl, shell) rather than a GoogleTest program.
function(celvane_add_script_test name)
  cmake_parse_arguments(P "" "LABEL;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT P_LABEL)
    set(P_LABEL e2e)
  endif()
  add_test(NAME ${name} COMMAND ${P_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS ${P_LABEL}
    ENVIRONMENT "ZORVAN_BASE=${CMAKE_BINARY_DIR};CELVANE_SOURCE=${CMAKE_SOURCE_DIR}")
  if(P_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${P_TIMEOUT})
  endif()
endfunction()

# The sanitizer copies' own test units (those in a tests folder; not the
# library sources compiled into a copy, which keep -O1) are compiled at -O0:
# a test unit's expanded assertions take twice as long to compile
# instrumented at -O1 as at -O0 (the run-time model's unit tests 14.4 s and
# 7.5 s), the instrumentation of what they do themselves is only fuller at
# -O0, and what they test, the sanitized library code, is the same.
set(CELVANE_SAN_TEST_UNIT_FLAGS "-O0" CACHE STRING
    "Compile flags of the sanitizer copies' own test units, after the sanitizer flags")

# GoogleTest's header costs every test unit some 1.3 s of a processor at
# the test flags before a line of its own is compiled: with some 600 test
# units, about a sixth of a cold build. It is compiled once into a
# precompiled header for each flag set of test units (the test flags; the
# sanitizer copies' units, whose __SANITIZE_ADDRESS__ would make GCC refuse
# the other), and every test program's own units reuse the one that matches
# their flags. GCC checks the flags a header was made with, and where they
# differ (-Winvalid-pch, which CMake adds, says so in the build's output)
# it reads the header as text again: a mismatch costs time, never a wrong
# object. Only the units in a tests folder get it: a library source
# compiled into a sanitizer copy should not see GoogleTest's macros (FAIL,
# TEST, SUCCEED). Configure with -DCELVANE_TEST_PCH=OFF to compile every
# unit from the text.
option(CELVANE_TEST_PCH "Test programs reuse a precompiled GoogleTest header" ON)

# celvane_add_test_pch_makers(): the two programs whose one unit makes the
# precompiled headers (celvane_test_pch, celvane_test_pch_asan). Called by
# the top folder once GoogleTest is found, so that the makers have no
# folder's own flags.
function(celvane_add_test_pch_makers)
  if(NOT CELVANE_TEST_PCH)
    return()
  endif()
  foreach(maker celvane_test_pch celvane_test_pch_asan)
    add_executable(${maker} ${CMAKE_SOURCE_DIR}/tests/support/pchmaker.cpp)
    set_target_properties(${maker} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)
    target_link_libraries(${maker} PRIVATE GTest::gtest)
    target_precompile_headers(${maker} PRIVATE <gtest/gtest.h>)
  endforeach()
  target_compile_options(celvane_test_pch PRIVATE ${CELVANE_TEST_COMPILE_FLAGS})
  celvane_sanitize(celvane_test_pch_asan)
  target_compile_options(celvane_test_pch_asan PRIVATE ${CELVANE_SAN_TEST_UNIT_FLAGS})
endfunction()

# celvane_tune_test_units(folder...): the GoogleTest programs made in the
# folders (those built into host/tests) whose compile options are the test
# flags or the sanitizer copies': their units under a tests folder get the
# sanitizer copies' test unit flags (in a sanitizer copy) and reuse the
# matching precompiled header. Other test programs (the thread-sanitizer
# copies, programs at the build type's flags) keep theirs.
function(celvane_tune_test_units)
  foreach(dir ${ARGN})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    if(subdirs)
      celvane_tune_test_units(${subdirs})
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      get_target_property(outdir ${t} RUNTIME_OUTPUT_DIRECTORY)
      if(NOT type STREQUAL "EXECUTABLE" OR NOT outdir STREQUAL CELVANE_TESTDIR)
        continue()
      endif()
      get_target_property(libs ${t} LINK_LIBRARIES)
      if(NOT "GTest::gtest" IN_LIST libs)
        continue()
      endif()
      # Warnings and prefix maps do not touch the header.
      get_target_property(options ${t} COMPILE_OPTIONS)
      list(FILTER options EXCLUDE REGEX "^-W|^-f(debug|macro)-prefix-map=")
      if(options STREQUAL "${CELVANE_SAN_COMPILE_FLAGS}")
        set(maker celvane_test_pch_asan)
        set_target_properties(${t} PROPERTIES CELVANE_TEST_UNIT_OPTIONS "${CELVANE_SAN_TEST_UNIT_FLAGS}")
      elseif(options STREQUAL "${CELVANE_TEST_COMPILE_FLAGS}")
        set(maker celvane_test_pch)
      else()
        continue()
      endif()
      get_target_property(srcdir ${t} SOURCE_DIR)
      get_target_property(sources ${t} SOURCES)
      list(FILTER sources EXCLUDE REGEX "^\\$<")
      set(units)
      set(others)
      foreach(s ${sources})
        get_filename_component(path ${s} ABSOLUTE BASE_DIR ${srcdir})
        if(path MATCHES "/tests/.*\\.cpp$")
          list(APPEND units ${path})
        else()
          list(APPEND others ${path})
        endif()
      endforeach()
      # A unit may be in a plain and a sanitized program of one folder: its
      # own options name the program's, empty in the plain one.
      foreach(s ${units})
        get_source_file_property(unit_options ${s} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
        if(NOT unit_options MATCHES "CELVANE_TEST_UNIT_OPTIONS")
          set_property(SOURCE ${s} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_OPTIONS
            "$<TARGET_PROPERTY:CELVANE_TEST_UNIT_OPTIONS>")
        endif()
      endforeach()
      # The header is C++ only; a program with C units of its own would
      # want a C one beside it.
      set(c_units ${others})
      list(FILTER c_units INCLUDE REGEX "\\.c$")
      if(NOT CELVANE_TEST_PCH OR NOT units OR c_units)
        continue()
      endif()
      if(others)
        set_source_files_properties(${others} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
      target_precompile_headers(${t} REUSE_FROM ${maker})
      # ccache caches a unit that uses a precompiled header only when told
      # that the header's definitions and time macros may be left out of
      # its key (no test unit reads __DATE__ or __TIME__); for these
      # programs alone, so that the version text elsewhere stays current.
      if(celvane_ccache)
        set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER
          "${celvane_ccache_env};CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
      endif()
    endforeach()
  endforeach()
endfunction()
