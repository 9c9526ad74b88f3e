/*
 * Holds the one console pointer that the rest of the program reaches through console(), which
 * aborts when none is installed; install takes no ownership.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
Console* current = nullptr;
}  // namespace

void install(Console* c) {
  current = c;
  if (current != nullptr) current->power_on();
}

bool console_installed() {
  return current != nullptr;
}

Console& console() {
  if (current == nullptr) {
    std::fputs("internal error: no console installed\n", stderr);
    std::abort();
  }
  return *current;
}

}  // namespace platform
