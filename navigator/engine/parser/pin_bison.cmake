# Runs bison on the grammar and fails when its conflict counts move: the
# scanner's typedef detection depends on when the parser reads a lookahead,
# so every change to how conflicts are settled must be looked at (run bison
# with -Wcounterexamples on the grammar to see the new ones).
set(expected_sr 507)
set(expected_rr 42)
execute_process(
  COMMAND ${BISON} -Wno-other -Wno-midrule-values -d -o ${OUTPUT} ${INPUT}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bison failed:\n${err}")
endif()
set(sr 0)
set(rr 0)
if(err MATCHES "([0-9]+) shift/reduce")
  set(sr ${CMAKE_MATCH_1})
endif()
if(err MATCHES "([0-9]+) reduce/reduce")
  set(rr ${CMAKE_MATCH_1})
endif()
if(NOT sr EQUAL expected_sr OR NOT rr EQUAL expected_rr)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "grammar conflicts changed: ${sr} shift/reduce (expected ${expected_sr}), "
    "${rr} reduce/reduce (expected ${expected_rr}); run bison -Wcounterexamples on ${INPUT}")
endif()
