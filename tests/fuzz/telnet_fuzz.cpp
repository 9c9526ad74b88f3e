// The telnet server's side on any bytes a client sends, cut into reads anywhere. Holds: reads
// cut anywhere mean what the bytes mean whole; no more data comes out than went in, and plain
// data (no IAC) comes out whole but for the rest of an Enter and NVT's NUL; the answers are
// only well-formed commands, never an option the server does not take, never an agreement
// already given again; a client keeping to RFC 854 that agrees to all it hears, or refuses
// all, falls silent with the server within four rounds; the session holds no heap, and what one
// read gives is bounded by the read; escaped output reads back as the bytes that were escaped.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/door/telnet.h"
#include "tests/fuzz/check.h"
#include "tests/fuzz/heap_count.h"

namespace {

using fuzz::check;
using platform::TelnetInput;
using platform::TelnetSession;
using platform::WindowSize;
using namespace platform::telnet;

// All that reads gave, joined.
struct Heard {
  std::string data;
  std::string replies;
  std::optional<WindowSize> window_size;
  std::optional<std::string> terminal_type;
  bool interrupt = false;

  void add(const TelnetInput& in) {
    data += in.data;
    replies += in.replies;
    if (in.window_size) window_size = in.window_size;
    if (in.terminal_type) terminal_type = in.terminal_type;
    interrupt = interrupt || in.interrupt;
  }
  bool operator==(const Heard&) const = default;
};

// A read of the bytes, its heap counted: a copy of the session fed them and its output dropped
// at once leaves no heap behind.
TelnetInput feed_counted(TelnetSession& session, std::string_view bytes) {
  TelnetSession probe = session;
  fuzz::HeapCount kept;
  {
    fuzz::Counting counting(kept);
    probe.feed(bytes);
  }
  check(kept.live <= 0, "the session holds no heap");
  fuzz::HeapCount heap;
  std::optional<TelnetInput> in;
  {
    fuzz::Counting counting(heap);
    in = session.feed(bytes);
  }
  const auto size = static_cast<std::ptrdiff_t>(bytes.size());
  check(heap.peak <= 16 * size + 256, "what a read gives is bounded by the read");
  check(in->data.size() <= bytes.size(), "no more data comes out than went in");
  // A byte that ends a command earns at most DO TERMINAL-TYPE and the request for it.
  check(in->replies.size() <= 9 * bytes.size(), "the answers are bounded by the read");
  return *in;
}

// The reads the bytes are cut into: lengths from the seed, 1 to 16 bytes each.
std::vector<std::string_view> cut(std::string_view bytes, std::uint8_t seed) {
  std::vector<std::string_view> reads;
  std::uint32_t state = seed * 2654435761u + 1;
  while (!bytes.empty()) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = std::min<std::size_t>(bytes.size(), 1 + (state >> 16) % 16);
    reads.push_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return reads;
}

// Plain data as the server must give it: the LF or NUL after a CR is the rest of an Enter, and
// a NUL is NVT's no-operation (binary needs a negotiation, which plain data has not).
std::string plain_data(std::string_view bytes) {
  std::string data;
  bool after_cr = false;
  for (char c : bytes) {
    const bool rest_of_enter = after_cr && (c == '\n' || c == '\0');
    after_cr = c == '\r';
    if (!rest_of_enter && c != '\0') data += c;
  }
  return data;
}

bool is_verb(std::uint8_t byte) {
  return byte == kWill || byte == kWont || byte == kDo || byte == kDont;
}

// What the server agreed to, to see that it never gives an agreement twice: known only while
// the client has not turned an option off (with DONT or WONT) in ways this does not follow.
struct Said {
  std::array<bool, 256> will{};  // the server said WILL, and neither end turned it off since
  std::array<bool, 256> do_{};   // the same for DO
  bool known = true;
};

// Checks the server's words and records their effect; the commands they are made of.
std::vector<std::array<std::uint8_t, 2>> check_replies(std::string_view replies, Said& said) {
  static const std::string kAskTerminalType{
      static_cast<char>(kIac),  static_cast<char>(kSb),  static_cast<char>(kTerminalType),
      static_cast<char>(kSend), static_cast<char>(kIac), static_cast<char>(kSe)};
  std::vector<std::array<std::uint8_t, 2>> commands;
  std::size_t at = 0;
  while (at < replies.size()) {
    if (replies[at] == '\a') {
      ++at;
      continue;
    }
    if (replies.substr(at, kAskTerminalType.size()) == kAskTerminalType) {
      at += kAskTerminalType.size();
      continue;
    }
    check(at + 3 <= replies.size(), "an answer is whole");
    const auto iac = static_cast<std::uint8_t>(replies[at]);
    const auto verb = static_cast<std::uint8_t>(replies[at + 1]);
    const auto option = static_cast<std::uint8_t>(replies[at + 2]);
    check(iac == kIac && is_verb(verb), "an answer is a negotiation, a request or a bell");
    at += 3;
    if (verb == kWill) {
      check(option == kEcho || option == kSuppressGoAhead || option == kBinary,
            "the server takes only echo, go-ahead and binary");
      check(!said.known || !said.will[option], "an agreement is never given again");
      said.will[option] = true;
    } else if (verb == kWont) {
      said.will[option] = false;
    } else if (verb == kDo) {
      check(option == kBinary || option == kWindowSize || option == kTerminalType ||
                option == kSuppressGoAhead,
            "the client may take only binary, window size, terminal type and go-ahead");
      check(!said.known || !said.do_[option], "an agreement is never given again");
      said.do_[option] = true;
    } else {
      said.do_[option] = false;
    }
    commands.push_back({verb, option});
  }
  return commands;
}

// A client that keeps to RFC 854 (it answers only a word that changes an option's state as it
// sees it, and says at most one word of each option at a time) and wants everything on, or
// everything off. It takes the server's words so far as its own exchange's outcome, then asks
// for what it wants where that differs.
class Client {
 public:
  explicit Client(bool agrees) : agrees_(agrees) {}

  void adopt(const std::vector<std::array<std::uint8_t, 2>>& commands) {
    for (const auto& [verb, option] : commands) state_of(verb, option) = is_on(verb);
  }

  std::string requests(Said& said) {
    std::string words;
    for (std::uint8_t option : {kBinary, kEcho, kSuppressGoAhead, std::uint8_t{5}, std::uint8_t{6},
                                kTerminalType, kWindowSize, std::uint8_t{34}}) {
      for (bool offer : {true, false}) {
        bool& state = offer ? server_side_[option] : own_side_[option];
        if (state == agrees_) continue;
        state = agrees_;
        say(words, offer ? (agrees_ ? kDo : kDont) : (agrees_ ? kWill : kWont), option, said);
      }
    }
    return words;
  }

  std::string answer(const std::vector<std::array<std::uint8_t, 2>>& commands, Said& said) {
    std::string words;
    for (const auto& [verb, option] : commands) {
      bool& state = state_of(verb, option);
      if (state == is_on(verb)) continue;
      const bool offer = verb == kWill || verb == kWont;
      state = is_on(verb) && agrees_;
      say(words, offer ? (state ? kDo : kDont) : (state ? kWill : kWont), option, said);
    }
    return words;
  }

 private:
  static bool is_on(std::uint8_t verb) { return verb == kWill || verb == kDo; }

  bool& state_of(std::uint8_t verb, std::uint8_t option) {
    return verb == kWill || verb == kWont ? server_side_[option] : own_side_[option];
  }

  static void say(std::string& words, std::uint8_t verb, std::uint8_t option, Said& said) {
    if (verb == kDont) said.will[option] = false;
    if (verb == kWont) said.do_[option] = false;
    for (std::uint8_t byte : {kIac, verb, option}) words += static_cast<char>(byte);
  }

  bool agrees_;
  std::array<bool, 256> server_side_{};  // what the client takes the server to have on
  std::array<bool, 256> own_side_{};     // what the client has on itself
};

// The server's words so far, checked, then the client's requests and the answers of both,
// round after round: the two fall silent, as two ends that keep to RFC 854 do.
void check_settles(TelnetSession session, std::string_view so_far, Said said, bool agrees) {
  Client client(agrees);
  client.adopt(check_replies(so_far, said));
  std::string words = client.requests(said);
  for (int round = 0; round < 4 && !words.empty(); ++round) {
    const std::string replies = feed_counted(session, words).replies;
    words = client.answer(check_replies(replies, said), said);
  }
  check(words.empty(), "the negotiation settles within four rounds");
}

// The escaped bytes read back: 0xFF doubled, and outside binary every CR followed by LF or NUL.
void check_escape(std::string_view bytes) {
  for (bool binary : {false, true}) {
    const std::string sent = platform::telnet_escape(bytes, binary);
    std::string back;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      back += sent[i];
      if (static_cast<std::uint8_t>(sent[i]) == kIac) {
        check(i + 1 < sent.size() && static_cast<std::uint8_t>(sent[i + 1]) == kIac,
              "0xFF is sent doubled");
        ++i;
      } else if (!binary && sent[i] == '\r') {
        check(i + 1 < sent.size() && (sent[i + 1] == '\n' || sent[i + 1] == '\0'),
              "outside binary a CR is followed by LF or NUL");
        if (sent[i + 1] == '\0') ++i;
      }
    }
    check(back == bytes, "the escaped bytes read back as they were");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool opens = (data[0] & 1) != 0;
  const std::uint8_t seed = data[0] >> 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::run_description() = [&] {
    std::fprintf(stderr, "%s, seed %d, bytes:", opens ? "opened" : "not opened", seed);
    for (char c : bytes) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
  };
  fuzz::describe_when_asked();

  TelnetSession whole_session;
  Said said;
  said.known = bytes.find_first_of(std::string{static_cast<char>(kDont),
                                               static_cast<char>(kWont)}) == std::string_view::npos;
  const std::string opening = opens ? whole_session.open() : "";
  Heard whole;
  whole.add(feed_counted(whole_session, bytes));

  TelnetSession cut_session;
  if (opens) cut_session.open();
  Heard pieces;
  for (std::string_view read : cut(bytes, seed)) pieces.add(feed_counted(cut_session, read));
  check(pieces == whole, "reads cut anywhere mean what the bytes mean whole");

  if (bytes.find(static_cast<char>(kIac)) == std::string_view::npos) {
    check(whole.data == plain_data(bytes), "plain data comes out whole");
    check(whole.replies.empty() && !whole.interrupt, "plain data has no answer");
  }
  for (bool agrees : {true, false})
    check_settles(whole_session, opening + whole.replies, said, agrees);
  check_escape(bytes);
  return 0;
}
