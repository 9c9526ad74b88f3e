// get_int with fuzzed arguments, starting values, failing allocations, cursor and keys on the
// virtual console. Holds: the number stored fits the field's digits and 16 bits; no cell
// outside the field's cells and the one after is written; the result is an exit key of the key
// table, exitkey, with autoexit a digit or '-', or -1 for a width out of range or a failed
// allocation, which draws nothing, reads no key and leaves the number alone; the keys are read
// in order and an exit key read last.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/get_int.h"
#include "tests/fuzz/check.h"
#include "tests/fuzz/field_fuzz.h"

namespace {

using fuzz::check;

constexpr int kMostCells = 79;
constexpr int kTableExits[] = {-119, -117, -81, -80, -73, -72, -15, 9, 10, 13};
constexpr int kTableKeys[] = {-119, -117, -116, -115, -83, -82, -81, -80, -79, -77, -75,
                              -73,  -72,  -71,  -15,  0,   8,   9,   10,  13,  27};

enum class Allocation { works, first_fails, second_fails };

struct Arguments {
  int width = 0, value = 0, clear = 0, beep_sw = 0, exitkey = 0, autoexit = 0;
  Allocation allocation = Allocation::works;
};

bool contains(const auto& codes, int code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

bool width_in_range(int width) {
  return width >= 1 && width <= kMostCells;
}

int blocks_given = 0;
int failing_block = 0;  // 1 or 2, the block whose allocation fails; 0 none

void* allocate(std::size_t count, std::size_t size) {
  return ++blocks_given == failing_block ? nullptr : std::calloc(count, size);
}

// A starting value whose text, sign included, fits the field: the caller's limit.
int fitting(int value, int width) {
  while (static_cast<int>(std::to_string(value).size()) > width) value /= 10;
  return value;
}

Arguments arguments_of(FuzzedDataProvider& data) {
  Arguments a;
  a.width = data.ConsumeBool() ? data.ConsumeIntegralInRange(1, 6)
                               : data.ConsumeIntegralInRange(-2, kMostCells + 2);
  a.clear = data.PickValueInArray({0, 1, 2, 7});
  a.beep_sw = data.ConsumeBool();
  a.autoexit = data.ConsumeBool();
  a.exitkey = data.ConsumeBool() ? data.PickValueInArray<int>({0, 13, -59, 'q', '5', -3})
                                 : data.ConsumeIntegral<std::int16_t>();
  a.value = data.ConsumeIntegral<std::int16_t>();
  if (a.clear == 0 && width_in_range(a.width)) a.value = fitting(a.value, a.width);
  a.allocation = data.ConsumeIntegralInRange(0, 15) != 0
                     ? Allocation::works
                     : data.PickValueInArray({Allocation::first_fails, Allocation::second_fails});
  return a;
}

// The numbers a field of width cells can hold: a sign or a digit first, digits after it.
bool fits_the_field(int value, int width) {
  if (value < -32768 || value > 32767) return false;
  if (width >= 5) return true;
  int most = 1;
  for (int i = 0; i < width; ++i) most *= 10;
  return value < most && value > -(most / 10);
}

void check_refused(const fuzz::RecordingConsole& vc, const Arguments& a, std::optional<int> result,
                   int value, int first) {
  check(result == -1, "a width out of range or a failed allocation gives -1");
  check(value == a.value, "a refused entry leaves the number alone");
  check(vc.keys_read().empty(), "a refused entry reads no key");
  fuzz::check_screen(vc, {first, 0});
}

void check_entry(const fuzz::RecordingConsole& vc, const Arguments& a,
                 const std::vector<platform::Keystroke>& script, int result, int value) {
  check(fits_the_field(value, a.width), "the number stored fits the field");
  if (contains(kTableExits, result)) {
    fuzz::check_keys_read(vc, script, result);
  } else if (result == a.exitkey && !contains(kTableKeys, result)) {
    fuzz::check_keys_read(vc, script, result);
  } else {
    check(a.autoexit != 0 && (result == '-' || (result >= '0' && result <= '9')),
          "the result is an exit key, exitkey, or with autoexit a digit or '-'");
    fuzz::check_keys_read(vc, script, std::nullopt);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  fuzz::RecordingConsole vc;
  const int first = fuzz::prepare_screen(vc, provider);
  const Arguments a = arguments_of(provider);
  const auto script = fuzz::script_the_rest(vc, provider);

  blocks_given = 0;
  failing_block = static_cast<int>(a.allocation);
  const kit::get_int_allocator usual = kit::get_int_alloc;
  kit::get_int_alloc = allocate;
  int value = a.value;
  std::optional<int> result;
  fuzz::run_description() = [&] {
    std::fprintf(stderr,
                 "get_int(width %d, value %d, clear %d, beep_sw %d, exitkey %d, autoexit %d) "
                 "in %d columns from cell %d, allocation %d\n",
                 a.width, a.value, a.clear, a.beep_sw, a.exitkey, a.autoexit, vc.columns(), first,
                 static_cast<int>(a.allocation));
    fuzz::print_keys(vc, script);
    if (result) std::fprintf(stderr, "result %d, value %d\n", *result, value);
  };
  result = fuzz::run_reader(
      [&] { return kit::get_int(a.width, &value, a.clear, a.beep_sw, a.exitkey, a.autoexit); });
  fuzz::describe_when_asked();
  kit::get_int_alloc = usual;

  if (!width_in_range(a.width) || a.allocation != Allocation::works) {
    check_refused(vc, a, result, value, first);
    return 0;
  }
  if (result)
    check_entry(vc, a, script, *result, value);
  else
    fuzz::check_keys_read(vc, script, std::nullopt);
  fuzz::check_screen(vc, {first, a.width + 1});
  return 0;
}
