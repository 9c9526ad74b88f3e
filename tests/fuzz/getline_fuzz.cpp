// getline with fuzzed arguments, pictures, starting texts, cursor and keys on the virtual
// console. Holds: the text fits the field and its buffer; no cell outside the field's cells and
// the one after is written; the result is an exit key of the key table, exitkey, or with
// autoexit a stored character; the keys are read in order and an exit key read last; an
// integer picture's accepted text has no blank after a non-blank; with clear 2 no exit key ends
// an empty picture field without literals; a text begun empty holds only what its field type
// and picture take.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/getline.h"
#include "tests/fuzz/check.h"
#include "tests/fuzz/field_fuzz.h"

namespace {

using fuzz::check;

constexpr int kMostCells = 79;
constexpr char kGuard = '\x55';
constexpr std::string_view kPictureLetters = "A9XP";
// The key table's exit keys: Ctrl-Home, Ctrl-End, PgDn, Down, PgUp, Up, Shift-Tab, Tab,
// Ctrl-Enter, Enter.
constexpr int kExitKeys[] = {-119, -117, -81, -80, -73, -72, -15, 9, 10, 13};
// Every key of the key table, editing keys and the code 0 included.
constexpr int kTableKeys[] = {-119, -117, -116, -115, -83, -82, -81, -80, -79, -77, -75,
                              -73,  -72,  -71,  -15,  0,   8,   9,   10,  13,  27};

struct Arguments {
  int maxlen = 0;
  char clear = 0;
  int beep_sw = 0, autoexit = 0, upper_sw = 0, exitkey = 0, fieldtype = 0;
  bool has_picture = false;
  std::string picture;
  std::string start;  // the caller's text when clear is 0
};

bool contains(const auto& codes, int code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

bool uses_picture(const Arguments& a) {
  return a.fieldtype > 0;
}

// The field's cells: maxlen (none below 1), in the picture types no more than the picture has.
int cells_of(const Arguments& a) {
  int n = std::clamp(a.maxlen, 0, kMostCells);
  if (uses_picture(a)) n = a.has_picture ? std::min(n, static_cast<int>(a.picture.size())) : 0;
  return n;
}

// A literal the editor stores by itself: not a picture letter, 0x20 to 0x7F, and not at
// position 0 of an integer picture (which is taken as 'X').
bool is_literal(const Arguments& a, int p) {
  const auto c = static_cast<unsigned char>(a.picture[p]);
  if (kPictureLetters.find(static_cast<char>(c)) != std::string_view::npos) return false;
  return c >= 0x20 && c <= 0x7F && !(p == 0 && a.fieldtype == kit::kIntegerPicture);
}

// Mostly picture letters, then literals the editor takes, now and then one it cannot store.
char picture_char(std::uint8_t code) {
  if (code < 128) return kPictureLetters[code % 4];
  if (code < 224) return static_cast<char>(0x20 + code - 128);
  if (code < 240) return static_cast<char>(code - 223);
  return static_cast<char>(0x80 + (code - 240) * 8);
}

int exitkey_of(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return 0;
    case 1:
      return data.ConsumeIntegralInRange(0x20, 0x7F);
    case 2:
      return data.PickValueInArray({-59, -68, -133, -3, 27, 13, -72});
    default:
      return data.ConsumeIntegral<std::int16_t>();
  }
}

// A starting text within the caller's limits: at most the field's cells, each literal at its
// position.
std::string start_of(FuzzedDataProvider& data, const Arguments& a, int cells) {
  std::string text(data.ConsumeIntegralInRange(0, cells), ' ');
  for (int p = 0; p < static_cast<int>(text.size()); ++p) {
    const char byte = static_cast<char>(data.ConsumeIntegralInRange(1, 255));
    text[p] = uses_picture(a) && is_literal(a, p) ? a.picture[p] : byte;
  }
  return text;
}

Arguments arguments_of(FuzzedDataProvider& data) {
  Arguments a;
  a.maxlen = data.ConsumeBool() ? data.ConsumeIntegralInRange(1, 12)
                                : data.ConsumeIntegralInRange(-2, kMostCells);
  a.clear = data.PickValueInArray<char>({0, 1, 2, 'x'});
  a.beep_sw = data.ConsumeBool();
  a.autoexit = data.ConsumeBool();
  a.upper_sw = data.ConsumeBool();
  a.exitkey = exitkey_of(data);
  a.fieldtype = data.ConsumeBool() ? data.PickValueInArray({-1, 0, 1, 2})
                                   : data.ConsumeIntegralInRange(-3, 4);
  a.has_picture = data.ConsumeIntegralInRange(0, 15) != 0;
  a.picture.resize(data.ConsumeIntegralInRange(0, kMostCells + 6));
  for (char& c : a.picture) c = picture_char(data.ConsumeIntegral<std::uint8_t>());
  if (a.clear == 0) a.start = start_of(data, a, cells_of(a));
  return a;
}

bool has_blank_after_non_blank(const char* text) {
  for (int i = 0; text[i] != '\0' && text[i + 1] != '\0'; ++i)
    if (text[i] != ' ' && text[i + 1] == ' ') return true;
  return false;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool in_range(int code, int low, int high) {
  return code >= low && code <= high;
}
bool in(char c, int low, int high) {
  return in_range(static_cast<unsigned char>(c), low, high);
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// In the fixed picture characters keep their positions: each one is what its position takes.
bool fits_fixed_position(const Arguments& a, int p, char c) {
  if (is_literal(a, p)) {
    const char literal = a.picture[p];
    return c == (a.upper_sw != 0 && in(literal, 0x21, 0x7E) ? upper(literal) : literal);
  }
  switch (a.picture[p]) {
    case '9':
      return is_digit(c);
    case 'A':
      return is_letter(c);
    default:
      return in(c, 0x20, 0x7E);
  }
}

// A text begun empty holds only what was stored: characters 0x20 to 0x7F, what the fixed
// picture's positions take, no lower case with upper_sw. (The raw type stores any key's low
// byte, an extended key's too, which upper_sw leaves alone.)
void check_stored_characters(const Arguments& a, const char* text) {
  if (a.fieldtype == kit::kRawText) return;
  for (int p = 0; text[p] != '\0'; ++p) {
    const char c = text[p];
    check(in(c, 0x20, 0x7F), "a stored character is 0x20 to 0x7F");
    if (a.fieldtype == kit::kFixedPicture)
      check(fits_fixed_position(a, p, c), "the fixed picture's positions hold what they take");
    if (a.upper_sw != 0) check(!(c >= 'a' && c <= 'z'), "upper_sw stores no lower case");
  }
}

bool literal_is_exitkey(const Arguments& a, int cells) {
  if (!uses_picture(a)) return false;
  for (int p = 0; p < cells; ++p)
    if (is_literal(a, p) && static_cast<unsigned char>(a.picture[p]) == a.exitkey) return true;
  return false;
}

bool has_literal(const Arguments& a, int cells) {
  if (!uses_picture(a)) return false;
  for (int p = 0; p < cells; ++p)
    if (is_literal(a, p)) return true;
  return false;
}

bool has_blank_literal(const Arguments& a, int cells) {
  for (int p = 0; p < cells; ++p)
    if (is_literal(a, p) && a.picture[p] == ' ') return true;
  return false;
}

void check_result(const fuzz::RecordingConsole& vc, const Arguments& a,
                  const std::vector<platform::Keystroke>& script, int cells, int result,
                  const char* text) {
  if (contains(kExitKeys, result)) {
    fuzz::check_keys_read(vc, script, result);
    // In a picture without literals only typed characters fill the text, and they are written
    // back. (In the free types Right's blank alone makes the text not empty, but is no change.)
    if (a.clear == 2 && cells > 0 && uses_picture(a) && !has_literal(a, cells))
      check(text[0] != '\0', "clear 2 takes no exit key while the field is empty");
    return;
  }
  fuzz::check_keys_read(vc, script, std::nullopt);
  const auto& read = vc.keys_read();
  const bool outside_table = !contains(kTableKeys, result);
  const bool by_exitkey =
      outside_table && result == a.exitkey &&
      (literal_is_exitkey(a, cells) || (!read.empty() && fuzz::key_code(read.back()) == result));
  const bool by_autoexit =
      outside_table && a.autoexit != 0 &&
      (a.fieldtype == kit::kRawText ? (result & 0xFF) != 0 : in_range(result, 0x20, 0x7F));
  check(by_exitkey || by_autoexit,
        "the result is an exit key, exitkey, or with autoexit a character that can be stored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  fuzz::RecordingConsole vc;
  const int first = fuzz::prepare_screen(vc, provider);
  const Arguments a = arguments_of(provider);
  const auto script = fuzz::script_the_rest(vc, provider);

  // Exactly the room the field needs, so that a write or read past it is caught.
  const int cells = cells_of(a);
  std::vector<char> buffer(cells + 1, a.clear == 0 ? '\0' : kGuard);
  std::copy(a.start.begin(), a.start.end(), buffer.begin());
  std::vector<char> picture(a.picture.begin(), a.picture.end());
  picture.push_back('\0');
  const char* picture_arg = a.has_picture ? picture.data() : nullptr;

  std::optional<int> result;
  fuzz::run_description() = [&] {
    std::fprintf(stderr,
                 "getline(maxlen %d, clear %d, beep_sw %d, autoexit %d, upper_sw %d, exitkey %d, "
                 "fieldtype %d) in %d columns from cell %d, %s picture\n",
                 a.maxlen, a.clear, a.beep_sw, a.autoexit, a.upper_sw, a.exitkey, a.fieldtype,
                 vc.columns(), first, a.has_picture ? "a" : "no");
    if (a.has_picture) fuzz::print_text("picture", a.picture);
    fuzz::print_text("starting text", a.start);
    fuzz::print_keys(vc, script);
    if (result) std::fprintf(stderr, "result %d\n", *result);
    fuzz::print_text("buffer", std::string_view(buffer.data(), buffer.size()));
  };
  result = fuzz::run_reader([&] {
    return kit::getline(a.maxlen, buffer.data(), a.clear, a.beep_sw, a.autoexit, a.upper_sw,
                        a.exitkey, a.fieldtype, picture_arg);
  });
  fuzz::describe_when_asked();

  check(std::memchr(buffer.data(), '\0', buffer.size()) != nullptr,
        "the text is no longer than the field");
  if (result) {
    check_result(vc, a, script, cells, *result, buffer.data());
    if (a.fieldtype == kit::kIntegerPicture && !has_blank_literal(a, cells))
      check(!has_blank_after_non_blank(buffer.data()),
            "an integer picture's accepted text has no blank after a non-blank");
  } else {
    fuzz::check_keys_read(vc, script, std::nullopt);
  }
  if (a.clear != 0) check_stored_characters(a, buffer.data());
  fuzz::check_screen(vc, {first, cells + 1});
  return 0;
}
