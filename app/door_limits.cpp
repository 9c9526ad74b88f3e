/*
 * Finds which session limit, idle or time left, ends first, and reports it once the given time is
 * at or past it.
 */
#include "app/door_limits.h"

namespace app {

SessionLimits::SessionLimits(Clock::time_point start, std::optional<Clock::duration> idle,
                             std::optional<Clock::duration> time_left)
    : last_key_(start), idle_(idle) {
  if (time_left) time_up_ = start + *time_left;
}

std::optional<SessionLimits::Ending> SessionLimits::next_ending() const {
  std::optional<Ending> first;
  if (time_up_) first = Ending{*time_up_, Reason::kTimeUp};
  // Strictly earlier, so a tie keeps the time limit: last key at minute 10, idle 5, time up at 15
  // gives kTimeUp.
  if (idle_ && (!first || last_key_ + *idle_ < first->when))
    first = Ending{last_key_ + *idle_, Reason::kIdle};
  return first;
}

std::optional<SessionLimits::Reason> SessionLimits::reached(Clock::time_point now) const {
  std::optional<Ending> first = next_ending();
  if (!first || now < first->when) return std::nullopt;
  return first->reason;
}

}  // namespace app
