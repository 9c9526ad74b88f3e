// The Windows console window as the console of a run (platform/run/run.h): opened and given back
// here, run as on a terminal, so that the form and any program built on the kit run unchanged.
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/screen.h"
#include "platform/run/run.h"
#include "platform/windows/windows_console.h"

namespace platform {
namespace {

// The control handler runs on a thread of its own: it sets stop to end the program, and waits
// for restored, set once the console is given back. Made once and kept, as the handler may
// still be running when a run has ended.
struct ControlEvents {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE restored = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

ControlEvents& control_events() {
  static ControlEvents events;
  return events;
}

HANDLE control_input = nullptr;

// With processed input off a console reads Ctrl-C as a key; wine in a terminal still raises it
// as an event, which goes back into the input as that key.
void put_back_ctrl_c() {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent = {TRUE, 1, 'C', 46, {}, LEFT_CTRL_PRESSED};
  record.Event.KeyEvent.uChar.UnicodeChar = 3;
  DWORD written = 0;
  WriteConsoleInputW(control_input, &record, 1, &written);
}

BOOL WINAPI on_control(DWORD event) {
  if (event == CTRL_C_EVENT) {
    put_back_ctrl_c();
    return TRUE;
  }
  SetEvent(control_events().stop);
  // Once the handler returns from a close, log-off or shut-down, the process is ended: first
  // the main thread gives the console back.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(control_events().restored, 4000);
  return TRUE;
}

// The program's own screen buffer, active while it runs, and the input modes it needs;
// destroying it gives back the screen buffer it found, which the program never wrote to, so
// its size, contents and cursor are as they were, and the input modes found.
class ConsoleScreen {
 public:
  // Nothing when the console cannot be set up, and why in problem.
  static std::unique_ptr<ConsoleScreen> open(std::string& problem) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE found = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD input_modes = 0;
    DWORD output_modes = 0;
    const std::string needed =
        "a console window of at least " + size_text(Screen::kCols, Screen::kRows);
    if (!GetConsoleMode(input, &input_modes)) {
      problem = "standard input is not a console; start it in " + needed;
      return nullptr;
    }
    CONSOLE_SCREEN_BUFFER_INFO shown{};
    if (!GetConsoleMode(found, &output_modes) || !GetConsoleScreenBufferInfo(found, &shown)) {
      problem = "standard output is not a console; start it in " + needed;
      return nullptr;
    }
    HANDLE own =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (own == INVALID_HANDLE_VALUE) {
      problem = "cannot set up the console";
      return nullptr;
    }
    return std::unique_ptr<ConsoleScreen>(
        new ConsoleScreen(input, input_modes, found, own, window_size(shown)));
  }

  ~ConsoleScreen() {
    SetConsoleActiveScreenBuffer(found_);
    SetConsoleMode(input_, input_modes_);
    CloseHandle(own_);
  }
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  HANDLE input() const { return input_; }
  HANDLE output() const { return own_; }

 private:
  ConsoleScreen(HANDLE input, DWORD input_modes, HANDLE found, HANDLE own, COORD window)
      : input_(input), input_modes_(input_modes), found_(found), own_(own) {
    // The buffer fills the window, and holds the whole 80x25 screen when the window is smaller.
    COORD size{std::max<SHORT>(window.X, Screen::kCols), std::max<SHORT>(window.Y, Screen::kRows)};
    SetConsoleScreenBufferSize(own_, size);
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    SetConsoleCursorInfo(own_, &cursor);
    SetConsoleActiveScreenBuffer(own_);
    // Every key as an event at once: no line editing or echo, Ctrl-C a key rather than a
    // signal; window size changes reported.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    FlushConsoleInputBuffer(input_);
  }

  static COORD window_size(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return {static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
            static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  }

  HANDLE input_;
  DWORD input_modes_;
  HANDLE found_;
  HANDLE own_;
};

// The console window taken for one run: the screen buffer, the control handler and the console.
class WindowsSession : public Session {
 public:
  explicit WindowsSession(std::unique_ptr<ConsoleScreen> screen) : screen_(std::move(screen)) {
    ControlEvents& events = control_events();
    ResetEvent(events.stop);
    ResetEvent(events.restored);
    control_input = screen_->input();
    SetConsoleCtrlHandler(on_control, TRUE);
    console_.emplace(screen_->input(), screen_->output(), events.stop);
  }
  ~WindowsSession() override { restore(); }
  WindowsSession(const WindowsSession&) = delete;
  WindowsSession& operator=(const WindowsSession&) = delete;

  Console& console() override { return *console_; }

  // Signals do not end a run on Windows: Ctrl-Break and closing the window leave it as the quit
  // keys do.
  int restore() override {
    if (!screen_) return 0;
    console_.reset();
    screen_.reset();
    SetEvent(control_events().restored);
    SetConsoleCtrlHandler(on_control, FALSE);
    return 0;
  }

 private:
  std::unique_ptr<ConsoleScreen> screen_;
  std::optional<WindowsConsole> console_;
};

}  // namespace

Opened open_console() {
  Opened opened;
  if (auto screen = ConsoleScreen::open(opened.problem))
    opened.session = std::make_unique<WindowsSession>(std::move(screen));
  return opened;
}

// No signal ends a run here; a program that asks is ended as the C runtime's raise does.
void end_by_signal(int number) {
  std::signal(number, SIG_DFL);
  std::raise(number);
}

namespace {

// False when standard output is no console.
bool written_to_console(std::string_view utf8) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(out, &mode)) return false;
  std::wstring wide(utf8.size(), L'\0');
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                   wide.data(), static_cast<int>(wide.size()));
  DWORD written = 0;
  return length > 0 &&
         WriteConsoleW(out, wide.data(), static_cast<DWORD>(length), &written, nullptr) != 0;
}

}  // namespace

void print_line(std::string_view utf8) {
  std::string line = std::string(utf8) + "\n";
  std::fflush(stdout);
  if (!written_to_console(line)) std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace platform
