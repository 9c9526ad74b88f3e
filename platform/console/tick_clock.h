// The PC's timer tick, from a monotonic clock. Timer channel 0 runs at kTimerHz and the tick
// count advances once every kPeriodsPerTick of its periods (about 18.2 times a second). Counted
// in whole periods, so that no rounding of the clock moves a tick.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kTimerHz = 1193180;
inline constexpr std::uint64_t kPeriodsPerTick = 65536;

class TickClock {
 public:
  using Nanos = std::chrono::nanoseconds;
  using Millis = std::chrono::milliseconds;
  // The longest one read of the tick count waits for input while the kit counts ticks (the
  // polls for a key wait as KeyWait says). Input ends the wait at once.
  static constexpr Millis kLongestTickWait{5};

  // start: the clock's time when the count was 0.
  explicit TickClock(Nanos start) : start_(start) {}

  // Ticks since the start, at the clock's time now.
  std::uint64_t ticks(Nanos now) const;
  // How long until the next tick, rounded up to whole milliseconds.
  Millis until_next_tick(Nanos now) const;
  // How long a read of the tick count at now waits for input: until the next tick, at most
  // kLongestTickWait.
  Millis tick_wait(Nanos now) const;

 private:
  std::uint64_t periods(Nanos now) const;

  Nanos start_;
};

}  // namespace platform
