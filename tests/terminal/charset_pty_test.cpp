// A locale that does not say UTF-8: on a terminal that takes UTF-8 all the same (ssh with no
// LANG) the form is drawn as ever; on one that takes ISO 8859-1 (libvterm's 8-bit mode) with a
// locale of that set, in its characters, the PC's glyphs it lacks as their ASCII stand-ins, and
// letters typed in it are stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/pty/pty_session.h"
#include "tests/terminal/pty_fixture.h"

namespace {

using ptytest::Program;

struct CharsetCase {
  const char* name;
  const char* lang;
  bool utf8_terminal;
  std::string typed;     // Owl, e acute and Tab as the terminal sends them
  std::string expected;  // the BBS Name row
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
                    {"LC_CTYPE", ""}},
            .utf8 = GetParam().utf8_terminal};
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

INSTANTIATE_TEST_SUITE_P(
    Terminals, CharsetTest,
    ::testing::Values(CharsetCase{"CLocaleOnAUtf8Terminal", "C", true, "Owl\xc3\xa9\t",
                                  "     BBS Name: Owl\u00e9\u25cb"},
                      CharsetCase{"Latin1LocaleOnALatin1Terminal", "en_US.ISO-8859-1", false,
                                  "Owl\xe9\t", "     BBS Name: Owl\u00e9o"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
