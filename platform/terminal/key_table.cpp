#include "platform/terminal/key_table.h"

#include <array>
#include <cctype>
#include <map>
#include <utility>

namespace platform::key_table {
namespace {

struct SequenceRow {
  std::string_view sequence;
  Binding binding;
};

// Sequences that terminals send, whatever their terminfo entry says. The decoder also takes
// xterm's modifier parameter off a sequence (CSI 1;5D is CSI D with Ctrl) and looks the rest up
// here.
constexpr SequenceRow kSequences[] = {
    // Cursor keys, normal and application mode.
    {"\033[A", {Key::kUp}},
    {"\033OA", {Key::kUp}},
    {"\033[B", {Key::kDown}},
    {"\033OB", {Key::kDown}},
    {"\033[C", {Key::kRight}},
    {"\033OC", {Key::kRight}},
    {"\033[D", {Key::kLeft}},
    {"\033OD", {Key::kLeft}},
    // Editing keys: VT220 numbers, rxvt's Home and End, xterm's letters.
    {"\033[1~", {Key::kHome}},
    {"\033[7~", {Key::kHome}},
    {"\033[H", {Key::kHome}},
    {"\033OH", {Key::kHome}},
    {"\033[4~", {Key::kEnd}},
    {"\033[8~", {Key::kEnd}},
    {"\033[F", {Key::kEnd}},
    {"\033OF", {Key::kEnd}},
    {"\033[2~", {Key::kIns}},
    {"\033[3~", {Key::kDel}},
    // The keypad's 5 with Num Lock off (KP_Begin): xterm's, normal and application mode, and the
    // Linux console's.
    {"\033[E", {Key::kPadCentre}},
    {"\033OE", {Key::kPadCentre}},
    {"\033[G", {Key::kPadCentre}},
    {"\033[5~", {Key::kPgUp}},
    {"\033[6~", {Key::kPgDn}},
    // F1..F5: xterm's SS3 letters, VT220 numbers, the Linux console's CSI [ letters.
    {"\033OP", {Key::kF1}},
    {"\033OQ", {Key::kF2}},
    {"\033OR", {Key::kF3}},
    {"\033OS", {Key::kF4}},
    {"\033[11~", {Key::kF1}},
    {"\033[12~", {Key::kF2}},
    {"\033[13~", {Key::kF3}},
    {"\033[14~", {Key::kF4}},
    {"\033[15~", {Key::kF5}},
    {"\033[[A", {Key::kF1}},
    {"\033[[B", {Key::kF2}},
    {"\033[[C", {Key::kF3}},
    {"\033[[D", {Key::kF4}},
    {"\033[[E", {Key::kF5}},
    {"\033[17~", {Key::kF6}},
    {"\033[18~", {Key::kF7}},
    {"\033[19~", {Key::kF8}},
    {"\033[20~", {Key::kF9}},
    {"\033[21~", {Key::kF10}},
    {"\033[23~", {Key::kF11}},
    {"\033[24~", {Key::kF12}},
    // VT220's F13..F20, which the Linux console and rxvt send for Shift-F3..Shift-F10 (their
    // Shift-F1 and Shift-F2 are F11 and F12, and read as those).
    {"\033[25~", {Key::kF3, kShift}},
    {"\033[26~", {Key::kF4, kShift}},
    {"\033[28~", {Key::kF5, kShift}},
    {"\033[29~", {Key::kF6, kShift}},
    {"\033[31~", {Key::kF7, kShift}},
    {"\033[32~", {Key::kF8, kShift}},
    {"\033[33~", {Key::kF9, kShift}},
    {"\033[34~", {Key::kF10, kShift}},
    // Shift-Tab: back tab, and the Linux console's Meta-Tab.
    {"\033[Z", {Key::kTab, kShift}},
    {"\033\t", {Key::kTab, kShift}},
    // rxvt's cursor keys with Shift and with Ctrl.
    {"\033[a", {Key::kUp, kShift}},
    {"\033[b", {Key::kDown, kShift}},
    {"\033[c", {Key::kRight, kShift}},
    {"\033[d", {Key::kLeft, kShift}},
    {"\033Oa", {Key::kUp, kCtrl}},
    {"\033Ob", {Key::kDown, kCtrl}},
    {"\033Oc", {Key::kRight, kCtrl}},
    {"\033Od", {Key::kLeft, kCtrl}},
};

// The keypad's other keys in application mode, the same in both families.
constexpr SequenceRow kApplicationKeypad[] = {
    {"\033OM", {Key::kEnter}},    {"\033Oj", {Key::kPadStar}},  {"\033Ok", {Key::kPadPlus}},
    {"\033Ol", {Key::kPadComma}}, {"\033Om", {Key::kPadMinus}}, {"\033Oo", {Key::kPadSlash}},
    {"\033OX", {Key::kPadEqual}},
};

// The keypad's digit keys in application mode as DEC's terminals and xterm send them: the digits.
constexpr SequenceRow kDecKeypadDigits[] = {
    {"\033Op", {Key::kPad0}}, {"\033Oq", {Key::kPad1}},   {"\033Or", {Key::kPad2}},
    {"\033Os", {Key::kPad3}}, {"\033Ot", {Key::kPad4}},   {"\033Ou", {Key::kPad5}},
    {"\033Ov", {Key::kPad6}}, {"\033Ow", {Key::kPad7}},   {"\033Ox", {Key::kPad8}},
    {"\033Oy", {Key::kPad9}}, {"\033On", {Key::kPadDot}},
};

// The same codes as rxvt and st send them, with Num Lock off: KP_Insert, KP_End, KP_Down, ...
// KP_Begin (the centre) and KP_Delete, where the digits are in the keys' places (the rxvt-unicode
// entry's ka1 ESC O w, kb2 ESC O u, kc3 ESC O s are Home, the centre and PgDn).
constexpr SequenceRow kRxvtKeypadKeys[] = {
    {"\033Op", {Key::kIns}},   {"\033Oq", {Key::kEnd}},  {"\033Or", {Key::kDown}},
    {"\033Os", {Key::kPgDn}},  {"\033Ot", {Key::kLeft}}, {"\033Ou", {Key::kPadCentre}},
    {"\033Ov", {Key::kRight}}, {"\033Ow", {Key::kHome}}, {"\033Ox", {Key::kUp}},
    {"\033Oy", {Key::kPgUp}},  {"\033On", {Key::kDel}},
};

// The kitty protocol's codes for the keypad's keys, from U+E037 (57399, KP_0) to U+E053
// (57427, KP_BEGIN), with Num Lock on for the digits and off for the cursor keys and the centre.
// KP_EQUAL and KP_SEPARATOR have no PC key.
constexpr char32_t kFirstKeypadCode = 57399;
constexpr std::optional<Key> kKeypadCodes[] = {
    Key::kPad0,    Key::kPad1,     Key::kPad2,    Key::kPad3,  Key::kPad4,      Key::kPad5,
    Key::kPad6,    Key::kPad7,     Key::kPad8,    Key::kPad9,  Key::kPadDot,    Key::kPadSlash,
    Key::kPadStar, Key::kPadMinus, Key::kPadPlus, Key::kEnter, std::nullopt,    std::nullopt,
    Key::kLeft,    Key::kRight,    Key::kUp,      Key::kDown,  Key::kPgUp,      Key::kPgDn,
    Key::kHome,    Key::kEnd,      Key::kIns,     Key::kDel,   Key::kPadCentre,
};
// The kitty protocol's functional keys take U+E000 (57344) onwards; the last it names is
// ISO_LEVEL5_SHIFT, 57454.
constexpr char32_t kFirstFunctionalCode = 57344;
constexpr char32_t kLastFunctionalCode = 57454;

struct CapabilityRow {
  std::string_view capability;
  Binding binding;
};

// Terminfo's key capabilities other than the function keys. kfnd and kslt are the Find and
// Select keys, which sit where Home and End are on a PC keypad.
constexpr CapabilityRow kCapabilities[] = {
    {"kcuu1", {Key::kUp}},          {"kcud1", {Key::kDown}},        {"kcub1", {Key::kLeft}},
    {"kcuf1", {Key::kRight}},       {"khome", {Key::kHome}},        {"kfnd", {Key::kHome}},
    {"kend", {Key::kEnd}},          {"kslt", {Key::kEnd}},          {"kpp", {Key::kPgUp}},
    {"knp", {Key::kPgDn}},          {"kich1", {Key::kIns}},         {"kdch1", {Key::kDel}},
    {"kbs", {Key::kBackspace}},     {"kcbt", {Key::kTab, kShift}},  {"kUP5", {Key::kUp, kCtrl}},
    {"kDN5", {Key::kDown, kCtrl}},  {"kLFT5", {Key::kLeft, kCtrl}}, {"kRIT5", {Key::kRight, kCtrl}},
    {"kHOM5", {Key::kHome, kCtrl}}, {"kEND5", {Key::kEnd, kCtrl}},  {"kPRV5", {Key::kPgUp, kCtrl}},
    {"kNXT5", {Key::kPgDn, kCtrl}}, {"kIC5", {Key::kIns, kCtrl}},   {"kDC5", {Key::kDel, kCtrl}},
};

// Terminfo names function keys kf1 to kf63.
constexpr int kLastFunctionCapability = 63;

// xterm's groups of twelve function key capabilities: kf13..kf24 with Shift, kf25..kf36 with
// Ctrl, and so on.
constexpr Modifiers kXtermFunctionGroups[] = {0,    kShift,       kCtrl, kCtrl | kShift,
                                              kAlt, kAlt | kShift};

Key function_key(int number) {
  return static_cast<Key>(static_cast<int>(Key::kF1) + number - 1);
}

std::optional<int> function_capability_number(std::string_view capability) {
  if (capability.size() < 3 || capability.size() > 4 || capability.substr(0, 2) != "kf")
    return std::nullopt;
  int number = 0;
  for (char c : capability.substr(2)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > kLastFunctionCapability) return std::nullopt;
  return number;
}

std::optional<Binding> function_capability_binding(int number, FunctionKeyLayout layout) {
  if (number <= 12) return Binding{function_key(number)};
  if (layout == FunctionKeyLayout::kVt220) {
    if (number > 20) return std::nullopt;
    return Binding{function_key(number - 10), kShift};
  }
  return Binding{function_key((number - 1) % 12 + 1), kXtermFunctionGroups[(number - 1) / 12]};
}

}  // namespace

KeypadFamily keypad_family(const char* term_name) {
  const std::string_view term = term_name != nullptr ? term_name : "";
  const bool st = term == "st" || term.substr(0, 3) == "st-" || term.substr(0, 6) == "stterm";
  return st || term.substr(0, 4) == "rxvt" ? KeypadFamily::kRxvt : KeypadFamily::kDec;
}

std::optional<Binding> sequence_binding(std::string_view sequence, KeypadFamily family) {
  using Map = std::map<std::string_view, Binding>;
  static const auto by_sequence = [] {
    Map common;
    for (const auto& row : kSequences) common.emplace(row.sequence, row.binding);
    for (const auto& row : kApplicationKeypad) common.emplace(row.sequence, row.binding);
    Map dec = common;
    for (const auto& row : kDecKeypadDigits) dec.emplace(row.sequence, row.binding);
    Map rxvt = common;
    for (const auto& row : kRxvtKeypadKeys) rxvt.emplace(row.sequence, row.binding);
    return std::pair{dec, rxvt};
  }();
  const Map& map = family == KeypadFamily::kRxvt ? by_sequence.second : by_sequence.first;
  auto it = map.find(sequence);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

bool is_application_keypad(std::string_view sequence) {
  for (const auto& row : kApplicationKeypad)
    if (row.sequence == sequence) return true;
  // The rxvt family's keys have the same codes as the digits.
  for (const auto& row : kDecKeypadDigits)
    if (row.sequence == sequence) return true;
  return false;
}

bool is_functional_code(char32_t code) {
  return code >= kFirstFunctionalCode && code <= kLastFunctionalCode;
}

std::optional<Binding> functional_code_binding(char32_t code) {
  if (code < kFirstKeypadCode || code - kFirstKeypadCode >= std::size(kKeypadCodes))
    return std::nullopt;
  if (auto key = kKeypadCodes[code - kFirstKeypadCode]) return Binding{*key};
  return std::nullopt;
}

// Every key alone and with each modifier, and every byte alone and after Esc (Alt with it).
bool is_extended_scan_code(std::uint8_t scan) {
  static const auto extended = [] {
    std::array<bool, 256> codes{};
    auto mark = [&](std::optional<Keystroke> key) {
      if (key && key->chr == 0) codes[key->scan] = true;
    };
    for (int key = 0; key <= static_cast<int>(Key::kPadCentre); ++key)
      for (Modifiers mods : {Modifiers{0}, kShift, kCtrl, kAlt})
        mark(keystroke({static_cast<Key>(key), mods}));
    for (int byte = 0; byte < 0x80; ++byte) {
      mark(byte_keystroke(static_cast<std::uint8_t>(byte), 0));
      mark(byte_keystroke(static_cast<std::uint8_t>(byte), kAlt));
    }
    return codes;
  }();
  return extended[scan];
}

FunctionKeyLayout function_key_layout(std::string_view kf13_sequence) {
  // xterm's kf13 is Shift-F1 and says so with a modifier parameter (CSI 1;2P, or SS3 2P in older
  // entries); a plain VT220 number is the VT220 layout.
  bool has_modifier = kf13_sequence.find(';') != std::string_view::npos ||
                      (kf13_sequence.substr(0, 2) == "\033O" && kf13_sequence.size() > 3);
  return has_modifier ? FunctionKeyLayout::kXterm : FunctionKeyLayout::kVt220;
}

const std::vector<std::string>& capability_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& row : kCapabilities) list.emplace_back(row.capability);
    for (int n = 1; n <= kLastFunctionCapability; ++n) list.push_back("kf" + std::to_string(n));
    return list;
  }();
  return names;
}

std::optional<Binding> capability_binding(std::string_view capability, FunctionKeyLayout layout) {
  for (const auto& row : kCapabilities)
    if (row.capability == capability) return row.binding;
  if (auto number = function_capability_number(capability))
    return function_capability_binding(*number, layout);
  return std::nullopt;
}

}  // namespace platform::key_table
