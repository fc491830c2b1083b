# Installs the build tree under PREFIX and checks what lands there: the
# program, an archive per library, face headers that a user's program can
# include with nothing but the install tree, and the package through which
# a user's program finds and links the libraries.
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

# A user's program, built against the prefix alone through find_package
# and through pkg-config: it links every library and uses ICU, json-c and
# libxml2 through them, on a machine root of its own.
set(work ${PREFIX}.use)
file(REMOVE_RECURSE ${work})
file(WRITE ${work}/src/use.cpp [=[
#include <cstdio>
#include <cstring>

#include "boot/boot_lock.h"
#include "ha/ha.h"
#include "hw/hw.h"
#include "volume/volume.h"
#include "vlibc/str.h"

int main() {
  char upper[32];
  if (VLIBCUnicodeUTF8StrUpper("straße", upper, sizeof upper) < 0 ||
      std::strcmp(upper, "STRASSE") != 0) {
    std::puts("ICU: no upper case");
    return 1;
  }
  if (VORNServiceCfgValidate("/s.cfg") != 0) {
    std::puts("json-c: the service configuration does not validate");
    return 1;
  }
  unsigned int mask = 0;
  DISK_ACTION_LIST* list = nullptr;
  VORNDiskConfigDiskActionGet("/dev/sda", &mask, &list);
  VORNDiskActionListFree(&list);
  if (HAIsRunning() != 0 || VORNManutilIsUSBBoot() != 0) {
    std::puts("a marker the machine does not have");
    return 1;
  }
  std::puts("used");
  return 0;
}
]=])
file(WRITE ${work}/src/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(use_vxm CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(vxm REQUIRED)
add_executable(use use.cpp)
target_link_libraries(use PRIVATE vxm::vlibc vxm::boot vxm::hw vxm::volume vxm::ha)
]=])
file(WRITE ${work}/machine/s.cfg "{\"auto_start\":\"yes\",\"init_job_map\":{\"upstart\":[\"j\"]}}\n")

function(check_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(run_use what program)
  set(ENV{VXM_ROOT} ${work}/machine)
  check_run("${what}: the program" ${program})
  if(NOT out STREQUAL "used\n")
    message(FATAL_ERROR "${what}: the program says:\n${out}")
  endif()
endfunction()

check_run("find_package: configure" ${CMAKE_COMMAND} -S ${work}/src -B ${work}/cmake
  -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${PREFIX})
check_run("find_package: build" ${CMAKE_COMMAND} --build ${work}/cmake)
run_use(find_package ${work}/cmake/use)

set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
check_run("pkg-config" ${PKG_CONFIG} --cflags --libs vxm_boot vxm_hw vxm_volume)
separate_arguments(flags UNIX_COMMAND "${out}")
check_run("pkg-config: build" ${CXX} -std=c++20 ${work}/src/use.cpp ${flags} -o ${work}/use-pc)
run_use(pkg-config ${work}/use-pc)

file(REMOVE_RECURSE ${PREFIX} ${work})
