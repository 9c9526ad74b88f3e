// The frame writer: the bytes of the transitions that matter, byte for byte on xterm, and for
// random pairs of screens on every terminal type the pseudo-terminal tests use (and on ones
// lacking erases, scrolling or the last column's wait, and ones with a PC's font, which take code
// page 437), the bytes fed to a terminal emulator turn the one screen into the other exactly.
#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/entry_screens.h"
#include "app/flow.h"
#include "platform/charset/cp437.h"
#include "platform/console/console.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/virtual/virtual_console.h"
#include "tests/terminal/key_cases.h"
#include "tools/pty/cp437_terminal.h"

namespace {

using platform::Cell;
using platform::FrameWriter;
using platform::NextFrame;
using platform::OutputEncoding;
using platform::Screen;
using platform::ShownScreen;
using platform::TerminalCapabilities;

constexpr int kRows = Screen::kRows;
constexpr int kCols = Screen::kCols;

// A whole frame: its cells and its cursor.
struct Picture {
  std::vector<Cell> cells = std::vector<Cell>(kRows * kCols);
  int cursor_row = 0;
  int cursor_col = 0;

  Cell* row(int r) { return &cells[static_cast<std::size_t>(r * kCols)]; }
  const Cell* row(int r) const { return &cells[static_cast<std::size_t>(r * kCols)]; }
  Picture& text(int r, int c, std::string_view bytes) {
    for (char byte : bytes) row(r)[c++].ch = static_cast<std::uint8_t>(byte);
    return *this;
  }
  Picture& cursor(int r, int c) {
    cursor_row = r;
    cursor_col = c;
    return *this;
  }
};

// The frame wanted, its changed columns those that differ from before.
NextFrame next_frame(const Picture& now, const Picture& before) {
  NextFrame next;
  next.rows.resize(kRows);
  next.changed.resize(kRows);
  for (int r = 0; r < kRows; ++r) {
    next.rows[r] = now.row(r);
    for (int c = 0; c < kCols; ++c) {
      if (now.row(r)[c] == before.row(r)[c]) continue;
      if (next.changed[r].empty()) next.changed[r].first = c;
      next.changed[r].last = c + 1;
    }
  }
  next.cursor_row = now.cursor_row;
  next.cursor_col = now.cursor_col;
  return next;
}

TerminalCapabilities terminfo_of(const std::string& term) {
  std::optional<platform::Terminfo> info = platform::read_terminfo(term.c_str());
  return info ? info->capabilities : TerminalCapabilities{};
}

// ---- the bytes of the transitions that matter, on xterm ----

// A terminal of the frame's size that shows `before`, drawn from nothing.
class FrameWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caps_ = terminfo_of("xterm-256color");
    if (caps_.cursor_move.empty()) GTEST_SKIP() << "no terminfo entry xterm-256color here";
    writer_.emplace(caps_);
  }
  void show(const Picture& before) {
    shown_.forget(kRows, kCols, kRows, kCols);
    std::string ignored;
    writer_->write(shown_, next_frame(before, Picture{}), ignored);
    before_ = before;
  }
  std::string bytes_to(const Picture& now) {
    std::string out;
    writer_->write(shown_, next_frame(now, before_), out);
    before_ = now;
    return out;
  }

  TerminalCapabilities caps_;
  std::optional<FrameWriter> writer_;
  ShownScreen shown_;
  Picture before_;
};

// What the form's key handling makes of a field: a character echoed, erased, refused.
TEST_F(FrameWriterTest, AKeyInAFieldCostsTheCellsItChanged) {
  Picture field = Picture{}.text(8, 10, "BBS Name: ").cursor(8, 20);
  show(field);
  struct Step {
    const char* name;
    std::function<void(Picture&)> change;
    std::string expected;
  };
  const Step steps[] = {
      {"a character echoed", [](Picture& p) { p.text(8, 20, "Q").cursor(8, 21); }, "Q"},
      {"a second one", [](Picture& p) { p.text(8, 21, "m").cursor(8, 22); }, "m"},
      {"Backspace", [](Picture& p) { p.text(8, 21, " ").cursor(8, 21); }, "\b \b"},
      {"a refused key: nothing changes", [](Picture&) {}, ""},
      {"the cursor to the field's start", [](Picture& p) { p.cursor(8, 20); }, "\b"},
      {"the next field, two rows down", [](Picture& p) { p.cursor(10, 20); }, "\x1b[2B"},
      {"the row's start", [](Picture& p) { p.cursor(10, 0); }, "\r"},
      {"a row far off, at its start", [](Picture& p) { p.cursor(20, 0); }, "\x1b[10B"},
      {"home", [](Picture& p) { p.cursor(0, 0); }, "\x1b[H"},
  };
  Picture now = field;
  for (const Step& step : steps) {
    step.change(now);
    EXPECT_EQ(bytes_to(now), step.expected) << step.name;
  }
}

// The cells on the way are written again where that costs no more than a move over them, as they
// go out: four é are 8 bytes of UTF-8, but 4 of code page 437 or Latin-1.
TEST_F(FrameWriterTest, MovesArePricedInTheBytesThatGoOut) {
  struct Case {
    const char* name;
    OutputEncoding encoding;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8", OutputEncoding::utf8(), "\x1b[4CX"},
      {"code page 437", OutputEncoding::cp437(OutputEncoding::ControlPictures::kShown),
       "\x82\x82\x82\x82X"},
      {"Latin-1", OutputEncoding::in(platform::TerminalCharset("ISO-8859-1")), "\xe9\xe9\xe9\xe9X"},
  };
  for (const Case& c : cases) {
    writer_.emplace(caps_, c.encoding);
    Picture before = Picture{}.text(8, 10, "\x82\x82\x82\x82-").cursor(8, 10);
    show(before);
    EXPECT_EQ(bytes_to(before.text(8, 14, "X").cursor(8, 15)), c.expected) << c.name;
  }
}

// Behind a line discipline that sends a newline as CR LF (two bytes), a newline goes down to the
// start of a row from any column.
TEST_F(FrameWriterTest, WhereTheLineDisciplineReturnsAtNewlinesTheyGoToARowsStart) {
  shown_.newline_returns = true;
  Picture now = Picture{}.text(8, 10, "BBS Name: ").cursor(8, 20);
  show(now);
  EXPECT_EQ(bytes_to(now.cursor(10, 0)), "\n\n");
  EXPECT_EQ(bytes_to(now.cursor(11, 3)), "\n   ") << "the blanks on the way written again";
  EXPECT_EQ(bytes_to(now.cursor(11, 40)), "\x1b[37C");
}

// Between two changed cells a short run of unchanged ones is written again, a long one moved
// over; blanks wanted to the end of a row are erased to its end, a long run of them erased as
// characters.
TEST_F(FrameWriterTest, EachRowTakesTheCheapestOfWritingMovingAndErasing) {
  Picture before = Picture{}
                       .text(2, 0, "ab cd")
                       .text(4, 0, "left                              right")
                       .text(6, 0, "one two three four five")
                       .text(8, 0, "xxxxxxxxxxxxxxxxxxxxxxxxx tail")
                       .cursor(0, 0);
  show(before);
  Picture now = before;
  now.text(2, 0, "Xb cD");
  now.text(4, 0, "LEFT").text(4, 34, "RIGHT");
  now.text(6, 3, "                    ");
  now.text(8, 0, "                         ");
  // From the cursor at home: down by newlines at column 0, "b c" written again (3 bytes, less
  // than a move), 30 blanks moved over, the rest of a row erased (its first blank is one already),
  // a run of 25 erased as characters.
  EXPECT_EQ(bytes_to(now),
            "\n\nXb cD"
            "\r\n\nLEFT\x1b[30CRIGHT"
            "\x1b[7;5H\x1b[K"
            "\r\n\n\x1b[25X"
            "\x1b[H");
}

// The listing: the screen moves up under the heading, which stays.
TEST_F(FrameWriterTest, TheScreenMovedUpIsScrolledAndOnlyTheRowsComingInAreWritten) {
  Picture before = Picture{}.text(0, 30, "HEADING");
  for (int r = 2; r < kRows; ++r) before.text(r, 4, "line " + std::to_string(r));
  show(before.cursor(24, 0));
  Picture now = Picture{}.text(0, 30, "HEADING");
  for (int r = 2; r < kRows; ++r) now.text(r, 4, "line " + std::to_string(r + 2));
  EXPECT_EQ(bytes_to(now.cursor(24, 0)),
            "\x1b[3;25r\x1b[25;1H\n\n\x1b[1;25r"  // rows 3 to 25 up two, the region reset
            "\x1b[24;5Hline 25\r\n    line 26\r");
}

// A screen of another form: cleared, and every non-blank cell written, the blanks between
// words written again.
TEST_F(FrameWriterTest, AScreenOfAnotherFormIsClearedAndWritten) {
  Picture before;
  for (int r = 0; r < kRows; ++r) before.text(r, 0, std::string(60, 'w'));
  show(before);
  Picture now = Picture{}.text(3, 5, "Sysop Name: Ann").cursor(3, 17);
  EXPECT_EQ(bytes_to(now), "\x1b[H\x1b[2J\x1b[4;6HSysop Name: Ann\b\b\b");
}

// After a resize nothing is known of the terminal: it is cleared and drawn within its size.
TEST_F(FrameWriterTest, AResizedTerminalIsClearedAndDrawnWithinItsSize) {
  Picture now = Picture{}.text(0, 0, "first").text(0, 65, "cut off here").text(19, 0, "notice");
  shown_.forget(20, 70, 20, 70);
  std::string out;
  writer_->write(shown_, next_frame(now.cursor(19, 6), Picture{}), out);
  EXPECT_EQ(out, "\x1b[H\x1b[2Jfirst\x1b[60Ccut o\r\x1b[19Bnotice");
}

// The welcome screen and the first entry screen share the heading: what they share stays.
TEST_F(FrameWriterTest, TheWelcomeScreenBecomesTheContactScreenAroundTheHeading) {
  auto drawn_by = [](void (*screen)(app::Form&)) {
    platform::VirtualConsole vc;
    app::Form form;
    platform::install(&vc);
    try {
      screen(form);
    } catch (const platform::ScriptExhausted&) {
    }
    platform::install(nullptr);
    Picture picture;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) picture.row(r)[c] = vc.screen().cell(r, c);
    return picture.cursor(vc.screen().cursor_row(), vc.screen().cursor_col());
  };
  Picture welcome = drawn_by([](app::Form&) { app::screen1(); });
  Picture contact = drawn_by(app::screen2);
  show(welcome);
  // The labels over the welcome text, each row's rest erased, the rows below erased at once.
  EXPECT_EQ(bytes_to(contact),
            "\x1b[7;6HBBS Name:"
            "\r\n   Sysop Name:\x1b[K"
            "\r\nCo-Sysop Name:\x1b[K"
            "\r\n  BBS Address:\x1b[K"
            "\r\n         City:\x1b[K"
            "\x1b[12;9HState:"
            "\x1b[13;7HZipcode:\x1b[K"
            "\x1b[14;2H\x1b[J"
            "\x1b[7;16H");
}

// ---- the bytes on terminals of every kind, through a terminal emulator ----

// The terminal's character set: UTF-8, or code page 437 on a terminal with a PC's font that shows
// the control bytes it does not act on as pictures (as CTerm does) or one that acts on them all.
enum class Charset { kUtf8, kCp437Cterm, kCp437Vt };

OutputEncoding encoding_of(Charset charset) {
  switch (charset) {
    case Charset::kCp437Cterm:
      return OutputEncoding::cp437(OutputEncoding::ControlPictures::kShown);
    case Charset::kCp437Vt:
      return OutputEncoding::cp437(OutputEncoding::ControlPictures::kNotShown);
    case Charset::kUtf8:
      break;
  }
  return OutputEncoding::utf8();
}

// What a terminal of the set shows for a cell: the glyph, or its ASCII stand-in where the byte
// would act on the terminal; 0xFF, telnet's IAC, as the blank it is.
char32_t shown_glyph(Charset charset, std::uint8_t byte) {
  const char32_t glyph = platform::cp437_glyph(byte);
  if (charset == Charset::kUtf8) return glyph;
  if (byte == 0xFF) return U' ';
  const bool control = (byte > 0 && byte < 0x20) || byte == 0x7F;
  const bool cterm_acts_on_it = byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A ||
                                byte == 0x0C || byte == 0x0D || byte == 0x1B;
  if (control && (charset == Charset::kCp437Vt || cterm_acts_on_it))
    return static_cast<char32_t>(platform::ascii_stand_in(glyph));
  return glyph;
}

// libvterm as the terminal, the size of the screen: UTF-8, or fronted by a code page 437 one.
class Emulator {
 public:
  explicit Emulator(Charset charset = Charset::kUtf8)
      : charset_(charset), vt_(vterm_new(kRows, kCols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) {
    const std::string utf8 =
        charset_ == Charset::kUtf8 ? bytes
        : charset_ == Charset::kCp437Cterm
            ? ptytest::cp437_terminal_to_utf8(bytes, ptytest::Cp437Controls::kCterm)
            : ptytest::cp437_terminal_to_utf8(bytes, ptytest::Cp437Controls::kActedOn);
    vterm_input_write(vt_, utf8.data(), utf8.size());
  }
  Charset charset() const { return charset_; }
  char32_t cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  Charset charset_;
  VTerm* vt_;
  VTermScreen* screen_;
};

// The first difference between what the emulator shows and the picture, or "".
std::string difference(const Emulator& emulator, const Picture& picture) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      char32_t wanted = shown_glyph(emulator.charset(), picture.row(r)[c].ch);
      if (emulator.cell(r, c) != wanted)
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " shows U+" +
               std::to_string(emulator.cell(r, c)) + " instead of U+" + std::to_string(wanted);
    }
  VTermPos at = emulator.cursor();
  if (at.row != picture.cursor_row || at.col != picture.cursor_col)
    return "the cursor is at " + std::to_string(at.row) + "," + std::to_string(at.col);
  return "";
}

// Screens like the form's: words and runs of blanks, box drawing, control glyphs, byte 0; each
// next one changed from the last in one of the ways a program changes its screen.
class RandomScreens {
 public:
  explicit RandomScreens(unsigned seed) : random_(seed) {}

  Picture first() {
    Picture p;
    for (int r = 0; r < kRows; ++r) words(p, r, 0, kCols);
    return p.cursor(below(kRows), below(kCols));
  }

  Picture next(const Picture& before) {
    Picture p = before;
    switch (below(7)) {
      case 0:  // a few cells, as keys do
        for (int n = below(4) + 1; n > 0; --n) p.row(below(kRows))[below(kCols)].ch = byte();
        break;
      case 1:  // rows' ends blanked
        for (int n = below(5) + 1; n > 0; --n) blank(p, below(kRows), below(kCols), kCols);
        break;
      case 2:  // runs blanked within rows
        for (int n = below(5) + 1; n > 0; --n) {
          int r = below(kRows);
          int from = below(kCols);
          blank(p, r, from, std::min(kCols, from + below(40)));
        }
        break;
      case 3:  // moved up, within a region or the whole screen, new rows at its bottom
        scrolled(p);
        break;
      case 4:  // another screen altogether, mostly blank
        p = Picture{};
        for (int n = below(8); n > 0; --n) words(p, below(kRows), below(kCols / 2), kCols);
        break;
      case 5:  // the bottom rows blanked
        for (int r = below(kRows); r < kRows; ++r) blank(p, r, 0, kCols);
        break;
      default:  // the last column and the bottom-right corner
        for (int r = 0; r < kRows; ++r) p.row(r)[kCols - 1].ch = byte();
        break;
    }
    return p.cursor(below(kRows), below(kCols));
  }

 private:
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::uint8_t byte() {
    static constexpr std::uint8_t kBytes[] = {'a',  'Z',  '7',  ' ',  ' ',  ' ',  0,    1,    0x09,
                                              0x0D, 0x1B, 0x7F, 0xC4, 0xB3, 0x82, 0xFE, 0xFF, ':'};
    return kBytes[below(sizeof kBytes)];
  }
  void words(Picture& p, int r, int from, int to) {
    for (int c = from; c < to; ++c) p.row(r)[c].ch = below(3) == 0 ? ' ' : byte();
    if (below(2) == 0) blank(p, r, from + below(to - from), to);
  }
  static void blank(Picture& p, int r, int from, int to) {
    for (int c = from; c < to; ++c) p.row(r)[c].ch = ' ';
  }
  void scrolled(Picture& p) {
    int top = below(2) == 0 ? 0 : below(kRows / 2);
    int bottom = below(2) == 0 ? kRows - 1 : top + 2 + below(kRows - top - 2);
    int by = 1 + below(std::max(1, (bottom - top) / 2));
    for (int r = top; r <= bottom; ++r)
      if (r + by <= bottom)
        std::copy(p.row(r + by), p.row(r + by) + kCols, p.row(r));
      else
        words(p, r, 0, kCols);
  }

  std::mt19937 random_;
};

struct TerminalKind {
  std::string name;
  std::function<TerminalCapabilities()> capabilities;
  bool newline_returns = false;  // the line discipline adds a carriage return to each newline
  Charset charset = Charset::kUtf8;
};

// What the terminal receives once the line discipline has had the bytes.
std::string through_line_discipline(const std::string& bytes, bool newline_returns) {
  if (!newline_returns) return bytes;
  std::string sent;
  for (char byte : bytes) sent += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
  return sent;
}

void PrintTo(const TerminalKind& kind, std::ostream* os) {
  *os << kind.name;
}

TerminalCapabilities without(const std::string& term,
                             const std::function<void(TerminalCapabilities&)>& take_away) {
  TerminalCapabilities caps = terminfo_of(term);
  take_away(caps);
  return caps;
}

std::vector<TerminalKind> terminal_kinds() {
  std::vector<TerminalKind> kinds;
  for (const std::string& term : keycases::kTerms)
    kinds.push_back({term, [term] { return terminfo_of(term); }});
  kinds.push_back(
      {"xterm_behind_a_newline_that_returns", [] { return terminfo_of("xterm-256color"); }, true});
  kinds.push_back({"xterm_without_erases", [] {
                     return without("xterm-256color", [](TerminalCapabilities& caps) {
                       caps.erase_line.clear();
                       caps.erase_below.clear();
                       caps.blank_chars.clear();
                     });
                   }});
  kinds.push_back({"xterm_without_scrolling", [] {
                     return without("xterm-256color", [](TerminalCapabilities& caps) {
                       caps.scroll_region.clear();
                       caps.scroll_up_one.clear();
                     });
                   }});
  kinds.push_back({"xterm_without_regions", [] {
                     return without("xterm-256color",
                                    [](TerminalCapabilities& caps) { caps.scroll_region.clear(); });
                   }});
  // am without xenl: the corner is written by inserting.
  kinds.push_back({"xterm_without_the_last_columns_wait", [] {
                     return without("xterm-256color", [](TerminalCapabilities& caps) {
                       caps.last_column_waits = false;
                       caps.bottom_right_scrolls = true;
                     });
                   }});
  // The BBS terminals' type, and xterm, with a PC's font.
  kinds.push_back(
      {"ansi_in_code_page_437", [] { return terminfo_of("ansi"); }, true, Charset::kCp437Cterm});
  kinds.push_back({"ansi_bbs_entry_in_code_page_437",
                   [] { return platform::ansi_bbs_entry().capabilities; }, true,
                   Charset::kCp437Cterm});
  kinds.push_back({"xterm_in_code_page_437_without_control_pictures",
                   [] { return terminfo_of("xterm-256color"); }, false, Charset::kCp437Vt});
  // Absolute moves and clearing only.
  kinds.push_back({"bare", [] {
                     TerminalCapabilities full = terminfo_of("xterm-256color");
                     TerminalCapabilities caps;
                     caps.cursor_move = full.cursor_move;
                     caps.clear = full.clear;
                     return caps;
                   }});
  return kinds;
}

// Every byte in one frame, on each character set: its glyph or its stand-in, one cell each.
class EveryByteTest : public ::testing::TestWithParam<Charset> {};

TEST_P(EveryByteTest, ShowsAsTheTerminalShowsIt) {
  const TerminalCapabilities caps = terminfo_of("xterm-256color");
  if (caps.cursor_move.empty()) GTEST_SKIP() << "no terminfo entry xterm-256color here";
  const FrameWriter writer(caps, encoding_of(GetParam()));
  Picture every;
  for (int byte = 0; byte < 256; ++byte)
    every.row(2 + byte / 64)[8 + byte % 64].ch = static_cast<std::uint8_t>(byte);
  Emulator emulator(GetParam());
  ShownScreen shown;
  shown.forget(kRows, kCols, kRows, kCols);
  std::string bytes;
  writer.write(shown, next_frame(every, Picture{}), bytes);
  emulator.feed(bytes);
  EXPECT_EQ(difference(emulator, every), "");
}

std::string charset_name(const ::testing::TestParamInfo<Charset>& info) {
  switch (info.param) {
    case Charset::kCp437Cterm:
      return "Cp437Cterm";
    case Charset::kCp437Vt:
      return "Cp437Vt";
    case Charset::kUtf8:
      break;
  }
  return "Utf8";
}

INSTANTIATE_TEST_SUITE_P(Charsets, EveryByteTest,
                         ::testing::Values(Charset::kUtf8, Charset::kCp437Cterm, Charset::kCp437Vt),
                         charset_name);

class FrameWriterOnTerminals : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(FrameWriterOnTerminals, TheBytesTurnEachScreenIntoTheNext) {
  const TerminalCapabilities caps = GetParam().capabilities();
  if (caps.cursor_move.empty()) GTEST_SKIP() << "no terminfo entry for " << GetParam().name;
  const FrameWriter writer(caps, encoding_of(GetParam().charset));
  constexpr int kSeeds = 12;
  constexpr int kFramesPerSeed = 40;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    RandomScreens screens(seed);
    Emulator emulator(GetParam().charset);
    ShownScreen shown;
    shown.forget(kRows, kCols, kRows, kCols);
    shown.newline_returns = GetParam().newline_returns;
    Picture before;
    Picture now = screens.first();
    for (int frame = 0; frame < kFramesPerSeed; ++frame) {
      std::string bytes;
      writer.write(shown, next_frame(now, before), bytes);
      emulator.feed(through_line_discipline(bytes, GetParam().newline_returns));
      std::string wrong = difference(emulator, now);
      ASSERT_EQ(wrong, "") << "seed " << seed << ", frame " << frame;
      before = now;
      now = screens.next(before);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameWriterOnTerminals, ::testing::ValuesIn(terminal_kinds()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
