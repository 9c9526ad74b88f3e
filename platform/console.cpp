#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
Console* current = nullptr;
}

void Console::log_speaker(std::uint32_t hz, std::uint64_t tick) {
  if (tone_hz_ != 0) tones_.push_back({tone_hz_, static_cast<std::uint32_t>(tick - tone_start_)});
  tone_hz_ = hz;
  tone_start_ = tick;
}

void install(Console* c) {
  current = c;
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
