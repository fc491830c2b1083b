# Installs the build tree under PREFIX and checks what lands there: the
# program, an archive per library, and face headers that a user's program
# can include with nothing but the install tree.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f ${BINDIR}/updater ${LIBDIR}/libvxm_platform.a ${LIBDIR}/libvlibc.a
    ${LIBDIR}/libvxm_boot.a ${LIBDIR}/libvxm_hw.a ${LIBDIR}/libvxm_volume.a)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE ${PREFIX}/${INCLUDEDIR} ${PREFIX}/${INCLUDEDIR}/*.h)
foreach(need vlibc/vlibc.h boot/mtd.h boot/patch_info.h hw/hw.h volume/volume.h)
  if(NOT need IN_LIST headers)
    message(FATAL_ERROR "not installed: ${INCLUDEDIR}/${need}")
  endif()
endforeach()
foreach(h ${headers})
  if(h MATCHES "_internal\\.h$")
    message(FATAL_ERROR "internal header installed: ${h}")
  endif()
  file(WRITE ${PREFIX}/use.cpp "#include \"${h}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${PREFIX}/${INCLUDEDIR}
    ${PREFIX}/use.cpp RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${h} does not compile from the install tree:\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
