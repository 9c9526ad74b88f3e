// What both backends share about keys and time: the quit keys, the timer tick, the key waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/console/tick_clock.h"
#include "platform/keys/key_wait.h"
#include "platform/keys/quit_keys.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// One run of keys given to a fresh QuitKeys. A Keystroke is the scan code and then the character.
struct QuitCase {
  const char* name;
  std::vector<std::pair<Keystroke, int>> keys;  // keystroke, time in ms
  bool quits;                                   // after the last key
};

// The second may be exactly 1000 ms long, but 1001 is too late. A late Ctrl-C counts as a new
// first one: after 0 and 1500, the one at 2000 comes 500 ms later and quits. Another key in
// between does not break the pair.
const QuitCase kQuitCases[] = {
    {"Ctrl-\\", {{{43, 0x1C}, 0}}, true},
    {"one Ctrl-C", {{{46, 3}, 0}}, false},
    {"two within a second", {{{46, 3}, 0}, {{46, 3}, 1000}}, true},
    {"two a second apart and more", {{{46, 3}, 0}, {{46, 3}, 1001}}, false},
    {"the late one starts again", {{{46, 3}, 0}, {{46, 3}, 1500}, {{46, 3}, 2000}}, true},
    {"a key between", {{{46, 3}, 0}, {{30, 'a'}, 100}, {{46, 3}, 200}}, true},
    {"Ctrl-Z stays a key", {{{44, 26}, 0}}, false},
    {"c is not Ctrl-C", {{{46, 'c'}, 0}, {{46, 'c'}, 10}}, false},
};

TEST(QuitKeysTest, CtrlBackslashOrASecondCtrlCWithinASecond) {
  for (const auto& c : kQuitCases) {
    SCOPED_TRACE(c.name);
    QuitKeys watch;
    bool quits = false;
    // Each call overwrites the answer, so the last key's is checked; the earlier keys are still
    // needed, as watch remembers them.
    for (const auto& [key, ms] : c.keys) quits = watch.quits(key, milliseconds{ms});
    EXPECT_EQ(quits, c.quits);
  }
}

// until_next is rounded up to whole milliseconds, so a wait of that length does not end before the
// tick. At 1 s, tick 19 starts at 1043.58 ms, which gives 44 ms.
struct TickCase {
  std::chrono::nanoseconds since_start;
  std::uint64_t ticks;
  milliseconds until_next;
};

// 65536 periods of 1193180 Hz are 54.925 ms: tick n starts at n * 54925.4 us.
const TickCase kTickCases[] = {
    {.since_start = 0ns, .ticks = 0, .until_next = 55ms},
    {.since_start = 54'925'000ns, .ticks = 0, .until_next = 1ms},
    {.since_start = 54'926'000ns, .ticks = 1, .until_next = 55ms},
    {.since_start = 1s, .ticks = 18, .until_next = 44ms},
    {.since_start = 3600s, .ticks = 65543, .until_next = 37ms},
    // Ten years of uptime, still counted exactly.
    {.since_start = 315'360'000s, .ticks = 5'741'596'142, .until_next = 24ms},
};

TEST(TickClockTest, CountsWholeTimerPeriodsFromTheStart) {
  // A start other than zero shows that the clock counts from it.
  const std::chrono::nanoseconds start = 7s;
  TickClock clock(start);
  for (const auto& c : kTickCases) {
    SCOPED_TRACE(c.since_start.count());
    EXPECT_EQ(clock.ticks(start + c.since_start), c.ticks);
    EXPECT_EQ(clock.until_next_tick(start + c.since_start), c.until_next);
  }
}

TEST(KeyWaitTest, WaitsDoubleUpToTheLongestAndAKeyMakesThemShortAgain) {
  KeyWait wait;
  std::vector<milliseconds> waits;
  // After 80 ms, doubling would give 160, so the wait stays at the limit of 100.
  for (int i = 0; i < 7; ++i) waits.push_back(wait.next());
  EXPECT_EQ(waits, (std::vector<milliseconds>{5ms, 10ms, 20ms, 40ms, 80ms, 100ms, 100ms}));
  wait.key_came();
  EXPECT_EQ(wait.next(), 5ms);
}

}  // namespace
}  // namespace platform
