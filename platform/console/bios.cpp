/*
 * Answers BIOS interrupts, memory reads and port accesses from the installed console. Port writes
 * collect in the console's machine state, and whenever they change the resulting pitch, the
 * console's speaker is switched and the finished tone goes to the listener. Reads of the tick
 * count pass through here too, and they are what gives a tone its length.
 */
#include "platform/console/bios.h"

#include <utility>

#include "platform/console/console.h"
#include "platform/console/console_state.h"
#include "platform/console/tick_clock.h"
#include "platform/console/tone.h"

namespace platform::bios {
namespace {

constexpr std::uint8_t kTextMode80 = 3;
constexpr std::uint8_t kTextMode40 = 1;
constexpr std::uint16_t kCursorShape = 0x0607;
constexpr std::uint8_t kChannel2SquareWave = 0xB6;
constexpr std::uint8_t kSpeakerGateBits = 0x03;

void fail(Registers& regs) {
  regs.carry = true;
  regs.ax = kInvalidFunction;
}

// Count cells from the cursor on take ch. In a mode of fewer columns than the screen holds, a
// row ends after the mode's last column and the cells go on at the start of the next row.
void fill_chars(Screen& screen, std::uint8_t ch, int count) {
  const int cols = console().columns();
  if (cols >= Screen::kCols || screen.cursor_col() >= cols) {
    screen.fill_chars(ch, count);
    return;
  }
  // Cells are numbered by the mode's width: with 40 columns, four characters from row 2, column 38
  // start at offset 118 and end at row 3, column 1. Filling stops at the bottom row without
  // scrolling.
  const int last = Screen::kRows * cols;
  for (int offset = screen.cursor_row() * cols + screen.cursor_col(); count > 0 && offset < last;
       --count, ++offset) {
    // The cell is read first so that everything in it but the character is kept.
    Cell cell = screen.cell(offset / cols, offset % cols);
    cell.ch = ch;
    screen.set_cell(offset / cols, offset % cols, cell);
  }
}

void video(Registers& regs) {
  Screen& screen = console().screen();
  switch (high(regs.ax)) {
    case 0x02:
      screen.set_cursor(high(regs.dx), low(regs.dx));
      break;
    case 0x03:
      regs.dx = word(static_cast<std::uint8_t>(screen.cursor_row()),
                     static_cast<std::uint8_t>(screen.cursor_col()));
      regs.cx = kCursorShape;
      break;
    case 0x0A:
      fill_chars(screen, low(regs.ax), regs.cx);
      break;
    case 0x0F: {
      int cols = console().columns();
      regs.ax = word(static_cast<std::uint8_t>(cols), cols <= 40 ? kTextMode40 : kTextMode80);
      regs.bx = word(0, low(regs.bx));
      break;
    }
    default:
      fail(regs);
  }
}

void keyboard(Registers& regs) {
  switch (high(regs.ax)) {
    case 0x00: {
      Keystroke k = console().read_key();
      regs.ax = word(k.scan, k.chr);
      break;
    }
    case 0x01:
      // AX stays as it came; the caller needs function 00h to learn the key and remove it.
      regs.zero = !console().key_waiting();
      break;
    default:
      fail(regs);
  }
}

void end_tone() {
  ToneInProgress& tone = console().state().machine.tone;
  if (tone.hz == 0) return;
  // Subtracting in 16 bits survives the count's wrap: from 65534 to 3 gives 5 ticks.
  const auto ticks = static_cast<std::uint16_t>(tone.last_tick - tone.first_tick);
  const auto& listener = console().state().tone_listener;
  if (listener) listener({tone.hz, tone.tick_read ? ticks : 0u});
  tone = {};
}

void update_speaker() {
  SpeakerPorts& ports = console().state().machine.ports;
  bool on = (ports.port61 & kSpeakerGateBits) == kSpeakerGateBits;
  // A divisor of 0 counts as 65536, as on the timer chip.
  std::uint32_t hz = on ? kTimerHz / (ports.divisor == 0 ? 65536u : ports.divisor) : 0;
  // Rewriting a port without changing the pitch must not split one tone into two for the listener.
  if (hz == ports.sounding_hz) return;
  if (ports.sounding_hz != 0) {
    console().speaker(0);
    // The old tone is reported before its record is reused for the next one.
    end_tone();
  }
  ports.sounding_hz = hz;
  if (hz != 0) {
    console().speaker(hz);
    console().state().machine.tone.hz = hz;
  }
}

std::uint16_t read_tick_count() {
  const std::uint16_t now = console().tick_count();
  ToneInProgress& tone = console().state().machine.tone;
  if (tone.hz != 0) {
    if (!tone.tick_read) tone.first_tick = now;
    tone.tick_read = true;
    tone.last_tick = now;
  }
  return now;
}

}  // namespace

void interrupt(int intno, Registers& regs) {
  // Carry is cleared up front, so after the call it is set only if the service was refused.
  regs.carry = false;
  switch (intno) {
    case kVideo:
      video(regs);
      break;
    case kKeyboard:
      keyboard(regs);
      break;
    default:
      fail(regs);
  }
}

std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset) {
  if (segment == 0x40 && offset == 0x62) return 0;  // active display page
  if (segment == 0x40 && offset == 0x6C) return low(read_tick_count());
  if (segment == 0x40 && offset == 0x6D) return high(read_tick_count());
  return 0;
}

std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset) {
  // The count is taken in one read; two byte reads could straddle a tick and, between 0x00FF and
  // 0x0100, yield 0x01FF or 0x0000.
  if (segment == 0x40 && offset == 0x6C) return read_tick_count();
  return word(peek_byte(segment, static_cast<std::uint16_t>(offset + 1)),
              peek_byte(segment, offset));
}

void port_out(std::uint16_t port, std::uint8_t value) {
  SpeakerPorts& ports = console().state().machine.ports;
  switch (port) {
    case 0x43:
      // The control byte makes the next write to 42h the low byte, whatever was left half done:
      // 0x52 then 0x09 gives divisor 0x0952, which is 2386.
      if (value == kChannel2SquareWave) ports.high_byte_next = false;
      break;
    case 0x42:
      if (ports.high_byte_next)
        ports.divisor = word(value, low(ports.divisor));
      else
        ports.divisor = word(high(ports.divisor), value);
      ports.high_byte_next = !ports.high_byte_next;
      update_speaker();
      break;
    case 0x61:
      ports.port61 = value;
      update_speaker();
      break;
    default:
      break;
  }
}

std::uint8_t port_in(std::uint16_t port) {
  return port == 0x61 ? console().state().machine.ports.port61 : 0xFF;
}

// The reference belongs to the console installed now; fetch it again after installing another.
SpeakerPorts& speaker_ports() {
  return console().state().machine.ports;
}

void listen_to_tones(Console& console, std::function<void(const Tone& tone)> listener) {
  console.state().tone_listener = std::move(listener);
}

}  // namespace platform::bios
