/*
 * Keeps a single process-wide pointer, not owned, which install sets and console() hands out,
 * aborting when there is none.
 */
#include "platform/console/console.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console/console_state.h"

namespace platform {
namespace {
Console* current = nullptr;
}  // namespace

Console::Console() : state_(std::make_unique<State>()) {}

Console::~Console() = default;

void install(Console* c) {
  current = c;
  // Only the machine is reset; the screen, error text and test seams keep their contents.
  if (current != nullptr) current->state().machine = {};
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
