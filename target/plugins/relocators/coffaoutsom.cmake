# COFF (ARM, i960), a.out (SPARC, 680x0, x86) and SOM (HP-PA) relocators.
# Their file names are the prefixes of their routine names; the a.out
# 680x0 and x86 relocators share one relocation routine.
set(_fmtinc ${CMAKE_SOURCE_DIR}/target/plugins/loaders/objcoff
  ${CMAKE_SOURCE_DIR}/target/plugins/loaders/objaout
  ${CMAKE_SOURCE_DIR}/target/plugins/loaders/objsom)
set(_fmtrelocs armCoff i960Coff sunaout m68kaout x86aout relsompa)
foreach(r ${_fmtrelocs})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${r}/${r}.cpp)
    set(_src ${r}/${r}.cpp)
    if(r STREQUAL "m68kaout" OR r STREQUAL "x86aout")
      list(APPEND _src m68kaout/m68kaout_x86.cpp)
    endif()
    celvane_add_plugin(${r} SOURCES ${_src} LIBS modload dorn)
    target_include_directories(${r} PRIVATE ${_fmtinc} ${CMAKE_CURRENT_SOURCE_DIR}/m68kaout)
  endif()
endforeach()
