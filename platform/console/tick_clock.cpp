/*
 * Turns the nanoseconds since start_ into whole timer periods, from which both the tick count and
 * the wait follow; now must not precede start_.
 */
#include "platform/console/tick_clock.h"

#include <algorithm>

namespace platform {

std::uint64_t TickClock::periods(Nanos now) const {
  const auto elapsed = (now - start_).count();
  const auto seconds = static_cast<std::uint64_t>(elapsed / 1'000'000'000);
  const auto nanoseconds = static_cast<std::uint64_t>(elapsed % 1'000'000'000);
  // Multiplying all the nanoseconds by kTimerHz at once would overflow 64 bits after about 4.3
  // hours.
  return seconds * kTimerHz + nanoseconds * kTimerHz / 1'000'000'000;
}

std::uint64_t TickClock::ticks(Nanos now) const {
  return periods(now) / kPeriodsPerTick;
}

TickClock::Millis TickClock::until_next_tick(Nanos now) const {
  const std::uint64_t left = kPeriodsPerTick - periods(now) % kPeriodsPerTick;
  // left is 1 to 65536, so the wait is 1 to 55 ms, never 0.
  return Millis{static_cast<Millis::rep>((left * 1000 + kTimerHz - 1) / kTimerHz)};
}

TickClock::Millis TickClock::tick_wait(Nanos now) const {
  return std::min(kLongestTickWait, until_next_tick(now));
}

}  // namespace platform
