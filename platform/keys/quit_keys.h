// The keys that leave the program from any screen, on every backend: Ctrl-\ (43/28), or a
// second Ctrl-C (46/3) within a second of the first, whatever keys came between them. A Ctrl-C
// that quits nothing is the PC's key, which the fields refuse with a tone.
#pragma once

#include <chrono>
#include <optional>

#include "platform/keys/keystroke.h"

namespace platform {

class QuitKeys {
 public:
  using Millis = std::chrono::milliseconds;
  static constexpr Millis kSecondCtrlC{1000};

  // Whether the keystroke, typed at now (any monotonic clock), leaves the program.
  bool quits(Keystroke key, Millis now);

 private:
  std::optional<Millis> last_ctrl_c_;
};

}  // namespace platform
