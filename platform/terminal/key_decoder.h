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

#include "platform/keystroke.h"
#include "platform/terminal/key_table.h"

namespace platform {

// A key string of the terminal's terminfo entry: capability name ("kcuu1", "kLFT5", ...) and
// the bytes the terminal sends for it.
struct TerminfoKey {
  std::string capability;
  std::string sequence;
};

// What the decoder saw besides keys, counted since it was last asked.
struct DecoderNotes {
  // The terminal's answers to a query of its keyboard protocol flags (CSI ? flags u).
  int keyboard_flags_replies = 0;
  // The terminal's answers to a primary device attributes request (CSI ? ... c).
  int device_attributes_replies = 0;
  // Characters typed that code page 437 has no code for, and so no keystroke.
  int refused_characters = 0;
};

class KeyDecoder {
 public:
  using Millis = std::chrono::milliseconds;
  // How long a lone ESC waits for a byte that would make it the start of a sequence.
  static constexpr Millis kEscTimeout{25};
  // How long a sequence that has begun (ESC [ or ESC O) waits for its last byte: a slow link
  // may split a sequence, whose rest must not turn into text.
  static constexpr Millis kSequenceTimeout{500};

  // The terminal's own key strings, in addition to the common sequences every decoder knows.
  explicit KeyDecoder(const std::vector<TerminfoKey>& terminal_keys = {},
                      Millis esc_timeout = kEscTimeout);

  // The Esc timeout that the environment's ESCDELAY asks for, read as ncurses reads it
  // (milliseconds); kEscTimeout when it is unset or no number, clamped to 5..1000 ms.
  static Millis esc_timeout_from(const char* escdelay);

  // Bytes that arrived at time now (monotonic). Complete keystrokes are appended to out.
  void feed(std::string_view bytes, Millis now, std::vector<Keystroke>& out);
  // No byte arrived up to now: a lone Esc becomes Esc once the Esc timeout has passed since it,
  // and a sequence or character that stalled is dropped whole.
  void idle(Millis now, std::vector<Keystroke>& out);
  // Whether bytes are held back waiting for more.
  bool pending() const;
  // When idle must be called to settle the bytes held back (the clock of feed's now); nothing
  // when none are held.
  std::optional<Millis> deadline() const;
  // What was seen besides keys since the last call.
  DecoderNotes take_notes();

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
  static bool is_reply(std::string_view held);
  static bool is_one_sequence(std::string_view bytes);

  void take(std::uint8_t byte, std::vector<Keystroke>& out);
  void start(std::uint8_t byte, std::vector<Keystroke>& out);
  void take_in_sequence(std::uint8_t byte, std::vector<Keystroke>& out);
  void take_in_utf8(std::uint8_t byte, std::vector<Keystroke>& out);
  void finish_sequence(std::uint8_t final_byte, std::vector<Keystroke>& out);
  void note_reply(std::uint8_t final_byte);
  void emit_reported_code(char32_t code, key_table::Modifiers mods, std::vector<Keystroke>& out);
  void emit_character(char32_t codepoint, key_table::Modifiers mods, std::vector<Keystroke>& out);
  Millis settle_time() const;
  void hold(std::uint8_t byte);
  void clear();

  void resolve(std::string_view sequence, std::vector<Keystroke>& out);
  void resolve_csi(std::string_view sequence, std::vector<Keystroke>& out);
  std::optional<Keystroke> resolve_ss3(std::string_view sequence) const;
  std::optional<Keystroke> resolve_modified(std::string_view base, key_table::Modifiers mods) const;
  std::optional<key_table::Binding> lookup(std::string_view sequence) const;

  std::map<std::string, key_table::Binding, std::less<>> terminal_keys_;
  Phase phase_ = Phase::kNone;
  std::string held_;
  bool held_overflow_ = false;
  int utf8_missing_ = 0;
  Millis last_byte_{0};
  Millis esc_timeout_;
  DecoderNotes notes_;
};

// The key strings of terminfo entry term (nullptr: $TERM), without disturbing a terminal that
// is in use. Empty when the entry is unknown.
std::vector<TerminfoKey> terminfo_keys(const char* term);

}  // namespace platform
