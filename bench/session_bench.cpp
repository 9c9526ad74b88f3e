// session_bench: what appgen sends over the wire for one whole session, the example answers typed
// key by key in an 80x25 pseudo-terminal as xterm-256color, screen by screen, against
//   - frame_replay, an ncursesw program that shows appgen's very frames, one per key, curses
//     doing its own diffing, and
//   - a lower bound: the cells that changed, the shortest cursor moves and erases xterm offers;
// with the seconds each takes at 9600 baud. The same frames on a terminal with a PC's font, which
// takes code page 437: the frame writer's bytes for them in code page 437 against its bytes for
// them in UTF-8 and against the lower bound priced in code page 437 (a byte a cell). Then the
// instructions appgen spends per echoed key, counted by callgrind, against field_reference's
// (plain curses: the floor). Prints the figures, their ratios and targets. Run by hand, in a
// release build; valgrind must be installed.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/charset/cp437.h"
#include "platform/console/screen.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/output_encoding.h"
#include "platform/terminal/terminfo.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Millis;
using ptytest::Position;
using ptytest::PtySession;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr double kBitsPerByte = 10;  // 8 data bits, a start and a stop bit
constexpr double kBaud = 9600;

struct Frame {
  std::vector<std::u32string> rows;
  Position cursor;
  bool operator==(const Frame& other) const {
    return rows == other.rows && cursor.row == other.cursor.row && cursor.col == other.cursor.col;
  }
};

Frame blank_frame() {
  return {std::vector<std::u32string>(kRows, std::u32string(kCols, U' ')), {0, 0}};
}

Frame frame_of(const PtySession& s) {
  Frame frame;
  for (int r = 0; r < kRows; ++r) {
    std::u32string row;
    for (int c = 0; c < kCols; ++c) row += s.cell(r, c);
    frame.rows.push_back(row);
  }
  frame.cursor = s.cursor();
  return frame;
}

bool shows(const PtySession& s, const Frame& frame) {
  return frame_of(s) == frame;
}

// ---- the session: each key typed, the screen it belongs to ----

const char* const kScreens[] = {
    "welcome",      "contact (7 answers typed)", "system (12 answers)", "hub", "closing",
    "listing and Y"};
constexpr int kScreenCount = 6;

struct Key {
  std::string bytes;
  int screen;
};

std::vector<Key> session_keys() {
  // Accented letters, as board names and places have them: two bytes of UTF-8, one of code page
  // 437.
  const std::vector<std::string> contact = {
      "Night Owl Caf\u00e9", "Pat Sample", "", "12 Harbor Road", "Montr\u00e9al", "OR", "97000"};
  const std::vector<std::string> system = {
      "503-555-0100", "",           "503-555-0101", "",        "9600", "24 hours",
      "MyBoard 3",    "MyTosser 2", "FIDO",         "1:105/1", "",     ""};
  std::vector<Key> keys;
  auto answers = [&](const std::vector<std::string>& texts, int screen) {
    keys.push_back({" ", screen});  // the key that leaves the screen before
    for (const std::string& text : texts) {
      for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
          keys.back().bytes += c;  // the rest of a character's UTF-8, typed with it
        else
          keys.push_back({std::string(1, c), screen});
      }
      keys.push_back({"\r", screen});
    }
  };
  answers(contact, 1);
  answers(system, 2);
  keys.push_back({" ", 3});
  keys.push_back({"2", 3});
  keys.push_back({"\r", 3});
  keys.push_back({" ", 4});
  keys.push_back({" ", 5});
  keys.push_back({"y", 5});
  return keys;
}

struct Recording {
  std::vector<Frame> frames;       // the first, then one after each key
  std::vector<std::size_t> bytes;  // what each frame took
  std::vector<int> screens;        // the screen of each frame
};

ptytest::Program in_terminal(std::vector<std::string> argv, std::filesystem::path cwd = {}) {
  return {.argv = std::move(argv), .cwd = std::move(cwd), .env = {{"LC_ALL", "C.UTF-8"}}};
}

// Sends a key and takes in what it brings about.
void answer_to(PtySession& s, const std::string& bytes) {
  std::size_t before = s.output().size();
  s.send(bytes);
  s.wait_until([&] { return s.output().size() > before; }, Millis{3000});
  s.settle(Millis{30});
}

std::optional<Recording> record_appgen() {
  ptytest::ScratchDirectory dir;
  PtySession s(in_terminal({APPGEN_EXECUTABLE}, dir.path()));
  if (!s.wait_for_text("press any key to continue...")) return std::nullopt;
  s.settle(Millis{100});
  Recording r{{frame_of(s)}, {s.output().size()}, {0}};
  for (const Key& key : session_keys()) {
    std::size_t before = s.output().size();
    answer_to(s, key.bytes);
    r.frames.push_back(frame_of(s));
    r.bytes.push_back(s.output().size() - before);
    r.screens.push_back(key.screen);
  }
  if (!s.wait_for_text("press any key to exit...", Millis{100})) return std::nullopt;
  return r;
}

void write_frames(const std::vector<Frame>& frames, const std::filesystem::path& path) {
  std::ofstream out(path);
  for (const Frame& frame : frames) {
    for (const std::u32string& row : frame.rows) {
      for (char32_t ch : row) out << ptytest::utf8(ch);
      out << '\n';
    }
    out << frame.cursor.row << ' ' << frame.cursor.col << '\n';
  }
}

// The bytes frame_replay sends for each frame; nothing when it did not show one.
std::optional<std::vector<std::size_t>> replay_bytes(const std::vector<Frame>& frames) {
  ptytest::ScratchDirectory dir;
  write_frames(frames, dir.path() / "frames");
  PtySession s(in_terminal({FRAME_REPLAY_EXECUTABLE, (dir.path() / "frames").string()}));
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::size_t before = s.output().size();
    if (i > 0) s.send("n");
    if (!s.wait_until([&] { return shows(s, frames[i]); }, Millis{5000})) return std::nullopt;
    s.settle(Millis{20});
    bytes.push_back(s.output().size() - before);
  }
  return bytes;
}

// ---- the lower bound, on xterm ----

int digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

int right_cost(int n) {
  return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n);
}

// The whole screen scrolled up by rows (indn from the last row), blank rows coming in.
Frame scrolled(const Frame& frame, int rows) {
  Frame moved = blank_frame();
  for (int r = 0; r + rows < kRows; ++r) moved.rows[r] = frame.rows[r + rows];
  moved.cursor = {kRows - 1, 0};
  return moved;
}

int utf8_bytes(char32_t ch) {
  return static_cast<int>(ptytest::utf8(ch).size());
}

int one_byte(char32_t) {
  return 1;
}

// The fewest bytes that turn one frame into the next, each glyph written costing glyph_bytes.
class LowerBound {
 public:
  explicit LowerBound(int (*glyph_bytes)(char32_t)) : glyph_bytes_(glyph_bytes) {}

  // Drawn as it is, after clearing, or after scrolling the whole screen.
  int operator()(const Frame& before, const Frame& after) const {
    constexpr int kClear = 7;  // \E[H\E[2J
    int best = std::min(incremental_bytes(before, after),
                        kClear + incremental_bytes(blank_frame(), after));
    for (int rows = 1; rows < kRows; ++rows)
      best = std::min(best, move_cost(before.cursor, {kRows - 1, 0}) + 3 + digits(rows) +
                                incremental_bytes(scrolled(before, rows), after));
    return best;
  }

 private:
  // Columns [from, to) of a row written again, a move to the right that costs their glyphs.
  int rewritten(const std::u32string& row, int from, int to) const {
    int bytes = 0;
    for (int c = from; c < to; ++c) bytes += glyph_bytes_(row[c]);
    return bytes;
  }

  // xterm's moves: cup, home, cr, cub1 (^H), cuf1, cuu1, the counted cub/cuf/cuu/cud, hpa, vpa,
  // and newlines, which the pseudo-terminal's output modes send as CR LF (two bytes, to the start
  // of the next row); and, where the row the cursor goes to is given (as it is to be shown), its
  // cells written again to move right over them. A column of -1: the cursor waits past the last
  // column.
  int move_cost(Position from, Position to, const std::u32string* row = nullptr) const {
    if (from.row == to.row && from.col == to.col) return 0;
    int best = 4 + digits(to.row + 1) + digits(to.col + 1);
    if (to.row == 0 && to.col == 0) best = 3;
    int from_start = std::min(3 + digits(to.col + 1), right_cost(to.col));
    if (row != nullptr) from_start = std::min(from_start, rewritten(*row, 0, to.col));
    int along = std::min(3 + digits(to.col + 1), 1 + from_start);
    if (from.col >= 0) {
      int n = to.col - from.col;
      int over = n >= 0 ? right_cost(n) : std::min(-n, 3 + digits(-n));
      if (row != nullptr && n > 0 && from.row == to.row)
        over = std::min(over, rewritten(*row, from.col, to.col));
      along = std::min(along, over);
    }
    const int d = to.row - from.row;
    if (d == 0) return std::min(best, along);
    const int vertical = std::min(d == -1 ? 3 : 3 + digits(std::abs(d)), 3 + digits(to.row + 1));
    best = std::min(best, along + vertical);
    if (d > 0) best = std::min(best, 2 * d + from_start);
    return best;
  }

  // Columns [from, to] of a row written, each stretch of blanks in them written, or erased (ech)
  // as far as its last changed cell and moved over, whichever is cheaper.
  int run_bytes(const std::u32string& was, const std::u32string& want, int from, int to) const {
    int bytes = 0;
    for (int c = from; c <= to;) {
      if (want[c] != U' ') {
        bytes += glyph_bytes_(want[c++]);
        continue;
      }
      int n = 0;
      int changed = 0;
      for (; c + n <= to && want[c + n] == U' '; ++n)
        if (was[c + n] != U' ') changed = n + 1;
      bytes += changed == 0 ? std::min(n, right_cost(n))
                            : std::min(n, 3 + digits(changed) + right_cost(n));
      c += n;
    }
    return bytes;
  }

  // Rows [first, last): the changed cells in runs (a gap cheaper to write again than to move over
  // joins two), blanks to the end of a row erased, the cursor's moves between them. tail_erased:
  // the last row ends in an erase to its end, which could as well erase the rows below (ed).
  int drawn_bytes(const Frame& before, const Frame& after, int first, int last, Position& cursor,
                  bool& tail_erased) const {
    int bytes = 0;
    tail_erased = false;
    for (int r = first; r < last; ++r) {
      const std::u32string& was = before.rows[r];
      const std::u32string& want = after.rows[r];
      int tail = kCols;
      while (tail > 0 && want[tail - 1] == U' ') --tail;
      int c = 0;
      while (c < kCols) {
        if (was[c] == want[c]) {
          ++c;
          continue;
        }
        if (c >= tail) {
          int showing = c;
          for (int k = c; k < kCols; ++k)
            if (was[k] != U' ') showing = k;
          bytes += move_cost(cursor, {r, c}, &want) + std::min(3, showing - c + 1);
          tail_erased = r == last - 1 && showing - c + 1 >= 3;
          cursor = {r, c};
          break;
        }
        bytes += move_cost(cursor, {r, c}, &want);
        int end = c;
        for (int k = c + 1; k < tail; ++k) {
          if (was[k] == want[k]) continue;
          int gap = 0;
          for (int g = end + 1; g < k; ++g) gap += glyph_bytes_(want[g]);
          if (gap > 3 + digits(k - end - 1)) break;
          end = k;
        }
        bytes += run_bytes(was, want, c, end);
        cursor = {r, end + 1 < kCols ? end + 1 : -1};
        c = end + 1;
      }
    }
    return bytes;
  }

  // The rows from the first of only blank rows to the end erased at once (ed), from there or from
  // the erase that ends the row above them, or row by row.
  int incremental_bytes(const Frame& before, const Frame& after) const {
    int blank_from = kRows;
    while (blank_from > 0 && after.rows[blank_from - 1] == std::u32string(kCols, U' '))
      --blank_from;
    Position cursor = before.cursor;
    bool tail_erased = false;
    int bytes = drawn_bytes(before, after, 0, blank_from, cursor, tail_erased);
    const std::u32string* cursor_row = &after.rows[after.cursor.row];
    Position by_rows = cursor;
    bool unused = false;
    int rows = drawn_bytes(before, after, blank_from, kRows, by_rows, unused);
    rows += move_cost(by_rows, after.cursor, cursor_row);
    int erased = move_cost(cursor, after.cursor, cursor_row);
    if (!tail_erased)
      for (int i = blank_from * kCols; i < kRows * kCols; ++i)
        if (before.rows[i / kCols][i % kCols] != U' ') {
          Position at{i / kCols, i % kCols};
          erased = move_cost(cursor, at, &after.rows[at.row]) + 3 +
                   move_cost(at, after.cursor, cursor_row);
          break;
        }
    return bytes + std::min(rows, erased);
  }

  int (*glyph_bytes_)(char32_t);
};

// ---- the frames on a terminal with a PC's font, through the frame writer ----

// The code page 437 screen whose glyphs a frame shows (the blank as 0x20, not 0).
std::vector<platform::Cell> cells_of(const Frame& frame) {
  static const std::map<char32_t, std::uint8_t> kBytes = [] {
    std::map<char32_t, std::uint8_t> bytes;
    for (int byte = 255; byte > 0; --byte)
      bytes[platform::cp437_glyph(static_cast<std::uint8_t>(byte))] =
          static_cast<std::uint8_t>(byte);
    return bytes;
  }();
  std::vector<platform::Cell> cells(kRows * kCols);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      auto byte = kBytes.find(frame.rows[r][c]);
      cells[r * kCols + c].ch = byte == kBytes.end() ? '?' : byte->second;
    }
  return cells;
}

// The bytes the frame writer sends for each frame, with xterm's strings, behind output modes that
// send a newline as CR LF; nothing when there is no terminfo entry for xterm-256color.
std::optional<std::vector<std::size_t>> written_bytes(const std::vector<Frame>& frames,
                                                      platform::OutputEncoding encoding) {
  std::optional<platform::Terminfo> xterm = platform::read_terminfo("xterm-256color");
  if (!xterm) return std::nullopt;
  const platform::FrameWriter writer(xterm->capabilities, std::move(encoding));
  platform::ShownScreen shown;
  shown.forget(kRows, kCols, kRows, kCols);
  shown.newline_returns = true;
  std::vector<platform::Cell> before(kRows * kCols);
  std::vector<std::size_t> bytes;
  for (const Frame& frame : frames) {
    const std::vector<platform::Cell> now = cells_of(frame);
    platform::NextFrame next;
    for (int r = 0; r < kRows; ++r) {
      next.rows.push_back(&now[r * kCols]);
      platform::RowSpan changed;
      for (int c = 0; c < kCols; ++c) {
        if (now[r * kCols + c] == before[r * kCols + c]) continue;
        if (changed.empty()) changed.first = c;
        changed.last = c + 1;
      }
      next.changed.push_back(changed);
    }
    next.cursor_row = frame.cursor.row;
    next.cursor_col = frame.cursor.col;
    std::string out;
    writer.write(shown, next, out);
    bytes.push_back(out.size() +
                    static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')));
    before = now;
  }
  return bytes;
}

// ---- instructions per echoed key, by callgrind ----

struct Counted {
  const char* name;
  const char* executable;
  std::function<bool(PtySession&)> into_field;
};

std::optional<double> total_instructions(const std::filesystem::path& callgrind_out) {
  std::ifstream in(callgrind_out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("totals:", 0) == 0) return std::stod(line.substr(7));
  return std::nullopt;
}

// The instructions of a run that types `keys` characters into the field, each waited for.
std::optional<double> instructions_typing(const Counted& program, int keys) {
  ptytest::ScratchDirectory dir;
  const std::filesystem::path out = dir.path() / "callgrind.out";
  PtySession s(in_terminal({"/usr/bin/valgrind", "--tool=callgrind",
                            "--callgrind-out-file=" + out.string(), program.executable},
                           dir.path()));
  if (!program.into_field(s)) return std::nullopt;
  s.settle(Millis{300});
  for (int i = 0; i < keys; ++i) {
    Position at = s.cursor();
    s.send(std::string(1, static_cast<char>('a' + i % 26)));
    if (!s.wait_until([&] { return s.cursor().col == at.col + 1; })) return std::nullopt;
  }
  s.settle(Millis{300});
  s.signal(SIGTERM);
  if (!s.wait_exit(Millis{30000})) return std::nullopt;
  return total_instructions(out);
}

// The difference of two runs, one typing kMoreKeys more than the other: start and end cancel.
std::optional<double> instructions_per_key(const Counted& program) {
  constexpr int kFewKeys = 4;
  constexpr int kMoreKeys = 20;
  std::optional<double> few = instructions_typing(program, kFewKeys);
  std::optional<double> more = instructions_typing(program, kFewKeys + kMoreKeys);
  if (!few || !more) return std::nullopt;
  std::printf("%s: %.0f instructions typing %d keys, %.0f typing %d\n", program.name, *few,
              kFewKeys, *more, kFewKeys + kMoreKeys);
  return (*more - *few) / kMoreKeys;
}

// ---- the table ----

std::string number(std::optional<double> value, int decimals) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  return text;
}

std::string verdict(std::optional<double> value, double limit) {
  if (!value) return "";
  return *value <= limit ? "PASS" : "MISS";
}

double seconds_at_9600(double bytes) {
  return bytes * kBitsPerByte / kBaud;
}

void print_session(const Recording& appgen, const std::vector<std::size_t>& ncurses) {
  double a[kScreenCount] = {};
  double n[kScreenCount] = {};
  double low[kScreenCount] = {};
  for (std::size_t i = 0; i < appgen.frames.size(); ++i) {
    int screen = appgen.screens[i];
    a[screen] += static_cast<double>(appgen.bytes[i]);
    n[screen] += static_cast<double>(ncurses[i]);
    low[screen] +=
        LowerBound(utf8_bytes)(i == 0 ? blank_frame() : appgen.frames[i - 1], appgen.frames[i]);
  }
  std::printf("\n%-28s %7s %8s %7s %8s %6s %8s %8s\n", "screen", "appgen", "ncurses", "lower",
              "a/ncurs", "", "a/lower", "9600 bd");
  std::printf("%-28s %7s %8s %7s %8s %6s %8s %8s\n", "", "bytes", "bytes", "bound", "<= 1.00", "",
              "", "appgen");
  auto line = [](const char* name, double ab, double nb, double lb, bool session) {
    std::printf("%-28s %7.0f %8.0f %7.0f %8s %6s %8s %7.2fs\n", name, ab, nb, lb,
                number(ab / nb, 2).c_str(), verdict(ab / nb, 1.0).c_str(),
                (number(ab / lb, 2) + (session ? " " + verdict(ab / lb, 1.1) : "")).c_str(),
                seconds_at_9600(ab));
  };
  double at = 0, nt = 0, lt = 0;
  for (int k = 0; k < kScreenCount; ++k) {
    line(kScreens[k], a[k], n[k], low[k], false);
    at += a[k];
    nt += n[k];
    lt += low[k];
  }
  line("whole session", at, nt, lt, true);
  std::printf("%-28s %7s %8s %7s   (session within 1.10x of the lower bound; ncurses %.2fs)\n", "",
              "", "", "", seconds_at_9600(nt));
}

// Code page 437 against UTF-8, the same frames through the same writer; each screen at most the
// UTF-8 bytes, the session within 1.10x of the lower bound priced in code page 437.
void print_cp437(const Recording& appgen, const std::vector<std::size_t>& cp437,
                 const std::vector<std::size_t>& utf8) {
  double c[kScreenCount] = {};
  double u[kScreenCount] = {};
  double low[kScreenCount] = {};
  double measured = 0;
  for (std::size_t i = 0; i < appgen.frames.size(); ++i) {
    int screen = appgen.screens[i];
    c[screen] += static_cast<double>(cp437[i]);
    u[screen] += static_cast<double>(utf8[i]);
    low[screen] +=
        LowerBound(one_byte)(i == 0 ? blank_frame() : appgen.frames[i - 1], appgen.frames[i]);
    measured += static_cast<double>(appgen.bytes[i]);
  }
  std::printf(
      "\nthe same frames through the frame writer (xterm-256color's strings) on a terminal with a "
      "PC's font\n");
  std::printf("%-28s %7s %7s %8s %6s %7s %8s %8s\n", "screen", "cp437", "UTF-8", "c/UTF-8", "",
              "lower", "c/lower", "9600 bd");
  std::printf("%-28s %7s %7s %8s %6s %7s %8s %8s\n", "", "bytes", "bytes", "<= 1.00", "", "bound",
              "", "cp437");
  auto line = [](const char* name, double cb, double ub, double lb, bool session) {
    std::printf("%-28s %7.0f %7.0f %8s %6s %7.0f %8s %7.2fs\n", name, cb, ub,
                number(cb / ub, 2).c_str(), verdict(cb / ub, 1.0).c_str(), lb,
                (number(cb / lb, 2) + (session ? " " + verdict(cb / lb, 1.1) : "")).c_str(),
                seconds_at_9600(cb));
  };
  double ct = 0, ut = 0, lt = 0;
  for (int k = 0; k < kScreenCount; ++k) {
    line(kScreens[k], c[k], u[k], low[k], false);
    ct += c[k];
    ut += u[k];
    lt += low[k];
  }
  line("whole session", ct, ut, lt, true);
  std::printf(
      "%-28s (session within 1.10x of its lower bound, in code page 437 bytes; the UTF-8 "
      "frames here %.0f bytes, appgen's own %.0f with the modes it sets)\n",
      "", ut, measured);
}

}  // namespace

int main() {
  std::printf(
      "one session of appgen, the example answers typed key by key, in an %dx%d "
      "pseudo-terminal (xterm-256color)\n",
      kCols, kRows);
  std::optional<Recording> appgen = record_appgen();
  if (!appgen) {
    std::printf("appgen: the session did not run through\n");
    return 1;
  }
  std::optional<std::vector<std::size_t>> ncurses = replay_bytes(appgen->frames);
  if (!ncurses) {
    std::printf("frame_replay: a frame never appeared\n");
    return 1;
  }
  print_session(*appgen, *ncurses);
  std::optional<std::vector<std::size_t>> cp437 = written_bytes(
      appgen->frames,
      platform::OutputEncoding::cp437(platform::OutputEncoding::ControlPictures::kShown));
  std::optional<std::vector<std::size_t>> utf8 =
      written_bytes(appgen->frames, platform::OutputEncoding::utf8());
  if (!cp437 || !utf8) {
    std::printf("no terminfo entry for xterm-256color\n");
    return 1;
  }
  print_cp437(*appgen, *cp437, *utf8);

  const Counted programs[] = {
      {"appgen", APPGEN_EXECUTABLE,
       [](PtySession& s) {
         if (!s.wait_for_text("press any key to continue...", Millis{60000})) return false;
         s.send(" ");
         return s.wait_for_text("BBS Name", Millis{60000});
       }},
      {"field_reference", FIELD_REFERENCE_EXECUTABLE,
       [](PtySession& s) { return s.wait_for_text("Name:", Millis{60000}); }},
  };
  std::optional<double> per_key[2];
  for (int i = 0; i < 2; ++i) per_key[i] = instructions_per_key(programs[i]);
  std::optional<double> ratio;
  if (per_key[0] && per_key[1] && *per_key[1] > 0) ratio = *per_key[0] / *per_key[1];
  std::printf("\n%-40s %10s %10s %6s  %-8s %s\n", "instructions per echoed key (callgrind)",
              "appgen", "floor", "ratio", "target", "result");
  std::printf("%-40s %10s %10s %6s  %-8s %s\n", "", number(per_key[0], 0).c_str(),
              number(per_key[1], 0).c_str(), number(ratio, 2).c_str(), "<= 1.50",
              verdict(ratio, 1.5).c_str());
  return 0;
}
