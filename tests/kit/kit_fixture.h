// A test of the kit's key readers: the virtual console installed, the default key hooks put
// back after each test, and key scripts that mix typed text with named keys.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "kit/keys.h"
#include "tests/console_fixture.h"

// Characters are typed as they stand; "{Name}" presses the key of that name ("{Up}").
inline void script_keys(platform::VirtualConsole& vc, std::string_view keys) {
  while (!keys.empty()) {
    std::size_t open = keys.find('{');
    vc.type(keys.substr(0, open));
    if (open == std::string_view::npos) return;
    std::size_t close = keys.find('}', open);
    vc.press(keys.substr(open + 1, close - open - 1));
    keys.remove_prefix(close + 1);
  }
}

class KitTest : public ConsoleTest {
 protected:
  static std::array<kit::key_hook*, 10> function_key_hooks() {
    return std::to_array<kit::key_hook*>(
        {&kit::f1_exit, &kit::f2_exit, &kit::f3_exit, &kit::f4_exit, &kit::f5_exit, &kit::f6_exit,
         &kit::f7_exit, &kit::f8_exit, &kit::f9_exit, &kit::f10_exit});
  }

  void TearDown() override {
    kit::chr_exit = kit::default_chr_exit;
    for (kit::key_hook* hook : function_key_hooks()) *hook = kit::default_fkey_exit;
    kit::ext_exit = kit::default_ext_exit;
    kit::asc_exit = kit::default_asc_exit;
    ConsoleTest::TearDown();
  }

  void script(std::string_view keys) { script_keys(vc, keys); }
};
