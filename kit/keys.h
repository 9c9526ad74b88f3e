// Keystrokes as key codes: an ordinary key is its character code, an extended key minus its
// scan code (Up is -72), Ctrl-C and Ctrl-Break are -3, 0 is no key.
//
// Hooks: get_chr calls chr_exit again and again while it waits for a key (with the default
// chr_exit it waits in the keyboard read instead, without polling), f1_exit .. f10_exit
// for F1 .. F10 (codes -59 .. -68), ext_exit for every other extended key, and asc_exit for
// every ordinary key (a character code) before its mode's test. A key hook may
// change the code through its pointer; get_chr returns what it finds there, and 0 makes the
// keystroke vanish. An application assigns its own function to a hook, and puts the default
// back by assigning default_chr_exit, default_fkey_exit, default_ext_exit or default_asc_exit.
// A hook that refuses a character a field would take (a line end, say), for every field read
// while it is assigned, sounds the field's tone itself and makes the keystroke vanish:
//   int no_line_ends(int* key) { if (*key == 10) { kit::shrtbeep(); *key = 0; } return *key; }
//   kit::asc_exit = no_line_ends;
//
// Part of appgen's field-entry kit, included as <appgen/kit/keys.h> (a whole program: see
// <appgen/platform/terminal/terminal.h>). For example, help on F1 that leaves the field as it was:
//   int show_help(int* key) { /* draw the help */ *key = 0; return 0; }
//   kit::f1_exit = show_help;
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace kit {

// Key codes of the keys the field readers act on.
enum KeyCode {
  kBackspace = 8,
  kTab = 9,
  kCtrlEnter = 10,
  kEnter = 13,
  kEsc = 27,
  kCtrlC = -3,
  kShiftTab = -15,
  kF1 = -59,
  kF10 = -68,
  kHome = -71,
  kUp = -72,
  kPgUp = -73,
  kLeft = -75,
  kRight = -77,
  kEnd = -79,
  kDown = -80,
  kPgDn = -81,
  kIns = -82,
  kDel = -83,
  kCtrlLeft = -115,
  kCtrlRight = -116,
  kCtrlEnd = -117,
  kCtrlHome = -119,
};

// Register block of gdosint: twelve words; the byte registers use the low byte of theirs.
struct intregs {
  std::uint16_t DS, ES, SI, DI, AH, AL, BH, BL, CH, CL, DH, DL;
};

using chr_hook = void (*)();
using key_hook = int (*)(int* key);

APPGEN_API void default_chr_exit();
APPGEN_API int default_fkey_exit(int* key);  // leaves the code alone, returns 0
APPGEN_API int default_ext_exit(int* key);   // leaves the code alone, returns it
APPGEN_API int default_asc_exit(int* key);   // leaves the code alone, returns it

extern APPGEN_API chr_hook chr_exit;
extern APPGEN_API key_hook f1_exit, f2_exit, f3_exit, f4_exit, f5_exit, f6_exit, f7_exit, f8_exit,
    f9_exit, f10_exit;
extern APPGEN_API key_hook ext_exit;
extern APPGEN_API key_hook asc_exit;

// Issues service interrupt intno with the registers of inregs and stores the registers after it
// in outregs (which may be inregs). 0 for success, else the service's error code (99 for 0).
// Interrupt 0 calls nothing and gives 0.
APPGEN_API int gdosint(int intno, intregs* inregs, intregs* outregs);

// 1 when a keystroke waits (it stays waiting), 0 otherwise.
APPGEN_API int checkkey();
// Waits for and removes a keystroke: stores its character code and returns 0, or stores its
// scan code (3 for Ctrl-C and Ctrl-Break) and returns 1.
APPGEN_API int getkey(int* key);
// The key code of the next keystroke. mode 1 takes letters and white space only, 2 digits and
// the blank only (Backspace and Enter always pass), anything else every key; a rejected
// keystroke sounds beep and gives 0.
APPGEN_API int get_chr(int mode);

}  // namespace kit
