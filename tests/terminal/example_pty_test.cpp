// The example program of the kit, contact_card, in a real terminal: its three fields typed, F1's
// help line, an empty age refused, and the card on standard output once the terminal is back.
#include <gtest/gtest.h>

#include <string>

#include "tools/pty/pty_session.h"

namespace {

using ptytest::Program;
using ptytest::PtySession;

constexpr const char* kF1 = "\x1bOP";
constexpr const char* kDel = "\x7f";

std::string trimmed_row(const PtySession& s, int row) {
  std::string text = s.row_text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(ContactCardInTerminal, ReadsTheCardWithHelpOnF1AndPrintsIt) {
  PtySession s(Program{.argv = {CONTACT_CARD_EXECUTABLE}});
  auto cursor_at = [&](int row, int col) {
    return s.wait_until([&] { return s.cursor().row == row && s.cursor().col == col; });
  };
  ASSERT_TRUE(s.wait_for_text("F1: help on the field")) << s.screen_text();
  ASSERT_TRUE(cursor_at(2, 7)) << s.screen_text();

  s.send("Zo\xc3\xab Adx");  // ë is a character of code page 437
  s.send(kDel);
  s.send("a\r");
  ASSERT_TRUE(cursor_at(3, 8)) << s.screen_text();  // on the first digit, after "("
  EXPECT_EQ(trimmed_row(s, 2), " Name: Zo\xc3\xab Ada");

  s.send(kF1);
  ASSERT_TRUE(s.wait_for_text("Ten digits; the brackets")) << s.screen_text();
  ASSERT_TRUE(cursor_at(3, 8)) << "F1 moved the cursor\n" << s.screen_text();
  s.send("5550101234\r");
  ASSERT_TRUE(cursor_at(4, 7)) << s.screen_text();
  EXPECT_EQ(trimmed_row(s, 3), "Phone: (555) 010-1234");

  const int bells = s.bells();
  s.send("\r");  // the age cannot stay empty
  ASSERT_TRUE(s.wait_until([&] { return s.bells() > bells; })) << s.screen_text();
  s.send("36\r");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << s.screen_text();
  EXPECT_EQ(status->code, 0);
  EXPECT_NE(s.output().find("Name:  Zo\xc3\xab Ada\r\nPhone: (555) 010-1234\r\nAge:   36\r\n"),
            std::string::npos)
      << s.output();
}

}  // namespace
