// Terminfo's strings as the terminal is sent them: delays padded as tputs pads them, entries
// whose cursor motion cannot be used refused before anything is drawn, and every entry of the
// system's database that can place the cursor drawing the welcome screen without a delay left in.
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/terminal_console.h"
#include "platform/terminal/tty_port.h"
#include "tests/app/form_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using platform::padded;
using platform::Padding;

// ---- delays ----

struct PaddingCase {
  // Becomes part of the test's name in INSTANTIATE_TEST_SUITE_P, so it must be unique in its table
  // and made of letters and digits.
  const char* name;
  const char* string;
  // Members a case leaves out keep their defaults: a case without baud is the one with an unknown
  // speed, and one without pad is padded with NUL.
  Padding padding;
  // Passed on as the third argument of padded(). The bell case sets it, and its plain "$<5>" is
  // then padded although xon is on, as "/" would ask.
  bool always_delay;
  // A std::string where the input is a C string, because one expected result ends in NUL bytes and
  // needs its length given.
  std::string expected;
};

// At 9600 bits per second a pad character takes 0.9375 ms (nine bits): 5 ms are 5 of them.
constexpr Padding kNeedsPadding{.baud = 9600, .pb = -1, .pad = '*'};

// The count is ms * baud / 9000, rounded down: at 9600, 2 ms give 2.13 and so 2 characters, 10 ms
// give 10.67 and so 10. The tenth in "10.7" goes before the division; kept, it would give 11.4 and
// an eleventh star. The speed in pb is itself padded, a lower one is not. The twenty nines do not
// fit in 64 bits, so that case covers the reading of the number as well as the limit of 4096
// characters.
const PaddingCase kPaddingCases[] = {
    {.name = "RemovedAtAnySpeedWithXon",
     .string = "\x1b[H$<5>",
     .padding = {.baud = 9600, .pb = -1, .xon = true, .pad = '*'},
     .always_delay = false,
     .expected = "\x1b[H"},
    {.name = "RemovedBelowTheLowestSpeedThatNeedsIt",
     .string = "\x1b[H$<5>",
     .padding = {.baud = 1200, .pb = 9600, .pad = '*'},
     .always_delay = false,
     .expected = "\x1b[H"},
    {.name = "PaddedAtTheLowestSpeedThatNeedsIt",
     .string = "\x1b[H$<5>",
     .padding = {.baud = 9600, .pb = 9600, .pad = '*'},
     .always_delay = false,
     .expected = "\x1b[H*****"},
    {.name = "PaddedAtAnySpeedWithoutPb",
     .string = "a$<5>b",
     .padding = kNeedsPadding,
     .always_delay = false,
     .expected = "a*****b"},
    {.name = "WithATenthAndAStarAsOneLine",
     .string = "$<10.7*>x",
     .padding = kNeedsPadding,
     .always_delay = false,
     .expected = "**********x"},
    {.name = "WithThePadCharacterNulByDefault",
     .string = "a$<2>",
     .padding = {.baud = 9600, .pb = -1},
     .always_delay = false,
     .expected = std::string("a\0\0", 3)},
    {.name = "MandatoryEvenWithXon",
     .string = "\x1b[?5h$<10/>\x1b[?5l",
     .padding = {.baud = 9600, .pb = -1, .xon = true, .pad = '*'},
     .always_delay = false,
     .expected = "\x1b[?5h**********\x1b[?5l"},
    {.name = "OfTheBellEvenWithXon",
     .string = "\a$<5>",
     .padding = {.baud = 9600, .pb = -1, .xon = true, .pad = '*'},
     .always_delay = true,
     .expected = "\a*****"},
    {.name = "RemovedWhenNoPaddingIsAsked",
     .string = "a$<5>",
     .padding = {.baud = 9600, .pb = -1, .pad = '*', .off = true},
     .always_delay = false,
     .expected = "a"},
    {.name = "RemovedForATerminalThatTakesNoPadCharacter",
     .string = "a$<5/>",
     .padding = {.baud = 9600, .pb = -1, .npc = true, .pad = '*'},
     .always_delay = false,
     .expected = "a"},
    {.name = "NoneAtAnUnknownSpeed",
     .string = "a$<50/>b",
     .padding = {.pb = -1, .pad = '*'},
     .always_delay = false,
     .expected = "ab"},
    {.name = "BoundedForACraftedLength",
     .string = "$<99999999999999999999/>",
     .padding = {.baud = 921600, .pb = -1, .pad = '*'},
     .always_delay = false,
     .expected = std::string(4096, '*')},
    {.name = "DollarsThatBeginNoDelayStay",
     .string = "$x$<y>$<5",
     .padding = kNeedsPadding,
     .always_delay = false,
     .expected = "$x$<y>$<5"},
};

class PaddingTest : public ::testing::TestWithParam<PaddingCase> {};

// The results are compared as std::string, so padding made of NUL bytes counts in the comparison
// like any other character.
TEST_P(PaddingTest, IsSentAsTputsSendsIt) {
  const PaddingCase& c = GetParam();
  EXPECT_EQ(padded(c.string, c.padding, c.always_delay), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Delays, PaddingTest, ::testing::ValuesIn(kPaddingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the cursor motion checked at start ----

struct MotionCase {
  // Ends up in a test name like PaddingCase's, hence no spaces or punctuation.
  const char* name;
  // The capability as terminfo holds it, before the row and column are filled in.
  const char* cup;
  bool usable;
};

// The refused entries take a parameter as a string, by %s, by %s with flags and a width, or by %l,
// where a cursor motion is given two numbers. The usable ones show that the letter s alone proves
// nothing: %Ps and %gs store and fetch a variable of that name, and %'s' is a character constant.
// The check therefore has to follow the string's syntax, not search it for an s.
const MotionCase kMotionCases[] = {
    {"Ansi", "\x1b[%i%p1%d;%p2%dH", true},
    {"Vt100WithItsDelay", "\x1b[%i%p1%d;%p2%dH$<5>", true},
    {"CharacterAddressed", "\x1b=%p1%' '%+%c%p2%' '%+%c", true},
    {"WithAVariableNamedS", "\x1b[%i%p1%Ps%gs%d;%p2%dH", true},
    {"WithAConstantS", "\x1b[%p1%'s'%=%t1%;%p2%dH", true},
    {"Missing", "", false},
    {"ReadingAString", "\x1b[%i%p1%s;%p2%sH", false},
    {"ReadingAStringWithWidth", "\x1b[%p1%:-3s;%p2%dH", false},
    {"TakingAStringsLength", "\x1b[%p1%l%d;%p2%dH", false},
};

class MotionTest : public ::testing::TestWithParam<MotionCase> {};

// Only cursor_move is set, so the verdict rests on it alone; an empty one is a problem too. The
// reason is printed when a motion that should pass is refused.
TEST_P(MotionTest, IsUsableOnlyWhenItReadsNumbers) {
  platform::TerminalCapabilities caps;
  caps.cursor_move = GetParam().cup;
  std::optional<std::string> problem = platform::unusable_capabilities(caps);
  EXPECT_EQ(!problem.has_value(), GetParam().usable) << problem.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Cup, MotionTest, ::testing::ValuesIn(kMotionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The crafted entry would crash inside tiparm: the program says why it cannot run instead.
TEST(CraftedEntryTest, IsRefusedWithTheReasonAndStatus2) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("appgen-terminfo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so the source is complete on
  // disk before tic reads it. The doubled backslashes leave \E in the file, which tic turns into
  // the escape character, and the tab marks the second line as part of the entry.
  std::ofstream(dir / "crafted.src") << "crafted|cup reads strings,\n"
                                        "\tcup=\\E[%i%p1%s;%p2%sH, clear=\\E[H\\E[2J,\n";
  // With -o the compiled entry goes below this directory, not into the user's or the system's
  // database.
  std::string tic = "tic -o " + dir.string() + " " + (dir / "crafted.src").string();
  ASSERT_EQ(std::system(tic.c_str()), 0);
  // TERMINFO leads the lookup of "crafted" to the entry just compiled.
  ptytest::PtySession s(
      {.argv = {APPGEN_EXECUTABLE}, .term = "crafted", .env = {{"TERMINFO", dir.string()}}});
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  // An ordinary exit is required as well as the code: a crash would end the program by a signal,
  // whose number is then printed.
  EXPECT_TRUE(status->exited && status->code == 2) << status->signal;
  EXPECT_NE(s.screen_text().find("\"crafted\" (TERM) has a cursor motion (cup)"), std::string::npos)
      << s.screen_text();
  std::filesystem::remove_all(dir);
}

// ---- every entry of the database ----

std::vector<std::string> database_entries() {
  std::vector<std::string> names;
  // popen starts a shell, so where toe is not installed the stream still opens and is merely
  // empty. Both ways the list comes back empty and the test is skipped, not failed.
  FILE* toe = ::popen("toe -a 2>/dev/null", "r");
  if (toe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, toe) != nullptr) {
    std::istringstream fields(line);
    std::string name;
    // The first word of a line is the entry's name, the rest its description. Blank lines add
    // nothing, and a name listed twice is kept twice.
    if (fields >> name) names.push_back(name);
  }
  ::pclose(toe);
  return names;
}

// A signal source that never has a signal. It still offers a real descriptor to wait on, the read
// end of a pipe nobody writes to.
class QuietSignals : public platform::SignalSource {
 public:
  QuietSignals() { EXPECT_EQ(::pipe2(wake_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~QuietSignals() override {
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  int wake_fd() const override { return wake_[0]; }
  platform::PendingSignals collect() override { return {}; }

 private:
  // Read end, then write end. The write end stays open until the destructor, since closing it
  // would make the read end report end of file and look ready.
  int wake_[2];
};

// The bytes of the welcome screen's frame and of the way out on the entry's capabilities, over
// pipes (the terminal's answer to the start query already waiting, so nothing is waited for).
std::string drawn_and_restored(platform::Terminfo info, const platform::Screen& welcome) {
  int input[2];
  int output[2];
  EXPECT_EQ(::pipe2(input, O_NONBLOCK | O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(output, O_NONBLOCK | O_CLOEXEC), 0);
  ::fcntl(output[1], F_SETPIPE_SZ, 1 << 20);
  EXPECT_EQ(::write(input[1], "\x1b[?62c", 6), 6);
  QuietSignals signals;
  {
    platform::TerminalLink link{.input_fd = input[0], .output_fd = output[1], .measure = [] {
                                  return platform::TerminalSize{25, 80};
                                }};
    platform::TerminalConsole console(std::make_unique<platform::TtyPort>(std::move(link), signals),
                                      {.clock = [] { return std::chrono::nanoseconds{0}; }},
                                      std::move(info.capabilities),
                                      platform::KeyDecoder(info.keys));
    console.screen() = welcome;
    console.flush();
  }
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
  return bytes;
}

// A delay as terminfo writes it. "$<" alone is no delay: a character-addressed cursor motion
// sends row 4 and column 28 as those two characters.
const std::regex kDelay(R"(\$<[0-9.]+[*/]*>)");

TEST(TerminfoDatabaseTest, EveryEntryThatPlacesTheCursorDrawsTheWelcomeScreenWithoutDelays) {
  const std::vector<std::string> names = database_entries();
  if (names.empty()) GTEST_SKIP() << "toe lists no terminfo entries here";
  const platform::Screen welcome = welcome_screen();
  int drawn = 0;
  for (const std::string& name : names) {
    // Entries that cannot be read or have no cursor motion are passed over and not counted as
    // drawn.
    std::optional<platform::Terminfo> info = platform::read_terminfo(name.c_str());
    if (!info || info->capabilities.cursor_move.empty()) continue;
    std::optional<std::string> problem = platform::unusable_capabilities(info->capabilities);
    // The message is evaluated only when the expectation fails, so *problem is never read from an
    // empty optional.
    EXPECT_FALSE(problem) << name << ": " << *problem;
    if (problem) continue;
    std::string bytes = drawn_and_restored(std::move(*info), welcome);
    std::smatch delay;
    // The pattern wants digits or dots and a closing ">" after "$<", so a row and column sent as
    // those two characters pass. The match is printed to show which delay was left in.
    EXPECT_FALSE(std::regex_search(bytes, delay, kDelay))
        << name << " was sent the delay " << delay.str() << " as it stands";
    // The word has to stand in the output unbroken, with no cursor motion or attribute between its
    // letters.
    EXPECT_NE(bytes.find("Quillmesh"), std::string::npos) << name << " drew no welcome screen";
    ++drawn;
  }
  // Without this the test would pass having drawn nothing, if every entry listed were passed over.
  EXPECT_GT(drawn, 0);
  std::printf("%d of %zu terminfo entries drew the welcome screen\n", drawn, names.size());
}

// ---- the BBS terminal types ----

struct EntryCase {
  const char* term;
  bool bbs;       // a BBS terminal type
  bool built_in;  // drawn on with the ANSI-BBS entry: terminfo has none
};

const EntryCase kEntryCases[] = {
    {"syncterm", true, true}, {"ansi-bbs", true, true},         {"cterm", true, true},
    {"SYNCTERM", true, true}, {"xterm-256color", false, false}, {"ansi", true, false},
    {"pcansi", true, false},
};

// Where terminfo knows the type, its entry is used; a BBS type it lacks gets the ANSI-BBS entry,
// and every BBS type reads SyncTERM's keys besides its own; any other unknown type gets nothing.
TEST(TerminalEntryTest, IsTerminfosOrTheAnsiBbsEntryForABbsType) {
  const platform::Terminfo built_in = platform::ansi_bbs_entry();
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(platform::is_bbs_terminal_type(c.term), c.bbs);
    const bool in_terminfo = platform::read_terminfo(c.term).has_value();
    if (!c.built_in && !in_terminfo) {
      std::printf("no terminfo entry %s here\n", c.term);
      continue;
    }
    EXPECT_EQ(in_terminfo, !c.built_in);
    std::optional<platform::Terminfo> info = platform::terminal_entry(c.term);
    ASSERT_TRUE(info);
    // sgr0 tells them apart: terminfo's entries give more than ECMA-48's own.
    EXPECT_EQ(info->capabilities.normal_attributes == built_in.capabilities.normal_attributes,
              c.built_in)
        << info->capabilities.normal_attributes;
    bool has_cterm_end = false;
    for (const platform::TerminfoKey& key : info->keys)
      has_cterm_end = has_cterm_end || (key.capability == "kend" && key.sequence == "\x1b[K");
    EXPECT_EQ(has_cterm_end, c.bbs);
  }
  EXPECT_FALSE(platform::terminal_entry("no-such-terminal-type"));
  EXPECT_FALSE(platform::is_bbs_terminal_type("ansi-"));
}

// The ANSI-BBS entry draws as such terminals take it: the cursor placed, no alternate screen and
// no keypad mode, the bottom-right cell left alone (writing it scrolls); and gives the terminal
// back with nothing but its attributes and the cursor at the bottom.
TEST(AnsiBbsEntryTest, DrawsTheWelcomeScreenWithNoModesOfAVt) {
  platform::Terminfo entry = platform::ansi_bbs_entry();
  EXPECT_FALSE(platform::unusable_capabilities(entry.capabilities));
  EXPECT_EQ(entry.capabilities.move_to(24, 79), "\x1b[25;80H");
  const std::string bytes = drawn_and_restored(std::move(entry), welcome_screen());
  EXPECT_NE(bytes.find("Quillmesh"), std::string::npos) << bytes;
  for (const char* vt_mode : {"\x1b[?1049h", "\x1b[?1h", "\x1b=", "\x1b[?25h"})
    EXPECT_EQ(bytes.find(vt_mode), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.ends_with("\x1b[0m\x1b[25;1H")) << bytes;
}

}  // namespace
