#include "platform/windows/windows_console.h"

#include <algorithm>

#include "platform/charset/cp437.h"

namespace platform {
namespace {

// A tone sounds in slices of about one timer tick. The bell is a short beep at a pitch of its
// own; Beep takes pitches from 37 to 32767 Hz.
constexpr DWORD kToneSliceMs = 55;
constexpr DWORD kBellHz = 800;
constexpr DWORD kBellMs = 100;
constexpr std::uint32_t kLowestBeepHz = 37;
constexpr std::uint32_t kHighestBeepHz = 32767;

CHAR_INFO glyph_cell(Cell cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(cp437_glyph(cell.ch));
  // The PC's attribute byte is laid out as the console's: foreground in the low nibble,
  // background in the high one.
  info.Attributes = cell.attr;
  return info;
}

}  // namespace

WindowsConsole::WindowsConsole(HANDLE input, HANDLE output, HANDLE stop)
    : input_(input), output_(output), stop_(stop), tick_clock_(start_) {}

// ---- output ----

void WindowsConsole::flush() {
  const Screen& shown = screen();
  if (drawn_all_ && shown.version() == drawn_version_) return;
  for (int r = 0; r < Screen::kRows; ++r) {
    int first = Screen::kCols;
    int last = -1;
    for (int c = 0; c < Screen::kCols; ++c) {
      if (drawn_all_ && shown.cell(r, c) == drawn_[r][c]) continue;
      first = std::min(first, c);
      last = c;
    }
    if (last >= 0) draw_row(r, first, last);
  }
  drawn_all_ = true;
  int row = std::clamp(shown.cursor_row(), 0, Screen::kRows - 1);
  int col = std::clamp(shown.cursor_col(), 0, Screen::kCols - 1);
  if (row != drawn_cursor_row_ || col != drawn_cursor_col_) {
    SetConsoleCursorPosition(output_, {static_cast<SHORT>(col), static_cast<SHORT>(row)});
    drawn_cursor_row_ = row;
    drawn_cursor_col_ = col;
  }
  drawn_version_ = shown.version();
}

// One write per changed stretch of a row: the console draws it at once, and cell writes never
// move the cursor or scroll, so the bottom-right cell is as safe as any.
void WindowsConsole::draw_row(int row, int first, int last) {
  CHAR_INFO cells[Screen::kCols];
  for (int c = first; c <= last; ++c) {
    drawn_[row][c] = screen().cell(row, c);
    cells[c - first] = glyph_cell(drawn_[row][c]);
  }
  SHORT width = static_cast<SHORT>(last - first + 1);
  SMALL_RECT area{static_cast<SHORT>(first), static_cast<SHORT>(row), static_cast<SHORT>(last),
                  static_cast<SHORT>(row)};
  WriteConsoleOutputW(output_, cells, {width, 1}, {0, 0}, &area);
}

// ---- input and waiting ----

bool WindowsConsole::key_waiting() {
  flush();
  if (keys_.empty()) {
    wait_for_input(static_cast<DWORD>(key_wait_.next().count()));
  }
  return !keys_.empty();
}

Keystroke WindowsConsole::read_key() {
  while (keys_.empty()) {
    flush();
    wait_for_input(INFINITE);
  }
  Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowsConsole::wait_for_input(DWORD timeout_ms) {
  HANDLE handles[] = {stop_, input_};
  DWORD woken = WaitForMultipleObjects(2, handles, FALSE, timeout_ms);
  if (woken == WAIT_OBJECT_0) throw QuitKeysTyped{};
  if (woken == WAIT_OBJECT_0 + 1) read_events();
}

void WindowsConsole::read_events() {
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return;
  INPUT_RECORD events[64];
  if (!ReadConsoleInputW(input_, events, std::min<DWORD>(count, 64), &count)) return;
  for (DWORD i = 0; i < count; ++i) {
    if (events[i].EventType == KEY_EVENT) read_key_event(events[i].Event.KeyEvent);
    if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT) fit_buffer_to_window();
  }
}

// Windows Terminal sizes the buffer to its window: it is kept large enough for the whole
// screen, and as what was drawn may be lost, everything is drawn again.
void WindowsConsole::fit_buffer_to_window() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info) &&
      (info.dwSize.X < Screen::kCols || info.dwSize.Y < Screen::kRows))
    SetConsoleScreenBufferSize(output_, {std::max<SHORT>(info.dwSize.X, Screen::kCols),
                                         std::max<SHORT>(info.dwSize.Y, Screen::kRows)});
  drawn_all_ = false;
  drawn_cursor_row_ = -1;
}

void WindowsConsole::read_key_event(const KEY_EVENT_RECORD& event) {
  using Kind = windows_keys::KeyMeaning::Kind;
  windows_keys::KeyMeaning meaning = windows_keys::meaning(
      {event.bKeyDown != FALSE, event.wVirtualKeyCode, event.dwControlKeyState,
       static_cast<char16_t>(event.uChar.UnicodeChar)});
  if (meaning.kind == Kind::kRefused) bell();
  if (meaning.kind != Kind::kKeystroke) return;
  // A held key repeats: the console counts the repeats in one event.
  for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) {
    if (quit_keys_.quits(meaning.keystroke, now())) throw QuitKeysTyped{};
    keys_.push_back(meaning.keystroke);
  }
  key_wait_.key_came();
}

std::chrono::nanoseconds WindowsConsole::clock() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

WindowsConsole::Millis WindowsConsole::now() const {
  return std::chrono::duration_cast<Millis>(clock() - start_);
}

// ---- timer ----

std::uint16_t WindowsConsole::tick_count() {
  flush();
  wait_for_input(static_cast<DWORD>(tick_clock_.tick_wait(clock()).count()));
  return static_cast<std::uint16_t>(tick_clock_.ticks(clock()));
}

// ---- speaker and bell ----

// Beep, which gives the tone's pitch (and under wine rings the terminal's bell), rather than
// the console's bell character, which has no pitch.
void WindowsConsole::speaker(std::uint32_t hz) {
  beeps_.sound(hz);
}

void WindowsConsole::bell() {
  beeps_.ring();
}

BeepPlayer::BeepPlayer() : thread_([this] { play(); }) {}

BeepPlayer::~BeepPlayer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void BeepPlayer::sound(std::uint32_t hz) {
  {
    std::lock_guard lock(mutex_);
    hz_ = hz == 0 ? 0 : std::clamp(hz, kLowestBeepHz, kHighestBeepHz);
  }
  wake_.notify_one();
}

void BeepPlayer::ring() {
  {
    std::lock_guard lock(mutex_);
    ++rings_;
  }
  wake_.notify_one();
}

void BeepPlayer::play() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || hz_ != 0 || rings_ > 0; });
    if (stopping_) return;
    DWORD hz = rings_ > 0 ? kBellHz : hz_;
    DWORD ms = rings_ > 0 ? kBellMs : kToneSliceMs;
    if (rings_ > 0) --rings_;
    auto slice_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    lock.unlock();
    Beep(hz, ms);
    lock.lock();
    // Beep may return early (wine's rings the terminal's bell at once): the slice still lasts.
    wake_.wait_until(lock, slice_end, [this] { return stopping_; });
  }
}

}  // namespace platform
