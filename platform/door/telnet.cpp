#include "platform/door/telnet.h"

#include <utility>

namespace platform {
namespace {

using namespace telnet;

constexpr char kBel = '\a';
constexpr char kBackspace = '\b';

// The options the server enables on its own side when asked, and those it lets the client
// enable. The client's SUPPRESS-GO-AHEAD is taken but not asked for: many clients offer it.
bool server_takes(std::uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}
bool client_may(std::uint8_t option) {
  return option == kBinary || option == kWindowSize || option == kTerminalType ||
         option == kSuppressGoAhead;
}

void send(std::string& replies, std::uint8_t verb, std::uint8_t option) {
  replies += static_cast<char>(kIac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

void ask_terminal_type(std::string& replies) {
  for (std::uint8_t byte : {kIac, kSb, kTerminalType, kSend, kIac, kSe})
    replies += static_cast<char>(byte);
}

bool is_terminal_type_character(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '+';
}

}  // namespace

std::string TelnetSession::open() {
  std::string opening;
  if (opened_) return opening;
  opened_ = true;
  for (std::uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    us_[option] = Agreement::kWantYes;
    send(opening, kWill, option);
  }
  for (std::uint8_t option : {kBinary, kWindowSize, kTerminalType}) {
    him_[option] = Agreement::kWantYes;
    send(opening, kDo, option);
  }
  return opening;
}

TelnetInput TelnetSession::feed(std::string_view bytes) {
  TelnetInput in;
  for (char c : bytes) take_byte(static_cast<std::uint8_t>(c), in);
  return in;
}

void TelnetSession::take_byte(std::uint8_t byte, TelnetInput& in) {
  switch (phase_) {
    case Phase::kData:
      if (byte == kIac)
        phase_ = Phase::kCommand;
      else
        take_data(byte, in);
      return;
    case Phase::kCommand:
      take_command(byte, in);
      return;
    case Phase::kOption:
      phase_ = Phase::kData;
      negotiate(verb_, byte, in);
      return;
    case Phase::kSubOption:
      sub_option_ = byte;
      sub_length_ = 0;
      sub_too_long_ = false;
      phase_ = Phase::kSub;
      return;
    case Phase::kSub:
      if (byte == kIac)
        phase_ = Phase::kSubCommand;
      else
        take_sub_byte(byte);
      return;
    case Phase::kSubCommand:
      if (byte == kIac) {
        take_sub_byte(byte);
        phase_ = Phase::kSub;
      } else if (byte == kSe) {
        phase_ = Phase::kData;
        end_subnegotiation(in);
      } else {
        // A command inside a subnegotiation: the client forgot its IAC SE. The subnegotiation
        // is dropped and the command taken, so that the client is heard again at once.
        take_command(byte, in);
      }
      return;
  }
}

void TelnetSession::take_command(std::uint8_t command, TelnetInput& in) {
  phase_ = Phase::kData;
  switch (command) {
    case kIac:
      take_data(kIac, in);
      return;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = command;
      phase_ = Phase::kOption;
      return;
    case kSb:
      phase_ = Phase::kSubOption;
      return;
    case kIp:
    case kBrk:
    case kAbort:
      in.interrupt = true;
      return;
    case kAyt:
      in.replies += kBel;
      return;
    case kEc:
      in.data += kBackspace;
      after_cr_ = false;
      return;
    default:
      // NOP, DM, GA, EL, AO, EOR, SUSP, EOF, a stray SE, and any byte that is no command: a
      // form has nothing to do with them (it has no line to erase, no output to abort, no
      // process to suspend).
      return;
  }
}

void TelnetSession::take_data(std::uint8_t byte, TelnetInput& in) {
  const bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  // CR LF and CR NUL are one Enter, in binary mode too: clients send them there as well, and
  // a second Enter would leave the next field unanswered.
  if (after_cr && (byte == '\n' || byte == '\0')) return;
  // Outside binary mode NUL is the network virtual terminal's no-operation.
  if (byte == '\0' && him_[kBinary] != Agreement::kYes) return;
  in.data += static_cast<char>(byte);
}

void TelnetSession::take_sub_byte(std::uint8_t byte) {
  if (sub_length_ == sub_.size()) {
    sub_too_long_ = true;
    return;
  }
  sub_[sub_length_++] = byte;
}

void TelnetSession::end_subnegotiation(TelnetInput& in) const {
  if (sub_too_long_) return;
  if (sub_option_ == kWindowSize && sub_length_ == 4) {
    in.window_size = WindowSize{static_cast<std::uint16_t>(sub_[0] << 8 | sub_[1]),
                                static_cast<std::uint16_t>(sub_[2] << 8 | sub_[3])};
    return;
  }
  if (sub_option_ == kTerminalType && sub_length_ >= 2 && sub_[0] == kIs &&
      sub_length_ - 1 <= kLongestTerminalType) {
    std::string name;
    for (std::size_t i = 1; i < sub_length_; ++i) {
      if (!is_terminal_type_character(sub_[i])) return;
      name += static_cast<char>(sub_[i]);
    }
    in.terminal_type = std::move(name);
  }
}

void TelnetSession::negotiate(std::uint8_t verb, std::uint8_t option, TelnetInput& in) {
  switch (verb) {
    case kWill:
      client_will(option, in);
      return;
    case kWont:
      client_wont(option, in);
      return;
    case kDo:
      client_do(option, in);
      return;
    default:
      client_dont(option, in);
      return;
  }
}

// RFC 1143, section 7, for the client's side: an answer only where the state changes at the
// client's word, none to an answer of the server's own request.
void TelnetSession::client_will(std::uint8_t option, TelnetInput& in) {
  Agreement& state = him_[option];
  if (state == Agreement::kYes) return;
  if (state == Agreement::kWantYes) {
    state = Agreement::kYes;
    client_enabled(option, in);
    return;
  }
  if (!client_may(option)) {
    send(in.replies, kDont, option);
    return;
  }
  state = Agreement::kYes;
  send(in.replies, kDo, option);
  client_enabled(option, in);
}

void TelnetSession::client_wont(std::uint8_t option, TelnetInput& in) {
  Agreement& state = him_[option];
  if (state == Agreement::kNo) return;
  if (state == Agreement::kYes) send(in.replies, kDont, option);
  state = Agreement::kNo;
}

void TelnetSession::client_do(std::uint8_t option, TelnetInput& in) {
  Agreement& state = us_[option];
  if (state == Agreement::kYes) return;
  if (state == Agreement::kWantYes) {
    state = Agreement::kYes;
    return;
  }
  if (!server_takes(option)) {
    send(in.replies, kWont, option);
    return;
  }
  state = Agreement::kYes;
  send(in.replies, kWill, option);
}

void TelnetSession::client_dont(std::uint8_t option, TelnetInput& in) {
  Agreement& state = us_[option];
  if (state == Agreement::kNo) return;
  if (state == Agreement::kYes) send(in.replies, kWont, option);
  state = Agreement::kNo;
}

// The client's terminal type is asked for as soon as the client agrees to tell it.
void TelnetSession::client_enabled(std::uint8_t option, TelnetInput& in) {
  if (option == kTerminalType) ask_terminal_type(in.replies);
}

std::string telnet_escape(std::string_view bytes, bool binary) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    out += c;
    if (static_cast<std::uint8_t>(c) == kIac)
      out += c;
    else if (!binary && c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
      out += '\0';
  }
  return out;
}

}  // namespace platform
