// A test of the form: the virtual console installed and a fresh form's state, as at program start;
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
  // Where the answers of a file that could not be written are kept.
  RecoveryDirectory recovery_;

  app::Form form;
  app::infoall& info = form.info;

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
