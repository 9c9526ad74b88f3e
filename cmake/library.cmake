# The field-entry kit as a library for other programs. Its headers are included as
# <appgen/kit/...h> and <appgen/platform/...h>, in this build as once installed: the build tree's
# include/appgen/ points at the source folders, so a program written against the installed kit
# builds here unchanged.
include(GNUInstallDirs)

set(APPGEN_BUILD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${APPGEN_BUILD_INCLUDE_DIR}/appgen)
foreach(layer kit platform)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${APPGEN_BUILD_INCLUDE_DIR}/appgen/${layer}
       SYMBOLIC)
endforeach()

target_include_directories(platform PUBLIC
  $<BUILD_INTERFACE:${APPGEN_BUILD_INCLUDE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The headers need C++20 (defaulted comparisons), in every program that includes them.
target_compile_features(platform PUBLIC cxx_std_20)

# Installed names that cannot clash with another library's, and the parts' names in the package:
# appgen::platform, appgen::terminal, appgen::virtual_backend, appgen::kit_routines.
set_target_properties(platform PROPERTIES OUTPUT_NAME appgen_platform)
set_target_properties(platform_terminal PROPERTIES OUTPUT_NAME appgen_terminal EXPORT_NAME terminal)
set_target_properties(platform_virtual PROPERTIES
  OUTPUT_NAME appgen_virtual_console EXPORT_NAME virtual_backend)
set_target_properties(kit PROPERTIES OUTPUT_NAME appgen_kit EXPORT_NAME kit_routines)

# Position-independent, so that the static libraries link into a shared library too; built as
# shared libraries (-DBUILD_SHARED_LIBS=ON) they carry a SONAME of the major version, which
# changes only with the interface.
foreach(library platform platform_terminal platform_virtual kit)
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endforeach()

# What a program gets from the libraries is what the installed headers mark APPGEN_API
# (platform/api.h); everything else is hidden, so a shared library exports that alone.
foreach(library platform platform_terminal platform_virtual kit)
  set_target_properties(${library} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endforeach()

# Pieces of the platform that no installed header shows, used by the kit's routines (the emulated
# BIOS, the timer tick) and by the terminal's backend (the PC key table, the quit keys, the timer
# tick). None holds state (the machine's state is the installed console's, reached through
# Console), so where the libraries are shared and export only what a program calls, each library
# that uses them has them compiled in; where they are static, the platform's holds them.
set(appgen_pieces ${PROJECT_SOURCE_DIR}/platform)
if(BUILD_SHARED_LIBS)
  target_sources(kit PRIVATE ${appgen_pieces}/console/bios.cpp ${appgen_pieces}/console/tick_clock.cpp)
  target_sources(platform_terminal PRIVATE ${appgen_pieces}/keys/pc_key_table.cpp
    ${appgen_pieces}/keys/quit_keys.cpp ${appgen_pieces}/console/tick_clock.cpp)
  # A library that used a hidden piece of another would fail only in the program: here, at once.
  # The linker's list (cmake/exports.map) keeps the standard library's instantiations out.
  set(appgen_exports ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  foreach(library platform platform_terminal platform_virtual kit)
    target_link_options(${library} PRIVATE -Wl,--no-undefined -Wl,--version-script=${appgen_exports})
    set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS ${appgen_exports})
  endforeach()
else()
  target_sources(platform PRIVATE ${appgen_pieces}/console/bios.cpp ${appgen_pieces}/keys/quit_keys.cpp
    ${appgen_pieces}/console/tick_clock.cpp)
endif()

# The three things a program links, the same names as the pkg-config modules':
#   appgen::kit              (appgen-kit)              the kit's routines on the terminal
#   appgen::virtual_console  (appgen-virtual-console)  the kit's routines on the in-memory
#                                                      console, for a program's own tests
#   appgen::platform         (appgen-platform)         the platform alone: the console model
#                                                      and its operations, code page 437, the run
#                                                      contract
add_library(appgen_kit INTERFACE)
target_link_libraries(appgen_kit INTERFACE kit platform_terminal)
set_target_properties(appgen_kit PROPERTIES EXPORT_NAME kit)
add_library(appgen::kit ALIAS appgen_kit)
add_library(appgen_virtual_console INTERFACE)
target_link_libraries(appgen_virtual_console INTERFACE kit platform_virtual)
set_target_properties(appgen_virtual_console PROPERTIES EXPORT_NAME virtual_console)
add_library(appgen::virtual_console ALIAS appgen_virtual_console)
add_library(appgen::platform ALIAS platform)
