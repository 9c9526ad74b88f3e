// The terminal session's transitions, in memory: from each state, each event leads to the next
// state, what is taken then, and the steps the console takes.
#include "platform/terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::SessionEvent;
using platform::SessionState;
using platform::SessionStep;
using platform::Taken;
using platform::TerminalSession;
using enum SessionEvent;

// Checks the terminal session as a pure state machine: events go in, and a state, a set of taken
// things and a step of flags come out, with no terminal involved. Each row of a table names the
// events that bring a fresh session to its starting point, one more event, and the three results
// expected after it. The parameterised test replays the row's first events, sends the last one and
// compares all three results. The rows share no session, so their order does not matter.
struct Event {
  SessionEvent event;
  // Passed along with every event, though the rows set it for stops alone. Without it kStopKey is
  // refused with a step of its own, while kStopSignal yields an empty step.
  bool job_control = false;
};

// The events that lead to a state.
const std::vector<Event> kToTaken = {{kStart}};
// The state stays kTaken after the frame; what changes is that the screen is now taken as well as
// the modes.
const std::vector<Event> kToDrawn = {{kStart}, {kFrame}};
// The frame has to come first: an answer about key reports that arrives before it pushes nothing
// yet.
const std::vector<Event> kToSpeaking = {{kStart}, {kFrame}, {kKeyReportsKnown}};
// The true is essential: without job control the stop key is refused and the session would remain
// in kTaken.
const std::vector<Event> kToStopped = {{kStart}, {kFrame}, {kKeyReportsKnown}, {kStopKey, true}};
const std::vector<Event> kToGivenBack = {{kStart}, {kFrame}, {kWayOut}};

// Members left out are false, so a bare {} in the table's taken column means that nothing is held.
constexpr Taken kModes{.modes = true};
constexpr Taken kScreen{.modes = true, .screen = true};
constexpr Taken kEverything{.modes = true, .screen = true, .key_reports = true};

// The rows fill this by position, so reordering the members would break or change them.
struct Transition {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<Event> before;
  Event event;
  SessionState state;
  Taken taken;
  // Compared as a whole: a flag the row leaves out is expected to be false, not ignored.
  SessionStep step;
};

// Copies the event lists above at start-up, so they must stay defined before it in this file.
const Transition kTransitions[] = {
    {"StartTakesTheModes",
     {},
     {kStart},
     SessionState::kTaken,
     kModes,
     {.take_modes = true, .prepare_for_crash = true}},
    {"TheFirstFrameTakesTheScreen",
     kToTaken,
     {kFrame},
     SessionState::kTaken,
     kScreen,
     {.take_screen = true, .prepare_for_crash = true}},
    {"LaterFramesTakeNothing", kToDrawn, {kFrame}, SessionState::kTaken, kScreen, {}},
    {"TheProtocolAnsweredIsPushed",
     kToDrawn,
     {kKeyReportsKnown},
     SessionState::kTaken,
     kEverything,
     {.push_key_reports = true, .prepare_for_crash = true}},
    {"TheProtocolAnsweredBeforeTheFrameWaitsForIt",
     kToTaken,
     {kKeyReportsKnown},
     SessionState::kTaken,
     kModes,
     {}},
    {"AResizeRedrawsAndMovesTheCrashsLastRow",
     kToDrawn,
     {kResize},
     SessionState::kTaken,
     kScreen,
     {.redraw = true, .prepare_for_crash = true}},
    {"CtrlLRedraws", kToDrawn, {kRedraw}, SessionState::kTaken, kScreen, {.redraw = true}},
    {"AStopWithJobControlGivesEverythingBack",
     kToSpeaking,
     {kStopSignal, true},
     SessionState::kStopped,
     {},
     {.give_back = true,
      .pop_key_reports = true,
      .give_modes_back = true,
      .stop_process = true,
      .prepare_for_crash = true}},
    {"CtrlZWithoutJobControlIsRefused",
     kToSpeaking,
     {kStopKey, false},
     SessionState::kTaken,
     kEverything,
     {.refuse_key = true}},
    {"SigtstpWithoutJobControlIsIgnored",
     kToSpeaking,
     {kStopSignal, false},
     SessionState::kTaken,
     kEverything,
     {}},
    {"AContinueTakesEverythingAgain",
     kToStopped,
     {kContinue},
     SessionState::kTaken,
     kEverything,
     {.take_modes = true,
      .take_screen = true,
      .push_key_reports = true,
      .redraw = true,
      .prepare_for_crash = true}},
    {"AStopWhileStoppedStopsAgain",
     kToStopped,
     {kStopSignal, true},
     SessionState::kStopped,
     {},
     {.stop_process = true}},
    {"AContinueAfterAStopFromOutsideTakesTheModesAgain",
     kToDrawn,
     {kContinue},
     SessionState::kTaken,
     kScreen,
     {.take_modes = true, .redraw = true, .prepare_for_crash = true}},
    {"OutputBlockedOnTheWayToAStopGivesTheModesBackAndStops",
     kToStopped,
     {kOutputBlocked},
     SessionState::kStopped,
     {},
     {.give_modes_back = true, .stop_process = true}},
    {"OutputBlockedOnTheWayOutGivesTheModesBackWithoutWaiting",
     kToGivenBack,
     {kOutputBlocked},
     SessionState::kGivenBack,
     {},
     {.give_modes_back = true}},
    {"OutputBlockedWhileRunningChangesNothing",
     kToDrawn,
     {kOutputBlocked},
     SessionState::kTaken,
     kScreen,
     {}},
    {"ASignalGivesEverythingBackAndTakesInTheAnswer",
     kToSpeaking,
     {kSignal},
     SessionState::kGivenBack,
     {},
     {.give_back = true,
      .pop_key_reports = true,
      .await_answer = true,
      .give_modes_back = true,
      .prepare_for_crash = true}},
    {"TheQuitKeysGiveEverythingBack",
     kToDrawn,
     {kQuitKeys},
     SessionState::kGivenBack,
     {},
     {.give_back = true, .await_answer = true, .give_modes_back = true, .prepare_for_crash = true}},
    {"TheWayOutBeforeTheFirstFrameGivesTheModesBack",
     kToTaken,
     {kWayOut},
     SessionState::kGivenBack,
     {},
     {.await_answer = true, .give_modes_back = true, .prepare_for_crash = true}},
    {"ACrashGivesBackWithoutWaiting",
     kToSpeaking,
     {kCrash},
     SessionState::kGivenBack,
     {},
     {.give_back = true,
      .pop_key_reports = true,
      .give_modes_back = true,
      .prepare_for_crash = true}},
    {"ACrashWhileStoppedHasNothingToGiveBack",
     kToStopped,
     {kCrash},
     SessionState::kStopped,
     {},
     {}},
    {"TheWayOutWhileStoppedHasNothingToGiveBack",
     kToStopped,
     {kWayOut},
     SessionState::kGivenBack,
     {},
     {}},
    {"NothingIsTakenAgainOnceGivenBack", kToGivenBack, {kFrame}, SessionState::kGivenBack, {}, {}},
    {"NorByAContinue", kToGivenBack, {kContinue}, SessionState::kGivenBack, {}, {}},
    {"TheWayOutTwiceGivesBackOnce", kToGivenBack, {kWayOut}, SessionState::kGivenBack, {}, {}},
};

// Lists the set flags for a failure message, such as "{take_modes prepare_for_crash}", or "{}" for
// none. A new flag needs a line here, or two differing steps could print alike.
std::string describe(const SessionStep& s) {
  std::string text;
  auto add = [&](bool on, const char* name) {
    // The std::string is needed because two character pointers cannot be added.
    if (on) text += std::string(text.empty() ? "" : " ") + name;
  };
  add(s.take_modes, "take_modes");
  add(s.take_screen, "take_screen");
  add(s.push_key_reports, "push_key_reports");
  add(s.redraw, "redraw");
  add(s.give_back, "give_back");
  add(s.pop_key_reports, "pop_key_reports");
  add(s.await_answer, "await_answer");
  add(s.give_modes_back, "give_modes_back");
  add(s.stop_process, "stop_process");
  add(s.refuse_key, "refuse_key");
  add(s.prepare_for_crash, "prepare_for_crash");
  return "{" + text + "}";
}

class SessionTransitionTest : public ::testing::TestWithParam<Transition> {};

TEST_P(SessionTransitionTest, LeadsToTheStateAndTheSteps) {
  const Transition& t = GetParam();
  TerminalSession session;
  // The steps returned on the way are dropped; rows of their own check those transitions.
  for (const Event& e : t.before) session.on(e.event, e.job_control);
  SessionStep step = session.on(t.event.event, t.event.job_control);
  // EXPECT rather than ASSERT, so that one run reports a wrong state, taken set and step together.
  EXPECT_EQ(session.state(), t.state);
  EXPECT_EQ(session.taken(), t.taken);
  EXPECT_EQ(step, t.step) << describe(step) << " instead of " << describe(t.step);
}

// Names each test after its row instead of its index, as in
// Events/SessionTransitionTest.LeadsToTheStateAndTheSteps/CtrlLRedraws.
INSTANTIATE_TEST_SUITE_P(Events, SessionTransitionTest, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
