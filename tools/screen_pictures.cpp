// Pictures of the form's screens, drawn from the virtual console: each screen as the form shows
// it while it waits for the next key, as an SVG of its 80x25 cells in the PC's glyphs (the
// README shows them from docs/screens/).
//   screen_pictures write DIR   writes DIR/<screen>.svg
//   screen_pictures check DIR   names each picture in DIR that is not what the form draws now,
//                               and then ends with status 1
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/flow.h"
#include "app/record.h"
#include "platform/charset/cp437.h"
#include "platform/console/console.h"
#include "platform/virtual/virtual_console.h"

namespace {

// A screen and the keys that bring the form to it from the start.
struct Picture {
  const char* name;
  std::string keys;
};

const std::string kContact =
    "Night Owl BBS\rPat Sample\rLee Example\r12 Harbor Road\rPort Elm\rOR\r97000\r";
const std::string kSystem =
    "503-555-0100\r\r503-555-0101\r\r9600\r24 hours\rMyBoard 3\rMyTosser 2\rFIDO\r1:105/1\r\r"
    "sysop@nightowl.example\r";
const std::string kHub = "2\r";

// Each entry screen waits for a key once its answers are in; so do the hub type and the closing
// screen before the listing.
const Picture kPictures[] = {
    {"welcome", ""},
    {"contact", " " + kContact},
    {"system", " " + kContact + " " + kSystem},
    {"hub", " " + kContact + " " + kSystem + " " + kHub},
    {"listing", " " + kContact + " " + kSystem + " " + kHub + "  "},
};

// The screen the form shows once the keys have run out, from a fresh form as at program start.
platform::Screen screen_after(const std::string& keys) {
  app::Form form;
  platform::VirtualConsole vc;
  platform::install(&vc);
  vc.type(keys);
  try {
    app::run_form(form);
  } catch (const platform::ScriptExhausted&) {
  }
  platform::install(nullptr);
  return vc.screen();
}

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// The sixteen colours of the PC's text mode.
constexpr const char* kColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

void append_escaped(std::string& svg, char32_t glyph) {
  switch (glyph) {
    case U'&':
      svg += "&amp;";
      break;
    case U'<':
      svg += "&lt;";
      break;
    case U'>':
      svg += "&gt;";
      break;
    default:
      platform::append_utf8(svg, glyph);
  }
}

// One run of cells of one colour attribute: its background, and its glyphs each placed on its
// cell, so that a font's widths cannot shift the grid.
void append_run(std::string& svg, const platform::Screen& screen, int row, int from, int to) {
  const std::uint8_t attr = screen.cell(row, from).attr;
  const int y = row * kCellHeight;
  if ((attr >> 4 & 7) != 0) {
    svg += "<rect x=\"" + std::to_string(from * kCellWidth) + "\" y=\"" + std::to_string(y) +
           "\" width=\"" + std::to_string((to - from) * kCellWidth) + "\" height=\"" +
           std::to_string(kCellHeight) + "\" fill=\"" + kColours[attr >> 4 & 7] + "\"/>\n";
  }
  // The glyphs from the first to the last that is not blank, blanks between kept.
  auto blank = [&](int col) {
    char32_t glyph = platform::cp437_glyph(screen.cell(row, col).ch);
    return glyph == U' ' || glyph == U'\u00A0';
  };
  while (from < to && blank(from)) ++from;
  while (to > from && blank(to - 1)) --to;
  if (from == to) return;
  std::string xs, glyphs;
  for (int col = from; col < to; ++col) {
    if (col > from) xs += ' ';
    xs += std::to_string(col * kCellWidth);
    append_escaped(glyphs, platform::cp437_glyph(screen.cell(row, col).ch));
  }
  svg += "<text x=\"" + xs + "\" y=\"" + std::to_string(y + 12) + "\" fill=\"" +
         kColours[attr & 0x0F] + "\">" + glyphs + "</text>\n";
}

std::string svg_of(const platform::Screen& screen) {
  const int width = platform::Screen::kCols * kCellWidth;
  const int height = platform::Screen::kRows * kCellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) +
                    "\" font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"14\" "
                    "xml:space=\"preserve\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  for (int row = 0; row < platform::Screen::kRows; ++row) {
    int from = 0;
    for (int col = 1; col <= platform::Screen::kCols; ++col) {
      if (col < platform::Screen::kCols &&
          screen.cell(row, col).attr == screen.cell(row, from).attr)
        continue;
      append_run(svg, screen, row, from, col);
      from = col;
    }
  }
  // The cursor, as the PC shows it: a bar at the bottom of its cell.
  if (screen.cursor_on_screen()) {
    svg += "<rect x=\"" + std::to_string(screen.cursor_col() * kCellWidth) + "\" y=\"" +
           std::to_string(screen.cursor_row() * kCellHeight + 13) + "\" width=\"" +
           std::to_string(kCellWidth) + "\" height=\"2\" fill=\"#aaaaaa\"/>\n";
  }
  return svg + "</svg>\n";
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 3 ? argv[1] : "";
  if (mode != "write" && mode != "check") {
    std::fputs("usage: screen_pictures write|check DIR\n", stderr);
    return 2;
  }
  int stale = 0;
  for (const Picture& picture : kPictures) {
    const std::string path = std::string(argv[2]) + "/" + picture.name + ".svg";
    const std::string svg = svg_of(screen_after(picture.keys));
    if (mode == "write") {
      std::ofstream out(path, std::ios::binary);
      if (!(out << svg).flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    } else if (file_text(path) != svg) {
      std::fprintf(stderr, "%s is not the screen the form draws now (tools/screen_pictures.sh)\n",
                   path.c_str());
      ++stale;
    }
  }
  return stale == 0 ? 0 : 1;
}
