/*
 * Runs the kit's key readers and its interrupt call against a virtual console. A test queues
 * keystrokes, calls get_chr, checkkey, getkey or gdosint, then compares the result and, where it
 * matters, the tones heard and the keys left over. Hooks are plain functions and can't carry a
 * test's state, so they report through namespace-level variables, which outlive a test and must be
 * reset before use. KitTest puts the default hooks back after each test.
 */
#include "kit/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/bios.h"
#include "platform/virtual/virtual_console.h"
#include "tests/case_name.h"
#include "tests/kit/kit_fixture.h"

namespace {

using platform::Tone;

// One tone of 500 Hz for 4 ticks. Tests compare the whole tone list with it, so a second beep
// fails too.
const std::vector<Tone> kBeep = {{500, 4}};

// ---- get_chr's key codes and filters ----

struct KeyCase {
  int mode;
  const char* keys;  // as KitTest::script takes them
  int code;
  bool beeps;
  friend void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " key \"" << c.keys << '"';
  }
};

const KeyCase kKeyCases[] = {
    // Every key passes in mode 0 (and in any mode but 1 and 2).
    {0, "x", 'x', false},
    {0, "5", '5', false},
    {0, "{Esc}", 27, false},
    {0, "\xC8", 200, false},
    {0, "{Ctrl-A}", 1, false},
    {7, "\xC8", 200, false},
    {-1, ",", ',', false},
    // Extended keys are minus their scan code in every mode, never filtered.
    {0, "{F1}", -59, false},
    {0, "{F10}", -68, false},
    {0, "{Alt-X}", -45, false},
    {0, "{Shift-F1}", -84, false},
    {0, "{Ctrl-Right}", -116, false},
    {0, "{Shift-Tab}", -15, false},
    {1, "{Shift-Tab}", -15, false},
    {2, "{Shift-Tab}", -15, false},
    {2, "{Up}", -72, false},
    {1, "{Del}", -83, false},
    {2, "{F1}", -59, false},
    // Ctrl-C, Ctrl-Break and Ctrl-2 are all -3.
    {0, "{Ctrl-C}", -3, false},
    {0, "{Ctrl-Break}", -3, false},
    {0, "{Ctrl-2}", -3, false},
    {2, "{Ctrl-C}", -3, false},
    // Mode 1: letters and white space.
    {1, "x", 'x', false},
    {1, "A", 'A', false},
    {1, "Z", 'Z', false},
    {1, "z", 'z', false},
    {1, " ", ' ', false},
    {1, "{Tab}", 9, false},
    {1, "{Ctrl-Enter}", 10, false},
    {1, "{Ctrl-K}", 11, false},
    {1, "{Ctrl-L}", 12, false},
    {1, "5", 0, true},
    {1, "@", 0, true},
    {1, "[", 0, true},
    {1, "`", 0, true},
    {1, "|", 0, true},
    {1, "{Esc}", 0, true},
    {1, "{Ctrl-M}", 13, false},
    {1, "{Ctrl-N}", 0, true},
    {1, "\xC8", 0, true},
    // Mode 2: digits and the blank.
    {2, "5", '5', false},
    {2, "0", '0', false},
    {2, "9", '9', false},
    {2, " ", ' ', false},
    {2, "{Tab}", 0, true},
    {2, "x", 0, true},
    {2, "/", 0, true},
    {2, ":", 0, true},
    {2, "{Esc}", 0, true},
    {2, "\xC8", 0, true},
    // Backspace and Enter pass every filter.
    {1, "{Backspace}", 8, false},
    {1, "{Enter}", 13, false},
    {2, "{Backspace}", 8, false},
    {2, "{Enter}", 13, false},
};

class GetChrCodeTest : public KitTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GetChrCodeTest, GivesTheKeyCodeOrBeepsAndGivesZero) {
  const KeyCase& c = GetParam();
  script(c.keys);
  EXPECT_EQ(kit::get_chr(c.mode), c.code);
  EXPECT_EQ(vc.tones(), c.beeps ? kBeep : std::vector<Tone>{});
  EXPECT_FALSE(vc.speaker_on());
  EXPECT_EQ(vc.keys_left(), 0u);  // a rejected keystroke is consumed as well
}

// googletest needs unique names, and a key such as {Shift-Tab} stands in the table under modes 0,
// 1 and 2, so the name holds both mode and key.
INSTANTIATE_TEST_SUITE_P(Table, GetChrCodeTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) {
                           return "Mode" + case_name(std::to_string(info.param.mode)) + "_" +
                                  case_name(info.param.keys);
                         });

// ---- the hooks ----

// Which hook ran, with which code: hooks are plain functions, so they record here.
struct HookCall {
  int hook;  // 1..10 for f1_exit..f10_exit, 0 for ext_exit
  int code;
  bool operator==(const HookCall&) const = default;
};
std::vector<HookCall> hook_calls;

// Each Hook value makes a separate function with the plain hook signature, so the number tells
// which pointer was called without any captured state.
template <int Hook>
int record(int* key) {
  hook_calls.push_back({Hook, *key});
  return 99;  // the result is ignored
}

class HookTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    hook_calls.clear();
    install_recorders(std::make_integer_sequence<int, 10>{});
    kit::ext_exit = record<0>;
  }
  template <int... I>
  void install_recorders(std::integer_sequence<int, I...>) {
    auto hooks = function_key_hooks();
    ((*hooks[I] = record<I + 1>), ...);
  }
};

struct HookCase {
  const char* keys;
  HookCall call;
  friend void PrintTo(const HookCase& c, std::ostream* os) { *os << c.keys; }
};

// Plain F1 to F10 have hooks of their own. F11 and Shift-F1 go to ext_exit, hook 0, like Up and
// Ctrl-C.
const HookCase kHookCases[] = {
    {"{F1}", {1, -59}},        {"{F2}", {2, -60}},        {"{F3}", {3, -61}},
    {"{F4}", {4, -62}},        {"{F5}", {5, -63}},        {"{F6}", {6, -64}},
    {"{F7}", {7, -65}},        {"{F8}", {8, -66}},        {"{F9}", {9, -67}},
    {"{F10}", {10, -68}},      {"{F11}", {0, -133}},      {"{Shift-F1}", {0, -84}},
    {"{Up}", {0, -72}},        {"{Shift-Tab}", {0, -15}}, {"{Ctrl-C}", {0, -3}},
    {"{Ctrl-Break}", {0, -3}}, {"{Alt-A}", {0, -30}},     {"{Del}", {0, -83}},
};

class EachHookTest : public HookTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(EachHookTest, IsCalledOnceWithTheKeyCode) {
  script(GetParam().keys);
  EXPECT_EQ(kit::get_chr(0), GetParam().call.code);
  // Comparing the whole list also catches a second call, or ext_exit running after a function
  // key's own hook.
  EXPECT_EQ(hook_calls, std::vector<HookCall>{GetParam().call});
}

INSTANTIATE_TEST_SUITE_P(Table, EachHookTest, ::testing::ValuesIn(kHookCases),
                         [](const auto& info) { return case_name(info.param.keys); });

TEST_F(HookTest, OrdinaryKeysCallNoHook) {
  script("a{Enter}{Tab}{Esc}{Backspace}\xC8");
  for (int i = 0; i < 6; ++i) kit::get_chr(0);
  EXPECT_TRUE(hook_calls.empty());
}

// Returns 0 but stores 'q', so a get_chr that took the hook's result instead of *key would fail
// the test.
int to_letter_q(int* key) {
  *key = 'q';
  return 0;
}
// The reverse case: the stored 0 must win over the returned -72, which is the code Up came with.
int swallow(int* key) {
  *key = 0;
  return -72;
}

TEST_F(KitTest, AReplacingHookChangesOrSwallowsTheCode) {
  kit::f1_exit = to_letter_q;
  kit::ext_exit = swallow;
  script("{F1}{Up}{F2}");
  EXPECT_EQ(kit::get_chr(0), 'q');
  EXPECT_EQ(kit::get_chr(2), 0);  // not filtered: no beep
  EXPECT_EQ(kit::get_chr(0), -60);
  EXPECT_TRUE(vc.tones().empty());
}

// Sees each ordinary key's code; letters become '1', a line end vanishes.
std::vector<int> ordinary_codes;
int letters_to_one(int* key) {
  ordinary_codes.push_back(*key);
  if (*key >= 'a' && *key <= 'z') *key = '1';
  // Enter gives 13 and isn't caught here; the 10 comes from Ctrl-Enter.
  if (*key == '\n') *key = 0;
  return *key;
}

TEST_F(KitTest, AscExitSeesEachOrdinaryKeyBeforeTheModesTest) {
  ordinary_codes.clear();
  kit::asc_exit = letters_to_one;
  script("a{Ctrl-Enter}{Up}+");
  EXPECT_EQ(kit::get_chr(2), '1');  // a digit by then: the digits-only mode takes it
  EXPECT_EQ(kit::get_chr(2), 0);    // vanished: no beep
  // Up is an extended key: it skips asc_exit and the digit filter, and so is missing from
  // ordinary_codes below.
  EXPECT_EQ(kit::get_chr(2), -72);
  EXPECT_TRUE(vc.tones().empty());
  EXPECT_EQ(kit::get_chr(2), 0);  // left alone, and refused by the mode
  EXPECT_EQ(vc.tones(), kBeep);
  EXPECT_EQ(ordinary_codes, (std::vector<int>{'a', '\n', '+'}));
}

// The default function key hook returns 0 while the other two return the code, but *key must stay
// unchanged with all three.
TEST_F(KitTest, DefaultHooksLeaveTheCodeAlone) {
  int key = -59;
  EXPECT_EQ(kit::default_fkey_exit(&key), 0);
  EXPECT_EQ(key, -59);
  key = -72;
  EXPECT_EQ(kit::default_ext_exit(&key), -72);
  EXPECT_EQ(key, -72);
  key = '\n';
  EXPECT_EQ(kit::default_asc_exit(&key), '\n');
  EXPECT_EQ(key, '\n');
}

int waits = 0;
void count_wait() {
  ++waits;
}

// pause(5) holds 'b' back for five polls, and chr_exit runs once for each poll that finds nothing,
// which makes waits 5.
TEST_F(KitTest, ChrExitRunsWhileNoKeyWaitsAndNotWhenOneDoes) {
  waits = 0;
  kit::chr_exit = count_wait;
  vc.type("a").pause(5).type("b");
  EXPECT_EQ(kit::get_chr(0), 'a');
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(kit::get_chr(0), 'b');
  EXPECT_EQ(waits, 5);
  EXPECT_EQ(vc.key_polls(), 7);  // one poll found 'a', six found the wait and then 'b'
}

// With the default idle hook get_chr waits in the keyboard read: no poll, and the time the key
// took to come has passed on the timer all the same.
TEST_F(KitTest, TheDefaultChrExitWaitsInTheReadWithoutPolling) {
  constexpr int kTicks = 3;
  const std::uint16_t start = platform::bios::peek_word(0x40, 0x6C);
  // The pause is three ticks' worth of reads long, so the read that waits for 'b' must let the
  // timer advance by just that much.
  vc.type("a").pause(kTicks * platform::VirtualConsole::kReadsPerTick).type("b");
  EXPECT_EQ(kit::get_chr(0), 'a');
  EXPECT_EQ(kit::get_chr(0), 'b');
  EXPECT_EQ(vc.key_polls(), 0);
  const std::uint16_t now = platform::bios::peek_word(0x40, 0x6C);
  // The subtraction is done in int, so the cast back to 16 bits keeps it right when the count
  // wraps: from FFFFh to 2 gives 3.
  EXPECT_EQ(static_cast<std::uint16_t>(now - start), kTicks);
}

// ---- checkkey and getkey ----

TEST_F(KitTest, CheckkeyLeavesTheKeystrokeWaiting) {
  // The pause makes the first checkkey find nothing; the next two both see 'a', which getkey then
  // takes away.
  vc.pause(1).type("a");
  EXPECT_EQ(kit::checkkey(), 0);
  EXPECT_EQ(kit::checkkey(), 1);
  EXPECT_EQ(kit::checkkey(), 1);
  int key = 0;
  EXPECT_EQ(kit::getkey(&key), 0);
  EXPECT_EQ(key, 'a');
  EXPECT_EQ(vc.keys_left(), 0u);
}

// result tells what key holds: 0 for a character, 1 for an extended key's scan code, so 72 with 1
// is Up. The byte C8h must come out as 200, not as a negative char.
struct GetkeyCase {
  const char* keys;
  int key;
  int result;
  friend void PrintTo(const GetkeyCase& c, std::ostream* os) { *os << c.keys; }
};

class GetkeyTest : public KitTest, public ::testing::WithParamInterface<GetkeyCase> {};

TEST_P(GetkeyTest, StoresTheCharacterOrTheScanCode) {
  script(GetParam().keys);
  int key = -1;
  EXPECT_EQ(kit::getkey(&key), GetParam().result);
  EXPECT_EQ(key, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Table, GetkeyTest,
                         ::testing::Values(GetkeyCase{"a", 'a', 0}, GetkeyCase{"\xC8", 200, 0},
                                           GetkeyCase{"{Enter}", 13, 0}, GetkeyCase{"{Up}", 72, 1},
                                           GetkeyCase{"{Ctrl-C}", 3, 1},
                                           GetkeyCase{"{Ctrl-Break}", 3, 1},
                                           GetkeyCase{"{Ctrl-2}", 3, 1}),
                         [](const auto& info) { return case_name(info.param.keys); });

// ---- gdosint ----

class GdosintTest : public KitTest {};

// Function 0 of the keyboard interrupt would take the waiting 'a'; with interrupt 0 it must stay,
// though AH asks for the same function.
TEST_F(GdosintTest, InterruptZeroCallsNothing) {
  vc.type("a");
  kit::intregs regs{};
  regs.AH = 0;
  EXPECT_EQ(kit::gdosint(0, &regs, &regs), 0);
  EXPECT_EQ(vc.keys_left(), 1u);
}

TEST_F(GdosintTest, AnUnsupportedServiceGivesItsErrorValue) {
  kit::intregs regs{};
  regs.AH = 0x4C;
  EXPECT_EQ(kit::gdosint(0x21, &regs, &regs), platform::bios::kInvalidFunction);
  regs = {};
  regs.AH = 0x05;  // a keyboard function the console lacks
  EXPECT_EQ(kit::gdosint(22, &regs, &regs), platform::bios::kInvalidFunction);
}

TEST_F(GdosintTest, ReadsTheInputRecordAndFillsTheOutputRecord) {
  vc.type("a");
  kit::intregs in{};
  in.ES = 0x1234;
  in.SI = 0x5678;
  in.DI = 0x9ABC;
  in.AH = 0x0100;  // only the low byte counts: function 0, read a keystroke
  in.AL = 0xFF;
  in.BH = 0x0111;
  in.BL = 0x22;
  in.CH = 0x33;
  in.CL = 0x44;
  in.DH = 0x55;
  in.DL = 0x66;
  kit::intregs out;
  // Filled with EEh so that a field gdosint leaves unwritten differs from expected.
  std::memset(&out, 0xEE, sizeof out);
  const kit::intregs before = in;
  EXPECT_EQ(kit::gdosint(22, &in, &out), 0);
  EXPECT_EQ(std::memcmp(&in, &before, sizeof in), 0);
  // AH and AL bring the keystroke, scan code 30 and 'a'. The other registers come back as they
  // went in, with the byte registers cut to their low byte: BH 0x0111 becomes 0x11.
  const kit::intregs expected{0,    0x1234, 0x5678, 0x9ABC, 30,   'a',
                              0x11, 0x22,   0x33,   0x44,   0x55, 0x66};
  EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
}

// One record serves as input and output here, so AH must be read before the results overwrite it.
// Function 3 of interrupt 10h gives the row in DH and the column in DL.
TEST_F(GdosintTest, TheVideoServiceReportsTheCursor) {
  vc.screen().set_cursor(12, 34);
  kit::intregs regs{};
  regs.AH = 0x03;
  EXPECT_EQ(kit::gdosint(0x10, &regs, &regs), 0);
  EXPECT_EQ(regs.DH, 12);
  EXPECT_EQ(regs.DL, 34);
}

}  // namespace
