# The parser's profile-guided build: cmake -DCASE=<case> -DPARSER_DIR=<the
# parser's sources> -DWORK=<scratch directory> [-DDATA=<profile>] -P profile_test.cmake
#   failed-training  a training whose build cannot even be configured says
#                    so, leaves no counts and marks the training done, so the
#                    parser is compiled as in a plain build
#   generated-lines  a generated source's #line directives naming the file
#                    itself name it by file name alone; the others stay
#   counts           the build's training wrote counts for every file of the
#                    parser, under the names its objects look them up by
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")
macro(expect what)
  if(NOT (${ARGN}))
    string(APPEND failures "  ${what}\n")
  endif()
endmacro()

if(CASE STREQUAL "failed-training")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PARSER_DIR}/../../.. -DWORK=${WORK}
      -DGENERATOR=NoSuchGenerator -DBUILD_TYPE=RelWithDebInfo -DCXX=c++ -DCC=cc -DJOBS=1
      -DPYTHON=python3 -DCXX_HEADERS= -P ${PARSER_DIR}/train_profile.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(GLOB counts ${WORK}/data/*)
  expect("the build goes on (exit ${rc})" rc EQUAL 0)
  expect("the failed step is named: ${out}"
         out MATCHES "parser profile: configuring the training build failed")
  expect("the parser is said to be compiled without a profile: ${out}"
         out MATCHES "the parser is compiled without a profile")
  expect("no counts are left: ${counts}" NOT counts)
  expect("the training is marked done" EXISTS ${WORK}/trained)
  expect("the log keeps the failed step's output" EXISTS ${WORK}/training.log)
elseif(CASE STREQUAL "generated-lines")
  set(file ${WORK}/grammar.cpp)
  file(WRITE ${file} "#line 8 \"/src/grammar.y\"\nint a\n#line 404 \"${file}\"\nint b\n"
                     "#line 9 \"${WORK}/other.cpp\"\n")
  set(expected "#line 8 \"/src/grammar.y\"\nint a\n#line 404 \"grammar.cpp\"\nint b\n"
               "#line 9 \"${WORK}/other.cpp\"\n")
  string(JOIN "" expected ${expected})
  execute_process(COMMAND ${CMAKE_COMMAND} -DFILE=${file} -P ${PARSER_DIR}/generated_lines.cmake
                  RESULT_VARIABLE rc)
  file(READ ${file} text)
  expect("rewritten (exit ${rc})" rc EQUAL 0)
  expect("the file names itself by name alone, the others stay as they are" text STREQUAL expected)
elseif(CASE STREQUAL "counts")
  foreach(source sspace shtable symtab symcache includer pp ppexpr actions knownerr driver tokens
                 grammar scanner symbuilder)
    set(count "${DATA}/navigator#engine#parser#CMakeFiles#navparser.dir#${source}.cpp.gcda")
    expect("counts of ${source}.cpp in ${DATA}" EXISTS "${count}")
  endforeach()
endif()
file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${CASE}:\n${failures}")
endif()
