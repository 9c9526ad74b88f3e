// The terminal backend over pipes with a fake clock: what it sends for a frame and for a change,
// how it waits for keys and settles a lone Esc, how it answers a resize, and how it bounds and
// drops typeahead, without a pseudo-terminal.
#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/terminal/tty_port.h"

namespace {

using namespace std::chrono_literals;
using platform::Keystroke;
using platform::PendingSignals;
using platform::TerminalConsole;

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void write(std::string_view bytes) const {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string read_all() const {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  }

 private:
  int fds_[2];
};

class FakeSignals : public platform::SignalSource {
 public:
  int wake_fd() const override { return wake_.read_end(); }
  PendingSignals collect() override {
    wake_.read_all();
    PendingSignals taken = pending_;
    pending_ = {};
    return taken;
  }
  void raise(PendingSignals signals) {
    pending_ = signals;
    wake_.write("!");
  }

 private:
  Pipe wake_;
  PendingSignals pending_;
};

// Terminfo strings that read plainly in the output; the cursor is placed as xterm does it.
platform::TerminalCapabilities capabilities(bool bottom_right_scrolls = false) {
  platform::TerminalCapabilities caps;
  caps.enter_screen = "<smcup>";
  caps.leave_screen = "<rmcup>";
  caps.keypad_on = "<smkx>";
  caps.keypad_off = "<rmkx>";
  caps.clear = "<clear>";
  caps.normal_attributes = "<sgr0>";
  caps.cursor_shown = "<cnorm>";
  caps.bell_sound = "<bel>";
  caps.cursor_move = "\x1b[%i%p1%d;%p2%dH";
  caps.bottom_right_scrolls = bottom_right_scrolls;
  return caps;
}

std::string at(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
  return n;
}

// What a test may change of the console's terminal and wire before it is made.
struct Connection {
  platform::TerminalLink link;
  platform::WireOptions wire;
};

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { make_console(); }

  // The terminal answers the device attributes asked for with the first frame at once, so that
  // the console never waits for the answer on its way out.
  void make_console(platform::TerminalCapabilities caps = capabilities(),
                    const std::function<void(Connection&)>& adjust = {}, bool answered = true) {
    console_.reset();
    input_.read_all();
    if (answered) input_.write("\x1b[?62c");
    Connection c{
        .link = {.input_fd = input_.read_end(),
                 .output_fd = output_.write_end(),
                 .measure = [this] { return size_; }},
        .wire = {.clock = [this] { return now_; }},
    };
    if (adjust) adjust(c);
    console_ = std::make_unique<TerminalConsole>(
        std::make_unique<platform::TtyPort>(std::move(c.link), signals_), std::move(c.wire),
        std::move(caps), platform::KeyDecoder());
  }
  // The first frame, taken out of the way.
  std::string first_frame() {
    console_->flush();
    return output_.read_all();
  }
  std::string frame() {
    console_->flush();
    return output_.read_all();
  }
  platform::Screen& screen() { return console_->screen(); }

  Pipe input_;
  Pipe output_;
  FakeSignals signals_;
  std::chrono::nanoseconds now_{0};
  platform::TerminalSize size_{25, 80};
  std::unique_ptr<TerminalConsole> console_;
};

// ---- drawing ----

TEST_F(TerminalConsoleTest, TheFirstFrameTakesTheScreenAsksForTheKeyProtocolAndClears) {
  screen().set_cell(0, 0, {'H', 7});
  screen().set_cell(0, 1, {'i', 7});
  screen().set_cursor(0, 2);
  EXPECT_EQ(first_frame(), "<smcup><smkx><sgr0>\x1b[?u\x1b[c<clear>Hi");
}

// Without a way to clear the screen, nothing is known of what it shows: every cell goes out.
TEST_F(TerminalConsoleTest, ATerminalThatCannotClearGetsEveryCell) {
  platform::TerminalCapabilities caps = capabilities();
  caps.clear.clear();
  make_console(caps);
  std::string out = first_frame();
  EXPECT_EQ(count(out, " "), 80u * 25u);
  EXPECT_EQ(count(out, "\x1b["), 2u + 25u + 1u) << "the query, a move to each row, the cursor";
}

TEST_F(TerminalConsoleTest, OnlyChangedCellsAreSentAndTheCursorOnlyWhenItMoved) {
  first_frame();
  struct Step {
    const char* name;
    void (*change)(platform::Screen&);
    std::string expected;
  };
  const Step steps[] = {
      {"nothing changed", [](platform::Screen&) {}, ""},
      {"a character typed at the cursor",
       [](platform::Screen& s) {
         s.set_cell(0, 0, {'a', 7});
         s.set_cursor(0, 1);
       },
       "a"},
      {"a cell elsewhere",
       [](platform::Screen& s) {
         s.set_cell(5, 10, {'b', 7});
       },
       at(5, 10) + "b" + at(0, 1)},
      {"the cursor alone", [](platform::Screen& s) { s.set_cursor(3, 4); }, at(3, 4)},
      {"a cell set to what it shows",
       [](platform::Screen& s) {
         s.set_cell(5, 10, {'b', 7});
       },
       ""},
      {"a control code as its glyph",
       [](platform::Screen& s) {
         s.set_cell(3, 4, {1, 7});
       },
       "\u263A" + at(3, 4)},
  };
  for (const Step& step : steps) {
    step.change(screen());
    EXPECT_EQ(frame(), step.expected) << step.name;
  }
}

// The cells go out in the link's encoding, where it names one, or in its character set: é, the
// smiley and the tab's picture (which would act on the terminal as a tab) as UTF-8, in Latin-1
// with stand-ins, in code page 437 as they are but for the tab.
TEST_F(TerminalConsoleTest, TheCellsGoOutInTheLinksEncoding) {
  using platform::OutputEncoding;
  struct Case {
    const char* name;
    std::function<void(Connection&)> adjust;
    std::string cells;
  };
  const Case cases[] = {
      {"UTF-8", {}, "Caf\u00e9\u263A\u25CB"},
      {"Latin-1",
       [](Connection& c) {
         c.wire.charset = std::make_shared<platform::TerminalCharset>("ISO-8859-1");
       },
       "Caf\xe9oo"},
      {"code page 437, over the character set",
       [](Connection& c) {
         c.wire.charset = std::make_shared<platform::TerminalCharset>("ISO-8859-1");
         c.wire.encoding = OutputEncoding::cp437(OutputEncoding::ControlPictures::kShown);
       },
       "Caf\x82\x01o"},
  };
  for (const Case& c : cases) {
    make_console(capabilities(), c.adjust);
    output_.read_all();  // the console before given the terminal back
    const char cells[] = {'C', 'a', 'f', '\x82', '\x01', '\x09'};
    for (int col = 0; col < 6; ++col)
      screen().set_cell(0, col, {static_cast<std::uint8_t>(cells[col]), 7});
    screen().set_cursor(0, 6);
    EXPECT_EQ(first_frame(), "<smcup><smkx><sgr0>\x1b[?u\x1b[c<clear>" + c.cells) << c.name;
  }
}

// A terminal that answers the device attributes query as CTerm is one whatever TERM said: it is
// put in DoorWay mode and drawn anew with the ANSI-BBS entry, in code page 437 with CTerm's
// pictures of the control bytes (the tab's as its stand-in, CTerm acts on it) unless the character
// set was named; its keys come as SyncTERM and DoorWay send them. On the way out DoorWay mode is
// off again, and the terminal given back with the strings of the entry it started with.
TEST_F(TerminalConsoleTest, ATerminalThatAnswersAsCtermIsTakenAsOne) {
  struct Case {
    const char* name;
    bool charset_said;
    std::string cells;
  };
  const Case cases[] = {
      {"code page 437 chosen", false, "Caf\x82\x01o"},
      {"UTF-8 named", true, "Caf\u00e9\u263A\u25CB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_console(
        capabilities(),
        [&](Connection& connection) { connection.wire.charset_said = c.charset_said; }, false);
    const char cells[] = {'C', 'a', 'f', '\x82', '\x01', '\x09'};
    for (int col = 0; col < 6; ++col)
      screen().set_cell(0, col, {static_cast<std::uint8_t>(cells[col]), 7});
    screen().set_cursor(0, 6);
    EXPECT_EQ(first_frame(), "<smcup><smkx><sgr0>\x1b[?u\x1b[c<clear>Caf\u00e9\u263A\u25CB");
    input_.write("\x1b[=67;84;101;114;109;1;316c");
    EXPECT_FALSE(console_->key_waiting());
    EXPECT_EQ(output_.read_all(), "\x1b[=255h\x1b[H\x1b[2J" + c.cells);

    input_.write(std::string("\0H\x7f\x1b[K", 6));
    for (Keystroke expected : {Keystroke{72, 0}, Keystroke{83, 0}, Keystroke{79, 0}}) {
      ASSERT_TRUE(console_->key_waiting());
      EXPECT_EQ(console_->read_key(), expected);
    }
    console_->restore();
    EXPECT_EQ(output_.read_all(), "\x1b[=255l\x1b[0m\x1b[25;1H<cnorm><rmkx><rmcup>");
  }
}

TEST_F(TerminalConsoleTest, TheBottomRightCellIsLeftAloneWhereWritingItWouldScroll) {
  for (bool scrolls : {false, true}) {
    make_console(capabilities(scrolls));
    first_frame();
    screen().set_cell(24, 79, {'z', 7});
    screen().set_cell(24, 78, {'y', 7});
    EXPECT_EQ(frame(), at(24, 78) + (scrolls ? "y" : "yz") + at(0, 0)) << scrolls;
  }
}

// ---- resize ----

TEST_F(TerminalConsoleTest, AResizeRedrawsWhatFitsWithTheNoticeOnTheLastRow) {
  screen().set_cell(0, 69, {'e', 7});
  screen().set_cell(0, 70, {'x', 7});
  first_frame();
  size_ = {20, 70};
  signals_.raise({.resized = true});
  EXPECT_FALSE(console_->key_waiting());
  std::string out = output_.read_all();
  ASSERT_EQ(out.find("<clear>"), 0u) << out;
  EXPECT_NE(out.find(at(0, 69) + "e"), std::string::npos) << out;
  EXPECT_EQ(out.find("ex"), std::string::npos) << "a cell beyond the terminal was sent";
  // A blank between two words is written again: cheaper than a move over it.
  EXPECT_NE(out.find(at(19, 0) + "Enlarge the terminal to at least 80x25 (it is 70x20)."),
            std::string::npos)
      << out;
}

// A window taller than the form but too narrow shows the notice on its own last row.
TEST_F(TerminalConsoleTest, TheNoticeIsOnTheLastRowOfAWindowTallerThanTheForm) {
  first_frame();
  size_ = {30, 60};
  signals_.raise({.resized = true});
  EXPECT_FALSE(console_->key_waiting());
  std::string out = output_.read_all();
  EXPECT_NE(out.find(at(29, 0) + "Enlarge"), std::string::npos) << out;
}

// A window too narrow for the whole notice gets a shorter wording of it, never one cut short.
TEST_F(TerminalConsoleTest, ANarrowWindowShowsTheNoticeWholeInShorterWords) {
  struct Case {
    platform::TerminalSize size;
    std::string notice;
  };
  for (const Case& c : {Case{{10, 40}, "Enlarge to 80x25 (it is 40x10)."},
                        Case{{10, 20}, "Needs 80x25."}, Case{{10, 8}, "80x25"}}) {
    make_console(capabilities());
    first_frame();
    size_ = c.size;
    signals_.raise({.resized = true});
    EXPECT_FALSE(console_->key_waiting());
    std::string out = output_.read_all();
    EXPECT_NE(out.find(c.notice), std::string::npos) << c.size.cols << ": " << out;
  }
}

// Keys typed while the form does not fit would go into a field no one sees: they wait, however
// long the window stays too small, without a bell, and act in order once the form fits again.
TEST_F(TerminalConsoleTest, KeysWaitWhileTheWindowIsTooSmallAndActInOrderOnceItFits) {
  first_frame();
  size_ = {20, 70};
  signals_.raise({.resized = true});
  EXPECT_FALSE(console_->key_waiting());
  output_.read_all();
  input_.write("ab");
  EXPECT_FALSE(console_->key_waiting());
  now_ += 5s;  // far longer than typeahead waits otherwise
  input_.write("c");
  EXPECT_FALSE(console_->key_waiting());
  size_ = {25, 80};
  signals_.raise({.resized = true});
  std::string keys;
  while (console_->key_waiting()) keys += static_cast<char>(console_->read_key().chr);
  EXPECT_EQ(keys, "abc");
  EXPECT_EQ(count(output_.read_all(), "<bel>"), 0u);
}

// A read that waits for a key gives none while the window is too small. No signal tells of
// resizes here: the size is measured as the read waits, and at the second measure the form fits
// and a key is typed.
TEST_F(TerminalConsoleTest, AReadWaitsForTheWindowToFitBeforeItGivesAKey) {
  int measures_to_fit = 0;
  make_console(capabilities(), [&](Connection& c) {
    c.link.resizes_signalled = false;
    c.link.measure = [&] {
      if (measures_to_fit > 0 && --measures_to_fit == 0) {
        size_ = {25, 80};
        input_.write("z");
      }
      return size_;
    };
  });
  first_frame();
  size_ = {20, 70};
  EXPECT_FALSE(console_->key_waiting());
  input_.write("a");
  measures_to_fit = 2;
  EXPECT_EQ(console_->read_key().chr, 'a');
  EXPECT_EQ(measures_to_fit, 0) << "a key given while the window was too small";
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, 'z');
}

// Ctrl-L is the terminal's own key: the whole screen drawn anew, no key for the form.
TEST_F(TerminalConsoleTest, CtrlLRedrawsTheWholeScreen) {
  screen().set_cell(3, 4, {'q', 7});
  first_frame();
  input_.write("\x0c");
  EXPECT_FALSE(console_->key_waiting());
  std::string out = output_.read_all();
  EXPECT_EQ(out.find("<clear>"), 0u) << out;
  EXPECT_NE(out.find(at(3, 4) + "q"), std::string::npos) << out;
}

// Without job control nothing would continue a stop: Ctrl-Z is refused with the bell, SIGTSTP
// ignored, the terminal kept; with it, the terminal is given back first.
TEST_F(TerminalConsoleTest, AStopWithoutJobControlIsRefused) {
  first_frame();
  input_.write("\x1a");
  EXPECT_FALSE(console_->key_waiting());
  EXPECT_EQ(output_.read_all(), "<bel>");
  signals_.raise({.stop = true});
  EXPECT_FALSE(console_->key_waiting());
  EXPECT_EQ(output_.read_all(), "");
  input_.write("z");
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, 'z');
}

// xterm's meta key sends Esc while the terminal is taken; its own setting comes back after.
TEST_F(TerminalConsoleTest, XtermsMetaKeySendsEscapeWhileTheTerminalIsTaken) {
  make_console(capabilities(), [](Connection& c) { c.wire.meta_sends_escape = true; });
  EXPECT_EQ(first_frame().find("<smcup><smkx>\x1b[?1036s\x1b[?1036h<sgr0>"), 0u);
  console_->restore();
  EXPECT_EQ(output_.read_all(), "\x1b[?1036r<sgr0>" + at(24, 0) + "<cnorm><rmkx><rmcup>");
}

// The shell's own descriptors are non-blocking only while the terminal is taken.
TEST_F(TerminalConsoleTest, SharedDescriptorsGetTheirFlagsBack) {
  int blocking[2];
  ASSERT_EQ(::pipe(blocking), 0);
  const int found = ::fcntl(blocking[1], F_GETFL);
  make_console(capabilities(), [&](Connection& c) {
    c.link.output_fd = blocking[1];
    c.link.shared = true;
  });
  EXPECT_NE(::fcntl(blocking[1], F_GETFL) & O_NONBLOCK, 0);
  console_->restore();
  EXPECT_EQ(::fcntl(blocking[1], F_GETFL), found);
  console_.reset();
  ::close(blocking[0]);
  ::close(blocking[1]);
}

// ---- keys ----

TEST_F(TerminalConsoleTest, AKeyWaitsUntilReadAndALoneEscSettlesAtItsDeadline) {
  EXPECT_FALSE(console_->key_waiting());
  input_.write("a\x1b");
  EXPECT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, 'a');
  EXPECT_FALSE(console_->key_waiting()) << "an Esc settled before its time";
  now_ += 30ms;
  EXPECT_TRUE(console_->key_waiting());
  Keystroke esc = console_->read_key();
  EXPECT_EQ(esc.scan, 1);
  EXPECT_EQ(esc.chr, 27);
}

TEST_F(TerminalConsoleTest, TypeaheadWaitingOverASecondGoesWithItsBurstAndOneBell) {
  first_frame();
  input_.write("abc");
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, 'a');
  now_ += 1500ms;
  input_.write("d");  // typed later: a burst of its own
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, 'd');
  EXPECT_FALSE(console_->key_waiting());
  EXPECT_EQ(count(output_.read_all(), "<bel>"), 1u);
}

TEST_F(TerminalConsoleTest, AtMostSoManyKeysWaitAndTheRestOfTheBurstGoesWithOneBell) {
  first_frame();
  const std::size_t most = platform::KeyQueue::kMostKeysWaiting;
  const std::string paste(most + 1000, 'x');
  input_.write(paste);
  // Each look takes in what has come, up to a read's worth.
  for (int look = 0; look < 3; ++look) ASSERT_TRUE(console_->key_waiting());
  std::size_t keys = 0;
  while (console_->key_waiting()) {
    console_->read_key();
    ++keys;
  }
  EXPECT_EQ(keys, most);
  EXPECT_EQ(count(output_.read_all(), "<bel>"), 1u);
}

// The tone answering the first key of a paste sounds; the next one answering the same paste is
// muted and takes no time: each read of the tick count is a tick on while it lasts, though the
// clock stands still.
TEST_F(TerminalConsoleTest, OneToneSoundsForAPasteAndAMutedOneTakesNoTime) {
  first_frame();
  // The bells a tone answering the next key rings.
  auto bells_of_a_tone = [&] {
    console_->read_key();
    console_->speaker(500);
    console_->speaker(0);
    console_->flush();
    return count(output_.read_all(), "<bel>");
  };
  input_.write("ab");
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(bells_of_a_tone(), 1u);
  console_->read_key();
  console_->speaker(500);
  const std::uint16_t first = console_->tick_count();
  EXPECT_EQ(console_->tick_count(), static_cast<std::uint16_t>(first + 1));
  console_->speaker(0);
  const std::uint16_t after = console_->tick_count();
  EXPECT_EQ(console_->tick_count(), after) << "the clock stood still: no tick";
  console_->flush();
  EXPECT_EQ(count(output_.read_all(), "<bel>"), 0u);
  now_ += 200ms;
  input_.write("c");  // a burst of its own
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(bells_of_a_tone(), 1u);
}

struct QuitCase {
  const char* name;
  std::string first;
  std::chrono::milliseconds gap;
  std::string second;
  bool quits;
  bool too_small = false;  // typed while the window is too small for the form
};

class QuitKeysOverPipesTest : public TerminalConsoleTest,
                              public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitKeysOverPipesTest, QuitOrAreKeys) {
  const QuitCase& c = GetParam();
  if (c.too_small) {
    size_ = {20, 70};
    signals_.raise({.resized = true});
  }
  input_.write(c.first);
  ASSERT_TRUE(console_->key_waiting() || c.quits);
  auto take_all = [&] {
    while (console_->key_waiting()) console_->read_key();
  };
  now_ += c.gap;
  input_.write(c.second);
  if (c.quits)
    EXPECT_THROW(take_all(), platform::QuitKeysTyped);
  else
    EXPECT_NO_THROW(take_all());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QuitKeysOverPipesTest,
    ::testing::Values(QuitCase{"CtrlBackslash", "a", 0ms, "\x1c", true},
                      QuitCase{"CtrlCTwiceWithinASecond", "\x03", 900ms, "\x03", true},
                      QuitCase{"CtrlCTwiceOverASecondApart", "\x03", 1100ms, "\x03", false},
                      QuitCase{"CtrlCThenAnotherKey", "\x03", 100ms, "c", false},
                      QuitCase{"CtrlCTwiceWhileTooSmall", "\x03", 900ms, "\x03", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalConsoleTest, ACharacterWithoutACodePage437CodeRingsTheBellAndIsNoKey) {
  first_frame();
  input_.write("\xe2\x82\xac");  // the euro sign
  EXPECT_FALSE(console_->key_waiting());
  EXPECT_EQ(output_.read_all(), "<bel>");
}

// ---- output that waits for room ----

// A terminal that has stopped taking its output in: the pipe to it is full. It takes output in
// again after `held`, or sooner once let go; just before, it calls `meanwhile`.
class StalledTerminal {
 public:
  StalledTerminal(const Pipe& output, std::chrono::milliseconds held,
                  std::function<void()> meanwhile = {})
      : output_(output) {
    const std::string lots(65536, '#');
    while (::write(output.write_end(), lots.data(), lots.size()) > 0) {
    }
    while (::write(output.write_end(), "#", 1) > 0) {
    }
    reader_ = std::thread([this, held, meanwhile] {
      std::unique_lock lock(mutex_);
      let_go_.wait_for(lock, held, [this] { return let_go_asked_; });
      if (meanwhile) meanwhile();
      taken_in_ = true;
      output_.read_all();
    });
  }
  ~StalledTerminal() {
    {
      std::lock_guard lock(mutex_);
      let_go_asked_ = true;
    }
    let_go_.notify_one();
    reader_.join();
  }
  StalledTerminal(const StalledTerminal&) = delete;
  StalledTerminal& operator=(const StalledTerminal&) = delete;
  bool taken_in() const { return taken_in_; }

 private:
  const Pipe& output_;
  std::mutex mutex_;
  std::condition_variable let_go_;
  bool let_go_asked_ = false;
  std::atomic<bool> taken_in_{false};
  std::thread reader_;
};

// The input is read while output waits for room: the quit keys leave long before the terminal
// takes output in again.
TEST_F(TerminalConsoleTest, TheQuitKeysLeaveWhileOutputWaitsForRoom) {
  for (std::string keys : {"\x1c", "\x03\x03"}) {
    make_console();
    first_frame();
    StalledTerminal terminal(output_, 3s);
    input_.write(keys);
    screen().set_cell(0, 0, {'x', 7});
    bool left_while_stalled = false;
    try {
      console_->flush();
    } catch (const platform::QuitKeysTyped&) {
      left_while_stalled = !terminal.taken_in();
    }
    EXPECT_TRUE(left_while_stalled) << keys.size() << " keys";
  }
}

// The other keys read while output waits stay, in order, and the time they wait for the
// terminal does not age them.
TEST_F(TerminalConsoleTest, KeysTypedWhileOutputWaitsForRoomStayUnaged) {
  auto waited = std::make_shared<std::atomic<long long>>(0);  // ms the clock ran meanwhile
  make_console(capabilities(), [&](Connection& c) {
    c.wire.clock = [this, waited] { return now_ + std::chrono::milliseconds(waited->load()); };
  });
  first_frame();
  int unread_when_taken_in = -1;
  {
    StalledTerminal terminal(output_, 500ms, [&] {
      ::ioctl(input_.read_end(), FIONREAD, &unread_when_taken_in);
      *waited = 3000;
    });
    input_.write("ab");
    screen().set_cell(0, 0, {'x', 7});
    console_->flush();
  }
  EXPECT_EQ(unread_when_taken_in, 0) << "the keys were left unread while output waited";
  std::string keys;
  while (console_->key_waiting()) keys += static_cast<char>(console_->read_key().chr);
  EXPECT_EQ(keys, "ab");
  EXPECT_EQ(count(output_.read_all(), "<bel>"), 0u);
}

// ---- signals and the way out ----

TEST_F(TerminalConsoleTest, ATerminatingSignalEndsAWaitForAKey) {
  signals_.raise({.terminate = SIGTERM});
  try {
    console_->read_key();
    ADD_FAILURE() << "read_key returned";
  } catch (const platform::TerminalSignal& signal) {
    EXPECT_EQ(signal.number, SIGTERM);
  }
}

TEST_F(TerminalConsoleTest, RestoreGivesBackTheScreenAndPopsTheKeyProtocolOnlyIfPushed) {
  first_frame();
  input_.write("\x1b[?1u");  // the terminal speaks the protocol
  EXPECT_FALSE(console_->key_waiting());
  EXPECT_EQ(output_.read_all(), "\x1b[>1u");
  console_->restore();
  EXPECT_EQ(output_.read_all(), "\x1b[<u<sgr0>" + at(24, 0) + "<cnorm><rmkx><rmcup>");
  console_->restore();
  EXPECT_EQ(output_.read_all(), "") << "restored twice";
}

// Left unread, the answer would be the shell's input once the terminal is given back.
TEST_F(TerminalConsoleTest, RestoreTakesInTheAnswerToTheQueryWhenItHasNotComeYet) {
  first_frame();
  console_->restore();
  EXPECT_EQ(input_.read_all(), "") << "the device attributes were left unread";
}

// An answer not come within half a second of the query is not waited for on the way out, however
// long the form ran.
TEST_F(TerminalConsoleTest, RestoreWaitsForTheAnswerOnlyUntilHalfASecondAfterTheQuery) {
  make_console(capabilities(), {}, false);
  first_frame();
  now_ += 600ms;
  input_.write("\x1b[?62c");
  console_->restore();
  EXPECT_EQ(input_.read_all(), "\x1b[?62c") << "the answer was waited for";
}

TEST_F(TerminalConsoleTest, TheTickCountFollowsTheClock) {
  now_ = 1000ms;  // 18.2 ticks
  EXPECT_EQ(console_->tick_count(), 18);
  now_ = 3600s;  // 65543 ticks, of which the low 16 bits
  EXPECT_EQ(console_->tick_count(), 65543 - 65536);
}

enum class Frames { kNone, kFirst };

// Forks a child that makes a console on the pseudo-terminal's slave, draws the first frame if
// asked, and aborts; the parent gets the child's pid (-1 when the fork failed).
pid_t crash_in_a_child(int slave, const platform::TerminalCapabilities& caps, Frames frames) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
  platform::TerminalSignals signals;
  platform::TerminalLink link{.input_fd = slave, .output_fd = slave, .measure = [] {
                                return platform::TerminalSize{25, 80};
                              }};
  TerminalConsole console(std::make_unique<platform::TtyPort>(std::move(link), signals),
                          {.clock = [] { return std::chrono::nanoseconds{0}; }}, caps,
                          platform::KeyDecoder());
  if (frames == Frames::kFirst) console.flush();
  ::abort();
}

// The console takes the terminal's modes when it is made, before any frame: a crash from then
// on gives them back. The console runs in a child on a pseudo-terminal and aborts.
TEST(CrashRestoreTest, ACrashBeforeTheFirstFrameGivesTheModesBack) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(master, &found), 0);
  pid_t child = crash_in_a_child(slave, capabilities(), Frames::kNone);
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  termios after{};
  ASSERT_EQ(::tcgetattr(master, &after), 0);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  ::close(slave);
  ::close(master);
}

// What a crash after the first frame writes, however long the entry's strings are: here a
// leave_screen longer than any fixed store would hold.
TEST(CrashRestoreTest, ACrashAfterTheFirstFrameWritesTheWholeReset) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  platform::TerminalCapabilities caps = capabilities();
  caps.leave_screen = "<rmcup" + std::string(1500, '.') + ">";
  pid_t child = crash_in_a_child(slave, caps, Frames::kFirst);
  ASSERT_GE(child, 0);
  ::close(slave);
  std::string written;
  char bytes[4096];
  for (ssize_t n; (n = ::read(master, bytes, sizeof bytes)) > 0;) written.append(bytes, n);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  const std::string reset = "<sgr0>" + at(24, 0) + "<cnorm><rmkx>" + caps.leave_screen;
  EXPECT_TRUE(written.ends_with(reset)) << written.substr(written.rfind("<sgr0>"));
  ::close(master);
}

}  // namespace
