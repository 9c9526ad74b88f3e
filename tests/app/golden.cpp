/*
 * Turns a screen into text and compares it with a stored file, or rewrites that file when the
 * environment asks for it. picture() lays out the glyphs, the cursor and the attributes; matches()
 * compares that text whole and calls on differences() only to explain a mismatch.
 */
#include "tests/app/golden.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/charset/cp437.h"

namespace golden {
namespace {

using platform::Screen;

std::filesystem::path file_of(const std::string& name) {
  return std::filesystem::path(APPGEN_GOLDEN_DIR) / (name + ".screen");
}

bool updating() {
  const char* update = std::getenv("APPGEN_UPDATE_GOLDEN");
  // Any value but exactly "1" counts as off, so a variable set to "0" or left empty still
  // compares.
  return update != nullptr && std::string_view(update) == "1";
}

std::string text_row(const Screen& screen, int row) {
  // The bars make blanks at the end of a row visible and keep editors from trimming them.
  std::string text = "|";
  for (int col = 0; col < Screen::kCols; ++col) {
    const char byte = static_cast<char>(screen.cell(row, col).ch);
    text += platform::cp437_to_utf8({&byte, 1});
  }
  return text + "|";
}

// Runs of one attribute, as hex: "07*80", or "07*10 70*5 07*65".
std::string attribute_row(const Screen& screen, int row) {
  std::string text;
  // No step in the loop header: col advances by the run's length, which is at least 1 because the
  // cell at col matches itself.
  for (int col = 0; col < Screen::kCols;) {
    const std::uint8_t attr = screen.cell(row, col).attr;
    int run = 0;
    while (col + run < Screen::kCols && screen.cell(row, col + run).attr == attr) ++run;
    // Ample room: the longest part, such as " 07*80", takes six characters and the terminating
    // null.
    char part[16];
    std::snprintf(part, sizeof part, "%s%02X*%d", text.empty() ? "" : " ", attr, run);
    text += part;
    col += run;
  }
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string differences(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> want = lines_of(expected);
  const std::vector<std::string> got = lines_of(actual);
  std::string report;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    // The two branches differ in type, so the result is a temporary string, which the reference
    // keeps alive until the end of this pass.
    const std::string& w = i < want.size() ? want[i] : "(no line)";
    const std::string& g = i < got.size() ? got[i] : "(no line)";
    if (w == g) continue;
    report += "line " + std::to_string(i + 1) + "\n  expected " + w + "\n  actual   " + g + "\n";
  }
  return report;
}

}  // namespace

std::string picture(const Screen& screen) {
  std::string text = "text\n";
  for (int row = 0; row < Screen::kRows; ++row) text += text_row(screen, row) + "\n";
  text += "cursor row " + std::to_string(screen.cursor_row()) + " column " +
          std::to_string(screen.cursor_col()) + " (0-based)\n";
  text += "attributes (hex, each run of cells)\n";
  for (int row = 0; row < Screen::kRows; ++row) text += attribute_row(screen, row) + "\n";
  return text;
}

::testing::AssertionResult matches(const Screen& screen, const std::string& name) {
  const std::string actual = picture(screen);
  const std::filesystem::path file = file_of(name);
  // Returns before any comparison, so in this mode a changed screen passes.
  if (updating()) {
    std::ofstream(file, std::ios::binary) << actual;
    return ::testing::AssertionSuccess() << "wrote " << file;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return ::testing::AssertionFailure()
           << "no golden file " << file << " (APPGEN_UPDATE_GOLDEN=1 writes it)";
  std::ostringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen differs from " << file << ":\n"
         << differences(expected.str(), actual) << "(APPGEN_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace golden
