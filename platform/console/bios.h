// The PC's BIOS services, memory cells and ports, emulated over the installed console.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/console/console.h"
#include "platform/console/machine.h"
#include "platform/console/tone.h"

namespace platform::bios {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;
  bool zero = false;
};

inline std::uint8_t high(std::uint16_t w) {
  return static_cast<std::uint8_t>(w >> 8);
}
inline std::uint8_t low(std::uint16_t w) {
  return static_cast<std::uint8_t>(w & 0xFF);
}
inline std::uint16_t word(std::uint8_t hi, std::uint8_t lo) {
  return static_cast<std::uint16_t>(hi << 8 | lo);
}

inline constexpr int kVideo = 0x10;
inline constexpr int kKeyboard = 0x16;
// Error code in AX for a service the console does not provide ("invalid function").
inline constexpr std::uint16_t kInvalidFunction = 1;

// Issues software interrupt intno with the registers. Provided: video 10h functions 02h, 03h,
// 0Ah and 0Fh, keyboard 16h functions 00h and 01h. Anything else sets the carry flag and
// kInvalidFunction in AX.
void interrupt(int intno, Registers& regs);

// Memory cells of the BIOS data area: 0040:0062 the active page, 0040:006C the tick count.
std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset);
std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset);

// Ports 42h, 43h and 61h: timer channel 2 and the speaker gate. The installed console's speaker
// sounds while both gate bits of 61h are set.
void port_out(std::uint16_t port, std::uint8_t value);
std::uint8_t port_in(std::uint16_t port);

// State behind those ports (machine.h), as at power-on for each console installed.
SpeakerPorts& speaker_ports();

// Each tone the ports sound on a console goes to its listener once it ends, timed by the tick
// counts the program read at 0040:006C while it sounded: from the first read after it started to
// the last read before it stopped (0 ticks when none came between). Nobody listens unless a test
// driver sets a listener to report what it heard; an empty one stops listening.
void listen_to_tones(Console& console, std::function<void(const Tone& tone)> listener);

}  // namespace platform::bios
