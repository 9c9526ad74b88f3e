/*
 * Matches keystrokes against two fixed ones, remembering only when a Ctrl-C last failed to quit.
 */
#include "platform/keys/quit_keys.h"

namespace platform {
namespace {

constexpr Keystroke kCtrlBackslash{43, 0x1C};
constexpr Keystroke kCtrlC{46, 3};

}  // namespace

bool QuitKeys::quits(Keystroke key, Millis now) {
  if (key == kCtrlBackslash) return true;
  if (key != kCtrlC) return false;
  // Exactly 1000 ms apart still quits; 1001 ms restarts the count.
  if (last_ctrl_c_ && now - *last_ctrl_c_ <= kSecondCtrlC) return true;
  last_ctrl_c_ = now;
  return false;
}

}  // namespace platform
