# Turns a bison parser into one that recovers from errors as yacc does: a
# token that does not fit within three tokens of an earlier error is dropped
# and the parser stays in its state (bison would fall back to the nearest
# state that takes the error token instead).
#   cmake -DIN=raw.cpp -DOUT=parser.cpp -P yaccRecovery.cmake
file(READ ${IN} text)
set(pattern "(yychar = YY[A-Z]*EMPTY;)(\n        }\n    }\n\n  /\\* Else will try to reuse lookahead token)")
string(REGEX MATCH "${pattern}" found "${text}")
if(found STREQUAL "")
  message(FATAL_ERROR "${IN}: the error-recovery code of this bison version is not known")
endif()
string(REGEX REPLACE "${pattern}" "\\1\n          goto yybackup;\\2" text "${text}")
file(WRITE ${OUT} "${text}")
