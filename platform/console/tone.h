// A tone the speaker sounded.
#pragma once

#include <cstdint>

namespace platform {

// Its frequency and how many timer ticks it lasted.
struct Tone {
  std::uint32_t hz = 0;
  std::uint32_t ticks = 0;
  bool operator==(const Tone&) const = default;
};

}  // namespace platform
