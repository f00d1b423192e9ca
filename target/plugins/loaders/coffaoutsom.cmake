# COFF, a.out and SOM loaders, and their tests: hand-built modules of each
# format loaded through libmodload into the in-memory test target.
foreach(l objcoff objaout objsom)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${l}/${l}.cpp)
    celvane_add_plugin(${l} SOURCES ${l}/${l}.cpp LIBS modload dorn)
    target_include_directories(${l} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/objcoff
      ${CMAKE_CURRENT_SOURCE_DIR}/${l})
  endif()
endforeach()

foreach(t aout coff som)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${t}_test.cpp)
    celvane_add_gtest(${t}_test LABEL unit
      SOURCES tests/${t}_test.cpp tests/fmt_target.cpp
        ${CMAKE_SOURCE_DIR}/platform/modload/tests/fakeTarget.cpp
      LIBS modload dorn)
    target_include_directories(${t}_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/modload/tests
      ${CMAKE_CURRENT_SOURCE_DIR}/objcoff ${CMAKE_CURRENT_SOURCE_DIR}/objaout
      ${CMAKE_CURRENT_SOURCE_DIR}/objsom)
    set_target_properties(${t}_test PROPERTIES ENABLE_EXPORTS ON)
  endif()
endforeach()
if(TARGET aout_test)
  add_dependencies(aout_test objaout sunaout m68kaout x86aout)
endif()
if(TARGET coff_test)
  add_dependencies(coff_test objcoff armCoff i960Coff)
endif()
if(TARGET som_test)
  add_dependencies(som_test objsom relsompa)
endif()

# End to end: modules of these formats loaded through the target server
# into the simulator; ARM, SPARC, 680x0 and x86 code runs there, i960 and
# HP-PA words are read back.
find_program(TCLSH_PROGRAM NAMES tclsh8.6 tclsh)
if(TCLSH_PROGRAM)
  celvane_add_script_test(coff_aout_som_live LABEL e2e TIMEOUT 300
    COMMAND ${TCLSH_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/tests/coff_live.test)
endif()
