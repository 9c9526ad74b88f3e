// A test of the form: the virtual console installed and the form's state as at program start.
#pragma once

#include <cstring>
#include <string>

#include "app/flow.h"
#include "app/record.h"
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
  }

  template <std::size_t N>
  static void set(char (&member)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::strcpy(member, text.c_str());
  }
};
