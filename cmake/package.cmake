# `cpack -G DEB` in a configured build makes two packages from it:
#   appgen_<version>_<arch>.deb             the program and its manual pages appgen(1), appgen(5)
#   libappgen-kit-dev_<version>_<arch>.deb  the kit's headers, static libraries, CMake package,
#                                           pkg-config files and its manual pages (appgen-kit(3)
#                                           and the pages it links)
# each with its /usr/share/doc/<package>/copyright (Debian's machine-readable format, the licence
# from LICENSE) and changelog.gz; lintian -I --pedantic finds nothing to say of either (no
# overrides). As Debian builds them, with the libraries in the multiarch directory and the
# hardening flags:
#   eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
#   cmake -S . -B build/package -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DAPPGEN_TESTS=OFF
# dpkg-shlibdeps (dpkg-dev) names the program's library dependencies.
find_program(GZIP_PROGRAM gzip REQUIRED)

set(APPGEN_MAINTAINER "Quillmesh network <sysops@quillmesh.example>"
  CACHE STRING "Maintainer named in the Debian packages")
set(APPGEN_KIT_PACKAGE libappgen-kit-dev)

# A file compressed as Debian keeps manual pages and changelogs (no name or time stamp in it).
set(appgen_compressed_files)
function(appgen_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output} for the packages")
  set(appgen_compressed_files ${appgen_compressed_files} ${output} PARENT_SCOPE)
endfunction()

set(APPGEN_PACKAGE_DIR ${PROJECT_BINARY_DIR}/packaging)
appgen_compress(${APPGEN_MANUAL_PAGE} ${APPGEN_PACKAGE_DIR}/appgen.1.gz)
appgen_compress(${APPGEN_FILE_MANUAL_PAGE} ${APPGEN_PACKAGE_DIR}/appgen.5.gz)
set(APPGEN_KIT_PACKAGED_PAGES)
foreach(page ${APPGEN_KIT_MANUAL_PAGE_NAMES})
  appgen_compress(${PROJECT_BINARY_DIR}/man/${page} ${APPGEN_PACKAGE_DIR}/${page}.gz)
  list(APPEND APPGEN_KIT_PACKAGED_PAGES ${APPGEN_PACKAGE_DIR}/${page}.gz)
endforeach()
configure_file(packaging/debian/changelog.in ${APPGEN_PACKAGE_DIR}/changelog @ONLY)
appgen_compress(${APPGEN_PACKAGE_DIR}/changelog ${APPGEN_PACKAGE_DIR}/changelog.gz)
add_custom_target(packaged_files ALL DEPENDS ${appgen_compressed_files})

# The copyright file holds the licence's text as LICENSE has it, below its copyright line, each
# line indented by one blank and an empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ LICENSE licence)
string(REGEX REPLACE "^.*Copyright \\(c\\)[^\n]*\n\n" "" licence "${licence}")
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(APPGEN_LICENCE_TEXT " ${licence}")
configure_file(packaging/debian/copyright.in ${APPGEN_PACKAGE_DIR}/copyright @ONLY)

# Only the packages take these; a plain install takes the plain manual pages and LICENSE.
install(FILES ${APPGEN_PACKAGE_DIR}/appgen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT program_extras EXCLUDE_FROM_ALL)
install(FILES ${APPGEN_PACKAGE_DIR}/appgen.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5
  COMPONENT program_extras EXCLUDE_FROM_ALL)
install(FILES ${APPGEN_KIT_PACKAGED_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
  COMPONENT kit_extras EXCLUDE_FROM_ALL)
# A hub's telnet service without BBS software: systemd's socket and service pair, inetd's line.
install(FILES
  ${PROJECT_SOURCE_DIR}/packaging/examples/appgen-telnet.socket
  ${PROJECT_SOURCE_DIR}/packaging/examples/appgen-telnet@.service
  ${PROJECT_SOURCE_DIR}/packaging/examples/inetd.conf
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/appgen/examples
  COMPONENT program_extras EXCLUDE_FROM_ALL)
foreach(package_component appgen:program_extras ${APPGEN_KIT_PACKAGE}:kit_extras)
  string(REPLACE ":" ";" package_component ${package_component})
  list(GET package_component 0 package)
  list(GET package_component 1 component)
  install(FILES ${APPGEN_PACKAGE_DIR}/copyright ${APPGEN_PACKAGE_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME appgen)
set(CPACK_PACKAGE_VENDOR "Quillmesh network")
# No summary of its own: the synopsis of each package is the first line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program program_extras development kit_extras)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${APPGEN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE appgen)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_APPGEN_PACKAGE_NAME appgen)
set(CPACK_DEBIAN_APPGEN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_APPGEN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_APPGEN_DESCRIPTION "${PROJECT_DESCRIPTION}
The sysop of a bulletin-board system fills in the application to join
the Quillmesh mail network on an emulated 80x25 PC text console in the
terminal: nineteen answers and the hub type, confirmed on a listing, written
as one comma-separated line to a file named after the board, to be zipped and
uploaded to the closest hub.")

# The libraries are static: the package needs what a program linking them needs, ncursesw and
# pkg-config, which the CMake package finds ncursesw with.
set(CPACK_DEBIAN_KIT_DEV_PACKAGE_NAME ${APPGEN_KIT_PACKAGE})
set(CPACK_DEBIAN_KIT_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_KIT_DEV_PACKAGE_DEPENDS "libncurses-dev, pkgconf | pkg-config")
set(CPACK_DEBIAN_KIT_DEV_DESCRIPTION "development files of appgen's field-entry kit on a PC text console
The routines with which appgen reads its form, for C++20 programs of their
own: free text, picture and integer fields on an emulated 80x25 PC text
console, key codes with hooks, the cursor, tones and string conversions. The
console is drawn on the terminal through terminfo, or kept in memory, where a
program tests its screens with scripted keys.
.
This package holds the headers, the static libraries, the CMake package, the
pkg-config modules appgen-kit and appgen-virtual-console, and appgen-kit(3).")

include(CPack)
cpack_add_component_group(appgen)
cpack_add_component_group(kit_dev)
foreach(component program program_extras)
  cpack_add_component(${component} GROUP appgen)
endforeach()
foreach(component development kit_extras)
  cpack_add_component(${component} GROUP kit_dev)
endforeach()
