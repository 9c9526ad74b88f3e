# Run by `cmake --install`: copies the headers of the kit and the platform to
# <prefix>/<includedir>/appgen/kit/ and .../appgen/platform/, with their includes of one another
# written as <appgen/...>. A program then needs only <prefix>/<includedir> to find them, and no
# "kit/" or "platform/" of its own can be taken for the kit's.
#   appgen_header_roots        the source folders, each installed under its own name
#   appgen_header_stage        a folder of the build tree for the rewritten copies
#   appgen_header_destination  where under the prefix they go
foreach(root IN LISTS appgen_header_roots)
  get_filename_component(layer "${root}" NAME)
  file(GLOB_RECURSE headers RELATIVE "${root}" "${root}/*.h")
  foreach(header IN LISTS headers)
    file(READ "${root}/${header}" text)
    string(REGEX REPLACE "#include \"((kit|platform)/[^\"]+)\"" "#include <appgen/\\1>" text
           "${text}")
    set(staged "${appgen_header_stage}/${layer}/${header}")
    file(WRITE "${staged}" "${text}")
    get_filename_component(folder "${layer}/${header}" DIRECTORY)
    file(INSTALL "${staged}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${appgen_header_destination}/${folder}")
  endforeach()
endforeach()
