/*
 * Feeds a telnet session the bytes a client might send and compares what comes out: the user's
 * data, the replies owed, a window size, a terminal type or a request to stop. Most cases sit in
 * tables, each row run on a session of its own, because the session keeps option states and
 * unfinished input between reads. Opening comes first where the case needs the server's requests
 * to be outstanding, since the same client word is then an answer and otherwise a request. The
 * last test covers the other direction, the escaping of screen output before it is sent.
 */
#include "platform/door/telnet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace telnet;

// Three options the session does not support, used to provoke refusals.
constexpr std::uint8_t kLinemode = 34;
constexpr std::uint8_t kTimingMark = 6;
constexpr std::uint8_t kStatus = 5;

// Bytes from numbers, for telnet's commands beside text.
std::string bytes(std::initializer_list<int> values) {
  // Appended one at a time so that zero bytes survive; a string built from a C literal would stop
  // at the first of them.
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

std::string cmd(std::uint8_t verb, std::uint8_t option) {
  return bytes({kIac, verb, option});
}

// The one request that follows agreement: it is expected as soon as the client says it will tell
// its terminal type.
const std::string kAskTerminalType = bytes({kIac, kSb, kTerminalType, kSend, kIac, kSe});

std::string terminal_is(const std::string& name) {
  return bytes({kIac, kSb, kTerminalType, kIs}) + name + bytes({kIac, kSe});
}

// What a session that opened, and heard the client agree to all it asked, is in.
TelnetSession agreed_session() {
  TelnetSession session;
  session.open();
  // The result is dropped on purpose. It holds the terminal type request, which would otherwise
  // turn up among the replies a later case compares.
  session.feed(cmd(kDo, kEcho) + cmd(kDo, kSuppressGoAhead) + cmd(kDo, kBinary) +
               cmd(kWill, kBinary) + cmd(kWill, kWindowSize) + cmd(kWill, kTerminalType));
  return session;
}

TEST(TelnetOpening, OffersEchoGoAheadAndBinaryAndAsksBinaryWindowSizeAndTerminalType) {
  TelnetSession session;
  EXPECT_EQ(session.open(), cmd(kWill, kEcho) + cmd(kWill, kSuppressGoAhead) + cmd(kWill, kBinary) +
                                cmd(kDo, kBinary) + cmd(kDo, kWindowSize) +
                                cmd(kDo, kTerminalType));
  EXPECT_EQ(session.open(), "") << "asked once";
}

// A client's words in one read and the replies expected, joined in the order they are sent.
struct NegotiationCase {
  const char* name;
  bool opened;
  std::string client;
  std::string replies;
  // Whether the session may send binary. It follows the client's DO or DONT alone: in the last row
  // the client never offers its own binary, and the result is still true.
  bool sends_binary;
};

// A word that answers the session's own request changes the state silently; one that changes it
// unasked is acknowledged, and a repeat is not. After agreement, DONT ECHO twice gives one WONT
// ECHO, and DO ECHO then gives WILL ECHO. Unsupported options have no state to change, so each
// request for one is refused anew. Replying to anything more could set two ends answering each
// other without end.
TEST(TelnetNegotiation, AnswersOnlyWhereTheStateChangesAtTheClientsWord) {
  const std::string agree_all = cmd(kDo, kEcho) + cmd(kDo, kSuppressGoAhead) + cmd(kDo, kBinary) +
                                cmd(kWill, kBinary) + cmd(kWill, kWindowSize) +
                                cmd(kWill, kTerminalType);
  const std::vector<NegotiationCase> cases = {
      {"agreeing to all that was asked answers nothing but the terminal type request", true,
       agree_all, kAskTerminalType, true},
      {"agreeing twice answers once", true, agree_all + agree_all, kAskTerminalType, true},
      {"refusing all that was asked answers nothing", true,
       cmd(kDont, kEcho) + cmd(kDont, kSuppressGoAhead) + cmd(kDont, kBinary) +
           cmd(kWont, kBinary) + cmd(kWont, kWindowSize) + cmd(kWont, kTerminalType),
       "", false},
      {"the client asking what was offered, before it heard the offer, is its answer", true,
       cmd(kDo, kEcho), "", false},
      {"other options are refused, each time they are asked", true,
       cmd(kDo, kTimingMark) + cmd(kWill, kLinemode) + cmd(kDo, kStatus) + cmd(kDo, kTimingMark),
       cmd(kWont, kTimingMark) + cmd(kDont, kLinemode) + cmd(kWont, kStatus) +
           cmd(kWont, kTimingMark),
       false},
      {"the client's echo is refused: both ends would echo", true, cmd(kWill, kEcho),
       cmd(kDont, kEcho), false},
      {"refusals of refused options are not answered", true,
       cmd(kWont, kLinemode) + cmd(kDont, kTimingMark), "", false},
      {"the client's go-ahead suppression is taken unasked", true,
       cmd(kWill, kSuppressGoAhead) + cmd(kWill, kSuppressGoAhead), cmd(kDo, kSuppressGoAhead),
       false},
      {"an agreed option turned off is acknowledged once, and on again agreed", true,
       agree_all + cmd(kDont, kEcho) + cmd(kDont, kEcho) + cmd(kDo, kEcho) +
           cmd(kWont, kWindowSize) + cmd(kWont, kWindowSize) + cmd(kWill, kWindowSize),
       kAskTerminalType + cmd(kWont, kEcho) + cmd(kWill, kEcho) + cmd(kDont, kWindowSize) +
           cmd(kDo, kWindowSize),
       true},
      {"binary refused after being agreed", true, agree_all + cmd(kDont, kBinary),
       kAskTerminalType + cmd(kWont, kBinary), false},
      {"a session that asked nothing still takes what it wants", false,
       cmd(kDo, kEcho) + cmd(kDo, kBinary) + cmd(kWill, kTerminalType) + cmd(kWill, kEcho),
       cmd(kWill, kEcho) + cmd(kWill, kBinary) + cmd(kDo, kTerminalType) + kAskTerminalType +
           cmd(kDont, kEcho),
       true},
  };
  for (const NegotiationCase& c : cases) {
    TelnetSession session;
    // Without the opening nothing is outstanding, so the client's DO ECHO is a request and gets
    // WILL ECHO, where an opened session stays silent.
    if (c.opened) session.open();
    const TelnetInput in = session.feed(c.client);
    EXPECT_EQ(in.replies, c.replies) << c.name;
    EXPECT_EQ(in.data, "") << c.name;
    EXPECT_EQ(session.sends_binary(), c.sends_binary) << c.name;
  }
}

// Two servers facing each other: each takes the other's binary and refuses its echo, and neither
// answers an answer to its own request, so the exchange settles at once.
TEST(TelnetNegotiation, TwoServersFacingEachOtherSettle) {
  TelnetSession a;
  TelnetSession b;
  std::string to_b = a.open();
  std::string to_a = b.open();
  int rounds = 0;
  // The first pass carries the openings. It draws replies such as DONT ECHO and DO
  // SUPPRESS-GO-AHEAD, which answer offers the other end made and so draw nothing in the second
  // pass. The limit lets three passes run before the test fails instead of hanging.
  while (!to_a.empty() || !to_b.empty()) {
    ASSERT_LT(++rounds, 4) << "the negotiation loops";
    // Both ends are fed before either queue is replaced, so each reads what the other sent in the
    // previous pass.
    const std::string from_b = b.feed(to_b).replies;
    const std::string from_a = a.feed(to_a).replies;
    to_a = from_b;
    to_b = from_a;
  }
  EXPECT_TRUE(a.sends_binary());
  EXPECT_TRUE(b.sends_binary());
}

// What inetutils telnet (TERM=xterm-256color, in a 100x30 window) sent to the opening, read by
// read as it came over loopback, then "ab" and Enter, a resize to 120x40, AYT and IP.
TEST(TelnetClients, InetutilsTelnetAgreesToAllAndTellsItsWindowAndTerminal) {
  TelnetSession session;
  session.open();
  // The window size comes in the same read as the agreement to tell it, so the session has to act
  // on both within one call.
  const TelnetInput agreed =
      session.feed(bytes({255, 253, 1,   255, 253, 3,   255, 253, 0,   255, 251, 0,   255, 251,
                          31,  255, 250, 31,  0,   100, 0,   30,  255, 240, 255, 251, 24}));
  EXPECT_EQ(agreed.replies, kAskTerminalType);
  EXPECT_EQ(agreed.window_size, (WindowSize{100, 30}));
  EXPECT_TRUE(session.sends_binary());
  const TelnetInput named = session.feed(terminal_is("XTERM-256COLOR"));
  EXPECT_EQ(named.terminal_type, "XTERM-256COLOR");
  EXPECT_EQ(session.feed("ab\r").data, "ab\r") << "binary mode's Enter is a lone CR";
  EXPECT_EQ(session.feed(bytes({255, 250, 31, 0, 120, 0, 40, 255, 240})).window_size,
            (WindowSize{120, 40}));
  EXPECT_EQ(session.feed(bytes({255, 246})).replies, "\a");
  EXPECT_TRUE(session.feed(bytes({255, 244})).interrupt);
}

// The defaults are those of ordinary text, which calls for no reply and no stop.
struct DataCase {
  const char* name;
  std::string client;
  std::string data;
  std::string replies = "";
  bool interrupt = false;
};

// Also checks that plain data and simple commands never pass for a window size or a terminal type.
void expect_data(TelnetSession& session, const DataCase& c) {
  const TelnetInput in = session.feed(c.client);
  EXPECT_EQ(in.data, c.data) << c.name;
  EXPECT_EQ(in.replies, c.replies) << c.name;
  EXPECT_EQ(in.interrupt, c.interrupt) << c.name;
  EXPECT_FALSE(in.window_size) << c.name;
  EXPECT_FALSE(in.terminal_type) << c.name;
}

// A CR is passed on at once and remembered; an LF or NUL that comes next is then dropped. So CR CR
// LF gives two Enters, the second CR taking the LF with it. A command in between does not clear
// the memory, as the row with NOP shows.
TEST(TelnetData, DataPassesAndCommandsAreSwallowedWhole) {
  // Some literals are split after \xff because a hex escape takes in every hex digit that follows,
  // and b is one.
  const std::vector<DataCase> cases = {
      {"plain text", "Board of Ys ~}|", "Board of Ys ~}|"},
      {"8-bit bytes", "Z\x82\x81 Caf\x82", "Z\x82\x81 Caf\x82"},
      {"IAC IAC is one 0xFF", "a" + bytes({kIac, kIac}) + "b",
       "a\xff"
       "b"},
      {"CR LF is one Enter", "ab\r\ncd", "ab\rcd"},
      {"CR NUL is one Enter", "ab" + bytes({'\r', 0}) + "cd", "ab\rcd"},
      {"a lone CR is Enter", "ab\rcd", "ab\rcd"},
      {"CR CR LF is two", "\r\r\n", "\r\r"},
      {"LF alone is LF", "a\nb", "a\nb"},
      {"NUL is no operation", bytes({'a', 0, 'b'}), "ab"},
      {"ESC sequences pass", "\x1b[A\x1bOP", "\x1b[A\x1bOP"},
      {"a command between CR and LF leaves them one Enter", "\r" + bytes({kIac, kNop}) + "\n",
       "\r"},
      {"EC is Backspace", "ab" + bytes({kIac, kEc}) + "c", "ab\bc"},
      {"AYT is answered with a bell", "a" + bytes({kIac, kAyt}) + "b", "ab", "\a"},
      {"IP asks to stop", "a" + bytes({kIac, kIp}) + "b", "ab", "", true},
      {"BRK asks to stop", bytes({kIac, kBrk}), "", "", true},
      {"ABORT asks to stop", bytes({kIac, kAbort}), "", "", true},
  };
  for (const DataCase& c : cases) {
    TelnetSession session;
    session.open();
    expect_data(session, c);
  }
}

TEST(TelnetData, CommandsWithNothingToDoForAFormAreSwallowed) {
  // Besides commands with a name, the list holds codes such as 0, 'x' and 200. The byte after an
  // IAC is swallowed whatever it is, so that 'x' does not show up as typed text.
  for (int command : std::initializer_list<int>{kNop, kDm, kGa, kEl, kAo, kEor, kSusp, kEof, kSe, 0,
                                                'x', 200, 235}) {
    TelnetSession session;
    session.open();
    expect_data(session, {"command", "a" + bytes({kIac, command}) + "b", "ab"});
  }
}

// Only the NUL directly after a CR belongs to the Enter. In CR NUL NUL the first is dropped and
// the second is data.
TEST(TelnetData, InBinaryModeNulIsDataButEnterStillOneCr) {
  const std::vector<DataCase> cases = {
      {"NUL", bytes({'a', 0, 'b'}), bytes({'a', 0, 'b'})},
      {"CR NUL", bytes({'\r', 0, 'x'}), "\rx"},
      {"CR LF", "\r\nx", "\rx"},
      {"CR NUL NUL", bytes({'\r', 0, 0}), bytes({'\r', 0})},
      {"IAC IAC", bytes({kIac, kIac}), "\xff"},
  };
  for (const DataCase& c : cases) {
    TelnetSession session = agreed_session();
    expect_data(session, c);
  }
}

// Whatever way the client's bytes are cut into reads, they mean what they mean whole.
TEST(TelnetData, ReadsCutAnywhereMeanTheSame) {
  // Puts each piece of state a read can end in into one stream: a CR awaiting its LF across a
  // negotiation, a doubled IAC in text and in a window size, a CR awaiting its NUL, an open
  // subnegotiation and a last bare CR.
  const std::string client = "a\r" + cmd(kWill, kTerminalType) + "\nb" + bytes({kIac, kIac}) +
                             bytes({kIac, kSb, kWindowSize, 0, kIac, kIac, 0, 25, kIac, kSe}) +
                             "\r" + bytes({0, kIac, kSb, kTerminalType, kIs}) + "ANSI" +
                             bytes({kIac, kSe}) + "\r";
  TelnetSession whole_session;
  whole_session.open();
  const TelnetInput whole = whole_session.feed(client);
  EXPECT_EQ(whole.data, "a\rb\xff\r\r");
  EXPECT_EQ(whole.replies, kAskTerminalType);
  // Both ends are included, so one of the two reads is empty at the first and last cut, and an
  // empty read must change nothing.
  for (std::size_t cut = 0; cut <= client.size(); ++cut) {
    TelnetSession session;
    session.open();
    const TelnetInput first = session.feed(client.substr(0, cut));
    const TelnetInput second = session.feed(client.substr(cut));
    EXPECT_EQ(first.data + second.data, whole.data) << "cut at " << cut;
    EXPECT_EQ(first.replies + second.replies, whole.replies) << "cut at " << cut;
    // A report comes with the read that completes it, which depends on the cut, so whichever read
    // has one is compared. Data and replies can simply be joined.
    EXPECT_EQ(second.window_size ? second.window_size : first.window_size, whole.window_size)
        << "cut at " << cut;
    EXPECT_EQ(second.terminal_type ? second.terminal_type : first.terminal_type,
              whole.terminal_type)
        << "cut at " << cut;
  }
}

// Holding the CR until the next byte came would leave the user's Enter unanswered, so the session
// passes it on and drops the LF or NUL later, even in another read.
TEST(TelnetData, ALfStartingTheNextReadEndsTheEnterOfTheLast) {
  TelnetSession session;
  session.open();
  EXPECT_EQ(session.feed("name\r").data, "name\r") << "the Enter is not held back";
  EXPECT_EQ(session.feed("\nnext").data, "next");
  EXPECT_EQ(session.feed("\r").data, "\r");
  EXPECT_EQ(session.feed(bytes({0})).data, "");
}

struct SubnegotiationCase {
  const char* name;
  std::string client;
  std::optional<WindowSize> window;
  std::optional<std::string> terminal_type = std::nullopt;
  // The x that expect_subnegotiation adds after the client's bytes. Its arrival as data shows that
  // the parser has left the subnegotiation.
  std::string data = "x";
  std::string replies = "";
};

// The inside is sent as given; a caller that wants a 255 in it has to double it.
std::string sub(std::uint8_t option, const std::string& inside) {
  return bytes({kIac, kSb, option}) + inside + bytes({kIac, kSe});
}

std::string naws(std::initializer_list<int> inside) {
  return sub(kWindowSize, bytes(inside));
}

// Starts from an agreed session, so the window size and terminal type are welcome and the replies
// hold only what this input caused.
void expect_subnegotiation(const SubnegotiationCase& c) {
  TelnetSession session = agreed_session();
  const TelnetInput in = session.feed(c.client + "x");
  EXPECT_EQ(in.window_size, c.window) << c.name;
  EXPECT_EQ(in.terminal_type, c.terminal_type) << c.name;
  EXPECT_EQ(in.data, c.data) << c.name;
  EXPECT_EQ(in.replies, c.replies) << c.name;
}

// Width and height are two bytes each, high byte first, counted after doubled IACs are made
// single: 1, 44 is 256 + 44 = 300, and four IACs are 255, 255, or 65535. Three or five bytes
// report nothing. A size of 0 by 0 is still a report, distinct from none, and of two in one read
// the later wins.
TEST(TelnetSubnegotiation, NawsReportsTheWindowWithIacDoubledInside) {
  const std::vector<SubnegotiationCase> cases = {
      {"80 by 25", naws({0, 80, 0, 25}), WindowSize{80, 25}},
      {"255 columns, doubled", naws({0, kIac, kIac, 0, 24}), WindowSize{255, 24}},
      {"300 by 65535", naws({1, 44, kIac, kIac, kIac, kIac}), WindowSize{300, 65535}},
      {"unknown size", naws({0, 0, 0, 0}), WindowSize{0, 0}},
      {"the latest of two", naws({0, 80, 0, 25}) + naws({0, 132, 0, 43}), WindowSize{132, 43}},
      {"too short", naws({0, 80, 0}), std::nullopt},
      {"too long", naws({0, 80, 0, 25, 0}), std::nullopt},
  };
  for (const SubnegotiationCase& c : cases) expect_subnegotiation(c);
}

// A name is taken whole or not at all: one character over the limit drops it rather than cutting
// it short. Slashes, blanks, control characters and an empty name are refused too, and no reply
// tells the client so.
TEST(TelnetSubnegotiation, TheTerminalTypeIsReportedWhenItIsAName) {
  const std::string longest(TelnetSession::kLongestTerminalType, 'A');
  const std::vector<SubnegotiationCase> cases = {
      {"XTERM-256COLOR", terminal_is("XTERM-256COLOR"), std::nullopt, "XTERM-256COLOR"},
      {"syncterm", terminal_is("syncterm"), std::nullopt, "syncterm"},
      {"the longest name", terminal_is(longest), std::nullopt, longest},
      {"a name too long", terminal_is(longest + "A"), std::nullopt},
      {"a path", terminal_is("../../tmp/x"), std::nullopt},
      {"a blank", terminal_is("VT 100"), std::nullopt},
      {"a control character", terminal_is("ANSI\x1b"), std::nullopt},
      {"no name", terminal_is(""), std::nullopt},
      {"SEND instead of IS", sub(kTerminalType, bytes({kSend}) + "ANSI"), std::nullopt},
  };
  for (const SubnegotiationCase& c : cases) expect_subnegotiation(c);
}

// Past the bound the rest is skipped up to the closing IAC SE, and what was gathered is not used:
// the padded window size starts as a valid 80 by 25 yet reports nothing. A command other than SE
// also ends a subnegotiation. Cutting IAC SB 99 a b c after six bytes and adding DO LINEMODE
// discards the abc, answers WONT LINEMODE, and the y after it is data.
TEST(TelnetSubnegotiation, OneOverTheBoundIsDroppedWholeAndTheParserRecoversAtItsEnd) {
  const std::string longest(TelnetSession::kLongestSubnegotiation, 'y');
  const std::vector<SubnegotiationCase> cases = {
      {"text inside is no data", sub(99, "abc\r\n"), std::nullopt},
      {"the longest read", sub(99, longest), std::nullopt},
      {"NAWS padded past the bound", sub(kWindowSize, bytes({0, 80, 0, 25}) + longest),
       std::nullopt},
      {"a terminal type past the bound", terminal_is(longest + "A"), std::nullopt},
      {"a window size after one too long", sub(99, longest + longest) + naws({0, 80, 0, 25}),
       WindowSize{80, 25}},
      {"cut short by a command, taken", sub(99, "abc").substr(0, 6) + cmd(kDo, kLinemode) + "y",
       std::nullopt, std::nullopt, "yx", cmd(kWont, kLinemode)},
      {"NAWS cut short by a command", bytes({kIac, kSb, kWindowSize, 0, 80, kIac, kNop, 1, 25}),
       std::nullopt, std::nullopt, "\x01\x19x"},
  };
  for (const SubnegotiationCase& c : cases) expect_subnegotiation(c);
}

// Text as the screen wrote it, and the bytes that should go to the client in the given mode.
struct EscapeCase {
  std::string screen;
  bool binary;
  std::string sent;
};

// A 0xFF is doubled in both modes, as a single one would start a command. Outside binary a CR must
// be followed by LF or NUL, so a CR before anything but LF gets a NUL. That includes a CR at the
// end of the text, because the function sees one piece at a time; a CR LF pair therefore has to
// arrive in a single call to stay as it is.
TEST(TelnetEscape, DoublesIacAndOutsideBinaryEndsABareCrWithNul) {
  const std::vector<EscapeCase> cases = {
      {"\x1b[1;1Hab", false, "\x1b[1;1Hab"},
      {"a\xff"
       "b",
       true,
       "a\xff\xff"
       "b"},
      {"\xff\xff", false, "\xff\xff\xff\xff"},
      {"\r\n", false, "\r\n"},
      {"\rx", false, bytes({'\r', 0, 'x'})},
      {"x\r", false, bytes({'x', '\r', 0})},
      {"\rx\r", true, "\rx\r"},
      {"", false, ""},
  };
  for (const EscapeCase& c : cases)
    EXPECT_EQ(telnet_escape(c.screen, c.binary), c.sent) << c.screen << " binary " << c.binary;
}

}  // namespace
}  // namespace platform
