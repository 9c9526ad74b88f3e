// A test of the form: the virtual console installed and the form's state as at program start;
// the welcome screen as the form draws it, for the tests that compare a terminal's with it.
#pragma once

#include <cstring>
#include <string>

#include "app/flow.h"
#include "app/record.h"
#include "platform/virtual/virtual_console.h"
#include "tests/console_fixture.h"

class FormTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    std::memset(&app::info, 0, sizeof app::info);
    std::memset(app::firstname, 0, sizeof app::firstname);
    std::memset(app::file2, 0, sizeof app::file2);
    app::loop = 0;
    app::exit_status = 0;
    app::unwritten_file.reset();
  }

  // Where the answers of a file that could not be written are kept.
  RecoveryDirectory recovery_;

  template <std::size_t N>
  static void set(char (&member)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::strcpy(member, text.c_str());
  }
};

// The welcome screen as the form draws it on the virtual console.
inline platform::Screen welcome_screen() {
  platform::VirtualConsole vc;
  platform::install(&vc);
  EXPECT_THROW(app::screen1(), platform::ScriptExhausted);
  platform::install(nullptr);
  return vc.screen();
}
