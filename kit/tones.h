// Tones from the speaker behind timer channel 2, timed by the timer tick count.
//
// Part of appgen's field-entry kit, included as <appgen/kit/tones.h>; on the terminal a tone is
// the terminal's bell. For example: kit::beep(); or kit::sound1(880, 9); (about half a second).
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace kit {

APPGEN_API void beep();      // 500 Hz for 4 ticks
APPGEN_API void shrtbeep();  // 500 Hz for 2 ticks
// A tone of freq Hz (0: silence) for ticks timer ticks, then the speaker off. freq 1 to 18 Hz,
// whose timer divisor does not fit in 16 bits, sounds nothing and only waits.
APPGEN_API void sound1(std::uint16_t freq, std::uint16_t ticks);

}  // namespace kit
