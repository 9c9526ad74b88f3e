#include "platform/terminal/key_queue.h"

namespace platform {

void KeyQueue::bytes_read(Millis at) {
  if (at - last_read_ >= kBurstGap) ++burst_;
  last_read_ = at;
}

void KeyQueue::push(Keystroke key, Millis at) {
  if (dropped_burst_ == burst_) return;
  if (keys_.size() >= kMostKeysWaiting) {
    drop_rest_of(burst_);
    return;
  }
  keys_.push_back({key, waiting_clock(at), burst_});
}

// Typeahead that waited too long (a paste into a field that refuses most of it) goes, with the
// rest of its burst, so that a key typed after it takes effect soon.
void KeyQueue::drop_stale(Millis at) {
  const Millis now = waiting_clock(at);
  while (!keys_.empty() && now - keys_.front().since > kStaleAfter) drop(keys_.front().burst);
}

Keystroke KeyQueue::pop() {
  const WaitingKey first = keys_.front();
  keys_.pop_front();
  answered_burst_ = first.burst;
  return first.key;
}

// A tone before any key was read answers none: it sounds.
bool KeyQueue::tone_starts(Millis at) {
  pause(Pause::kTone, at);
  return !answered_burst_ || first_tone_of(*answered_burst_);
}

void KeyQueue::tone_ends(Millis at) {
  resume(Pause::kTone, at);
}

void KeyQueue::pause(Pause why, Millis at) {
  if (pauses_ == 0) paused_since_ = at;
  pauses_ |= static_cast<std::uint8_t>(why);
}

// The clock runs again once no reason holds it.
void KeyQueue::resume(Pause why, Millis at) {
  const auto bit = static_cast<std::uint8_t>(why);
  if ((pauses_ & bit) == 0) return;
  pauses_ &= static_cast<std::uint8_t>(~bit);
  if (pauses_ == 0) in_pauses_ += at - paused_since_;
}

bool KeyQueue::refusal_sounds() {
  return first_tone_of(burst_);
}

bool KeyQueue::collect_drop_announcement() {
  const bool unannounced = drop_unannounced_;
  drop_unannounced_ = false;
  return unannounced;
}

KeyQueue::Millis KeyQueue::waiting_clock(Millis at) const {
  const Millis paused_now = pauses_ != 0 ? at - paused_since_ : Millis{0};
  return at - in_pauses_ - paused_now;
}

// The keys of the burst that wait go, and those still to come of it are not queued.
void KeyQueue::drop(std::uint64_t burst) {
  while (!keys_.empty() && keys_.front().burst == burst) keys_.pop_front();
  drop_rest_of(burst);
}

void KeyQueue::drop_rest_of(std::uint64_t burst) {
  if (dropped_burst_ == burst) return;
  dropped_burst_ = burst;
  drop_unannounced_ = true;
}

bool KeyQueue::first_tone_of(std::uint64_t burst) {
  if (toned_burst_ == burst) return false;
  toned_burst_ = burst;
  return true;
}

}  // namespace platform
