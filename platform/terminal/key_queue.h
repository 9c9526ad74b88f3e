// The keys that came from the terminal and wait to be read, with the rules that keep typeahead
// in bounds: keys come in bursts (reads with pauses shorter than kBurstGap between them), a key
// that waited longer than kStaleAfter goes with the rest of its burst, at most kMostKeysWaiting
// wait, and each burst dropped is announced once. Refusals within one burst sound one error tone.
// Keys age only while the program could answer them: not while tones sound (so that a long
// answer in a paste costs only its overrun), while the window is too small to show the form, or
// while output waits for the terminal to take it. Pure: every time is given by the caller (the
// console's clock).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/keys/keystroke.h"

namespace platform {

class KeyQueue {
 public:
  using Millis = std::chrono::milliseconds;

  static constexpr Millis kStaleAfter{1000};
  static constexpr Millis kBurstGap{100};
  static constexpr std::size_t kMostKeysWaiting = 4096;

  // Bytes were read from the terminal at `at`: after a pause of kBurstGap or more, a new burst.
  void bytes_read(Millis at);
  // A key of the latest read's burst; none of a burst that is being dropped, and once
  // kMostKeysWaiting wait, the rest of the burst is dropped.
  void push(Keystroke key, Millis at);
  // Keys that have waited longer than kStaleAfter by `at`, the time of pauses not counted, go
  // with the rest of their burst.
  void drop_stale(Millis at);

  // Why the program cannot answer keys for a while (tone_starts and tone_ends pause for tones);
  // pauses of different reasons may overlap.
  enum class Pause : std::uint8_t {
    kTone = 1,
    kWindowTooSmall = 2,
    kOutputWaits = 4,
  };
  // From `at` on the keys do not age for this reason, until it is resumed; each is idempotent.
  void pause(Pause why, Millis at);
  void resume(Pause why, Millis at);

  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  // The first key waiting (not empty()); the program answers it from now on.
  Keystroke pop();

  // A tone starts at `at`, answering the key last popped: whether it is to sound. Only the first
  // tone answering the keys of one burst sounds.
  bool tone_starts(Millis at);
  void tone_ends(Millis at);
  // The terminal sent characters that are no key in the latest read's burst: whether their
  // error tone is to sound (once per burst, as for tone_starts).
  bool refusal_sounds();

  // Whether a burst was dropped since the last call, to be announced.
  bool collect_drop_announcement();

 private:
  struct WaitingKey {
    Keystroke key;
    Millis since;  // on the waiting clock
    std::uint64_t burst;
  };

  // The clock that ages waiting keys: time less the time spent in pauses.
  Millis waiting_clock(Millis at) const;
  void drop(std::uint64_t burst);
  void drop_rest_of(std::uint64_t burst);
  bool first_tone_of(std::uint64_t burst);

  std::deque<WaitingKey> keys_;
  Millis last_read_{-kBurstGap};
  std::uint64_t burst_ = 0;
  std::optional<std::uint64_t> dropped_burst_;
  bool drop_unannounced_ = false;
  std::optional<std::uint64_t> answered_burst_;  // of the key popped last
  std::optional<std::uint64_t> toned_burst_;     // whose error tone has sounded
  std::uint8_t pauses_ = 0;                      // the reasons paused now, as bits
  Millis paused_since_{0};                       // when the first of them began
  Millis in_pauses_{0};                          // spent in pauses that have ended
};

}  // namespace platform
