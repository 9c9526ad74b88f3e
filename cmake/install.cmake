# What `cmake --install` puts under the prefix, by component:
#   program      bin/appgen
#   manual       share/man/man1/appgen.1, share/man/man5/appgen.5, share/man/man3/appgen-kit.3
#                and the kit's pages
#   development  the kit's libraries, its public headers under include/appgen/, the CMake package
#                (find_package(appgen)) and the pkg-config files appgen-kit.pc,
#                appgen-virtual-console.pc and appgen-platform.pc
#   licence      share/doc/appgen/LICENSE
# The Debian packages take these with the compressed manual pages and Debian's copyright and
# changelog files instead of the plain ones (package.cmake).
include(CMakePackageConfigHelpers)

install(TARGETS appgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# With shared libraries, the installed program finds the kit's beside it, wherever the prefix is.
if(BUILD_SHARED_LIBS)
  file(RELATIVE_PATH appgen_bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(appgen PROPERTIES INSTALL_RPATH "$ORIGIN/${appgen_bin_to_lib}")
endif()
# A stripped install (cpack, cmake --install --strip) also drops the compiler's notes that strip
# keeps, as Debian strips its programs.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND [[${CMAKE_STRIP}]] --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:appgen>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
" COMPONENT program)

configure_file(man/appgen.1.in man/appgen.1 @ONLY)
configure_file(man/appgen.5.in man/appgen.5 @ONLY)
set(APPGEN_MANUAL_PAGE ${PROJECT_BINARY_DIR}/man/appgen.1)
set(APPGEN_FILE_MANUAL_PAGE ${PROJECT_BINARY_DIR}/man/appgen.5)
install(FILES ${APPGEN_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
install(FILES ${APPGEN_FILE_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT manual)
# The kit's pages: appgen-kit(3), the overview, and a page for each group of routines in section
# 3appgen (so that getline(3appgen) stands beside the C library's getline(3)).
set(APPGEN_KIT_MANUAL_PAGE_NAMES
  appgen-kit.3
  beep.3appgen
  conio.3appgen
  curget.3appgen
  get_chr.3appgen
  get_int.3appgen
  getcstr.3appgen
  getline.3appgen
  run.3appgen
  strcvt.3appgen
  virtual_console.3appgen
)
set(APPGEN_KIT_MANUAL_PAGES)
foreach(page ${APPGEN_KIT_MANUAL_PAGE_NAMES})
  configure_file(man/${page}.in man/${page} @ONLY)
  list(APPEND APPGEN_KIT_MANUAL_PAGES ${PROJECT_BINARY_DIR}/man/${page})
endforeach()
install(FILES ${APPGEN_KIT_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT manual)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

set(APPGEN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/appgen)
install(TARGETS platform platform_terminal platform_virtual kit appgen_kit appgen_virtual_console
  EXPORT appgenTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    NAMELINK_COMPONENT development)
# A stripped install keeps the libraries' symbols and drops their debugging data and the
# compiler's notes, as Debian strips its libraries; the archives' members get no time stamps.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(library [[$<TARGET_FILE_NAME:platform>]] [[$<TARGET_FILE_NAME:platform_terminal>]]
                    [[$<TARGET_FILE_NAME:platform_virtual>]] [[$<TARGET_FILE_NAME:kit>]])
      execute_process(COMMAND [[${CMAKE_STRIP}]] --strip-debug --remove-section=.comment
        --remove-section=.note --enable-deterministic-archives
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/\${library}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
" COMPONENT development)
install(EXPORT appgenTargets NAMESPACE appgen:: DESTINATION ${APPGEN_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/appgenConfig.cmake.in appgenConfig.cmake
  INSTALL_DESTINATION ${APPGEN_CMAKE_DIR})
write_basic_package_version_file(appgenConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/appgenConfig.cmake ${PROJECT_BINARY_DIR}/appgenConfigVersion.cmake
  DESTINATION ${APPGEN_CMAKE_DIR} COMPONENT development)

# The .pc files find the prefix from where they lie, so they hold wherever --prefix puts them.
file(RELATIVE_PATH APPGEN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(module appgen-kit appgen-virtual-console appgen-platform)
  configure_file(cmake/${module}.pc.in ${module}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT development)
endforeach()

# The public headers, named one by one: a header added to kit/ or platform/ is the library's own
# until it is listed here, and a program on the kit never sees the backends' internals (the key
# decoder, the terminal's I/O, the Windows console) nor the emulated machine's (the BIOS and its
# state, the tests' seams: bios.h, machine.h, console_state.h, file_faults.h). Each public header
# includes only public ones; the install test compiles each on its own. The same set on every
# system (on Windows, platform/terminal/terminal.h is the console backend's interface too), but
# for the console on given descriptors.
set(APPGEN_PUBLIC_HEADERS
  kit/cursor.h
  kit/get_int.h
  kit/getcstr.h
  kit/getline.h
  kit/keys.h
  kit/strcvt.h
  kit/tones.h
  platform/api.h
  platform/console/conio.h
  platform/console/console.h
  platform/charset/cp437.h
  platform/file/file_name.h
  platform/keys/keystroke.h
  platform/charset/locale_charset.h
  platform/run/run.h
  platform/console/screen.h
  platform/console/tone.h
  platform/terminal/terminal.h
  platform/virtual/virtual_console.h
  # Where the headers were in 2.0, each including the one that moved.
  platform/conio.h
  platform/console.h
  platform/cp437.h
  platform/door/door32.h
  platform/door/telnet.h
  platform/file_name.h
  platform/keystroke.h
  platform/locale_charset.h
  platform/run.h
  platform/screen.h
  platform/tone.h
)
# A console on given descriptors is the terminal backend's alone.
if(NOT WIN32)
  list(APPEND APPGEN_PUBLIC_HEADERS
    platform/terminal/byte_filter.h
    platform/terminal/console_endpoint.h)
endif()
install(CODE "
  set(appgen_headers [[${APPGEN_PUBLIC_HEADERS}]])
  set(appgen_header_source [[${PROJECT_SOURCE_DIR}]])
  set(appgen_header_stage [[${PROJECT_BINARY_DIR}/installed-headers]])
  set(appgen_header_destination [[${CMAKE_INSTALL_INCLUDEDIR}/appgen]])
  include([[${PROJECT_SOURCE_DIR}/cmake/install_headers.cmake]])
" COMPONENT development)
