#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
Console* current = nullptr;
std::uint64_t installs = 0;
}  // namespace

void install(Console* c) {
  current = c;
  ++installs;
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

std::uint64_t installation() {
  return installs;
}

}  // namespace platform
