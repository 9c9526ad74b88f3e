// A test with the virtual console installed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/virtual/virtual_console.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::install(&vc); }
  void TearDown() override { platform::install(nullptr); }

  // Characters [col, col + n) of 0-based row r.
  std::string text_at(int r, int col, int n) const { return vc.row(r).substr(col, n); }
  // Row r without the blanks at its end.
  std::string trimmed_row(int r) const;

  platform::VirtualConsole vc;
};
