// A locale that does not say UTF-8: on a terminal that takes UTF-8 all the same (ssh with no
// LANG) the form is drawn as ever; on one that takes ISO 8859-1 (libvterm's 8-bit mode) with a
// locale of that set, in its characters, the PC's glyphs it lacks as their ASCII stand-ins, and
// letters typed in it are stored. The file's name on disk and the lines printed are in the
// locale's character set, but for a locale of ASCII alone on a terminal that takes UTF-8; on a
// terminal that takes only ASCII nothing above 0x7F goes out once the start has asked it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Program;

// The start's question whether the terminal takes UTF-8, ending with the cursor position query.
constexpr std::string_view kAskedUtf8 = "\xc3\xa9\x1b[6n";

struct CharsetCase {
  const char* name;
  const char* lang;
  bool utf8_terminal;
  std::string typed;     // the board name, Owl, e acute and Tab as the terminal sends them
  std::string expected;  // the BBS Name row
  std::string stored;    // the board name in code page 437
  std::string on_disk;   // the application file's name, as bytes
  bool ascii_terminal;   // whether nothing above 0x7F may go out after the question
};

class CharsetTest : public terminaltest::FormSession,
                    public ::testing::WithParamInterface<CharsetCase> {
 protected:
  // The ISO 8859-1 locale, made for the test where LOCPATH points.
  void SetUp() override {
    const std::string made = "localedef -i en_US -f ISO-8859-1 " + locales_.path().string() +
                             "/en_US.ISO-8859-1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(made.c_str()), 0) << "localedef could not make the locale";
    FormSession::SetUp();
  }
  Program program() const override {
    return {.argv = {APPGEN_EXECUTABLE},
            .cwd = dir_.path(),
            .env = {{"LOCPATH", locales_.path().string()},
                    {"LANG", GetParam().lang},
                    {"LC_ALL", ""},
                    {"LC_CTYPE", ""},
                    {"TMPDIR", (dir_.path() / "kept").string()}},
            .utf8 = GetParam().utf8_terminal};
  }

  // From the BBS Name, every other answer empty, to the question whether all is correct.
  void answer_the_rest() {
    for (int i = 1; i < 7; ++i) s_->send("\r");
    expect_text("press any key...");
    s_->send(" ");
    expect_text("Voice Phone Number:");
    for (int i = 7; i < 19; ++i) s_->send("\r");
    expect_text("press any key...");
    choose_hub('1');
  }

  // The exit status once the answers are confirmed, or -1.
  int confirm_and_exit() {
    s_->send("y");
    if (!s_->wait_for_text("press any key to exit...")) return -1;
    s_->send(" ");
    auto status = s_->wait_exit();
    return status && status->exited ? status->code : -1;
  }

  // What went out after the start's question, with its answer blanked.
  std::string output_after_the_question() const {
    const std::string& out = s_->output();
    const std::size_t at = out.find(kAskedUtf8);
    return at == std::string::npos ? out : out.substr(at + kAskedUtf8.size());
  }

  // The record of the board name with every other answer empty and hub type 1.
  std::string record() const {
    return "0992," + GetParam().stored + ",,,,,,,,,,,,,,,,,,,Local HUB";
  }

  // The Tab's picture was on the screen, in the listing and in the file's name.
  void expect_only_ascii_after_the_question() const {
    const std::string out = output_after_the_question();
    const auto high = std::find_if(out.begin(), out.end(),
                                   [](char c) { return static_cast<unsigned char>(c) > 0x7f; });
    EXPECT_EQ(high, out.end()) << "at " << (high - out.begin()) << ": " << out;
  }

  ptytest::ScratchDirectory locales_;
};

TEST_P(CharsetTest, TheFormIsDrawnAndTypedInTheTerminalsCharacters) {
  to_bbs_name();
  s_->send(GetParam().typed);
  expect_cursor(6, 20);
  EXPECT_EQ(trimmed_row(6), GetParam().expected);
  EXPECT_EQ(s_->bells(), 0);
}

TEST_P(CharsetTest, TheFileIsNamedAndTheClosingLineWrittenInTheLocalesCharacters) {
  to_bbs_name();
  s_->send(GetParam().typed + "\r");
  answer_the_rest();
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{GetParam().on_disk});
  EXPECT_EQ(dir_.contents(GetParam().on_disk), record());
  const std::string closing_line = "Application file: " + GetParam().on_disk + " (38 bytes)";
  EXPECT_NE(s_->output().find(closing_line), std::string::npos) << s_->output();
  if (GetParam().ascii_terminal) expect_only_ascii_after_the_question();
}

// The file in the way is a directory: the message names it as it is on disk, and the
// recovery file is named after it.
TEST_P(CharsetTest, TheUnwrittenFileIsNamedInTheLocalesCharacters) {
  std::filesystem::create_directory(dir_.path() / GetParam().on_disk);
  std::filesystem::create_directory(dir_.path() / "kept");
  to_bbs_name();
  s_->send(GetParam().typed + "\r");
  answer_the_rest();
  s_->send("y");
  auto status = s_->wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 1);
  const std::string told = "the application file " + GetParam().on_disk + " could not be written";
  EXPECT_NE(s_->output().find(told), std::string::npos) << s_->output();
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "kept"))
    kept.push_back(entry.path().filename().string());
  ASSERT_EQ(kept.size(), 1u);
  const std::string stem = GetParam().on_disk.substr(0, GetParam().on_disk.find('.'));
  EXPECT_EQ(kept[0].substr(0, stem.size() + 1), stem + "-");
  EXPECT_NE(s_->output().find("kept in " + (dir_.path() / "kept" / kept[0]).string()),
            std::string::npos)
      << s_->output();
  if (GetParam().ascii_terminal) expect_only_ascii_after_the_question();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, CharsetTest,
    ::testing::Values(
        CharsetCase{"CLocaleOnAUtf8Terminal", "C", true, "Owl\xc3\xa9\t",
                    "     BBS Name: Owl\u00e9\u25cb", "Owl\x82\t", "Owl\u00e9\u25cb,.txt", false},
        CharsetCase{"Latin1LocaleOnALatin1Terminal", "en_US.ISO-8859-1", false, "Owl\xe9\t",
                    "     BBS Name: Owl\u00e9o", "Owl\x82\t", "Owl\xe9o,.txt", false},
        CharsetCase{"Latin1LocaleOnAUtf8Terminal", "en_US.ISO-8859-1", true, "Owl\xc3\xa9\t",
                    "     BBS Name: Owl\u00e9\u25cb", "Owl\x82\t", "Owl\xe9o,.txt", false},
        CharsetCase{"CLocaleOnAnAsciiTerminal", "C", false, "Owle\t", "     BBS Name: Owleo",
                    "Owle\t", "Owleo,.txt", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
