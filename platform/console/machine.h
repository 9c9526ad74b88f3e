// The emulated PC's own state, which its services keep between calls: the speaker's ports and the
// tone they sound (bios.h), the half-read extended key of getch (conio.h). Each console holds
// one (Console::State), as at power-on whenever it is installed.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

namespace bios {

// State behind ports 42h, 43h and 61h.
struct SpeakerPorts {
  std::uint8_t port61 = 0;
  std::uint16_t divisor = 0;
  bool high_byte_next = false;
  std::uint32_t sounding_hz = 0;
};

// The tone the ports sound now, and the tick counts read while it sounds.
struct ToneInProgress {
  std::uint32_t hz = 0;
  bool tick_read = false;
  std::uint16_t first_tick = 0;
  std::uint16_t last_tick = 0;
};

}  // namespace bios

struct MachineState {
  bios::SpeakerPorts ports;
  bios::ToneInProgress tone;
  // The scan code of an extended key whose first read (0) getch has already given.
  std::optional<std::uint8_t> pending_scan;
};

}  // namespace platform
