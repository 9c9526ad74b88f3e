#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/charset/cp437.h"
#include "platform/terminal/utf8.h"

namespace platform {
namespace {

using key_table::kAlt;
using key_table::kCtrl;
using key_table::kShift;
using key_table::Modifiers;

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kBel = 0x07;
// The 8-bit string terminator ST, U+009C, is the lead byte 0xC2 and then 0x9C in UTF-8.
constexpr std::uint8_t kC1Lead = 0xC2;
constexpr std::uint8_t kC1StringTerminator = 0x9C;
// X10 and UTF-8 (1005) mouse reports: CSI M, then the button, the column and the row.
constexpr std::string_view kMouseReport = "\033[M";
constexpr int kMouseReportUnits = 3;

constexpr KeyDecoder::Millis kShortestEscTimeout{5};
constexpr KeyDecoder::Millis kLongestEscTimeout{1000};

// A sequence longer than this is no key; the rest of it is still read, so that it is dropped
// whole.
constexpr std::size_t kMaxHeld = 32;
// Larger parameters are no key either, and would overflow.
constexpr int kMaxParameter = 0x10FFFF;

bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

// The byte after ESC that begins a control string: DCS (P), SOS (X), OSC (]), PM (^) or APC
// (_). Their 8-bit forms are the C1 controls of those bytes plus 0x40 (U+0090, U+0098, U+009D,
// U+009E, U+009F), which reach the decoder as UTF-8: a lone byte 0x90 is no character.
bool is_string_introducer(std::uint8_t byte) {
  return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}

bool is_c1_string_introducer(std::uint8_t byte) {
  return byte >= 0x80 && is_string_introducer(static_cast<std::uint8_t>(byte - 0x40));
}

// The 8-bit forms of ESC [ and ESC O, which a terminal set to send C1 controls in eight bits
// begins its key sequences with: CSI (U+009B) and SS3 (U+008F), as UTF-8 or converted from the
// terminal's own character set like the string introducers.
constexpr char32_t kC1Csi = 0x9B;
constexpr char32_t kC1Ss3 = 0x8F;

// ECMA-48's strings hold the format effectors (BS to CR), the printable characters, and here
// UTF-8 text; a terminal sends nothing else in one but its end (BEL, or ESC and a backslash).
// Any other control byte, DEL included, is a key typed (Ctrl-C, Ctrl-Z, Backspace), which must
// act.
bool cannot_belong_to_string(std::uint8_t byte) {
  if (byte == kBel || byte == kEscByte) return false;
  return (byte < 0x20 && !in_range(byte, 0x08, 0x0D)) || byte == 0x7F;
}

bool is_number(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

using Fields = std::vector<std::optional<int>>;

// The numbers of a parameter string such as "1;5" (an empty field is absent, sub-parameters
// after ':' are ignored); nothing when it holds anything else.
std::optional<Fields> parameter_fields(std::string_view params) {
  Fields fields;
  if (params.empty()) return fields;
  for (std::size_t start = 0;;) {
    std::size_t end = params.find(';', start);
    std::string_view field =
        params.substr(start, end == std::string_view::npos ? end : end - start);
    field = field.substr(0, field.find(':'));
    if (field.empty()) {
      fields.push_back(std::nullopt);
    } else {
      if (!is_number(field) || field.size() > 7) return std::nullopt;
      int value = std::stoi(std::string(field));
      if (value > kMaxParameter) return std::nullopt;
      fields.push_back(value);
    }
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::optional<int> field(const Fields& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : std::nullopt;
}

// xterm's modifier parameter: 1 plus a bit each for Shift (1), Alt (2), Ctrl (4) and Meta (8,
// taken as Alt).
Modifiers xterm_modifiers(std::optional<int> parameter) {
  if (!parameter || *parameter < 1) return 0;
  int bits = *parameter - 1;
  Modifiers mods = 0;
  if (bits & 1) mods |= kShift;
  if (bits & (2 | 8)) mods |= kAlt;
  if (bits & 4) mods |= kCtrl;
  return mods;
}

// rxvt ends its editing and function key sequences with $ for Shift, ^ for Ctrl, @ for both.
Modifiers rxvt_modifiers(char final_byte) {
  switch (final_byte) {
    case '$':
      return kShift;
    case '^':
      return kCtrl;
    case '@':
      return kCtrl | kShift;
    default:
      return 0;
  }
}

// Whether byte goes on with the character begun in held. The limits on the second byte keep out
// overlong forms, surrogates and code points beyond U+10FFFF.
bool continues_utf8(std::string_view held, std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) return false;
  if (held.size() != 1) return true;
  switch (static_cast<std::uint8_t>(held[0])) {
    case 0xE0:
      return byte >= 0xA0;
    case 0xED:
      return byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90;
    case 0xF4:
      return byte <= 0x8F;
    default:
      return true;
  }
}

void emit(std::optional<Keystroke> key, std::vector<Keystroke>& out) {
  if (key) out.push_back(*key);
}

void emit_esc(std::vector<Keystroke>& out) {
  emit(key_table::byte_keystroke(kEscByte, 0), out);
}

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<TerminfoKey>& terminal_keys, Millis esc_timeout,
                       key_table::KeypadFamily keypad)
    : keypad_(keypad),
      esc_timeout_(std::clamp(esc_timeout, kShortestEscTimeout, kLongestEscTimeout)) {
  auto layout = key_table::FunctionKeyLayout::kVt220;
  for (const auto& key : terminal_keys)
    if (key.capability == "kf13") layout = key_table::function_key_layout(key.sequence);
  for (const auto& key : terminal_keys) {
    if (!is_one_sequence(key.sequence) || key_table::is_application_keypad(key.sequence)) continue;
    if (auto binding = key_table::capability_binding(key.capability, layout))
      terminal_keys_.emplace(key.sequence, *binding);
  }
}

void KeyDecoder::add_terminal_keys(const std::vector<TerminfoKey>& terminal_keys) {
  for (const auto& key : terminal_keys) {
    if (!is_one_sequence(key.sequence)) continue;
    if (auto binding =
            key_table::capability_binding(key.capability, key_table::FunctionKeyLayout::kVt220))
      terminal_keys_.insert_or_assign(key.sequence, *binding);
  }
}

// As ncurses reads it: the whole value one number (strtol's forms: decimal, 0x hex, 0 octal),
// a negative one ignored.
KeyDecoder::Millis KeyDecoder::esc_timeout_from(const char* escdelay) {
  if (escdelay == nullptr) return kEscTimeout;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(escdelay, &end, 0);
  if (end == escdelay || *end != '\0' || value < 0) return kEscTimeout;
  if (errno == ERANGE || value > kLongestEscTimeout.count()) return kLongestEscTimeout;
  return std::clamp(Millis{value}, kShortestEscTimeout, kLongestEscTimeout);
}

void KeyDecoder::feed(std::string_view bytes, Millis now, std::vector<Keystroke>& out) {
  idle(now, out);
  if (bytes.empty()) return;
  last_byte_ = now;  // already while they are read: a string dropped among them is dropped now
  for (char c : bytes) feed_byte(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::idle(Millis now, std::vector<Keystroke>& out) {
  auto due = deadline();
  if (!due || now < *due) return;
  // What settles by time is no whole key sequence, so an ESC just before it was the Esc key.
  emit_esc_before(out);
  if (phase_ == Phase::kEsc) {
    emit_esc(out);
    clear();
  } else if (phase_ == Phase::kControlStringEsc) {
    // The string ended at an ESC that nothing followed: that ESC is the Esc key.
    end_string_before_esc();
    emit_esc(out);
  } else if (phase_ == Phase::kControlString) {
    settle_control_string(now, out);
  } else if (held_.size() == 2 && !eight_bit_ && (phase_ == Phase::kCsi || phase_ == Phase::kSs3)) {
    // ESC [ or ESC O, and nothing after it: Alt with that key after all.
    emit(key_table::byte_keystroke(static_cast<std::uint8_t>(held_[1]), kAlt), out);
    clear();
  } else {
    drop();
  }
}

// ESC P and the like with nothing after them are Alt with that key; a string that stalled midway
// is dropped, and its rest still swallowed for a while; once that time is up, the rest is over.
void KeyDecoder::settle_control_string(Millis now, std::vector<Keystroke>& out) {
  if (string_dropped_) return clear();
  if (held_.size() == 2) {
    emit(key_table::byte_keystroke(static_cast<std::uint8_t>(held_[1]), kAlt), out);
    return clear();
  }
  drop_string(now);
  // Settled only so late that the wait for its rest is over too.
  if (now >= *deadline()) clear();
}

bool KeyDecoder::pending() const {
  return phase_ != Phase::kNone;
}

std::optional<KeyDecoder::Millis> KeyDecoder::deadline() const {
  if (phase_ == Phase::kNone) return std::nullopt;
  if (phase_ == Phase::kControlString && string_dropped_)
    return std::min(last_byte_ + kDroppedStringPause, string_dropped_at_ + kLongestDroppedString);
  return last_byte_ + settle_time();
}

// A lone ESC may be the Esc key, and waits only briefly; anything begun after it, or a UTF-8
// character begun, is the start of one key whose rest a slow link may still deliver.
// An answer of the terminal waits longest: it was asked for, and comes whatever the link's delay.
KeyDecoder::Millis KeyDecoder::settle_time() const {
  if (phase_ == Phase::kEsc || phase_ == Phase::kControlStringEsc) return esc_timeout_;
  if ((phase_ == Phase::kCsi || phase_ == Phase::kCsiIntermediate) && is_reply(held_))
    return std::max(kReplyTimeout, esc_timeout_);
  return std::max(kSequenceTimeout, esc_timeout_);
}

DecoderNotes KeyDecoder::collect_notes() {
  return std::exchange(notes_, DecoderNotes{});
}

void KeyDecoder::feed_byte(std::uint8_t byte, std::vector<Keystroke>& out) {
  if (ends_the_line_begun(byte)) {
    if (keep_sequences_ && notes_.swallowed.size() < DecoderNotes::kMostKept)
      notes_.swallowed.emplace_back("\n");
    return;
  }
  switch (phase_) {
    case Phase::kNone:
      start(byte, out);
      break;
    case Phase::kUtf8:
      feed_in_utf8(byte, out);
      break;
    case Phase::kControlString:
    case Phase::kControlStringEsc:
      feed_in_control_string(byte, out);
      break;
    case Phase::kMouseReport:
      feed_in_mouse_report(byte, out);
      break;
    case Phase::kDoorwayKey:
      feed_doorway_scan_code(byte, out);
      break;
    default:
      feed_in_sequence(byte, out);
      break;
  }
}

// Whether byte is the LF of a CR LF that is one Enter: the byte right after a CR that was the
// Enter key, soon enough. A Ctrl-J typed later is a key.
bool KeyDecoder::ends_the_line_begun(std::uint8_t byte) {
  const bool begun = std::exchange(line_end_begun_, false);
  return byte == '\n' && begun && last_byte_ - line_end_begun_at_ <= esc_timeout_;
}

void KeyDecoder::start(std::uint8_t byte, std::vector<Keystroke>& out) {
  if (byte == '\r') {
    line_end_begun_ = true;
    line_end_begun_at_ = last_byte_;
  }
  if (byte == kEscByte) {
    phase_ = Phase::kEsc;
    hold(byte);
  } else if (byte == 0 && doorway_) {
    phase_ = Phase::kDoorwayKey;
    hold(byte);
  } else if (byte < 0x80) {
    auto terminal_key = lookup(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    emit(terminal_key ? key_table::keystroke(*terminal_key) : key_table::byte_keystroke(byte, 0),
         out);
  } else if (cp437_) {
    emit_cp437_character(byte, 0, out);
  } else if (int length = utf8_length(byte)) {
    phase_ = Phase::kUtf8;
    utf8_missing_ = length - 1;
    hold(byte);
  } else {
    // It cannot begin a character.
    hold(byte);
    drop();
  }
}

void KeyDecoder::feed_in_utf8(std::uint8_t byte, std::vector<Keystroke>& out) {
  if (!continues_utf8(held_, byte)) {
    // A byte that could only continue a character is part of the malformed one (0x90 there is
    // no DCS).
    const bool continuation = (byte & 0xC0) == 0x80;
    if (continuation) hold(byte);
    drop();
    if (!continuation) start(byte, out);
    return;
  }
  hold(byte);
  if (--utf8_missing_ > 0) return;
  char32_t codepoint = 0;
  utf8_character(held_, codepoint);  // whole: each byte was checked as it came
  // The C1 controls come as characters too, U+0080 to U+009F, from a terminal set to send them
  // in eight bits (or in its own character set, converted).
  if (codepoint < 0x100 && is_c1_string_introducer(static_cast<std::uint8_t>(codepoint)))
    return begin_control_string(true);
  if (codepoint == kC1Csi || codepoint == kC1Ss3) return begin_eight_bit_sequence(codepoint);
  const Modifiers mods = alt_character_ ? kAlt : 0;
  clear();
  emit_character(codepoint, mods, out);
}

// The byte after DoorWay's NUL is the scan code whatever it is (ESC, a byte above 0x7F); one that
// no PC key reports with no character (NUL NUL, 0xFF) is no key.
void KeyDecoder::feed_doorway_scan_code(std::uint8_t byte, std::vector<Keystroke>& out) {
  hold(byte);
  if (!key_table::is_extended_scan_code(byte)) return drop();
  out.push_back(Keystroke{byte, 0});
  clear();
}

void KeyDecoder::emit_cp437_character(std::uint8_t byte, Modifiers mods,
                                      std::vector<Keystroke>& out) {
  emit_character(cp437_glyph(byte), mods, out);
}

// A key reported by its code: a character, or one of the keys the kitty protocol numbers in
// the private use area. Only a report names those keys; the same code typed as text is a
// character like any other.
void KeyDecoder::emit_reported_code(char32_t code, Modifiers mods, std::vector<Keystroke>& out) {
  if (key_table::is_functional_code(code)) {
    if (auto binding = key_table::functional_code_binding(code))
      emit(key_table::keystroke({binding->key, static_cast<Modifiers>(binding->mods | mods)}), out);
    return;
  }
  emit_character(code, mods, out);
}

void KeyDecoder::emit_character(char32_t codepoint, Modifiers mods, std::vector<Keystroke>& out) {
  if (auto key = key_table::codepoint_keystroke(codepoint, mods)) {
    out.push_back(*key);
  } else if (codepoint >= 0x80 && !(mods & (kAlt | kCtrl))) {
    ++notes_.refused_characters;
  }
}

void KeyDecoder::feed_in_sequence(std::uint8_t byte, std::vector<Keystroke>& out) {
  if (byte == kEscByte) {
    emit_esc_before(out);
    if (phase_ == Phase::kEsc) {
      // ESC ESC: rxvt sends Alt with a cursor or function key as ESC before the key's sequence,
      // so the first waits for what the second begins; a third settles the first as Esc.
      esc_before_ = true;
      return;
    }
    // No sequence holds an ESC: one that cuts a sequence short begins the next one.
    drop();
    phase_ = Phase::kEsc;
    hold(byte);
    return;
  }
  if (phase_ == Phase::kEsc && byte >= 0x80 && cp437_) {
    // Alt with a letter of the code page, which no PC key is.
    emit_esc_before(out);
    clear();
    return emit_cp437_character(byte, kAlt, out);
  }
  if (phase_ == Phase::kEsc && utf8_length(byte) > 0) {
    // ESC and a character beyond ASCII: Alt with it, which no PC key is, unless the character
    // is a C1 control that begins a string, which then swallows the ESC too, or a sequence, which
    // is then Alt with its key as ESC before the 7-bit form is.
    emit_esc_before(out);
    clear();
    start(byte, out);
    alt_character_ = true;
    return;
  }
  if (phase_ == Phase::kEsc && begins_control_string(byte)) {
    emit_esc_before(out);
    hold(byte);
    return begin_control_string(false);
  }
  Step step = scan(phase_, held_, byte);
  if (step == Step::kMalformed) {
    // No key goes on with this byte, so the key begun was cut short: what was held is dropped
    // and the byte is a key of its own (Alt-O and then Enter at once must still give Enter).
    emit_esc_before(out);
    drop();
    start(byte, out);
    return;
  }
  hold(byte);
  if (step != Step::kComplete) return;
  if (held_ == kMouseReport && !lookup(held_)) {
    emit_esc_before(out);
    phase_ = Phase::kMouseReport;
    mouse_units_left_ = kMouseReportUnits;
    return;
  }
  finish_sequence(byte, out);
}

// U+009B and U+008F are held as the ESC [ and ESC O they stand for, which every key sequence is
// read from (and so are kept in the notes). Right after an ESC (alt_character_ stays) they are Alt
// with the key they begin, as ESC ESC [ is; the ESC goes with what is no key, as with a string.
void KeyDecoder::begin_eight_bit_sequence(char32_t introducer) {
  held_ = introducer == kC1Csi ? "\033[" : "\033O";
  phase_ = introducer == kC1Csi ? Phase::kCsi : Phase::kSs3;
  utf8_missing_ = 0;
  eight_bit_ = true;
}

// ESC and an introducer begin a control string, unless the terminal sends them for a key (the
// VT52's F1 is ESC P).
bool KeyDecoder::begins_control_string(std::uint8_t byte) const {
  return is_string_introducer(byte) &&
         !lookup(std::string{static_cast<char>(kEscByte), static_cast<char>(byte)});
}

// What is held (ESC and the introducer, or the introducer's character) begins the string.
void KeyDecoder::begin_control_string(bool eight_bit) {
  phase_ = Phase::kControlString;
  eight_bit_ = eight_bit;
  string_last_byte_ = 0;
  string_length_ = held_.size();
}

// A string ends at BEL or ST: ESC and a backslash, or after an 8-bit introducer the 8-bit ST,
// U+009C (0xC2 0x9C; a lone 0x9C in a string begun with ESC may be part of another UTF-8
// character). Any other ESC ends it too, as no string holds one, and begins what follows; so does
// a control byte no string holds, a key typed, which is a key. Its payload is swallowed whatever
// else it holds; one that is dropped (too long, stalled) is swallowed to its end all the same.
void KeyDecoder::feed_in_control_string(std::uint8_t byte, std::vector<Keystroke>& out) {
  if (phase_ == Phase::kControlStringEsc) {
    if (byte == '\\') {
      hold_in_string(byte);
      return end_string();
    }
    end_string_before_esc();
    phase_ = Phase::kEsc;
    hold(kEscByte);
    return feed_in_sequence(byte, out);
  }
  if (cannot_belong_to_string(byte)) {
    cut_string_short();
    return start(byte, out);
  }
  hold_in_string(byte);
  const bool c1_terminator =
      eight_bit_ && string_last_byte_ == kC1Lead && byte == kC1StringTerminator;
  string_last_byte_ = byte;
  if (byte == kEscByte) {
    phase_ = Phase::kControlStringEsc;
  } else if (byte == kBel || c1_terminator) {
    end_string();
  } else if (++string_length_ == kLongestControlString) {
    drop_string(last_byte_);
  }
}

// A dropped string's bytes are no longer held: it was kept (its first bytes) as it was dropped.
void KeyDecoder::hold_in_string(std::uint8_t byte) {
  if (!string_dropped_) hold(byte);
}

void KeyDecoder::end_string() {
  if (string_dropped_)
    clear();
  else
    swallow();
}

// The string held, without the ESC that ended it, is swallowed.
void KeyDecoder::end_string_before_esc() {
  if (string_dropped_) return clear();
  if (!held_overflow_) held_.pop_back();
  swallow();
}

void KeyDecoder::cut_string_short() {
  if (string_dropped_)
    clear();
  else
    drop();
}

void KeyDecoder::drop_string(Millis at) {
  keep(notes_.dropped);
  held_.clear();
  held_overflow_ = false;
  string_dropped_ = true;
  string_dropped_at_ = at;
}

// The three coordinates of a mouse report are a byte each (X10), or a UTF-8 character each where
// the terminal reports in UTF-8 (1005): a byte that may begin a two-byte character is taken with
// the byte after it when that one continues it.
void KeyDecoder::feed_in_mouse_report(std::uint8_t byte, std::vector<Keystroke>& out) {
  if (byte == kEscByte) {
    drop();
    phase_ = Phase::kEsc;
    hold(byte);
    return;
  }
  if (std::exchange(mouse_lead_pending_, false)) {
    if ((byte & 0xC0) == 0x80) {
      hold(byte);
      if (count_mouse_unit()) swallow();
      return;
    }
    if (count_mouse_unit()) {
      swallow();
      return start(byte, out);
    }
  }
  hold(byte);
  if (in_range(byte, 0xC2, 0xDF))
    mouse_lead_pending_ = true;
  else if (count_mouse_unit())
    swallow();
}

bool KeyDecoder::count_mouse_unit() {
  return --mouse_units_left_ == 0;
}

void KeyDecoder::swallow() {
  keep(notes_.swallowed);
  clear();
}

void KeyDecoder::drop() {
  if (!held_.empty()) keep(notes_.dropped);
  clear();
}

void KeyDecoder::keep(std::vector<std::string>& kept) {
  if (keep_sequences_ && kept.size() < DecoderNotes::kMostKept) kept.push_back(held_);
}

// The ESC that came just before the sequence held turned out to be the Esc key.
void KeyDecoder::emit_esc_before(std::vector<Keystroke>& out) {
  if (std::exchange(esc_before_, false)) emit_esc(out);
}

// A key the sequence names (a cursor, editing or function key, the keypad) is Alt with that key
// when an ESC came just before it, as rxvt sends Alt with them; nothing where a PC has no Alt
// form of it, as for any modifier the PC lacks. Before anything else the ESC was the Esc key.
void KeyDecoder::finish_sequence(std::uint8_t final_byte, std::vector<Keystroke>& out) {
  if (is_reply(held_) || is_mouse_report(held_)) {
    emit_esc_before(out);
    if (is_reply(held_)) note_reply(final_byte);
    return swallow();
  }
  std::optional<key_table::Binding> key;
  if (!held_overflow_) key = named_key(held_);
  if (key && (std::exchange(esc_before_, false) || alt_character_))
    key->mods = static_cast<Modifiers>(key->mods | kAlt);
  emit_esc_before(out);
  const std::size_t keys_before = out.size();
  if (key)
    emit(key_table::keystroke(*key), out);
  else if (!held_overflow_)
    resolve_unnamed(held_, out);
  if (out.size() == keys_before)
    drop();
  else
    clear();
}

// The terminal's answers to queries begin CSI ? or, CTerm's, CSI =, which no key report does.
// They are recognised even when too long to hold (a device attributes answer lists many
// features).
bool KeyDecoder::is_reply(std::string_view held) {
  return held.size() >= 3 && held[1] == '[' && (held[2] == '?' || held[2] == '=');
}

// SGR (1006) and urxvt (1015) mouse reports: CSI < b;x;y M or m, and CSI b;x;y M. They are no
// key either way; they are told apart only to be named as what they are.
bool KeyDecoder::is_mouse_report(std::string_view held) {
  if (held.size() < 4 || held[1] != '[') return false;
  const char final_byte = held.back();
  if (held[2] == '<') return final_byte == 'M' || final_byte == 'm';
  return final_byte == 'M' && std::count(held.begin(), held.end(), ';') == 2;
}

void KeyDecoder::note_reply(std::uint8_t final_byte) {
  if (final_byte == 'u') ++notes_.keyboard_flags_replies;
  if (final_byte != 'c') return;
  ++notes_.device_attributes_replies;
  // "CTerm" as its letters' codes, then its version (its first bytes are held whatever its length).
  constexpr std::string_view kCterm = "\033[=67;84;101;114;109";
  const std::string_view rest =
      std::string_view(held_).substr(std::min(held_.size(), kCterm.size()));
  if (held_.starts_with(kCterm) && (rest.empty() || rest[0] == ';' || rest[0] == 'c'))
    ++notes_.cterm_replies;
}

void KeyDecoder::hold(std::uint8_t byte) {
  if (held_.size() < kMaxHeld)
    held_.push_back(static_cast<char>(byte));
  else
    held_overflow_ = true;
}

void KeyDecoder::clear() {
  phase_ = Phase::kNone;
  held_.clear();
  held_overflow_ = false;
  utf8_missing_ = 0;
  eight_bit_ = false;
  alt_character_ = false;
  esc_before_ = false;
  string_length_ = 0;
  string_dropped_ = false;
  mouse_units_left_ = 0;
  mouse_lead_pending_ = false;
}

// ECMA-48: CSI, parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, one final byte
// 0x40..0x7E; SS3 and one final byte (xterm once put a modifier digit before it). Two
// exceptions: the Linux console's ESC [ [ letter, and rxvt's ESC [ number $.
KeyDecoder::Step KeyDecoder::scan(Phase& phase, std::string_view held, std::uint8_t byte) {
  const bool parameter = in_range(byte, 0x30, 0x3F);
  const bool intermediate = in_range(byte, 0x20, 0x2F);
  const bool final_byte = in_range(byte, 0x40, 0x7E);
  switch (phase) {
    case Phase::kEsc:
      if (byte == '[') phase = Phase::kCsi;
      if (byte == 'O') phase = Phase::kSs3;
      return phase == Phase::kEsc ? Step::kComplete : Step::kMore;
    case Phase::kCsi:
      if (byte == '[' && held.size() == 2) {
        phase = Phase::kLinuxFunctionKey;
        return Step::kMore;
      }
      if (parameter) return Step::kMore;
      if (byte == '$' && is_number(held.substr(2))) return Step::kComplete;
      if (intermediate) {
        phase = Phase::kCsiIntermediate;
        return Step::kMore;
      }
      return final_byte ? Step::kComplete : Step::kMalformed;
    case Phase::kCsiIntermediate:
      if (intermediate) return Step::kMore;
      return final_byte ? Step::kComplete : Step::kMalformed;
    case Phase::kLinuxFunctionKey:
      return final_byte ? Step::kComplete : Step::kMalformed;
    case Phase::kSs3:
      if (parameter) return Step::kMore;
      return final_byte ? Step::kComplete : Step::kMalformed;
    default:
      return Step::kMalformed;
  }
}

// A terminal's key string is used only when it is one key as the decoder reads: a control byte,
// or ESC and the rest of one sequence.
bool KeyDecoder::is_one_sequence(std::string_view bytes) {
  if (bytes.size() == 1) {
    auto byte = static_cast<std::uint8_t>(bytes[0]);
    return (byte < 0x20 && byte != kEscByte) || byte == 0x7F;
  }
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != kEscByte) return false;
  Phase phase = Phase::kEsc;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == kEscByte) return false;
    Step step = scan(phase, bytes.substr(0, i), byte);
    if (step == Step::kMalformed) return false;
    if (step == Step::kComplete) return i + 1 == bytes.size();
  }
  return false;
}

std::optional<key_table::Binding> KeyDecoder::lookup(std::string_view sequence) const {
  auto it = terminal_keys_.find(sequence);
  if (it != terminal_keys_.end()) return it->second;
  return key_table::sequence_binding(sequence, keypad_);
}

// The key of a sequence that names one (with xterm's or rxvt's modifiers taken apart); nothing
// for Alt with a character (ESC x) and for the keys reported by their code.
std::optional<key_table::Binding> KeyDecoder::named_key(std::string_view sequence) const {
  if (auto binding = lookup(sequence)) return binding;
  if (sequence.size() == 2) return std::nullopt;
  return sequence[1] == '[' ? csi_key(sequence) : ss3_key(sequence);
}

std::optional<key_table::Binding> KeyDecoder::csi_key(std::string_view sequence) const {
  const char final_byte = sequence.back();
  auto fields = parameter_fields(sequence.substr(2, sequence.size() - 3));
  if (!fields) return std::nullopt;
  const auto number = field(*fields, 0);
  const Modifiers mods = xterm_modifiers(field(*fields, 1));
  switch (final_byte) {
    case '~':
    case '$':
    case '^':
    case '@':
      if (!number || fields->size() > 2) return std::nullopt;
      return modified("\033[" + std::to_string(*number) + "~",
                      static_cast<Modifiers>(mods | rxvt_modifiers(final_byte)));
    case 'u':
      return std::nullopt;
    default: {
      // CSI 1 ; modifiers letter. Some letters are known only in their SS3 form (F1..F4).
      if (fields->size() > 2 || (number && *number != 1)) return std::nullopt;
      std::string csi_form = std::string("\033[") + final_byte;
      return modified(lookup(csi_form) ? csi_form : std::string("\033O") + final_byte, mods);
    }
  }
}

std::optional<key_table::Binding> KeyDecoder::ss3_key(std::string_view sequence) const {
  auto fields = parameter_fields(sequence.substr(2, sequence.size() - 3));
  if (!fields || fields->empty() || fields->size() > 2) return std::nullopt;
  std::optional<int> modifier = field(*fields, 0);
  if (fields->size() == 2) {
    if (modifier && *modifier != 1) return std::nullopt;
    modifier = field(*fields, 1);
  }
  return modified(std::string("\033O") + sequence.back(), xterm_modifiers(modifier));
}

std::optional<key_table::Binding> KeyDecoder::modified(std::string_view base,
                                                       Modifiers mods) const {
  auto binding = lookup(base);
  if (!binding) return std::nullopt;
  return key_table::Binding{binding->key, static_cast<Modifiers>(binding->mods | mods)};
}

// Alt with a character (ESC x), and the keys reported by their code: xterm's modifyOtherKeys
// (CSI 27 ; modifiers ; character ~) and the kitty protocol (CSI code ; modifiers u; a third
// field, the text, is not asked for).
void KeyDecoder::resolve_unnamed(std::string_view sequence, std::vector<Keystroke>& out) {
  if (sequence.size() == 2)
    return emit(key_table::byte_keystroke(static_cast<std::uint8_t>(sequence[1]), kAlt), out);
  if (sequence[1] != '[') return;
  auto fields = parameter_fields(sequence.substr(2, sequence.size() - 3));
  if (!fields) return;
  const auto number = field(*fields, 0);
  const Modifiers mods = xterm_modifiers(field(*fields, 1));
  const char final_byte = sequence.back();
  if (final_byte == '~' && fields->size() == 3 && number == 27 && field(*fields, 2))
    return emit_reported_code(static_cast<char32_t>(*field(*fields, 2)), mods, out);
  if (final_byte == 'u' && number) emit_reported_code(static_cast<char32_t>(*number), mods, out);
}

}  // namespace platform
