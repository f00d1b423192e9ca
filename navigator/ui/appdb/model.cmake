# What the data model asks of the application database: its queries, the
# clearing points, the project's start, load and unload, and the
# programming interface's way in.
set(_appdb_model_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/src/apdb_model.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/apdb_model_queries.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/applbase_requests.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/applbase_state.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/apthread.cpp)
add_library(navappdb_model STATIC ${_appdb_model_sources})
target_link_libraries(navappdb_model PUBLIC navappdb navelf)

# The queries over the link tests' scripted engine.
celvane_add_gtest(navappdb_model_queries_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/apdb_model_queries_test.cpp
  LIBS navappdb_model)
target_include_directories(navappdb_model_queries_test PRIVATE ${CMAKE_SOURCE_DIR}/navigator/ui/link/tests)

# The data model over the real engine, opened through the programming
# interface headless.
celvane_add_gtest(navappdb_model_e2e_test LABEL e2e
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/apdb_model_e2e_test.cpp
  LIBS navappdb_model)
add_dependencies(navappdb_model_e2e_test kstrndb)

# The same end-to-end test once more with the data model, the link and the
# application database built under AddressSanitizer and UBSan.
file(GLOB _model_sources ${CMAKE_SOURCE_DIR}/navigator/ui/model/src/*.cpp)
set(_model_san_sources ${_model_sources} ${_appdb_model_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/apdb_model_e2e_test.cpp)
foreach(_t navlink navappdbcore navappdb)
  get_target_property(_dir ${_t} SOURCE_DIR)
  get_target_property(_srcs ${_t} SOURCES)
  list(TRANSFORM _srcs PREPEND ${_dir}/)
  list(APPEND _model_san_sources ${_srcs})
endforeach()
add_executable(navappdb_model_e2e_asan_test ${_model_san_sources})
set_target_properties(navappdb_model_e2e_asan_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CELVANE_TESTDIR})
target_link_libraries(navappdb_model_e2e_asan_test PRIVATE navxerr navelf views navbase celvane_testsupport
  GTest::gtest GTest::gtest_main)
gtest_discover_tests(navappdb_model_e2e_asan_test DISCOVERY_MODE PRE_TEST TEST_PREFIX "asan."
  PROPERTIES LABELS e2e ENVIRONMENT
  "ZORVAN_BASE=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
target_include_directories(navappdb_model_e2e_asan_test PRIVATE
  ${CMAKE_SOURCE_DIR}/navigator/ui/model/include
  ${CMAKE_SOURCE_DIR}/navigator/ui/link/include
  ${CMAKE_SOURCE_DIR}/navigator/ui/appstate/include
  ${CMAKE_CURRENT_SOURCE_DIR}/include)
celvane_sanitize(navappdb_model_e2e_asan_test)
add_dependencies(navappdb_model_e2e_asan_test kstrndb)

# The application database's requests over the link tests' scripted engine.
celvane_add_gtest(navappdb_requests_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/applbase_requests_test.cpp
  LIBS navappdb_model)
target_include_directories(navappdb_requests_test PRIVATE ${CMAKE_SOURCE_DIR}/navigator/ui/link/tests)

# The application database's own state, settings and files, no engine.
celvane_add_gtest(navappdb_state_test LABEL unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/applbase_state_test.cpp
  LIBS navappdb_model)
target_include_directories(navappdb_state_test PRIVATE ${CMAKE_SOURCE_DIR}/navigator/ui/link/tests)

# The directory selector dialog (the window kit and its navigator side).
add_library(navdirsel STATIC ${CMAKE_CURRENT_SOURCE_DIR}/src/dirsel.cpp)
target_include_directories(navdirsel PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(navdirsel PUBLIC navappdbcore navkit views navbase)
celvane_add_nav_gui_test(navdirsel_gui_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dirsel_gui_test.cpp
  LIBS navdirsel navappdb_model
  TESTS kit)
