# Makes the parser's profile for a profile-guided build (see profile.cmake):
# cmake -DSOURCE_DIR=... -DWORK=... -DGENERATOR=... -DBUILD_TYPE=... -DCXX=...
#       -DCC=... -DJOBS=... -DPYTHON=... -DCXX_HEADERS=... -P train_profile.cmake
# Writes the counts into WORK/data and WORK/trained last. A step that fails
# leaves WORK/data empty, says why, and the parser is compiled without a
# profile.
set(build ${WORK}/build)
set(data ${WORK}/data)
set(log ${WORK}/training.log)
file(REMOVE_RECURSE ${data})
file(MAKE_DIRECTORY ${data})
file(WRITE ${log} "")

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(APPEND ${log} "== ${what}\n${out}\n")
  if(NOT rc EQUAL 0)
    set(failed "${what}" PARENT_SCOPE)
  endif()
endfunction()

set(failed "")
step("configuring the training build" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
     -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
     -DCELVANE_PARSER_PGO=OFF -DCELVANE_PARSER_PROFILE_GENERATE=${data})
if(NOT failed)
  step("building the training build's parser bench"
       ${CMAKE_COMMAND} --build ${build} --target parserbench -j ${JOBS})
endif()
set(bench ${build}/host/bench/parserbench)
if(NOT failed)
  file(REMOVE_RECURSE ${WORK}/corpus)
  step("writing the generated tree" ${PYTHON} ${SOURCE_DIR}/bench/parserbench/gencorpus.py
       ${WORK}/corpus 300 6)
endif()
# The generated tree through every phase the bench times, then the system's
# headers, each one a top file, as a load of a directory reads them.
set(system_trees "")
foreach(dir /usr/include/Xm /usr/include/X11 /usr/include/tcl8.6 ${CXX_HEADERS})
  if(IS_DIRECTORY ${dir})
    list(APPEND system_trees ${dir})
  endif()
endforeach()
foreach(phase scan parse database cached load-cached)
  if(NOT failed)
    step("training on the generated tree (${phase})" ${bench} --only ${phase} ${WORK}/corpus)
  endif()
endforeach()
foreach(tree IN LISTS system_trees)
  if(NOT failed)
    step("training on ${tree}" ${bench} --only load-cached ${tree})
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK}/corpus)
if(NOT failed)
  file(GLOB_RECURSE counts ${data}/*.gcda)
  if(NOT counts)
    set(failed "training (no counts written)")
  endif()
endif()
if(failed)
  file(REMOVE_RECURSE ${data})
  file(MAKE_DIRECTORY ${data})
  message(WARNING "parser profile: ${failed} failed (see ${log}); the parser is compiled without a profile")
else()
  list(LENGTH counts n)
  message(STATUS "parser profile: counts of ${n} files in ${data}")
endif()
file(TOUCH ${WORK}/trained)
