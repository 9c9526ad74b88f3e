// How long a door's caller may stay: no key for the idle time, or the time the board has left
// them, ends the session. Pure: the times come from the caller, so that a fake clock tests it.
#pragma once

#include <chrono>
#include <optional>

namespace app {

class SessionLimits {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Reason { kIdle, kTimeUp };
  struct Ending {
    Clock::time_point when;
    Reason reason;
  };

  // idle and time_left: none for no such limit.
  SessionLimits(Clock::time_point start, std::optional<Clock::duration> idle,
                std::optional<Clock::duration> time_left);

  void key_came(Clock::time_point now) { last_key_ = now; }
  // The limit that comes first, and when; the time limit where both come at once. None when
  // there is no limit.
  std::optional<Ending> next_ending() const;
  // The limit reached by now, if any.
  std::optional<Reason> reached(Clock::time_point now) const;

 private:
  Clock::time_point last_key_;
  std::optional<Clock::time_point> time_up_;
  std::optional<Clock::duration> idle_;
};

}  // namespace app
