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

#include "platform/keys/keystroke.h"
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
  // The terminal's answers to a primary device attributes request (CSI ? ... c, or CTerm's
  // CSI = ... c).
  int device_attributes_replies = 0;
  // Those of them that name CTerm (SyncTERM and the terminals built on it): CSI = 67;84;101;
  // 114;109 (the letters of "CTerm") and its version.
  int cterm_replies = 0;
  // Characters typed that code page 437 has no code for, and so no keystroke.
  int refused_characters = 0;
  // Only when the decoder keeps them (keep_sequences): what came that was no key, each as it
  // came (its first bytes, for a long one; an 8-bit CSI or SS3 as ESC [ or ESC O), at most
  // kMostKept of each since the last call.
  // Swallowed: a control string, a mouse report, an answer. Dropped: a sequence of no key, cut
  // short or stalled, a byte that begins nothing.
  static constexpr std::size_t kMostKept = 64;
  std::vector<std::string> swallowed;
  std::vector<std::string> dropped;
};

class KeyDecoder {
 public:
  using Millis = std::chrono::milliseconds;
  // How long a lone ESC waits for a byte that would make it the start of a sequence.
  static constexpr Millis kEscTimeout{25};
  // How long a sequence that has begun (ESC [ or ESC O) waits for its last byte: a slow link
  // may split a sequence, whose rest must not turn into text.
  static constexpr Millis kSequenceTimeout{500};
  // How long an answer of the terminal (CSI ?, which no key sends) waits for its last byte.
  static constexpr Millis kReplyTimeout{2000};
  // The longest control string (OSC, DCS, APC, PM, SOS) held; one longer is dropped where it
  // reaches this, and one that stalls for kSequenceTimeout is dropped there. The rest of a
  // dropped string is still swallowed up to its end (BEL or ST), or up to a byte no string holds
  // (a control key typed, which is a key), but no longer than this: once no byte came for
  // kDroppedStringPause, or kLongestDroppedString after it was dropped, what follows is read as
  // keys. A terminal sends its strings in one burst, so their rest comes at once or after a
  // hiccup of the link; a string begun by mistake (Alt-]) or by a hostile caller never holds the
  // keyboard for long, and a control key, Esc or a cursor key ends it at once.
  static constexpr std::size_t kLongestControlString = 4096;
  static constexpr Millis kDroppedStringPause{2000};
  static constexpr Millis kLongestDroppedString{10000};

  // The terminal's own key strings, in addition to the common sequences every decoder knows;
  // keypad: what the keypad's application codes mean on this terminal.
  explicit KeyDecoder(const std::vector<TerminfoKey>& terminal_keys = {},
                      Millis esc_timeout = kEscTimeout,
                      key_table::KeypadFamily keypad = key_table::KeypadFamily::kDec);

  // The Esc timeout that the environment's ESCDELAY asks for, read as ncurses reads it
  // (milliseconds); kEscTimeout when it is unset or no number, clamped to 5..1000 ms.
  static Millis esc_timeout_from(const char* escdelay);

  // Bytes that arrived at time now (monotonic). Complete keystrokes are appended to out.
  // A LF that follows a CR within the Esc timeout is the second half of that Enter: a terminal
  // in newline mode (a VT100 with LNM set, a serial terminal adding a line feed, a telnet
  // client) sends CR LF for one Return, and pasted text ends its lines so.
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
  DecoderNotes collect_notes();
  // The same, left in place.
  const DecoderNotes& notes() const { return notes_; }
  // Whether the notes keep the sequences swallowed and dropped (for a trace of the keys).
  void keep_sequences(bool keep) { keep_sequences_ = keep; }
  // More key strings of the terminal, over those it has (a terminal found to be another kind).
  void add_terminal_keys(const std::vector<TerminfoKey>& terminal_keys);
  // The terminal sends code page 437: each byte from 0x80 up is the character it is there (0x82
  // is é), never part of a UTF-8 character or an 8-bit control.
  void read_cp437(bool cp437) { cp437_ = cp437; }
  // The terminal is in DoorWay mode (CTerm's CSI = 255 h): every key a PC reports with no
  // character comes as NUL and the key's scan code, which may be any byte.
  void read_doorway(bool doorway) { doorway_ = doorway; }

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
    kControlString,     // OSC, DCS, APC, PM or SOS, up to its end
    kControlStringEsc,  // ... and an ESC in it, the start of ST or of what follows the string
    kMouseReport,       // CSI M and its three coordinates, a byte or a UTF-8 character each
    kDoorwayKey,        // in DoorWay mode, NUL: the scan code follows
  };
  enum class Step : std::uint8_t { kMore, kComplete, kMalformed };

  static Step scan(Phase& phase, std::string_view held, std::uint8_t byte);
  static bool is_reply(std::string_view held);
  static bool is_mouse_report(std::string_view held);
  static bool is_one_sequence(std::string_view bytes);

  void feed_byte(std::uint8_t byte, std::vector<Keystroke>& out);
  bool ends_the_line_begun(std::uint8_t byte);
  void start(std::uint8_t byte, std::vector<Keystroke>& out);
  void feed_in_sequence(std::uint8_t byte, std::vector<Keystroke>& out);
  void feed_in_utf8(std::uint8_t byte, std::vector<Keystroke>& out);
  void feed_doorway_scan_code(std::uint8_t byte, std::vector<Keystroke>& out);
  void emit_cp437_character(std::uint8_t byte, key_table::Modifiers mods,
                            std::vector<Keystroke>& out);
  void begin_eight_bit_sequence(char32_t introducer);
  bool begins_control_string(std::uint8_t byte) const;
  void begin_control_string(bool eight_bit);
  void feed_in_control_string(std::uint8_t byte, std::vector<Keystroke>& out);
  void hold_in_string(std::uint8_t byte);
  void end_string();
  void end_string_before_esc();
  void cut_string_short();
  void drop_string(Millis at);
  void settle_control_string(Millis now, std::vector<Keystroke>& out);
  void feed_in_mouse_report(std::uint8_t byte, std::vector<Keystroke>& out);
  bool count_mouse_unit();
  void swallow();
  void drop();
  void keep(std::vector<std::string>& kept);
  void finish_sequence(std::uint8_t final_byte, std::vector<Keystroke>& out);
  void emit_esc_before(std::vector<Keystroke>& out);
  void note_reply(std::uint8_t final_byte);
  void emit_reported_code(char32_t code, key_table::Modifiers mods, std::vector<Keystroke>& out);
  void emit_character(char32_t codepoint, key_table::Modifiers mods, std::vector<Keystroke>& out);
  Millis settle_time() const;
  void hold(std::uint8_t byte);
  void clear();

  std::optional<key_table::Binding> named_key(std::string_view sequence) const;
  std::optional<key_table::Binding> csi_key(std::string_view sequence) const;
  std::optional<key_table::Binding> ss3_key(std::string_view sequence) const;
  std::optional<key_table::Binding> modified(std::string_view base,
                                             key_table::Modifiers mods) const;
  void resolve_unnamed(std::string_view sequence, std::vector<Keystroke>& out);
  std::optional<key_table::Binding> lookup(std::string_view sequence) const;

  std::map<std::string, key_table::Binding, std::less<>> terminal_keys_;
  key_table::KeypadFamily keypad_;
  Phase phase_ = Phase::kNone;
  std::string held_;
  bool held_overflow_ = false;
  std::uint8_t string_last_byte_ = 0;  // in a control string, the byte before this one
  bool alt_character_ = false;         // the UTF-8 character held followed an ESC at once
  bool esc_before_ = false;            // an ESC came just before the ESC that begins what is held
  int utf8_missing_ = 0;
  bool eight_bit_ = false;  // begun by a C1 character: a string ended by the C1 ST too
  std::size_t string_length_ = 0;
  bool string_dropped_ = false;  // the string held was dropped; its rest is swallowed
  Millis string_dropped_at_{0};
  int mouse_units_left_ = 0;
  bool mouse_lead_pending_ = false;  // a coordinate's byte that may begin a UTF-8 character
  bool keep_sequences_ = false;
  bool cp437_ = false;
  bool doorway_ = false;
  Millis last_byte_{0};
  bool line_end_begun_ = false;  // the byte before was a CR, the Enter key
  Millis line_end_begun_at_{0};
  Millis esc_timeout_;
  DecoderNotes notes_;
};

// The key strings of terminfo entry term (nullptr: $TERM), without disturbing a terminal that
// is in use. Empty when the entry is unknown.
std::vector<TerminfoKey> terminfo_keys(const char* term);

}  // namespace platform
