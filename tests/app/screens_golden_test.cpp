// Each of the form's screens, whole (every cell's glyph and attribute, and the cursor), against
// its golden file in tests/app/golden/ (golden.h says how to rewrite one).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "app/entry_screens.h"
#include "app/hub_screen.h"
#include "tests/app/form_fixture.h"
#include "tests/app/golden.h"

namespace {

// The answers of a board that fills in most of the form.
void fill_in_answers(app::infoall& info) {
  std::strcpy(info.BBSName, "Night Owl BBS");
  std::strcpy(info.Sysop, "Pat Sample");
  std::strcpy(info.City, "Port Elm");
  std::strcpy(info.PhoneNum, "503-555-0100");
  std::strcpy(info.ModemSpeed, "9600");
  std::strcpy(info.NetsEcho, "FIDO");
  std::strcpy(info.HUB, "Local HUB");
}

struct ScreenCase {
  const char* name;  // the golden file's
  // Sets the answers and scripts the keys, given the console and the form.
  std::function<void(platform::VirtualConsole&, app::Form&)> prepare;
  void (*show)(app::Form&);  // runs the form until the screen stands, or until it waits for a key
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
};

const ScreenCase kScreens[] = {
    {.name = "welcome",
     .prepare = [](platform::VirtualConsole&, app::Form&) {},
     .show = [](app::Form&) { app::screen1(); }},
    {.name = "contact_answered",
     .prepare =
         [](platform::VirtualConsole& vc, app::Form&) {
           vc.type("Night Owl BBS\rPat Sample\r\r12 Harbor Road\rPort Elm\rOR\r97000\r");
         },
     .show = app::screen2},
    {.name = "system_answered",
     .prepare =
         [](platform::VirtualConsole& vc, app::Form&) {
           vc.type(
               "503-555-0100\r\r503-555-0101\r\r9600\r24 hours\rMyBoard 3\rMyTosser 2\r"
               "FIDO\r1:105/1\r\r\r");
         },
     .show = app::screen3},
    {.name = "hub_type",
     .prepare = [](platform::VirtualConsole&, app::Form&) {},
     .show = app::screen4},
    {.name = "closing",
     .prepare = [](platform::VirtualConsole&, app::Form&) {},
     .show = app::screen5},
    {.name = "listing",
     .prepare =
         [](platform::VirtualConsole& vc, app::Form& form) {
           fill_in_answers(form.info);
           vc.type("  ");
         },
     .show = app::screen5},
    {.name = "file_written",
     .prepare =
         [](platform::VirtualConsole& vc, app::Form& form) {
           fill_in_answers(form.info);
           vc.type("  y");
         },
     .show = app::screen5},
    {.name = "file_not_opened",
     .prepare =
         [](platform::VirtualConsole& vc, app::Form& form) {
           fill_in_answers(form.info);
           std::filesystem::create_directory(vc.directory() / "NightOw.txt");
           vc.type("  y");
         },
     .show = app::screen5},
};

class FormScreenTest : public FormTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(FormScreenTest, IsItsGoldenFile) {
  GetParam().prepare(vc, form);
  try {
    GetParam().show(form);
  } catch (const platform::ScriptExhausted&) {
    // The screen waits for a key: it is shown whole.
  }
  EXPECT_EQ(vc.keys_left(), 0u);
  EXPECT_TRUE(golden::matches(vc.screen(), GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Golden, FormScreenTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
