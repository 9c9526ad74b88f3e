/*
 * Reads keystrokes through the BIOS keyboard interrupt and turns each into one signed code:
 * characters stay positive, extended keys become negative. get_chr drives it, polling checkkey
 * while a chr_exit hook is installed, then taking the key from getkey, which goes through gdosint.
 * The hooks are shared globals, and the key hooks can change the code before it is returned.
 */
#include "kit/keys.h"

#include "kit/char_class.h"
#include "kit/tones.h"
#include "platform/console/bios.h"

namespace kit {
namespace {

namespace bios = platform::bios;

constexpr int kKeyboardInterrupt = 22;
constexpr int kUnreportedError = 99;

bios::Registers load(const intregs& in) {
  bios::Registers r;
  r.ax = bios::word(bios::low(in.AH), bios::low(in.AL));
  r.bx = bios::word(bios::low(in.BH), bios::low(in.BL));
  r.cx = bios::word(bios::low(in.CH), bios::low(in.CL));
  r.dx = bios::word(bios::low(in.DH), bios::low(in.DL));
  r.si = in.SI;
  r.di = in.DI;
  r.es = in.ES;
  r.ds = in.DS;
  return r;
}

void store(const bios::Registers& r, std::uint16_t callers_ds, intregs* out) {
  *out = intregs{};
  out->DS = callers_ds;
  out->ES = r.es;
  out->SI = r.si;
  out->DI = r.di;
  out->AH = bios::high(r.ax);
  out->AL = bios::low(r.ax);
  out->BH = bios::high(r.bx);
  out->BL = bios::low(r.bx);
  out->CH = bios::high(r.cx);
  out->CL = bios::low(r.cx);
  out->DH = bios::high(r.dx);
  out->DL = bios::low(r.dx);
}

key_hook* function_key_hook(int code) {
  static key_hook* const hooks[] = {&f1_exit, &f2_exit, &f3_exit, &f4_exit, &f5_exit,
                                    &f6_exit, &f7_exit, &f8_exit, &f9_exit, &f10_exit};
  // The codes run downward from kF1, so kF1 gives index 0 and kF1 - 9 gives index 9. The table
  // holds the addresses of the hook variables, so a hook assigned later is found.
  if (code <= kF1 && code >= kF10) return hooks[kF1 - code];
  return nullptr;
}

bool passes_filter(int mode, int code) {
  if (code == kBackspace || code == kEnter) return true;
  if (mode == 1) return is_letter(code) || is_white_space(code);
  if (mode == 2) return is_digit(code) || code == ' ';
  return true;
}

}  // namespace

void default_chr_exit() {}
int default_fkey_exit(int*) {
  return 0;
}
int default_ext_exit(int* key) {
  return *key;
}
int default_asc_exit(int* key) {
  return *key;
}

chr_hook chr_exit = default_chr_exit;
key_hook f1_exit = default_fkey_exit, f2_exit = default_fkey_exit, f3_exit = default_fkey_exit,
         f4_exit = default_fkey_exit, f5_exit = default_fkey_exit, f6_exit = default_fkey_exit,
         f7_exit = default_fkey_exit, f8_exit = default_fkey_exit, f9_exit = default_fkey_exit,
         f10_exit = default_fkey_exit;
key_hook ext_exit = default_ext_exit;
key_hook asc_exit = default_asc_exit;

int gdosint(int intno, intregs* inregs, intregs* outregs) {
  if (intno == 0) return 0;
  // The emulated services run in the caller's own data segment; it is what DS reports after.
  const std::uint16_t callers_ds = 0;
  bios::Registers r = load(*inregs);
  bios::interrupt(intno, r);
  int result = 0;
  if (r.carry) result = r.ax != 0 ? r.ax : kUnreportedError;
  // load has already copied inregs, so outregs may be the same block, as in getkey.
  store(r, callers_ds, outregs);
  return result;
}

int checkkey() {
  bios::Registers r;
  r.ax = bios::word(0x01, 0);
  bios::interrupt(kKeyboardInterrupt, r);
  return r.zero ? 0 : 1;
}

int getkey(int* key) {
  intregs regs{};
  regs.DS = 0;
  regs.ES = 0;
  regs.AH = 0;
  gdosint(kKeyboardInterrupt, &regs, &regs);
  // AL 0 marks an extended key, known by its scan code in AH: 59 for F1 becomes -59 in get_chr.
  if (regs.AL == 0) {
    *key = regs.AH == 0 ? 3 : regs.AH;
    return 1;
  }
  *key = regs.AL;
  // Ctrl-C arrives as character 3 but counts as extended, so get_chr makes it -3.
  return regs.AL == 3 ? 1 : 0;
}

int get_chr(int mode) {
  // The default hook does nothing, so nothing has to run while no key comes: the read waits.
  if (chr_exit != default_chr_exit)
    while (!checkkey()) chr_exit();
  int key = 0;
  if (getkey(&key) == 1) {
    key = -key;
    // The hook's return value is dropped; only what it writes to key counts, and that skips the
    // mode filter.
    if (key_hook* hook = function_key_hook(key))
      (*hook)(&key);
    else
      ext_exit(&key);
    return key;
  }
  asc_exit(&key);
  // A 0 set by asc_exit returns silently; a key the filter refuses, such as 'A' in mode 2, beeps
  // and also gives 0.
  if (key == 0 || passes_filter(mode, key)) return key;
  beep();
  return 0;
}

}  // namespace kit
