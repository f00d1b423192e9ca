# Profile-guided build of the parser: on by default in optimised builds
# (Release, RelWithDebInfo, MinSizeRel), off with -DCELVANE_PARSER_PGO=OFF.
#
# The build first makes a training build of its own under
# <build>/parser-profile/build (the same sources, the parser instrumented),
# runs the parser bench of that build over a generated tree (the bench's
# gencorpus.py) and over headers the system installs (Motif, X11, Tcl and
# the C++ library's), and then compiles the parser with the counts it wrote.
# The benchmark's own corpora (googletest's sources, this project's trees)
# are never trained on. Nothing is committed: the profile is made by every
# build that asks for it, again when a source of the parse changes. When a
# step of the training fails the build says so and the parser is compiled
# without a profile, as in a plain build.
option(CELVANE_PARSER_PGO "Compile the parser with a profile trained inside the build" ON)
set(CELVANE_PARSER_PROFILE_GENERATE "" CACHE PATH
    "Set by the parser's training build: where its instrumented parser writes the profile")
mark_as_advanced(CELVANE_PARSER_PROFILE_GENERATE)
set(CELVANE_PARSER_PGO_JOBS 4 CACHE STRING "Parallel jobs of the parser's training build")

# "generate" in the training build, "use" in a build that asks for the
# profile and can make it.
set(parser_profile "")
if(CELVANE_PARSER_PROFILE_GENERATE)
  set(parser_profile generate)
elseif(CELVANE_PARSER_PGO)
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(STATUS "The parser is built without a profile: that needs g++ (${CMAKE_CXX_COMPILER_ID} found)")
  elseif(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    message(STATUS "The parser is built without a profile: a ${CMAKE_BUILD_TYPE} build is not optimised")
  elseif(NOT Python3_Interpreter_FOUND)
    message(STATUS "The parser is built without a profile: python3, which writes the training tree, is missing")
  else()
    set(parser_profile use)
  endif()
endif()

if(parser_profile)
  foreach(generated ${gen}/grammar.cpp ${FLEX_navscanner_OUTPUTS})
    add_custom_command(OUTPUT ${generated} APPEND
      COMMAND ${CMAKE_COMMAND} -DFILE=${generated} -P ${CMAKE_CURRENT_SOURCE_DIR}/generated_lines.cmake)
  endforeach()
endif()
if(parser_profile STREQUAL "generate")
  # The training build's parser. File names of the counts are the objects'
  # paths below the build directory, the same in both builds.
  target_compile_options(navparser PRIVATE
    -fprofile-generate=${CELVANE_PARSER_PROFILE_GENERATE}
    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=single)
  target_link_options(navparser INTERFACE -fprofile-generate)
elseif(parser_profile STREQUAL "use")
  set(profile_work ${CMAKE_BINARY_DIR}/parser-profile)
  # Everything the parse compiles or reads from: a change trains again.
  file(GLOB profile_inputs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.y ${CMAKE_CURRENT_SOURCE_DIR}/*.l
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake
    ${CMAKE_SOURCE_DIR}/navigator/engine/database/*.h
    ${CMAKE_SOURCE_DIR}/navigator/ui/base/include/navbase/*.h
    ${CMAKE_SOURCE_DIR}/bench/parserbench/*)
  # The C++ library's own headers are one of the training trees.
  set(cxx_headers "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(dir MATCHES "/c\\+\\+/[0-9]+$" AND NOT cxx_headers)
      set(cxx_headers ${dir})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${profile_work}/trained
    COMMAND ${CMAKE_COMMAND}
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${profile_work}
            -DGENERATOR=${CMAKE_GENERATOR} -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCXX=${CMAKE_CXX_COMPILER} -DCC=${CMAKE_C_COMPILER}
            -DJOBS=${CELVANE_PARSER_PGO_JOBS} -DPYTHON=${Python3_EXECUTABLE}
            -DCXX_HEADERS=${cxx_headers}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/train_profile.cmake
    DEPENDS ${profile_inputs}
    COMMENT "Training the parser's profile (a build of its own, then the parser bench over generated and system trees)"
    VERBATIM)
  add_custom_target(navparser_profile DEPENDS ${profile_work}/trained)
  add_dependencies(navparser navparser_profile)
  set_source_files_properties(${navparser_sources} ${CMAKE_CURRENT_SOURCE_DIR}/symbuilder.cpp
    TARGET_DIRECTORY navparser PROPERTIES OBJECT_DEPENDS ${profile_work}/trained)
  # A function whose counts are missing (the training never ran it, or the
  # training failed) is compiled as without a profile.
  target_compile_options(navparser PRIVATE
    -fprofile-use=${profile_work}/data -fprofile-prefix-path=${CMAKE_BINARY_DIR}
    -Wno-missing-profile)
  # With the profile, the scanner, the token filter, the grammar and the
  # actions are optimised as one program: each file's hot calls into the
  # others inlined, the rarely run code apart from the rest.
  set_property(TARGET navparser PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  # The builder's sanitizer test compiles the parser's sources itself and
  # links the database, which brings the parser's library along. That
  # library's link-time objects list every template they instantiate, so
  # the linker takes some of them for those and meets the test's own
  # functions twice: the test's sanitized ones come first and are kept.
  target_link_options(navparser_builder_test_asan PRIVATE -Wl,--allow-multiple-definition)
  add_test(NAME ParserProfile.counts
    COMMAND ${CMAKE_COMMAND} -DCASE=counts -DPARSER_DIR=${CMAKE_CURRENT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/profile-counts -DDATA=${profile_work}/data
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/profile_test.cmake)
  set_tests_properties(ParserProfile.counts PROPERTIES LABELS unit)
  # ccache would not see the counts under their build-relative names: the
  # parser's objects are always compiled with the profile at hand.
  set_target_properties(navparser PROPERTIES CXX_COMPILER_LAUNCHER "")
endif()
