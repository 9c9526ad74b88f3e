// Turns the bytes a terminal sends into PC keystrokes. No I/O: bytes and the time in,
// keystrokes out, so it is tested as tables.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_table.h"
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
  // Where in a key the bytes held back so far have got to.
  enum class Phase : std::uint8_t {
    kNone,              // nothing held
    kEsc,               // ESC
    kCsi,               // ESC [ and parameter bytes
    kCsiIntermediate,   // ... then intermediate bytes
    kLinuxFunctionKey,  // ESC [ [, which takes one letter more
    kSs3,               // ESC O and parameter bytes
    kUtf8,              // the first bytes of a UTF-8 character
  };
  enum class Step : std::uint8_t { kMore, kComplete, kMalformed };

  static Step scan(Phase& phase, std::string_view held, std::uint8_t byte);
  static bool is_one_sequence(std::string_view bytes);

  void take(std::uint8_t byte, std::vector<Keystroke>& out);
  void start(std::uint8_t byte, std::vector<Keystroke>& out);
  void take_in_sequence(std::uint8_t byte, std::vector<Keystroke>& out);
  void take_in_utf8(std::uint8_t byte, std::vector<Keystroke>& out);
  void hold(std::uint8_t byte);
  void clear();

  std::optional<Keystroke> resolve(std::string_view sequence) const;
  std::optional<Keystroke> resolve_csi(std::string_view sequence) const;
  std::optional<Keystroke> resolve_ss3(std::string_view sequence) const;
  std::optional<Keystroke> resolve_modified(std::string_view base, key_table::Modifiers mods) const;
  std::optional<key_table::Binding> lookup(std::string_view sequence) const;

  std::map<std::string, key_table::Binding, std::less<>> terminal_keys_;
  Phase phase_ = Phase::kNone;
  std::string held_;
  bool held_overflow_ = false;
  int utf8_missing_ = 0;
  Millis last_byte_{0};
};

// The key strings of terminfo entry term (nullptr: $TERM), without disturbing a terminal that
// is in use. Empty when the entry is unknown.
std::vector<TerminfoKey> terminfo_keys(const char* term);

}  // namespace platform
