# Run by `cmake --install`: copies the public headers of the kit and the platform to
# <prefix>/<includedir>/appgen/kit/ and .../appgen/platform/, with their includes of one another
# written as <appgen/...>. A program then needs only <prefix>/<includedir> to find them, and no
# "kit/" or "platform/" of its own can be taken for the kit's.
#   appgen_headers             the headers, relative to the source tree (kit/..., platform/...)
#   appgen_header_source       the source tree
#   appgen_header_stage        a folder of the build tree for the rewritten copies
#   appgen_header_destination  where under the prefix they go
foreach(header IN LISTS appgen_headers)
  file(READ "${appgen_header_source}/${header}" text)
  string(REGEX REPLACE "#include \"((kit|platform)/[^\"]+)\"" "#include <appgen/\\1>" text
         "${text}")
  set(staged "${appgen_header_stage}/${header}")
  file(WRITE "${staged}" "${text}")
  get_filename_component(folder "${header}" DIRECTORY)
  file(INSTALL "${staged}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${appgen_header_destination}/${folder}")
endforeach()
