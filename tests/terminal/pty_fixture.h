// Fixtures for the pseudo-terminal tests: the waits they make on the session, and the form's
// start, appgen in a scratch directory of its own waited for until the welcome screen shows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "tools/pty/pty_session.h"

namespace terminaltest {

// Makes the program draw frame after frame (each resize redraws the whole screen, some 2 KB)
// while nothing takes its output in, until far more than the terminal's output queues hold
// (some 68 KB) is waiting and the program's writes wait. Whether output waits to be read.
inline bool block_output(ptytest::PtySession& s) {
  for (int round = 0; round < 80; ++round) {
    s.resize(round % 2 == 0 ? 26 : 25, 80);
    std::this_thread::sleep_for(ptytest::Millis{15});
  }
  return s.unread_output() > 0;
}

// A copy of a program in a directory of its own that every user may enter. A program run as
// another user is started from such a copy: the build may lie where only its owner can reach
// (a clone in a 0700 home).
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::filesystem::path& program)
      : path_(dir_.path() / program.filename()) {
    using std::filesystem::perms;
    std::filesystem::permissions(dir_.path(), perms::owner_all | perms::group_read |
                                                  perms::group_exec | perms::others_read |
                                                  perms::others_exec);
    std::filesystem::copy_file(program, path_);
  }

  std::string path() const { return path_.string(); }

 private:
  ptytest::ScratchDirectory dir_;
  std::filesystem::path path_;
};

// The session in s_, started by the test or by a fixture's SetUp.
class PtyFixture : public ::testing::Test {
 protected:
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

  std::unique_ptr<ptytest::PtySession> s_;
};

class FormSession : public PtyFixture {
 protected:
  void SetUp() override {
    s_ = std::make_unique<ptytest::PtySession>(program());
    expect_text("press any key to continue...");
  }
  void TearDown() override { s_.reset(); }  // the program ends before its directory goes

  // How appgen is started.
  virtual ptytest::Program program() const {
    return {.argv = {APPGEN_EXECUTABLE}, .cwd = dir_.path()};
  }

  // From the welcome screen to the first field, BBS Name.
  void to_bbs_name() {
    s_->send(" ");
    expect_cursor(6, 15);
  }

  // From the second entry screen's "press any key...": the hub type chosen, and on through the
  // closing screens up to the question whether everything is correct.
  void choose_hub(char hub) {
    s_->send(" ");
    expect_text("Please choose one:");
    s_->send(std::string(1, hub) + "\r");
    expect_text("Please check for the closest HUB");
    s_->send(" ");
    expect_text("Again, thank you");
    s_->send(" ");
    expect_text("Is everything correct (Y/N)?");
  }

  ptytest::ScratchDirectory dir_;
};

}  // namespace terminaltest
