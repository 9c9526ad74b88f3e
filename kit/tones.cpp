/*
 * Programs timer channel 2 and the speaker gate through the emulated ports, then holds the tone by
 * polling the tick count. sound1 shuts the gate before it returns.
 */
#include "kit/tones.h"

#include "platform/console/bios.h"
#include "platform/console/tick_clock.h"

namespace kit {
namespace {

namespace bios = platform::bios;

constexpr std::uint8_t kChannel2SquareWave = 0xB6;
constexpr std::uint8_t kSpeakerBits = 0x03;

void spkrset(std::uint16_t divisor) {
  // The gate closes first because each byte sent to port 42h takes effect at once, so a
  // half-written divisor would sound a wrong pitch.
  bios::port_out(0x61, static_cast<std::uint8_t>(bios::port_in(0x61) & ~kSpeakerBits));
  bios::port_out(0x43, kChannel2SquareWave);
  if (divisor == 0) return;
  bios::port_out(0x42, bios::low(divisor));
  bios::port_out(0x42, bios::high(divisor));
  bios::port_out(0x61, static_cast<std::uint8_t>(bios::port_in(0x61) | kSpeakerBits));
}

std::uint16_t tick_count() {
  return bios::peek_word(0x40, 0x6C);
}

// Waits until the tick count has moved on ticks times from t.
void wait_ticks(std::uint16_t t, std::uint16_t ticks) {
  // A late poll catches up: with t at 10, a count of 13 satisfies three ticks without further
  // waiting.
  for (std::uint16_t i = 0; i < ticks; ++i) {
    while (tick_count() == t) {
    }
    t = static_cast<std::uint16_t>(t + 1);
  }
}

}  // namespace

void sound1(std::uint16_t freq, std::uint16_t ticks) {
  const std::uint32_t divisor = freq == 0 ? 0 : platform::kTimerHz / freq;
  if (divisor != 0 && divisor <= 0xFFFF) spkrset(static_cast<std::uint16_t>(divisor));
  if (ticks != 0) wait_ticks(tick_count(), ticks);
  spkrset(0);
}

void beep() {
  sound1(500, 4);
}
void shrtbeep() {
  sound1(500, 2);
}

}  // namespace kit
