// A fixture for the pseudo-terminal tests of the form: appgen started in a scratch directory of
// its own, waited for until the welcome screen shows, and the waits the tests make on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "tests/pty/pty_session.h"

namespace terminaltest {

class FormSession : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<ptytest::PtySession>(
        ptytest::Program{.argv = {APPGEN_EXECUTABLE}, .cwd = dir_.path()});
    expect_text("press any key to continue...");
  }

  // From the welcome screen to the first field, BBS Name.
  void to_bbs_name() {
    s_->send(" ");
    expect_cursor(6, 15);
  }

  void expect_text(std::string_view text) {
    ASSERT_TRUE(s_->wait_for_text(text)) << "waiting for \"" << text << "\"\n" << s_->screen_text();
  }
  // Waits until the cursor stands at the 0-based row and column.
  void expect_cursor(int row, int col, ptytest::Millis timeout = ptytest::kPatience) {
    ASSERT_TRUE(
        s_->wait_until([&] { return s_->cursor().row == row && s_->cursor().col == col; }, timeout))
        << "cursor at " << s_->cursor().row << ", " << s_->cursor().col << "\n"
        << s_->screen_text();
  }
  std::string trimmed_row(int row) const {
    std::string text = s_->row_text(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  ptytest::ScratchDirectory dir_;
  std::unique_ptr<ptytest::PtySession> s_;
};

}  // namespace terminaltest
