# The Debian packages: `cpack -G DEB` in a build directory makes, from the
# build's three install components, the packages Debian makes of a library:
#
#   libpixkit0     (runtime)   the shared library;
#   libpixkit-dev  (dev)       headers, static library, pkg-config and CMake
#                              files, the library's manual pages and guide;
#   pixkit         (programs)  the programs, drivers, their manual pages and
#                              documents (not made with PIXKIT_LIBRARY_ONLY).
#
# dpkg-shlibdeps finds each package's run-time dependencies from its links
# (the C and C++ run times for the library; SDL2, libchafa and X11 besides
# for the programs); the packages of the toolkit depend on libpixkit0 of the
# same version. Each carries a DEP-5 copyright file and the changelog under
# /usr/share/doc/<package>.
set(PIXKIT_MAINTAINER "pixkit maintainers <maintainers@pixkit.example.org>" CACHE STRING
  "The packages' maintainer, as \"Name <address>\"")
set(PIXKIT_RUNTIME_PACKAGE libpixkit${PROJECT_VERSION_MAJOR})

set(CPACK_PACKAGE_NAME pixkit)
set(CPACK_PACKAGE_VENDOR "pixkit")
set(CPACK_PACKAGE_CONTACT "${PIXKIT_MAINTAINER}")
# Each package's description is its own, summary line first (below); no
# summary common to all is put before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' link to libpixkit.so.0, found in the build; its package is
# the component dependency on libpixkit0.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)

set(PIXKIT_LIBRARY_SUMMARY
  "A GIF library (record-level reading and LZW decoding, writing and LZW\n"
  "encoding, error messages, quiet progress printing and a command-line\n"
  "parser), usable from C and C++.")
string(JOIN "" PIXKIT_LIBRARY_SUMMARY ${PIXKIT_LIBRARY_SUMMARY})

set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PIXKIT_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "GIF reading and writing library\n"
  "${PIXKIT_LIBRARY_SUMMARY}\n\nThis package holds the shared library.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libpixkit-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_DEV_DESCRIPTION "GIF reading and writing library - development files\n"
  "${PIXKIT_LIBRARY_SUMMARY}\n\nThis package holds the headers, the static library, the pkg-config\n"
  "and CMake files, the manual pages of the calls and a guide with examples.")
if(NOT PIXKIT_LIBRARY_ONLY)
  list(APPEND CPACK_COMPONENTS_ALL programs)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME pixkit)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
  set(CPACK_COMPONENT_PROGRAMS_DEPENDS runtime)
  set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "GIF viewers and screen dumpers on a virtual PC\n"
    "monovue (a Hercules viewer), multivue (a colour viewer on a BGI-style\n"
    "graphics kernel), monosnap and pcscreen (screen dumps), all running on\n"
    "pixkit's virtual PC, shown in a window or in the terminal, and gifinfo,\n"
    "which prints a GIF file's records.")
endif()
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} upper)
  string(JOIN "" CPACK_DEBIAN_${upper}_DESCRIPTION ${CPACK_DEBIAN_${upper}_DESCRIPTION})
endforeach()

# libpixkit0's control files: its shlibs and symbols files, and the ldconfig
# trigger. The trigger does what CPack's own postinst and postrm would (run
# ldconfig); naming them here keeps CPack from writing them.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/symbols.in ${PROJECT_BINARY_DIR}/debian/symbols @ONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian/symbols ${CMAKE_CURRENT_LIST_DIR}/debian/triggers
  ${PROJECT_BINARY_DIR}/debian/no-maintainer-script/postinst ${PROJECT_BINARY_DIR}/debian/no-maintainer-script/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The copyright file and the changelog of each package, and its lintian
# overrides (debian/<component>.lintian-overrides), each with its reason.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${PIXKIT_GZIP} -9nc ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME} COMPONENT ${component})
  set(overrides ${CMAKE_CURRENT_LIST_DIR}/debian/${component}.lintian-overrides)
  if(EXISTS ${overrides})
    set(PACKAGE ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    configure_file(${overrides} ${PROJECT_BINARY_DIR}/debian/lintian/${PACKAGE} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/debian/lintian/${PACKAGE}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
  endif()
endforeach()
include(CPack)
