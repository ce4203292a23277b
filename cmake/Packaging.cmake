# The Debian package: `cpack -G DEB` in a build directory makes
# pixkit_<version>_<arch>.deb of everything the build installs (library,
# headers, pkg-config and CMake files, programs, drivers, man pages) under
# /usr. dpkg-shlibdeps finds the run-time dependencies (SDL2, libchafa, X11, the
# C++ run time) from the programs' and the library's links.
set(CPACK_PACKAGE_NAME pixkit)
set(CPACK_PACKAGE_VENDOR "pixkit")
set(CPACK_PACKAGE_CONTACT "pixkit developers <pixkit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "A GIF library (record-level reading and LZW decoding, writing and LZW\n"
  "encoding, error messages, a command-line parser) and the programs built on\n"
  "it: monovue (a Hercules viewer), multivue (a colour viewer on a BGI-style\n"
  "graphics kernel), monosnap and pcscreen (screen dumps) and gifinfo, all\n"
  "running on pixkit's virtual PC, shown in a window or in the terminal.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shared library's shlibs file, and ldconfig run on installing and
# removing.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
