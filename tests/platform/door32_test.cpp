/*
 * Checks read_door32, which turns the text of a DOOR32.SYS drop file into a Door32 or into a fault
 * with its line number, and escaped_for_log, which makes text printable. The reader's tests mostly
 * start from one well-formed set of eleven lines, change a copy of it, join the lines with some
 * line ending and pass the result as one string, so no file on disk is involved. Good input is
 * checked by the fields it gives. Bad input must give no drop file, the number of the faulty line
 * and the exact fault text.
 */
#include "platform/door/door32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A drop file as Mystic, Synchronet and their kind write one for a telnet caller.
const std::vector<std::string> kLines = {
    "2",  "7", "38400", "Mystic BBS v1.12 A48", "42", "Jane Sysop", "Byte Rider", "100",
    "45", "1", "3",
};

// Puts end after the last line too, so a case that needs an unfinished last line has to cut it off
// itself.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// ASSERT_TRUE leaves only this function, so the dereference below is not reached without a drop
// file, while the caller's loop still goes on to its next case. name tells the cases apart in the
// output.
void expect_the_telnet_caller(const Door32Reading& reading, const std::string& name) {
  ASSERT_TRUE(reading.drop_file) << name << ": " << reading.fault;
  const Door32& file = *reading.drop_file;
  EXPECT_EQ(file.comm_type, CommType::kTelnet) << name;
  EXPECT_EQ(file.comm_handle, 7) << name;
  EXPECT_EQ(file.baud_rate, 38400) << name;
  EXPECT_EQ(file.bbs_software, "Mystic BBS v1.12 A48") << name;
  EXPECT_EQ(file.user_record, 42) << name;
  EXPECT_EQ(file.real_name, "Jane Sysop") << name;
  EXPECT_EQ(file.handle, "Byte Rider") << name;
  EXPECT_EQ(file.security_level, 100) << name;
  EXPECT_EQ(file.minutes_left, 45) << name;
  EXPECT_EQ(file.emulation, Emulation::kAnsi) << name;
  EXPECT_EQ(file.node, 3) << name;
  EXPECT_EQ(reading.fault, "") << name;
}

TEST(Door32Read, EveryLineEndingTheFileMayHaveGivesTheSameDropFile) {
  // The blanks must go from text fields as well as numbers: "Jane Sysop \t" has to read as "Jane
  // Sysop".
  std::vector<std::string> blanks_after;
  for (const std::string& line : kLines) blanks_after.push_back(line + " \t");
  const std::string crlf = joined(kLines, "\r\n");
  // Cutting two bytes takes off the last CR LF and leaves the node number "3" as the end of the
  // text.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"CR LF", crlf},
      {"LF alone", joined(kLines, "\n")},
      {"no end after the last line", crlf.substr(0, crlf.size() - 2)},
      {"blanks at the lines' ends", joined(blanks_after, "\r\n")},
      {"blank lines after the last", crlf + "\r\n  \r\n\n"},
  };
  for (const auto& [name, contents] : files) expect_the_telnet_caller(read_door32(contents), name);
}

TEST(Door32Read, NumbersTakeBlanksAroundThemAndTheirWholeRange) {
  std::vector<std::string> lines = kLines;
  lines[0] = " 0";
  // The largest value of a 32-bit signed int is still taken; 2147483648 is among the faults below.
  lines[1] = "2147483647";
  lines[2] = "0";
  lines[9] = "  4 ";
  lines[10] = "007";
  // Leading zeros do no harm: "007" is node 7.
  const Door32Reading reading = read_door32(joined(lines, "\r\n"));
  ASSERT_TRUE(reading.drop_file) << reading.fault;
  EXPECT_EQ(reading.drop_file->comm_type, CommType::kLocal);
  EXPECT_EQ(reading.drop_file->comm_handle, 2147483647);
  EXPECT_EQ(reading.drop_file->baud_rate, 0);
  EXPECT_EQ(reading.drop_file->emulation, Emulation::kMaxGraphics);
  EXPECT_EQ(reading.drop_file->node, 7);
}

TEST(Door32Read, TextsAreKeptAsTheirBytesControlCharactersToo) {
  std::vector<std::string> lines = kLines;
  // A text may be empty, while an empty number is a fault.
  lines[3] = "";
  // Exactly the longest text allowed; the fault cases below use one byte more.
  lines[5] = std::string(kLongestDoor32Text, 'n');
  // A hex escape in a literal runs on through every hex digit after it, so \x07 and \x82 are
  // followed by letters that are not hex digits, Z and r.
  lines[6] = "\x1b[2J\x07Z\x82ro\\";
  const Door32Reading reading = read_door32(joined(lines, "\r\n"));
  ASSERT_TRUE(reading.drop_file) << reading.fault;
  EXPECT_EQ(reading.drop_file->bbs_software, "");
  EXPECT_EQ(reading.drop_file->real_name, lines[5]);
  EXPECT_EQ(reading.drop_file->handle, lines[6]);
  // The reader keeps the raw bytes and escaping is a separate step for showing them: the ESC byte
  // becomes the four characters \x1b and the one backslash becomes two.
  EXPECT_EQ(escaped_for_log(reading.drop_file->handle), "\\x1b[2J\\x07Z\\x82ro\\\\");
}

// Both fault tests use this. In the first, text replaces one line of a good file; in the second,
// line is 0 and text is the whole file. A fault_line of 0 means the fault belongs to the file as a
// whole, such as its size.
struct FaultCase {
  int line;          // the line replaced (1 to 11), or 0 for none
  std::string text;  // what it is replaced with
  int fault_line;
  std::string fault;
};

TEST(Door32Read, AMalformedLineIsRefusedNamingTheLineAndWhatIsWrong) {
  const std::string too_long(kLongestDoor32Text + 1, 'n');
  const std::vector<FaultCase> cases = {
      {1, "3", 1, "line 1 (the comm type): \"3\" is not 0 (local), 1 (serial) or 2 (telnet)"},
      {1, "telnet", 1,
       "line 1 (the comm type): \"telnet\" is not 0 (local), 1 (serial) or 2 (telnet)"},
      {1, "", 1, "line 1 (the comm type): \"\" is not 0 (local), 1 (serial) or 2 (telnet)"},
      {2, "-1", 2, "line 2 (the comm or socket handle): \"-1\" is not a number"},
      {2, "2147483648", 2,
       "line 2 (the comm or socket handle): \"2147483648\" is more than 2147483647"},
      {2, "99999999999999999999999", 2,
       "line 2 (the comm or socket handle): \"99999999999999999999999\" is more than "
       "2147483647"},
      {3, "38400 baud", 3, "line 3 (the baud rate): \"38400 baud\" is not a number"},
      {3, " ", 3, "line 3 (the baud rate) is empty"},
      {4, too_long, 4, "line 4 (the BBS software) is longer than 80 bytes"},
      {5, "+42", 5, "line 5 (the user's record number): \"+42\" is not a number"},
      {6, too_long, 6, "line 6 (the user's real name) is longer than 80 bytes"},
      {7, too_long, 7, "line 7 (the user's handle) is longer than 80 bytes"},
      {8, "1.5", 8, "line 8 (the security level): \"1.5\" is not a number"},
      {9, "4\x1b[2J", 9, "line 9 (the minutes left): \"4\\x1b[2J\" is not a number"},
      {10, "5", 10,
       "line 10 (the emulation): \"5\" is not 0 (ASCII), 1 (ANSI), 2 (Avatar), 3 (RIP) or 4 "
       "(max graphics)"},
      {11, "1 2", 11, "line 11 (the node number): \"1 2\" is not a number"},
      {11, std::string(40, '9'), 11,
       "line 11 (the node number): \"999999999999999999999999...\" is more than 2147483647"},
  };
  for (const FaultCase& c : cases) {
    std::vector<std::string> lines = kLines;
    // Lines count from 1 and the vector from 0, so line must be 1 to 11 here; 0 would index
    // outside the vector.
    lines[c.line - 1] = c.text;
    const Door32Reading reading = read_door32(joined(lines, "\r\n"));
    EXPECT_FALSE(reading.drop_file) << c.fault;
    EXPECT_EQ(reading.fault_line, c.fault_line) << c.fault;
    EXPECT_EQ(reading.fault, c.fault);
  }
}

TEST(Door32Read, AFileOfTheWrongShapeIsRefused) {
  const std::string crlf = joined(kLines, "\r\n");
  const std::vector<FaultCase> cases = {
      {0, "", 0, "the file is empty"},
      {0, "2\r\n7\r\n38400\r\n", 4,
       "line 4 (the BBS software) is missing: the file has only 3 lines"},
      {0, "2", 2, "line 2 (the comm or socket handle) is missing: the file has only 1 line"},
      {0, crlf.substr(0, crlf.rfind("3\r\n")), 11,
       "line 11 (the node number) is missing: the file has only 10 lines"},
      {0, crlf + "\r\nextra\r\n", 13, "line 13 is one too many: DOOR32.SYS has 11 lines"},
      {0, "2\r7\r38400\r", 1,
       "line 1 (the comm type): \"2\\x0d7\\x0d38400\" is not 0 (local), 1 (serial) or 2 "
       "(telnet)"},
      {0, crlf + std::string(kLargestDoor32File - crlf.size() + 1, '\n'), 0,
       "the file is larger than 4096 bytes, which no DOOR32.SYS is"},
  };
  for (const FaultCase& c : cases) {
    const Door32Reading reading = read_door32(c.text);
    EXPECT_FALSE(reading.drop_file) << c.fault;
    EXPECT_EQ(reading.fault_line, c.fault_line) << c.fault;
    EXPECT_EQ(reading.fault, c.fault);
  }
  // The padding is blank lines, which may follow the last line, so only the size is put to the
  // test here.
  const std::string largest = crlf + std::string(kLargestDoor32File - crlf.size(), '\n');
  EXPECT_TRUE(read_door32(largest).drop_file) << "a file of the largest size is read";
}

TEST(EscapedForLog, ShowsEveryByteThatCouldActOnATerminalOrALogAsAnEscape) {
  // The text with a zero byte needs its length given, since a string made from the bare literal
  // would end at that byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Byte Rider ~!", "Byte Rider ~!"},  {"say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/"},
      {std::string("a\0b", 3), "a\\x00b"}, {"\r\n\t\x1b\x7f", "\\x0d\\x0a\\x09\\x1b\\x7f"},
      {"\x80\x82\xff", "\\x80\\x82\\xff"}, {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(escaped_for_log(text), shown) << shown;
}

// The limit counts bytes of the input, not characters shown: two ESC bytes of three fit a limit of
// 2 and take eight characters. Without a limit given, kLongestDoor32Text applies, plus the three
// dots.
TEST(EscapedForLog, ShowsAtMostTheBytesAskedForAndSaysWhenItCut) {
  EXPECT_EQ(escaped_for_log("abcdef", 6), "abcdef");
  EXPECT_EQ(escaped_for_log("abcdefg", 6), "abcdef...");
  EXPECT_EQ(escaped_for_log("\x1b\x1b\x1b", 2), "\\x1b\\x1b...");
  EXPECT_EQ(escaped_for_log(std::string(200, 'a')).size(), kLongestDoor32Text + 3);
}

}  // namespace
}  // namespace platform
