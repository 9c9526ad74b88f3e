// What field_reference draws: a screen of text with one field. The program draws it and
// terminal_bench checks the program's first frame against it.
#pragma once

namespace field_reference {

inline constexpr int kRows = 25;
inline constexpr int kFieldRow = 20;
inline constexpr int kFieldCol = 10;
inline constexpr int kFieldWidth = 60;

// Row by row; the field's cells are blank, after the label on its row.
inline constexpr const char* kText[kRows] = {
    "                   Field reference for the terminal benchmark",
    "",
    "This screen is drawn by a plain curses program: it starts the terminal with",
    "initscr, switches to raw input without echo, turns on the keypad, writes these",
    "lines once and then reads keys with a blocking wgetch. Every character typed",
    "goes into the one field below, and Enter ends the program. There is nothing",
    "else: no colours, no timers, no signal handlers and no second window.",
    "",
    "The benchmark starts it in an 80x25 pseudo-terminal next to the form and reads",
    "both screens through the same terminal emulator, so that the two programs are",
    "timed by the same clock and the same harness in the same run. Each start is",
    "timed from the moment the program is let go to the last byte of its first",
    "frame; each key from the moment it is written to the last byte of its echo.",
    "While the program waits in its field, the benchmark counts the times it was",
    "scheduled and the CPU time it used, and at the end it reads the peak resident",
    "memory from the kernel. The figures of this program are the floor: what a",
    "terminal program of this size costs when the curses library does all the work.",
    "",
    "Type a name and press Enter. Backspace takes back the last character.",
    "",
    "Name:",
    "",
    "The field holds up to 60 characters; further characters are ignored.",
    "",
    "Enter ends the program.",
};

}  // namespace field_reference
