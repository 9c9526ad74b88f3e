// The BBS terminals: TERM ansi (terminfo's entry), syncterm and ansi-bbs (which terminfo lacks,
// drawn on with the ANSI-BBS entry), on a terminal with a PC's font in front of libvterm. Every
// screen shows as it does on a UTF-8 terminal; letters typed as their code page 437 bytes are
// stored as those bytes; the file is the one the UTF-8 terminal gets, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Cp437Controls;
using ptytest::Program;
using ptytest::PtySession;

struct BbsCase {
  const char* name;
  const char* term;
  Cp437Controls controls;  // what the terminal does with the control bytes
  friend void PrintTo(const BbsCase& c, std::ostream* os) { *os << c.name; }
};

// The board name "Zéü Café", then a slip ("x") erased with the terminal's Backspace.
constexpr const char* kUtf8Name = "Z\u00e9\u00fc Caf\u00e9x\b";
constexpr const char* kCp437Name = "Z\x82\x81 Caf\x82x\b";
// The record of that board name, every other answer empty, hub type 1.
const std::string kRecord = "0992,Z\x82\x81 Caf\x82,,,,,,,,,,,,,,,,,,,Local HUB";

class BbsTerminal : public ::testing::TestWithParam<BbsCase> {
 protected:
  Program program(const ptytest::ScratchDirectory& dir, bool on_cp437) const {
    Program p{.argv = {APPGEN_EXECUTABLE},
              .cwd = dir.path(),
              .env = {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"APPGEN_CHARSET", ""}}};
    if (on_cp437) {
      p.term = GetParam().term;
      p.cp437 = GetParam().controls;
    }
    return p;
  }

  // The whole form with the board name typed and every other answer empty: the screen at each
  // stop, from the welcome screen to the one after the confirmation.
  static std::vector<std::string> screens(PtySession& s, const std::string& name) {
    std::vector<std::string> seen;
    auto at = [&](const char* text) {
      EXPECT_TRUE(s.wait_for_text(text)) << "waiting for \"" << text << "\"\n" << s.screen_text();
      seen.push_back(s.screen_text());
    };
    at("press any key to continue...");
    s.send(" ");
    at("BBS Name:");
    s.send(name);
    EXPECT_TRUE(s.wait_until([&] { return s.cursor().col == 23; })) << s.screen_text();
    seen.push_back(s.screen_text());
    s.send("\r\r\r\r\r\r\r");
    at("press any key...");
    s.send(" ");
    at("Voice Phone Number:");
    for (int i = 7; i < 19; ++i) s.send("\r");
    at("press any key...");
    s.send(" ");
    at("Please choose one:");
    s.send("1\r");
    at("Please check for the closest HUB");
    s.send(" ");
    at("Again, thank you");
    s.send(" ");
    at("Is everything correct (Y/N)?");
    s.send("y");
    at("press any key to exit...");
    s.send(" ");
    auto status = s.wait_exit();
    EXPECT_TRUE(status && status->exited && status->code == 0) << s.screen_text();
    return seen;
  }
};

TEST_P(BbsTerminal, EveryScreenShowsAsOnUtf8AndTheFileHoldsTheCodePage437Letters) {
  ptytest::ScratchDirectory utf8_dir;
  PtySession utf8(program(utf8_dir, false));
  const std::vector<std::string> expected = screens(utf8, kUtf8Name);

  ptytest::ScratchDirectory dir;
  PtySession bbs(program(dir, true));
  const std::vector<std::string> shown = screens(bbs, kCp437Name);
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << "screen " << i;
  EXPECT_NE(shown[2].find("BBS Name: Z\u00e9\u00fc Caf\u00e9"), std::string::npos) << shown[2];

  // The file's name is in the locale's character set, UTF-8 here.
  const std::vector<std::string> files = dir.entries();
  ASSERT_EQ(files, utf8_dir.entries());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], "Z\u00e9\u00fcCaf\u00e9.txt");
  EXPECT_EQ(dir.contents(files[0]), kRecord);
  EXPECT_EQ(utf8_dir.contents(files[0]), kRecord);
}

// What goes out to the terminal is code page 437: no byte of a UTF-8 character, the letters as
// their own bytes.
TEST_P(BbsTerminal, TheScreensLettersGoOutAsTheirCodePage437Bytes) {
  ptytest::ScratchDirectory dir;
  PtySession s(program(dir, true));
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.send(" ");
  ASSERT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  s.send("\x82\x81");
  ASSERT_TRUE(s.wait_until([&] { return s.cell(6, 16) == U'\u00fc'; })) << s.screen_text();
  EXPECT_EQ(s.output().find("\xc3"), std::string::npos) << "UTF-8 went out";
  EXPECT_NE(s.output().find("\x82\x81"), std::string::npos);
  s.send("\x1c");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 130);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, BbsTerminal,
    ::testing::Values(BbsCase{"AnsiFromTerminfo", "ansi", Cp437Controls::kActedOn},
                      BbsCase{"SyncTermBuiltIn", "syncterm", Cp437Controls::kCterm},
                      BbsCase{"AnsiBbsBuiltIn", "ansi-bbs", Cp437Controls::kActedOn}),
    [](const auto& info) { return std::string(info.param.name); });

// A SyncTERM that says TERM=xterm-256color answers the device attributes query as CTerm: it is
// taken as one, put in DoorWay mode (and out of it again at the end), drawn in code page 437 and
// its keys read as NUL and a scan code (Up, refused with the bell in a text answer) and as
// SyncTERM's sequences (Backspace 0x08).
TEST(CtermAnswer, TakesTheTerminalAsCtermWhateverTermSays) {
  ptytest::ScratchDirectory dir;
  PtySession s({.argv = {APPGEN_EXECUTABLE},
                .cwd = dir.path(),
                .env = {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"APPGEN_CHARSET", ""}},
                .cp437 = Cp437Controls::kCterm,
                .device_attributes = "\x1b[=67;84;101;114;109;1;316c"});
  ASSERT_TRUE(s.wait_until([&] { return s.output().find("\x1b[=255h") != std::string::npos; }))
      << s.output();
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.send(" ");
  ASSERT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  const int bells = s.bells();
  s.send(std::string("Caf\x82x\b\0H", 8));
  ASSERT_TRUE(s.wait_until([&] { return s.bells() == bells + 1 && s.cursor().col == 19; }))
      << s.screen_text();
  EXPECT_TRUE(s.row_text(6).starts_with("     BBS Name: Caf\u00e9 ")) << s.row_text(6);
  const std::size_t doorway_on = s.output().find("\x1b[=255h");
  EXPECT_EQ(s.output().find("\xc3", doorway_on), std::string::npos) << "UTF-8 after the answer";
  s.send("\x1c");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 130);
  EXPECT_NE(s.output().find("\x1b[=255l", doorway_on), std::string::npos) << s.output();
}

// Where the character set is named, a BBS terminal type keeps it: a UTF-8 terminal that calls
// itself ansi is drawn on in UTF-8.
TEST(BbsTerminalNamedCharset, Utf8NamedOverridesTheTerminalType) {
  ptytest::ScratchDirectory dir;
  PtySession s({.argv = {APPGEN_EXECUTABLE},
                .term = "ansi",
                .cwd = dir.path(),
                .env = {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"APPGEN_CHARSET", "utf-8"}}});
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.send(" ");
  ASSERT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  s.send("\u00e9");
  ASSERT_TRUE(s.wait_until([&] { return s.cell(6, 15) == U'\u00e9'; })) << s.screen_text();
  s.send("\x1c");
  ASSERT_TRUE(s.wait_exit());
}

// An unknown name is refused before the terminal is touched, and so is a type no one knows.
TEST(BbsTerminalRefusals, AnUnknownCharsetOrTerminalTypeEndsWithItsReason) {
  struct Case {
    const char* term;
    std::vector<std::string> args;
    const char* charset;
    std::string said;
  };
  const Case cases[] = {
      {"syncterm",
       {},
       "no-such-set",
       "appgen: the character set \"no-such-set\" (APPGEN_CHARSET, --charset) is not one iconv "
       "knows; name cp437, utf-8 or a set such as ISO-8859-1\r\n"},
      {"xterm-256color",
       {"--charset", "no-such-set"},
       "",
       "appgen: the character set \"no-such-set\" (APPGEN_CHARSET, --charset) is not one iconv "
       "knows; name cp437, utf-8 or a set such as ISO-8859-1\r\n"},
      {"no-such-terminal",
       {},
       "",
       "appgen: the terminal type \"no-such-terminal\" (TERM) is not known to terminfo, nor is it "
       "one of the BBS terminal types (syncterm, ansi-bbs, cterm, pcansi, ansi); set TERM to the "
       "terminal's real type\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    std::vector<std::string> argv{APPGEN_EXECUTABLE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PtySession s({.argv = argv, .term = c.term, .env = {{"APPGEN_CHARSET", c.charset}}});
    auto status = s.wait_exit();
    ASSERT_TRUE(status && status->exited) << s.output();
    EXPECT_EQ(status->code, 2);
    EXPECT_EQ(s.output(), c.said);
    EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()));
  }
}

}  // namespace
