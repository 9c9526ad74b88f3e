// The key queue in memory: bursts, stale typeahead dropped with its burst and announced once, the
// bound, one error tone per burst, and the time of tones and other pauses not ageing the keys.
#include "platform/terminal/key_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using platform::KeyQueue;
using platform::Keystroke;
using Millis = KeyQueue::Millis;

class KeyQueueTest : public ::testing::Test {
 protected:
  // The characters of text, read at `at` in one read.
  void read(const std::string& text, Millis at) {
    keys_.bytes_read(at);
    for (char c : text) keys_.push(platform::char_key(static_cast<std::uint8_t>(c)), at);
  }
  // What waits, in order.
  std::string waiting() {
    std::string text;
    while (!keys_.empty()) text += static_cast<char>(keys_.pop().chr);
    return text;
  }

  KeyQueue keys_;
};

struct StaleCase {
  const char* name;
  Millis second_read;  // when "de" comes after "abc" came at 0
  Millis looked;       // when the queue drops what has gone stale
  std::string left;
  bool announced;
};

class StaleKeysTest : public KeyQueueTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleKeysTest, GoWithTheirBurstAnnouncedOnce) {
  const StaleCase& c = GetParam();
  read("abc", 0ms);
  read("de", c.second_read);
  keys_.drop_stale(c.looked);
  EXPECT_EQ(keys_.collect_drop_announcement(), c.announced);
  EXPECT_FALSE(keys_.collect_drop_announcement()) << "announced twice";
  EXPECT_EQ(waiting(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StaleKeysTest,
    ::testing::Values(StaleCase{"NoneYet", 50ms, 1000ms, "abcde", false},
                      StaleCase{"OneBurstWholeAlsoItsLaterRead", 50ms, 1001ms, "", true},
                      StaleCase{"TheLaterBurstStays", 500ms, 1400ms, "de", true},
                      StaleCase{"BothBursts", 200ms, 1300ms, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyQueueTest, KeysOfADroppedBurstStillComingAreNotTaken) {
  for (Millis at = 0ms; at <= 1100ms; at += 50ms) read("x", at);  // a paste that goes on
  keys_.drop_stale(1101ms);
  read("y", 1150ms);  // still the paste
  read("f", 1300ms);  // typed after it
  EXPECT_EQ(waiting(), "f");
}

TEST_F(KeyQueueTest, AtMostSoManyWaitAndTheRestOfTheBurstGoesAnnouncedOnce) {
  read(std::string(KeyQueue::kMostKeysWaiting + 10, 'x'), 0ms);
  read("yy", 50ms);
  EXPECT_TRUE(keys_.collect_drop_announcement());
  EXPECT_FALSE(keys_.collect_drop_announcement());
  EXPECT_EQ(waiting(), std::string(KeyQueue::kMostKeysWaiting, 'x'));
  read("z", 200ms);
  EXPECT_FALSE(keys_.collect_drop_announcement());
  EXPECT_EQ(waiting(), "z");
}

// A tone answers the key read last: the first for the keys of a burst sounds, the rest are
// muted; characters refused as they came count for their burst too.
TEST_F(KeyQueueTest, ErrorTonesSoundOncePerBurst) {
  read("abc", 0ms);
  EXPECT_TRUE(keys_.tone_starts(0ms)) << "a tone before any key answers none";
  keys_.tone_ends(110ms);
  keys_.pop();
  EXPECT_TRUE(keys_.tone_starts(120ms));
  keys_.tone_ends(230ms);
  keys_.pop();
  EXPECT_FALSE(keys_.tone_starts(230ms));
  keys_.tone_ends(230ms);
  EXPECT_FALSE(keys_.refusal_sounds()) << "its burst has sounded";
  read("d", 400ms);
  EXPECT_TRUE(keys_.refusal_sounds());
  EXPECT_FALSE(keys_.refusal_sounds());
  keys_.pop();
  keys_.pop();
  EXPECT_FALSE(keys_.tone_starts(410ms)) << "d's burst sounded for its refused characters";
}

// Keys behind tones wait as long as the tones last without growing stale; other time counts.
TEST_F(KeyQueueTest, TheTimeOfTonesDoesNotAgeTheKeys) {
  read("abcd", 0ms);
  keys_.pop();
  for (Millis start : {100ms, 700ms, 1300ms}) {
    keys_.tone_starts(start);
    keys_.drop_stale(start + 500ms);  // also while one sounds
    keys_.tone_ends(start + 500ms);
  }
  keys_.drop_stale(1800ms + 700ms);  // 100 + 100 + 100 + 700 ms outside the tones
  EXPECT_EQ(keys_.size(), 3u);
  keys_.drop_stale(1800ms + 701ms);
  EXPECT_TRUE(keys_.empty());
}

// The window too small, output waiting and tones stop the clock for the keys, also when they
// overlap: it stands still from the first that begins to the last that ends, once.
TEST_F(KeyQueueTest, OverlappingPausesStopTheClockOnce) {
  using Pause = KeyQueue::Pause;
  read("ab", 0ms);
  keys_.pause(Pause::kWindowTooSmall, 100ms);
  keys_.tone_starts(200ms);
  keys_.pause(Pause::kOutputWaits, 300ms);
  keys_.resume(Pause::kWindowTooSmall, 2000ms);
  keys_.pause(Pause::kWindowTooSmall, 2500ms);
  keys_.tone_ends(3000ms);
  keys_.resume(Pause::kWindowTooSmall, 3500ms);
  keys_.resume(Pause::kOutputWaits, 5000ms);
  keys_.resume(Pause::kOutputWaits, 5000ms);  // resumed twice: counted once
  keys_.drop_stale(5900ms);                   // 100 ms before the pauses, 900 after
  EXPECT_EQ(keys_.size(), 2u);
  keys_.drop_stale(5901ms);
  EXPECT_TRUE(keys_.empty());
}

}  // namespace
