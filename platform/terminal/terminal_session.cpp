/*
 * Turns the current state and one event into the next state and a list of steps, carrying out none
 * of them. What is held is kept in taken_, so a give-back asks only for what was taken and a
 * second frame does not take the screen again. Both change before the step is returned, so
 * kOutputBlocked is answered from the state already moved to.
 */
#include "platform/terminal/terminal_session.h"

namespace platform {

SessionStep TerminalSession::on(SessionEvent event, bool job_control) {
  using enum SessionEvent;
  // Kept in every state, as the first frame and take_again read it later: an answer that comes
  // while stopped is used on the continue.
  if (event == kKeyReportsKnown) key_reports_known_ = true;
  switch (state_) {
    case SessionState::kFound:
      if (event == kStart) {
        state_ = SessionState::kTaken;
        taken_.modes = true;
        return {.take_modes = true, .prepare_for_crash = true};
      }
      if (event == kWayOut || event == kSignal || event == kQuitKeys)
        state_ = SessionState::kGivenBack;
      return {};
    case SessionState::kTaken:
      switch (event) {
        case kFrame:
          if (taken_.screen) return {};
          taken_.screen = true;
          taken_.key_reports = key_reports_known_;
          return {.take_screen = true,
                  .push_key_reports = key_reports_known_,
                  .prepare_for_crash = true};
        case kKeyReportsKnown:
          // Before the screen is taken the push is left to kFrame; once pushed, a repeated answer
          // must not push a second flag, since a give-back asks for one pop.
          if (!taken_.screen || taken_.key_reports) return {};
          taken_.key_reports = true;
          return {.push_key_reports = true, .prepare_for_crash = true};
        case kResize:  // the last row, where the cursor is left, moved
          return {.redraw = true, .prepare_for_crash = true};
        case kRedraw:
          return {.redraw = true};
        case kStopKey:
        case kStopSignal:
          if (!job_control) return {.refuse_key = event == kStopKey};
          return give_back(SessionState::kStopped, false);
        case kContinue:  // stopped from outside: the shell may have put its own modes back
          return {.take_modes = true, .redraw = true, .prepare_for_crash = true};
        case kSignal:
        case kQuitKeys:
        case kWayOut:
          return give_back(SessionState::kGivenBack, true);
        case kCrash:  // a crash's handler cannot wait for input
          return give_back(SessionState::kGivenBack, false);
        case kStart:
        case kOutputBlocked:
          return {};
      }
      return {};
    case SessionState::kStopped:
      switch (event) {
        case kContinue:
          return take_again();
        case kStopKey:
        case kStopSignal:
          return {.stop_process = job_control};
        case kOutputBlocked:  // given back all the same, as far as it went
          // give_back has already emptied taken_, so the modes are asked for outright, and the
          // stop again because this step replaces the rest of the earlier one.
          return {.give_modes_back = true, .stop_process = true};
        case kSignal:
        case kQuitKeys:
        case kWayOut:
          state_ = SessionState::kGivenBack;
          return {};
        default:
          return {};
      }
    case SessionState::kGivenBack:
      if (event == kOutputBlocked) return {.give_modes_back = true};  // no answer from it either
      return {};
  }
  return {};
}

SessionStep TerminalSession::take_again() {
  state_ = SessionState::kTaken;
  // The screen counts as taken even if the stop came before the first frame, so the next kFrame
  // returns an empty step.
  taken_ = {.modes = true, .screen = true, .key_reports = key_reports_known_};
  return {.take_modes = true,
          .take_screen = true,
          .push_key_reports = key_reports_known_,
          .redraw = true,
          .prepare_for_crash = true};
}

// Whatever comes next, a crash from then on has nothing to give back.
SessionStep TerminalSession::give_back(SessionState next, bool await_answer) {
  // Copied before the clearing below, as the step is built from it: stopped before any frame, only
  // the modes are given back, with no screen bytes and no pop.
  const Taken was = taken_;
  state_ = next;
  taken_ = {};
  return {.give_back = was.screen,
          .pop_key_reports = was.key_reports,
          .await_answer = await_answer,
          .give_modes_back = was.modes,
          .stop_process = next == SessionState::kStopped,
          .prepare_for_crash = true};
}

}  // namespace platform
