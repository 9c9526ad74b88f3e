// Turns the bytes a terminal sends into PC keystrokes. No I/O: bytes and the time in,
// keystrokes out, so it is tested as tables.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keystroke.h"

namespace platform {

// A key string of the terminal's terminfo entry: capability name ("kcuu1", "kLFT5", ...) and
// the bytes the terminal sends for it.
struct TerminfoKey {
  std::string capability;
  std::string sequence;
};

class KeyDecoder {
 public:
  using Millis = std::chrono::milliseconds;
  static constexpr Millis kEscTimeout{25};

  // The terminal's own key strings, in addition to the common sequences every decoder knows.
  explicit KeyDecoder(const std::vector<TerminfoKey>& terminal_keys = {});

  // Bytes that arrived at time now (monotonic). Complete keystrokes are appended to out.
  void feed(std::string_view bytes, Millis now, std::vector<Keystroke>& out);
  // No byte arrived up to now: a lone Esc becomes Esc once kEscTimeout has passed since it, and
  // an incomplete sequence that stalled is dropped whole.
  void idle(Millis now, std::vector<Keystroke>& out);
  // Whether bytes are held back waiting for more (call idle again within kEscTimeout).
  bool pending() const;

 private:
  // (filled in by the implementation)
};

// The key strings of terminfo entry term (nullptr: $TERM), without disturbing a terminal that
// is in use. Empty when the entry is unknown.
std::vector<TerminfoKey> terminfo_keys(const char* term);

}  // namespace platform
