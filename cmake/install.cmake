# The libraries as a package. Each archive is installed with its link
# interface: find_package(vxm) gives the targets vxm::platform, vxm::vlibc,
# vxm::boot, vxm::hw, vxm::volume and vxm::ha, and pkg-config a .pc file
# named as the archive (vxm_hw.pc). Both take what to require from the
# link interface, so a library that links one more needs no change here.
set(VXM_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vxm)
set(_about_vxm_platform "VXM machine root, system-call wrappers and device emulation")
set(_about_vlibc "VXM core support library")
set(_about_vxm_boot "VXM boot device and flash")
set(_about_vxm_hw "VXM storage hardware")
set(_about_vxm_volume "VXM volumes, file systems and services")
set(_about_vxm_ha "VXM cluster client")

# A .pc file finds the prefix from its own folder, so the tree works
# wherever --prefix puts it.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  message(FATAL_ERROR "the package needs a library and include folder under the prefix")
endif()
file(RELATIVE_PATH VXM_PC_UP /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
string(REGEX REPLACE "/$" "" VXM_PC_UP ${VXM_PC_UP})

set(_pkg_deps "")
foreach(lib vxm_platform vlibc vxm_boot vxm_hw vxm_ha vxm_volume)
  if(NOT TARGET ${lib})
    continue()
  endif()
  string(REGEX REPLACE "^vxm_" "" name ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${name})
  set(PC_NAME ${lib})
  set(PC_DESCRIPTION ${_about_${lib}})
  set(requires "")
  set(PC_LIBS "")
  get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
  foreach(l IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
    if(l MATCHES "^PkgConfig::(.+)$")
      list(APPEND _pkg_deps ${CMAKE_MATCH_1})
      list(APPEND requires ${VXM_PKG_${CMAKE_MATCH_1}})
    elseif(l STREQUAL "Threads::Threads")
      if(CMAKE_THREAD_LIBS_INIT)
        string(APPEND PC_LIBS " ${CMAKE_THREAD_LIBS_INIT}")
      endif()
    elseif(TARGET ${l})
      list(APPEND requires ${l})
    else()
      message(FATAL_ERROR "${lib} links ${l}, which its package does not know")
    endif()
  endforeach()
  # An instrumented archive needs the sanitizers' runtime in the program
  # that links it; every library links the platform's.
  if(lib STREQUAL "vxm_platform" AND VXM_SANITIZER_LINK)
    string(REPLACE "," "$<COMMA>" link "${VXM_SANITIZER_LINK}")
    target_link_options(${lib} INTERFACE $<INSTALL_INTERFACE:${link}>)
    string(APPEND PC_LIBS " ${VXM_SANITIZER_LINK}")
  endif()
  list(JOIN requires " " PC_REQUIRES)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vxm.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  install(TARGETS ${lib} EXPORT vxm ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endforeach()

list(REMOVE_DUPLICATES _pkg_deps)
set(VXM_FIND_DEPENDENCIES "")
foreach(dep IN LISTS _pkg_deps)
  list(JOIN VXM_PKG_${dep} " " modules)
  string(APPEND VXM_FIND_DEPENDENCIES "_vxm_find_pkg(${dep} ${modules})\n")
endforeach()
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vxmConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vxmConfig.cmake INSTALL_DESTINATION ${VXM_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vxmConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(EXPORT vxm NAMESPACE vxm:: FILE vxmTargets.cmake DESTINATION ${VXM_PACKAGE_DIR})
install(FILES ${PROJECT_BINARY_DIR}/vxmConfig.cmake ${PROJECT_BINARY_DIR}/vxmConfigVersion.cmake
  DESTINATION ${VXM_PACKAGE_DIR})
