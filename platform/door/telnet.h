// The telnet protocol (RFC 854, 855) as the server of one connection speaks it: the bytes a
// client sends go in, the caller's input and the answers to send back come out. No I/O and no
// clock, so that it is tested as tables, and constant memory whatever the client sends: a
// caller is untrusted.
//
// The server offers to echo (the form draws every character itself, so the client must not
// echo) and to suppress go-ahead (full duplex), asks for binary both ways (the screen's code
// page 437 bytes are 8-bit), for the window size (NAWS, RFC 1073) and for the terminal type
// (RFC 1091). Every other option is refused. Negotiation follows RFC 1143's "Q method": an
// option already in the state asked for is never answered again, so no two ends can loop. The
// server's wishes are fixed when it opens and never change, so the method's queue of a change
// of mind is not needed.
//
// A client's Synch (RFC 854) sends its IAC as TCP urgent data: the socket needs SO_OOBINLINE,
// else the system takes that IAC out of the stream and the DM after it reads as a typed byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

namespace telnet {

// The commands, each after kIac (RFC 854; kEor RFC 885; kAbort, kSusp, kEof RFC 1184).
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kGa = 249;
inline constexpr std::uint8_t kEl = 248;
inline constexpr std::uint8_t kEc = 247;
inline constexpr std::uint8_t kAyt = 246;
inline constexpr std::uint8_t kAo = 245;
inline constexpr std::uint8_t kIp = 244;
inline constexpr std::uint8_t kBrk = 243;
inline constexpr std::uint8_t kDm = 242;
inline constexpr std::uint8_t kNop = 241;
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kEor = 239;
inline constexpr std::uint8_t kAbort = 238;
inline constexpr std::uint8_t kSusp = 237;
inline constexpr std::uint8_t kEof = 236;

// The options the server takes part in.
inline constexpr std::uint8_t kBinary = 0;           // RFC 856
inline constexpr std::uint8_t kEcho = 1;             // RFC 857
inline constexpr std::uint8_t kSuppressGoAhead = 3;  // RFC 858
inline constexpr std::uint8_t kTerminalType = 24;    // RFC 1091
inline constexpr std::uint8_t kWindowSize = 31;      // NAWS, RFC 1073

// The terminal type subnegotiation's own codes.
inline constexpr std::uint8_t kIs = 0;
inline constexpr std::uint8_t kSend = 1;

}  // namespace telnet

// The client's window as NAWS reports it; 0 in either means the client does not know it.
struct WindowSize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  bool operator==(const WindowSize&) const = default;
};

// What one read of the client's bytes gave.
struct TelnetInput {
  // The bytes the caller typed, for the key decoder: telnet's commands taken out, IAC IAC as one
  // 0xFF, Enter (CR LF or CR NUL, also in binary mode) as one CR, and EC (erase character) as
  // Backspace, 0x08.
  std::string data;
  // What to send the client, as it is (never escaped): negotiation answers, the request for
  // the terminal type, and a BEL for each AYT ("are you there?"), the one answer that shows
  // the server alive without disturbing the screen. Written between frames, never inside one.
  std::string replies;
  // The latest window size the client reported, when it reported one.
  std::optional<WindowSize> window_size;
  // The latest terminal type the client reported (as it sent it, often in capitals), when it
  // was a name of 1 to kLongestTerminalType letters, digits and "-._+"; anything else could
  // reach a terminal database's file name, so it is not reported.
  std::optional<std::string> terminal_type;
  // The client sent IP, BRK or ABORT: its user asked to stop the program, which the caller
  // takes as the quit key, wherever it came among the data.
  bool interrupt = false;
};

class APPGEN_API TelnetSession {
 public:
  // The longest subnegotiation (after IAC SB and its option, IAC IAC counted once) that is
  // read; a longer one is dropped whole, and what follows its IAC SE is read again.
  static constexpr std::size_t kLongestSubnegotiation = 64;
  // RFC 1010's longest terminal type name.
  static constexpr std::size_t kLongestTerminalType = 40;

  // The server's opening: it offers ECHO, SUPPRESS-GO-AHEAD and BINARY and asks the client
  // for BINARY, NAWS and TERMINAL-TYPE. Sent once, before anything else; later calls give
  // nothing, so that nothing the client refused is asked again.
  std::string open();

  // The bytes the client sent next; a command, a subnegotiation or an Enter split across
  // reads is taken up where the last read left it.
  TelnetInput feed(std::string_view bytes);

  // Whether the client agreed to take binary from the server: what telnet_escape needs.
  bool sends_binary() const { return us_[telnet::kBinary] == Agreement::kYes; }

 private:
  // Where in the client's bytes the parser is.
  enum class Phase : std::uint8_t {
    kData,        // data, or the start of a command
    kCommand,     // IAC: a command follows
    kOption,      // IAC WILL, WONT, DO or DONT: an option follows
    kSubOption,   // IAC SB: the subnegotiation's option follows
    kSub,         // in a subnegotiation
    kSubCommand,  // IAC in a subnegotiation: IAC (a 0xFF) or SE (its end)
  };
  // One side of an option (RFC 1143 without the queue): kWantYes once asked for and not yet
  // answered. Turning an option off is never asked, so there is no kWantNo.
  enum class Agreement : std::uint8_t { kNo, kYes, kWantYes };

  void take_byte(std::uint8_t byte, TelnetInput& in);
  void take_command(std::uint8_t command, TelnetInput& in);
  void take_data(std::uint8_t byte, TelnetInput& in);
  void take_sub_byte(std::uint8_t byte);
  void negotiate(std::uint8_t verb, std::uint8_t option, TelnetInput& in);
  void client_will(std::uint8_t option, TelnetInput& in);
  void client_wont(std::uint8_t option, TelnetInput& in);
  void client_do(std::uint8_t option, TelnetInput& in);
  void client_dont(std::uint8_t option, TelnetInput& in);
  void client_enabled(std::uint8_t option, TelnetInput& in);
  void end_subnegotiation(TelnetInput& in) const;

  Phase phase_ = Phase::kData;
  std::uint8_t verb_ = 0;  // in kOption, the WILL, WONT, DO or DONT
  bool after_cr_ = false;  // the last data byte was a CR
  bool opened_ = false;
  std::uint8_t sub_option_ = 0;
  std::size_t sub_length_ = 0;
  bool sub_too_long_ = false;
  std::array<std::uint8_t, kLongestSubnegotiation> sub_{};
  std::array<Agreement, 256> us_{};   // the server's side of each option (WILL, WONT)
  std::array<Agreement, 256> him_{};  // the client's side (DO, DONT)
};

// Bytes for the screen as they go to a telnet client: each 0xFF doubled (else it would begin a
// command), and, unless binary, a CR not followed by LF sent as CR NUL, as the network virtual
// terminal of RFC 854 needs (the frame writer's CR begins a cursor move, never an Enter).
APPGEN_API std::string telnet_escape(std::string_view bytes, bool binary);

}  // namespace platform
