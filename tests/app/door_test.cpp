// The door's own parts: the free names a shared inbox gives, the session's limits on a fake clock,
// the log's line, and two callers of the same board applying one after the other.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/door_limits.h"
#include "app/door_log.h"
#include "app/record.h"
#include "tests/app/form_fixture.h"

namespace {

// A row is the usual name, the number to derive with and the name expected. The number 0 gives the
// usual name back unchanged.
struct NameCase {
  const char* usual;
  int taken;
  // Empty when no name is left to give, which is the case once the number passes
  // app::kMostDerivedNames.
  std::optional<std::string> name;
};

// The tilde and number take their room from the end of the stem, and only as much as they need.
// "MyBBS," has six bytes, so "~1" still fits within eight, "~12" costs it the comma and "~123" the
// "S" too. A short stem such as "," is not padded.
TEST(DerivedFileNameTest, KeepsAtMostEightBytesBeforeTheExtension) {
  const NameCase cases[] = {
      {"MyBBS,.txt", 0, "MyBBS,.txt"},
      {"MyBBS,.txt", 1, "MyBBS,~1.txt"},
      {"MyBBS,.txt", 12, "MyBBS~12.txt"},
      {"MyBBS,.txt", 123, "MyBB~123.txt"},
      {"Quillmes.txt", 1, "Quillm~1.txt"},
      {"Quillmes.txt", 10, "Quill~10.txt"},
      {",.txt", 2, ",~2.txt"},
      {"Quillmes.txt", app::kMostDerivedNames, "Qui~9999.txt"},
      {"Quillmes.txt", app::kMostDerivedNames + 1, std::nullopt},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.usual) + " " + std::to_string(c.taken));
    std::optional<std::string> name = app::derived_file_name(c.usual, c.taken);
    EXPECT_EQ(name, c.name);
    if (name) {
      // Eight bytes of stem and four of ".txt" make twelve.
      EXPECT_LE(name->size(), 12u);
      // Strictly less, so that a terminating null still fits in file2.
      EXPECT_LT(name->size(), sizeof app::Form{}.file2);
    }
  }
}

using app::SessionLimits;
using Clock = SessionLimits::Clock;
using std::chrono::minutes;
using std::chrono::seconds;

struct LimitCase {
  const char* what;
  // An empty limit is one the session does not have.
  std::optional<Clock::duration> idle;
  std::optional<Clock::duration> time_left;
  std::optional<Clock::duration> key_at;  // after the start
  Clock::duration asked_at;               // after the start
  std::optional<SessionLimits::Reason> reached;
};

TEST(SessionLimitsTest, TheFirstLimitToComeEndsTheSession) {
  using Reason = SessionLimits::Reason;
  // Idle time counts from the last key, or from the start when none came: with five minutes
  // allowed and a key at minute 4, minute 8 is still within the limit and minute 9 ends it. A
  // limit is reached at its exact moment, and at a tie kTimeUp is the reason given.
  const LimitCase cases[] = {
      {"no limits", std::nullopt, std::nullopt, std::nullopt, minutes(600), std::nullopt},
      {"idle, not yet", minutes(5), std::nullopt, std::nullopt, seconds(299), std::nullopt},
      {"idle, reached", minutes(5), std::nullopt, std::nullopt, minutes(5), Reason::kIdle},
      {"a key puts idle off", minutes(5), std::nullopt, minutes(4), minutes(8), std::nullopt},
      {"idle after the key", minutes(5), std::nullopt, minutes(4), minutes(9), Reason::kIdle},
      {"time up before idle", minutes(5), minutes(3), std::nullopt, minutes(3), Reason::kTimeUp},
      {"keys do not put time off", minutes(5), minutes(6), minutes(4), minutes(6), Reason::kTimeUp},
      {"idle before time up", minutes(5), minutes(60), std::nullopt, minutes(7), Reason::kIdle},
      {"both at once: the time", minutes(5), minutes(5), std::nullopt, minutes(5), Reason::kTimeUp},
      {"no time left at all", std::nullopt, minutes(0), std::nullopt, seconds(0), Reason::kTimeUp},
  };
  // No real clock is read: every moment is this fixed start plus an offset from the row.
  const Clock::time_point start{};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    SessionLimits limits(start, c.idle, c.time_left);
    if (c.key_at) limits.key_came(start + *c.key_at);
    EXPECT_EQ(limits.reached(start + c.asked_at), c.reached);
    std::optional<SessionLimits::Ending> next = limits.next_ending();
    // An ending is foretold as soon as either limit is set, even when it has not been reached yet.
    EXPECT_EQ(next.has_value(), c.idle || c.time_left);
    if (next && c.reached) {
      EXPECT_EQ(next->reason, *c.reached);
      // The foretold moment must be the earliest one. In "idle before time up" the question comes
      // at minute 7, but the ending is at minute 5, so 4:59 must still give nothing.
      EXPECT_FALSE(limits.reached(next->when - seconds(1)).has_value());
    }
  }
}

TEST(LogLineTest, ShowsWhatTheCallerOrTheBoardGaveEscaped) {
  const std::time_t when = 1798513445;  // 2026-12-29T03:04:05Z
  // Escape, carriage return and line feed come out as visible \x codes, so a handle can neither
  // steer a terminal nor start a second log line.
  EXPECT_EQ(app::log_line(when, {3, "Zed\x1b[2J\r\nforged", 12, ""}, "wrote Zed.txt"),
            "2026-12-29T03:04:05Z node 3 handle \"Zed\\x1b[2J\\x0d\\x0aforged\" record 12: "
            "wrote Zed.txt\n");
  // With an address given and node, handle and record empty, the line names the telnet address in
  // their place.
  EXPECT_EQ(app::log_line(when, {0, "", 0, "127.0.0.1 40000"}, "no file: the caller hung up"),
            "2026-12-29T03:04:05Z telnet from 127.0.0.1 40000: no file: the caller hung up\n");
}

class SharedInboxTest : public FormTest {
 protected:
  // One caller's application, its board named board.
  std::string apply(const char* board) {
    // Each call starts from a cleared form, as a new caller would.
    app::clearstruct(form);
    set(info.BBSName, board);
    set(info.HUB, "Local HUB");
    vc.type(" ");
    app::write_application(form);
    EXPECT_EQ(form.exit_status, 0);
    return form.file2;
  }
};

// The second caller of a board of the same name gets the next free name; the first caller's file
// stays as it was, and a link put at the next name is never followed.
TEST_F(SharedInboxTest, ASecondCallerOfTheSameBoardNeverReplacesTheFirst) {
  // Set once for all three calls, so it has to outlast the clearing in apply.
  form.never_replace = true;
  EXPECT_EQ(apply("Owl"), "Owl,.txt");
  EXPECT_EQ(form.file_name_taken, "");
  // The link dangles: a check that follows links would find "Owl,~1.txt" free, and writing there
  // would create elsewhere.txt.
  std::filesystem::create_symlink(vc.directory() / "elsewhere.txt", vc.directory() / "Owl,~1.txt");
  EXPECT_EQ(apply("Owl Two"), "OwlTwo,.txt");
  EXPECT_EQ(apply("Owl"), "Owl,~2.txt");
  // The name reported is the usual one that was taken, not the "~1" that was passed over as well.
  EXPECT_EQ(form.file_name_taken, "Owl,.txt");
  EXPECT_EQ(vc.file_contents("Owl,.txt"), "0992,Owl,,,,,,,,,,,,,,,,,,,Local HUB");
  EXPECT_EQ(vc.file_contents("Owl,~2.txt"), "0992,Owl,,,,,,,,,,,,,,,,,,,Local HUB");
  EXPECT_FALSE(std::filesystem::exists(vc.directory() / "elsewhere.txt"));
}

}  // namespace
