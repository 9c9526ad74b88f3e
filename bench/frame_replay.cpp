// frame_replay: a plain ncursesw program that shows a recorded sequence of frames, one per key
// read, leaving the difference between one frame and the next to curses. session_bench records
// appgen's frames and counts the bytes this program sends for the same frames.
//
//   frame_replay FILE
//
// FILE holds the frames one after the other: 25 lines of UTF-8 (the rows) and a line "ROW COL"
// (the cursor). The first frame is drawn at once, each further one after a key; a key after the
// last ends the program.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 25;

struct Frame {
  std::vector<std::wstring> rows;
  int cursor_row = 0;
  int cursor_col = 0;
};

std::wstring wide(const std::string& text) {
  std::wstring made(text.size(), L'\0');
  std::size_t n = std::mbstowcs(made.data(), text.c_str(), made.size());
  made.resize(n == static_cast<std::size_t>(-1) ? 0 : n);
  return made;
}

std::vector<Frame> read_frames(const char* path) {
  std::vector<Frame> frames;
  std::ifstream in(path);
  std::string line;
  for (;;) {
    Frame frame;
    for (int r = 0; r < kRows && std::getline(in, line); ++r) frame.rows.push_back(wide(line));
    if (frame.rows.size() < kRows || !(in >> frame.cursor_row >> frame.cursor_col)) break;
    std::getline(in, line);  // the end of the cursor's line
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The bottom-right cell fails to advance the cursor; curses stores it all the same.
void draw(const Frame& frame) {
  for (int r = 0; r < kRows; ++r)
    mvaddnwstr(r, 0, frame.rows[r].c_str(), static_cast<int>(frame.rows[r].size()));
  move(frame.cursor_row, frame.cursor_col);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frame_replay FILE\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  std::vector<Frame> frames = read_frames(argv[1]);
  if (frames.empty()) return 1;
  initscr();
  raw();
  noecho();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i > 0 && getch() == ERR) break;
    draw(frames[i]);
  }
  getch();
  endwin();
  return 0;
}
