# What `cmake --install` puts under the prefix, by component:
#   program      bin/appgen
#   manual       share/man/man1/appgen.1
#   development  the kit's static libraries, its headers under include/appgen/, the CMake package
#                (find_package(appgen)) and the pkg-config file appgen-kit.pc
# The Debian package takes the program and the compressed manual page (package.cmake).
include(CMakePackageConfigHelpers)

install(TARGETS appgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

configure_file(man/appgen.1.in man/appgen.1 @ONLY)
set(APPGEN_MANUAL_PAGE ${PROJECT_BINARY_DIR}/man/appgen.1)
install(FILES ${APPGEN_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)

set(APPGEN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/appgen)
install(TARGETS platform platform_terminal platform_virtual kit appgen_kit
  EXPORT appgenTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT appgenTargets NAMESPACE appgen:: DESTINATION ${APPGEN_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/appgenConfig.cmake.in appgenConfig.cmake
  INSTALL_DESTINATION ${APPGEN_CMAKE_DIR})
write_basic_package_version_file(appgenConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/appgenConfig.cmake ${PROJECT_BINARY_DIR}/appgenConfigVersion.cmake
  DESTINATION ${APPGEN_CMAKE_DIR} COMPONENT development)

# The .pc file finds the prefix from where it lies, so it holds wherever --prefix puts it.
file(RELATIVE_PATH APPGEN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/appgen-kit.pc.in appgen-kit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/appgen-kit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# Every header of the kit and the platform, found when installing, so that a header added to
# those folders is installed without a change here.
install(CODE "
  set(appgen_header_roots [[${PROJECT_SOURCE_DIR}/kit;${PROJECT_SOURCE_DIR}/platform]])
  set(appgen_header_stage [[${PROJECT_BINARY_DIR}/installed-headers]])
  set(appgen_header_destination [[${CMAKE_INSTALL_INCLUDEDIR}/appgen]])
  include([[${PROJECT_SOURCE_DIR}/cmake/install_headers.cmake]])
" COMPONENT development)
