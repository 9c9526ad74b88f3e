/*
 * Runs app::screen4 on scripted keys and checks the rows left on the virtual console, the choice
 * stored in info.HUB and the tones sounded. An accepted script carries one more key after the
 * choice for the closing wait, so the screen returns. A script without an accepted choice leaves
 * the screen reading until the keys run out, and ScriptExhausted then ends the call. Both suites
 * share the check of the two choices and the prompt.
 */
#include "app/hub_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/form_fixture.h"
#include "tests/case_name.h"
#include "tests/kit/kit_fixture.h"

namespace {

constexpr int kPromptRow = 9;  // 0-based: row 10 of the form
constexpr int kFieldCol = 19;  // column 20 of the form

class HubScreenTest : public FormTest {
 protected:
  void expect_choices_shown() {
    EXPECT_EQ(trimmed_row(6), "1. Local HUB - Please check to see if there is one in your state.");
    EXPECT_EQ(trimmed_row(7), "2. Local Node");
    EXPECT_EQ(vc.row(kPromptRow).substr(0, kFieldCol), "Please choose one: ");
  }
};

struct Choice {
  const char* keys;
  const char* hub;
  int beeps;
  friend void PrintTo(const Choice& c, std::ostream* os) { *os << '"' << c.keys << '"'; }
};

// In the longer scripts the refused entries come first: 3 is refused, the next 1 is stored, and x
// answers the closing wait.
const Choice kChoices[] = {
    {"1{Enter}x", "Local HUB", 0},         {"2{Enter}x", "Local Node", 0},
    {"1{Tab}x", "Local HUB", 0},           {"2{Up}x", "Local Node", 0},
    {"3{Enter}1{Enter}x", "Local HUB", 0}, {"{Enter}0{Enter}-{Enter}2{Enter}x", "Local Node", 0},
    {"a1{Enter}{F5}", "Local HUB", 1},     {"2{Ctrl-Enter}x", "Local Node", 0},
};

class HubChoiceTest : public HubScreenTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(HubChoiceTest, StoresTheChoiceAndShowsTheMessageAndTheKeyPrompt) {
  const Choice& c = GetParam();
  script_keys(vc, c.keys);
  app::screen4(form);
  EXPECT_STREQ(info.HUB, c.hub);
  expect_choices_shown();
  // The std::string makes this a comparison of characters; two const char* would compare
  // addresses.
  EXPECT_EQ(vc.row(kPromptRow)[kFieldCol], c.hub == std::string("Local HUB") ? '1' : '2');
  EXPECT_EQ(trimmed_row(12), "Please check for the closest HUB to upload the APP to.");
  EXPECT_EQ(trimmed_row(13), "");
  EXPECT_EQ(trimmed_row(14), "");
  EXPECT_EQ(trimmed_row(15), "press any key...");
  EXPECT_EQ(vc.tones(), std::vector<platform::Tone>(c.beeps, platform::Tone{500, 4}));
  // Nothing may be left over, which shows that the last key was taken by the closing wait.
  EXPECT_EQ(vc.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, HubChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return case_name(info.param.keys); });

class HubReadAgainTest : public HubScreenTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HubReadAgainTest, ANumberOtherThan1Or2BlanksTheCellAndReadsAgain) {
  script_keys(vc, GetParam());
  EXPECT_THROW(app::screen4(form), platform::ScriptExhausted);
  EXPECT_STREQ(info.HUB, "");
  expect_choices_shown();
  // From column 19 to the edge that is 80 - 19 = 61 blanks, so the refused digit must be gone too.
  EXPECT_EQ(vc.row(kPromptRow).substr(kFieldCol), std::string(80 - kFieldCol, ' '));
  for (int r = 10; r < 25; ++r) EXPECT_EQ(trimmed_row(r), "") << "row " << r + 1;
  EXPECT_EQ(vc.cursor_row(), kPromptRow);
  EXPECT_EQ(vc.cursor_col(), kFieldCol);
  EXPECT_TRUE(vc.tones().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, HubReadAgainTest,
                         ::testing::Values("3{Enter}", "0{Enter}", "-{Enter}", "{Enter}", "9{Tab}",
                                           "3{Up}", "3{Enter}0{Enter}"),
                         [](const auto& info) { return case_name(info.param); });

}  // namespace
