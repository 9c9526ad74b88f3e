/*
 * Fills in the program's short name during static initialisation, from the path of the running
 * executable.
 */
#include "platform/windows/compat/program_name.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

char* name_of_this_program() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // Zero means the call failed and MAX_PATH that the path was cut short, so both take the fixed
  // name.
  std::string stem = length == 0 || length == MAX_PATH
                         ? std::string("appgen")
                         : std::filesystem::path(path).stem().string();
  return strdup(stem.c_str());
}

}  // namespace

char* program_invocation_short_name = name_of_this_program();
