#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
Console* current = nullptr;
}

void install(Console* c) { current = c; }

bool console_installed() { return current != nullptr; }

Console& console() {
  if (current == nullptr) {
    std::fputs("internal error: no console installed\n", stderr);
    std::abort();
  }
  return *current;
}

}  // namespace platform
