// getcstr with fuzzed arguments, cursor and keys on the virtual console. Holds: the text fits
// the field and its buffer; no cell outside the field's cells and the one after is written; the
// result is an exit key of the mask, the end character, -2 for a field that filled up, or -1
// for a length out of range; the keys are read in order and the last one read ended the field.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/getcstr.h"
#include "tests/fuzz/check.h"
#include "tests/fuzz/field_fuzz.h"

namespace {

using fuzz::check;

constexpr int kLongest = 2000;
constexpr char kGuard = '\x55';

struct Arguments {
  int maxlen, exitmask, endchar, beep_sw, erasekey, stay_sw;
};

bool in_range(int maxlen) {
  return maxlen >= 1 && maxlen <= kLongest;
}

// Mostly short fields, which a script fills; now and then any length, or one out of range.
int maxlen_of(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return data.PickValueInArray({-1, 0, kLongest + 1, -kLongest});
    case 1:
      return data.ConsumeIntegralInRange(1, kLongest);
    default:
      return data.ConsumeIntegralInRange(1, 40);
  }
}

Arguments arguments_of(FuzzedDataProvider& data) {
  Arguments a{};
  a.maxlen = maxlen_of(data);
  a.exitmask = data.ConsumeIntegralInRange(0, 2047);
  a.endchar = data.ConsumeBool() ? data.ConsumeIntegralInRange(1, 127) : 0;
  a.beep_sw = data.ConsumeBool();
  a.erasekey = data.PickValueInArray({0, 1, -1, 2, 5});
  a.stay_sw = data.ConsumeBool();
  return a;
}

// The codes of the exit keys that a mask chooses, as the mask is taken apart: each value, from
// the largest, that is not above what is left of it.
std::vector<int> exit_codes(int mask) {
  struct Exit {
    int value, code;
  };
  constexpr Exit kExits[] = {{1024, -80}, {512, -72}, {256, -77}, {128, -75}, {64, -79}, {32, -71},
                             {16, -15},   {8, 9},     {4, -73},   {2, -81},   {1, 13}};
  std::vector<int> codes;
  for (const Exit& exit : kExits) {
    if (exit.value > mask) continue;
    codes.push_back(exit.code);
    mask -= exit.value;
  }
  return codes;
}

void check_range_error(const fuzz::RecordingConsole& vc, std::optional<int> result, int first,
                       const std::vector<char>& buffer) {
  check(result == -1, "a length out of range gives -1");
  check(vc.keys_read().empty(), "a length out of range reads no key");
  check(std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == kGuard; }),
        "a length out of range leaves the buffer alone");
  fuzz::check_screen(vc, {first, 0});
}

void check_field(const fuzz::RecordingConsole& vc, const Arguments& a,
                 const std::vector<platform::Keystroke>& script, std::optional<int> result,
                 const std::vector<char>& buffer) {
  const char* end = static_cast<const char*>(std::memchr(buffer.data(), '\0', buffer.size()));
  check(end != nullptr, "the text is ended within its buffer");
  const auto length = static_cast<int>(end - buffer.data());
  check(length <= a.maxlen, "the text is no longer than the field");
  if (!result) {
    fuzz::check_keys_read(vc, script, std::nullopt);
    return;
  }
  const std::vector<int> exits = exit_codes(a.exitmask);
  if (std::find(exits.begin(), exits.end(), *result) != exits.end()) {
    fuzz::check_keys_read(vc, script, result);
  } else if (a.endchar != 0 && *result == a.endchar) {
    fuzz::check_keys_read(vc, script, result);
    check(length == a.maxlen || (length > 0 && buffer[length - 1] == a.endchar),
          "the end character is stored last, unless the field was full");
  } else {
    check(*result == -2 && a.stay_sw == 0 && length == a.maxlen,
          "the result is an exit key, the end character or -2 for a full field");
    fuzz::check_keys_read(vc, script, static_cast<unsigned char>(buffer[length - 1]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  fuzz::RecordingConsole vc;
  const int first = fuzz::prepare_screen(vc, provider);
  const Arguments a = arguments_of(provider);
  const auto script = fuzz::script_the_rest(vc, provider);

  // Exactly the room the field needs, so that a write past it is caught.
  std::vector<char> buffer(in_range(a.maxlen) ? a.maxlen + 1 : 8, kGuard);
  std::optional<int> result;
  fuzz::run_description() = [&] {
    std::fprintf(stderr,
                 "getcstr(maxlen %d, exitmask %d, endchar %d, beep_sw %d, erasekey %d, stay_sw %d) "
                 "in %d columns from cell %d\n",
                 a.maxlen, a.exitmask, a.endchar, a.beep_sw, a.erasekey, a.stay_sw, vc.columns(),
                 first);
    fuzz::print_keys(vc, script);
    if (result) std::fprintf(stderr, "result %d\n", *result);
    fuzz::print_text("buffer", std::string_view(buffer.data(), buffer.size()));
  };
  result = fuzz::run_reader([&] {
    return kit::getcstr(a.maxlen, a.exitmask, a.endchar, a.beep_sw, a.erasekey, buffer.data(),
                        a.stay_sw);
  });
  fuzz::describe_when_asked();

  if (!in_range(a.maxlen)) {
    check_range_error(vc, result, first, buffer);
    return 0;
  }
  check_field(vc, a, script, result, buffer);
  fuzz::check_screen(vc, {first, a.maxlen + 1});
  return 0;
}
