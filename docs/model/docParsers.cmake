# Generated parsers of the document library and its plug-ins.
find_package(BISON 3.8 REQUIRED)
find_package(FLEX REQUIRED)

set(DOCMODEL_YACC_RECOVERY ${CMAKE_CURRENT_LIST_DIR}/yaccRecovery.cmake)

# docmodel_parser(<grammar.y> <scanner.l> <base name> <variable>)
# Generates a parser (with yacc's error recovery) and its scanner; appends
# the generated sources to <variable>.
function(docmodel_parser grammar scanner base out)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_command(
    OUTPUT ${dir}/${base}Parse.cpp ${dir}/${base}Parse.hpp
    COMMAND ${BISON_EXECUTABLE} -Wall -o ${dir}/${base}Parse.raw.cpp
            --header=${dir}/${base}Parse.hpp ${grammar}
    COMMAND ${CMAKE_COMMAND} -DIN=${dir}/${base}Parse.raw.cpp -DOUT=${dir}/${base}Parse.cpp
            -P ${DOCMODEL_YACC_RECOVERY}
    DEPENDS ${grammar} ${DOCMODEL_YACC_RECOVERY}
    COMMENT "Generating the ${base} parser")
  add_custom_command(
    OUTPUT ${dir}/${base}Scan.cpp
    COMMAND ${FLEX_EXECUTABLE} -o ${dir}/${base}Scan.cpp ${scanner}
    DEPENDS ${scanner} ${dir}/${base}Parse.hpp
    COMMENT "Generating the ${base} scanner")
  # Generated code: silence what the generators' own code draws.
  set_source_files_properties(${dir}/${base}Parse.cpp ${dir}/${base}Scan.cpp PROPERTIES
    COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare;-Wno-unused-parameter;-Wno-free-nonheap-object;-Wno-unused-label")
  set(${out} ${${out}} ${dir}/${base}Parse.cpp ${dir}/${base}Scan.cpp PARENT_SCOPE)
endfunction()

