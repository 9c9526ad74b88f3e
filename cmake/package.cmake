# `cpack` (or `cpack -G DEB`) in a configured build makes appgen_<version>_<arch>.deb: the program
# and its manual page, compressed as Debian keeps manual pages, with the shared libraries it needs
# named as dependencies (dpkg-shlibdeps, from dpkg-dev).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(APPGEN_PACKAGED_MANUAL_PAGE ${PROJECT_BINARY_DIR}/man/appgen.1.gz)
add_custom_command(OUTPUT ${APPGEN_PACKAGED_MANUAL_PAGE}
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${APPGEN_MANUAL_PAGE} > ${APPGEN_PACKAGED_MANUAL_PAGE}
  DEPENDS ${APPGEN_MANUAL_PAGE}
  COMMENT "Compressing the manual page for the package")
add_custom_target(packaged_manual_page ALL DEPENDS ${APPGEN_PACKAGED_MANUAL_PAGE})
# Only the package takes the compressed page; a plain install takes appgen.1 itself.
install(FILES ${APPGEN_PACKAGED_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT packaged_manual EXCLUDE_FROM_ALL)

set(APPGEN_MAINTAINER "Quillmesh network <sysops@quillmesh.example>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME appgen)
set(CPACK_PACKAGE_VENDOR "Quillmesh network")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program packaged_manual)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${APPGEN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION "The sysop of a bulletin-board system fills in the application to join
the Quillmesh mail network on an emulated 80x25 PC text console in the
terminal: nineteen answers and the hub type, confirmed on a listing, written
as one comma-separated line to a file named after the board, to be zipped and
uploaded to the closest hub.")
include(CPack)
