# Rewrites a generated source's #line directives that name the file itself
# (bison and flex write the output path they were given) to its name alone:
# cmake -DFILE=<generated source> -P generated_lines.cmake. The parser's
# profile-guided build compiles the same generated sources in two build
# directories, and the compiler matches a function's counts by the file
# and line its definition is at.
file(READ ${FILE} text)
get_filename_component(name ${FILE} NAME)
string(REPLACE "\"${FILE}\"" "\"${name}\"" text "${text}")
file(WRITE ${FILE} "${text}")
