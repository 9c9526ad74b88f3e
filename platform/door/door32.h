// DOOR32.SYS, the drop file a BBS gives a door for a caller: 11 lines of text, each ended by
// CR LF (LF alone and a last line without an end are taken too, and blanks at a line's end):
//    1 comm type: 0 local, 1 serial, 2 telnet
//    2 the comm or socket handle (a descriptor the door inherited)
//    3 the baud rate
//    4 the BBS software's name and version
//    5 the user's record number
//    6 the user's real name
//    7 the user's handle (alias)
//    8 the user's security level
//    9 the minutes the user has left
//   10 the emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 max graphics
//   11 the node number
// The file is written by the BBS from what its callers typed, so every line is checked and the
// texts are kept as the bytes they are (code page 437, as a rule), control characters too:
// escaped_for_log shows them safely. Pure: the caller reads the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

enum class CommType : std::uint8_t { kLocal = 0, kSerial = 1, kTelnet = 2 };
enum class Emulation : std::uint8_t {
  kAscii = 0,
  kAnsi = 1,
  kAvatar = 2,
  kRip = 3,
  kMaxGraphics = 4
};

// The lines' values, as the BBS wrote them.
struct Door32 {
  CommType comm_type = CommType::kLocal;
  // Any number a descriptor (or a Windows handle) can be; whether it is an open one is for
  // the caller to see. Meaningless in local mode, where BBS software writes 0 as a rule.
  std::int32_t comm_handle = 0;
  std::int32_t baud_rate = 0;
  std::string bbs_software;
  std::int32_t user_record = 0;  // 1 for the first user, as the format counts them
  std::string real_name;
  std::string handle;  // the name the user goes by on the board
  std::int32_t security_level = 0;
  std::int32_t minutes_left = 0;
  Emulation emulation = Emulation::kAscii;
  std::int32_t node = 0;
};

// What reading a drop file gave: the drop file, or why it was refused.
struct Door32Reading {
  std::optional<Door32> drop_file;
  // The line at fault (1 to 11, or the first line past them that is not blank), 0 for the
  // file as a whole; and what is wrong, one sentence that names the line, for standard error
  // (what the file holds is shown in it escaped, as escaped_for_log does).
  int fault_line = 0;
  std::string fault;
};

// No drop file is near this size; a larger file is refused unread, so the caller reads at
// most one byte more than this.
inline constexpr std::size_t kLargestDoor32File = 4096;
// The longest text of lines 4, 6 and 7, in bytes: the most a BBS may hand the door.
inline constexpr std::size_t kLongestDoor32Text = 80;

// The drop file in contents, each line checked: every number a whole decimal number without
// sign (blanks around it taken) in its range, 0 to 2147483647 except the comm type and the
// emulation, which take only their values; no text longer than kLongestDoor32Text; nothing
// but blank lines after line 11.
APPGEN_API Door32Reading read_door32(std::string_view contents);

// Text from a caller (a name, a handle) fit for one line of a log and for being quoted there:
// printable ASCII as it is, except \ and " as \\ and \", every other byte (control characters,
// DEL, bytes from 0x80 on) as \xHH. At most most bytes of the text are shown, and "..." after
// them says that more was cut.
APPGEN_API std::string escaped_for_log(std::string_view text,
                                       std::size_t most = kLongestDoor32Text);

}  // namespace platform
