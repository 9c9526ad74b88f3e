// The form's screens as golden files: tests/app/golden/NAME.screen holds the whole 80x25 screen,
// its text between bars (each cell's glyph), the cursor, and each row's attributes. A test
// compares the screen with its file whole and shows the lines that differ. With
// APPGEN_UPDATE_GOLDEN=1 in the environment it writes the file instead, from what the screen
// shows (then read the diff in git before committing it).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console/screen.h"

namespace golden {

// The screen as its golden file has it.
std::string picture(const platform::Screen& screen);

// Whether the screen is the one in NAME.screen; a failure lists the lines that differ.
::testing::AssertionResult matches(const platform::Screen& screen, const std::string& name);

}  // namespace golden
