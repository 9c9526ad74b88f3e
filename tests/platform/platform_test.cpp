/*
 * Runs the console, keyboard and file routines against a virtual console with scripted keys and a
 * directory of its own. Text goes in through the con and kit calls, and the tests then read back
 * the console's cells and cursor, or the files on disk. The file tests cover what replacing a file
 * must preserve: the earlier contents until the new ones are complete, and its mode, owner and
 * group as far as the user may set them. Those about permissions and limits do the write through
 * run_as_ordinary_user, and some of them are skipped unless the tests run as root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kit/cursor.h"
#include "platform/console/bios.h"
#include "platform/console/conio.h"
#include "platform/file/file_faults.h"
#include "platform/file/file_name.h"
#include "platform/file/file_text.h"
#include "tests/console_fixture.h"

namespace {

using platform::Cell;
using platform::FileStep;

class ScreenTest : public ConsoleTest {};

TEST_F(ScreenTest, PrintsFromTheCursorAndLeavesTheCursorBehindTheText) {
  // gotoxy takes the column first and counts from 1, while text_at and the cursor readings take
  // the row first and count from 0. So (5, 3) is row 2, column 4, and five characters leave the
  // cursor in column 9.
  con::gotoxy(5, 3);
  con::printf("%s %d", "ab", 42);
  EXPECT_EQ(text_at(2, 4, 5), "ab 42");
  EXPECT_EQ(vc.cursor_row(), 2);
  EXPECT_EQ(vc.cursor_col(), 9);
}

TEST_F(ScreenTest, LineFeedGoesToColumnOneOfTheNextRow) {
  con::gotoxy(10, 1);
  // y lands in column 0 and not under x, so the line feed returns the carriage too.
  con::printf("x\ny");
  EXPECT_EQ(text_at(0, 9, 1), "x");
  EXPECT_EQ(text_at(1, 0, 1), "y");
}

TEST_F(ScreenTest, TextReachingTheEndOfARowGoesOnAtTheNextRow) {
  // Column 79 is index 78, which leaves room for a and b in a row of 80; c goes to the next row.
  con::gotoxy(79, 4);
  con::printf("abc");
  EXPECT_EQ(text_at(3, 78, 2), "ab");
  EXPECT_EQ(text_at(4, 0, 1), "c");
  EXPECT_EQ(vc.cursor_row(), 4);
  EXPECT_EQ(vc.cursor_col(), 1);
}

TEST_F(ScreenTest, ANewRowBelowTheLastScrollsTheScreenUpOneRow) {
  con::gotoxy(1, 1);
  con::printf("top");
  con::gotoxy(1, 2);
  con::printf("second");
  con::gotoxy(1, 25);
  // The line feed on the last row moves everything up by one: "top" is lost, "second" goes from
  // row 1 to row 0 and "bottom" from 24 to 23.
  con::printf("bottom\nnew");
  EXPECT_EQ(trimmed_row(0), "second");
  EXPECT_EQ(trimmed_row(23), "bottom");
  EXPECT_EQ(trimmed_row(24), "new");
  EXPECT_EQ(vc.cursor_row(), 24);
}

TEST_F(ScreenTest, ControlCharactersMoveTheCursorOrSoundAndOtherBytesShowAsGlyphs) {
  con::gotoxy(1, 1);
  con::printf("abcd\rX");  // carriage return: column 1
  EXPECT_EQ(text_at(0, 0, 4), "Xbcd");
  // The cursor is in column 1 after the X, so the first backspace reaches column 0 and the second
  // has no effect.
  con::printf("\b\bY");  // back one column within the row, never onto the row above
  EXPECT_EQ(text_at(0, 0, 4), "Ybcd");
  con::printf("\tZ");  // to the next column that is a multiple of 8
  EXPECT_EQ(text_at(0, 8, 1), "Z");
  // The bell is counted and leaves the cursor in column 9, where the Z put it.
  con::printf("\a");
  EXPECT_EQ(vc.bells(), 1);
  EXPECT_EQ(vc.cursor_col(), 9);
  con::printf("%c%c", 1, 200);  // no other byte is interpreted
  EXPECT_EQ(vc.cell(0, 9).ch, 1);
  EXPECT_EQ(vc.cell(0, 10).ch, 200);
}

TEST_F(ScreenTest, ClrscrBlanksEveryCellAndHomesTheCursor) {
  con::gotoxy(40, 12);
  con::printf("text");
  con::clrscr();
  for (int r = 0; r < 25; ++r) EXPECT_EQ(trimmed_row(r), "") << "row " << r;
  EXPECT_EQ(vc.cursor_row(), 0);
  EXPECT_EQ(vc.cursor_col(), 0);
}

TEST_F(ScreenTest, GotoxyAndTheVideoServicesAddressTheSameCell) {
  con::gotoxy(30, 25);
  std::int16_t row, col;
  // The kit's cursor calls take the row first and count from 0, so column 30, row 25 comes back as
  // 24 and 29.
  kit::curget(&row, &col);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 29);
  kit::curlocat(9, 19);
  con::printf("#");
  EXPECT_EQ(text_at(9, 19, 1), "#");
}

TEST_F(ScreenTest, WritingCharactersIntoCellsKeepsTheirColoursAndTheCursor) {
  // Two of the five cells get colours of their own; the one between them shows that a cell's
  // default 0x07 is kept as well.
  vc.screen().set_cell(3, 10, Cell{'a', 0x1E});
  vc.screen().set_cell(3, 12, Cell{'b', 0x70});
  kit::curlocat(3, 10);
  kit::wrtch(5, ' ');
  for (int c = 10; c < 15; ++c) EXPECT_EQ(vc.cell(3, c).ch, ' ');
  EXPECT_EQ(vc.cell(3, 10).attr, 0x1E);
  EXPECT_EQ(vc.cell(3, 12).attr, 0x70);
  EXPECT_EQ(vc.cell(3, 11).attr, 0x07);
  EXPECT_EQ(vc.cursor_row(), 3);
  EXPECT_EQ(vc.cursor_col(), 10);
}

TEST_F(ScreenTest, WritingCellsStopsAtTheBottomRightCorner) {
  kit::curlocat(24, 78);
  // Only columns 78 and 79 are left on the last row. The other eight characters are dropped: they
  // neither scroll the screen nor go on at row 0.
  kit::wrtch(10, '*');
  EXPECT_EQ(text_at(24, 77, 3), " **");
  EXPECT_EQ(trimmed_row(0), "");
}

class KeyboardServiceTest : public ConsoleTest {};

TEST_F(KeyboardServiceTest, ExtendedKeyGivesZeroThenItsScanCode) {
  vc.press("Up").type("a");
  // An extended key takes two reads, so a caller that gets 0 must read again to learn which key it
  // was. Up is 0 and then 72.
  EXPECT_EQ(con::getch(), 0);
  EXPECT_EQ(con::getch(), 72);
  EXPECT_EQ(con::getch(), 'a');
}

// Each install is a machine just switched on: no half-read key, the speaker ports cleared.
TEST_F(KeyboardServiceTest, ANewInstallForgetsAHalfReadKeyAndTheSpeakerPorts) {
  vc.press("Up").type("a");
  EXPECT_EQ(con::getch(), 0);
  platform::bios::port_out(0x61, 0x03);
  platform::bios::port_out(0x43, 0xB6);
  // Only the first of two divisor bytes is sent, so without a reset the next byte written to this
  // port would be taken as the high one.
  platform::bios::port_out(0x42, 0x52);
  // install takes a pointer, so next must stay alive while it is installed; vc is put back before
  // next goes out of scope.
  platform::VirtualConsole next;
  platform::install(&next);
  next.type("b");
  EXPECT_EQ(con::getch(), 'b');
  EXPECT_EQ(platform::bios::port_in(0x61), 0);
  EXPECT_EQ(platform::bios::speaker_ports().divisor, 0);
  EXPECT_FALSE(platform::bios::speaker_ports().high_byte_next);
  platform::install(&vc);
  // The rest of the Up key was dropped with the change of console, but the key still waiting in
  // vc's script was not.
  EXPECT_EQ(con::getch(), 'a');
}

// The echo is the key's glyph, control characters included: a line feed typed on the last row
// must not scroll the screen, nor a carriage return or Backspace move the cursor back.
TEST_F(KeyboardServiceTest, GetcheShowsTheCharacterAndMovesOneColumnRight) {
  // Going through a std::string leaves out the literal's closing zero byte, which a loop over the
  // literal itself would visit.
  for (char c : std::string("q\r\n\t\b\a\x1b")) {
    con::gotoxy(1, 24);
    // This text stands just above the last row, so any scrolling would move it and fail the check
    // on row 23.
    con::printf("above");
    vc.type(std::string(1, c));
    con::gotoxy(30, 25);
    EXPECT_EQ(con::getche(), static_cast<unsigned char>(c));
    EXPECT_EQ(vc.cell(24, 29).ch, static_cast<unsigned char>(c)) << int(c);
    EXPECT_EQ(vc.cursor_row(), 24) << int(c);
    EXPECT_EQ(vc.cursor_col(), 30) << int(c);
    EXPECT_EQ(trimmed_row(23), "above") << int(c);
  }
  EXPECT_EQ(vc.bells(), 0);
}

TEST_F(KeyboardServiceTest, WaitingForAKeyTheScriptLacksFailsAtOnce) {
  // Throwing instead of waiting keeps a test with too short a script from hanging.
  EXPECT_THROW(con::getch(), platform::ScriptExhausted);
}

TEST_F(KeyboardServiceTest, ScriptedKeysCarryTheirPcPairs) {
  struct Case {
    const char* name;
    std::uint8_t scan, chr;
  };
  const Case cases[] = {{"Enter", 28, 13},     {"Shift-Tab", 15, 0}, {"F1", 59, 0},
                        {"F10", 68, 0},        {"Ctrl-C", 46, 3},    {"Ctrl-Break", 0, 0},
                        {"Ctrl-Home", 119, 0}, {"Alt-X", 45, 0},     {"Shift-F6", 89, 0}};
  for (const Case& c : cases) {
    vc.press(c.name);
    // Reading from the console itself gives scan code and character together, without the two
    // steps of getch.
    platform::Keystroke k = vc.read_key();
    EXPECT_EQ(k.scan, c.scan) << c.name;
    EXPECT_EQ(k.chr, c.chr) << c.name;
  }
  EXPECT_THROW(vc.press("NoSuchKey"), std::invalid_argument);
}

TEST_F(KeyboardServiceTest, StatusServiceReportsAWaitingKeyWithoutRemovingIt) {
  vc.type("k");
  platform::bios::Registers r;
  // The high byte of ax picks the service: 1 asks whether a key is waiting, 0 takes it. The zero
  // flag is clear when one is waiting.
  r.ax = 0x0100;
  platform::bios::interrupt(0x16, r);
  EXPECT_FALSE(r.zero);
  r.ax = 0x0000;
  platform::bios::interrupt(0x16, r);
  // The key comes back with its scan code, 0x25 for k, in the high byte and its character in the
  // low one. That it is still there shows the status call left it in place.
  EXPECT_EQ(r.ax, 0x2500 | 'k');
}

class FileTest : public ConsoleTest {};

TEST_F(FileTest, LineFeedIsStoredAsCarriageReturnAndLineFeed) {
  con::File* f = con::fopen("a.txt", "w");
  ASSERT_NE(f, nullptr);
  // fwrite returns the number of items, here one item of three bytes, even though four bytes end
  // up on disk.
  EXPECT_EQ(con::fwrite("x\ny", 3, 1, f), 1u);
  EXPECT_EQ(con::fclose(f), 0);
  EXPECT_EQ(vc.file_contents("a.txt"), "x\r\ny");
}

TEST_F(FileTest, ReplacesAnEarlierFileOnlyWhenClosedWhole) {
  std::ofstream(vc.directory() / "a.txt") << "old contents";
  con::File* f = con::fopen("a.txt", "w");
  ASSERT_NE(f, nullptr);
  con::fwrite("new", 3, 1, f);
  // Until fclose the earlier file stays as it was, so a program that stops halfway loses nothing
  // of it.
  EXPECT_EQ(vc.file_contents("a.txt"), "old contents");
  EXPECT_EQ(con::fclose(f), 0);
  EXPECT_EQ(vc.file_contents("a.txt"), "new");
  // One file in the directory means no temporary file was left behind.
  EXPECT_EQ(vc.files().size(), 1u);
}

struct DiskNameCase {
  const char* name;  // in code page 437
  const char* on_disk;
};

// Separators become '_' and every byte its glyph in UTF-8.
TEST(FileNameTest, TheNameOnDiskIsTheGlyphsWithSeparatorsMapped) {
  // Mapping the separator is what keeps a name inside the directory: "../x.txt" becomes the plain
  // name ".._x.txt".
  const DiskNameCase cases[] = {
      {"OS/2Hub.txt", "OS_2Hub.txt"},     {"AC/DC,.txt", "AC_DC,.txt"},
      {"../x.txt", ".._x.txt"},           {"/", "_"},
      {"Caf\x82,.txt", "Caf\u00e9,.txt"}, {"\x01\x09\x1b\x7f.txt", "\u263a\u25cb\u2190\u2302.txt"},
      {"\xe1\xdb", "\u00df\u2588"},       {"NightOw.txt", "NightOw.txt"},
  };
  for (const DiskNameCase& c : cases)
    EXPECT_EQ(platform::file_name_on_disk(c.name), std::optional<std::string>(c.on_disk)) << c.name;
  // These contain no separator to map and cannot name a file, so they give nothing, whereas "/"
  // becomes "_".
  for (const char* refused : {"", ".", ".."})
    EXPECT_EQ(platform::file_name_on_disk(refused), std::nullopt) << refused;
}

TEST_F(FileTest, WritesUnderTheNameOnDiskAndKeepsTheBytesAsWritten) {
  for (const char* name : {"a/b.txt", "../x.txt", "/tmp/x.txt", "Caf\x82,.txt"}) {
    con::File* f = con::fopen(name, "w");
    ASSERT_NE(f, nullptr) << name;
    // Each file holds its own name, so a mix-up between files would show. The contents stay in
    // code page 437, while the name on disk is UTF-8.
    con::fwrite(name, std::strlen(name), 1, f);
    EXPECT_EQ(con::fclose(f), 0);
    EXPECT_EQ(vc.file_contents(*platform::file_name_on_disk(name)), name);
  }
  EXPECT_EQ(vc.files().size(), 4u);
  // "../x.txt" must not have reached the directory above.
  EXPECT_FALSE(std::filesystem::exists(vc.directory().parent_path() / "x.txt"));
  EXPECT_TRUE(std::filesystem::exists(vc.directory() / u8"Caf\u00e9,.txt"));
}

TEST_F(FileTest, RefusesTheNamesNoFileCanHaveAndADirectoryInTheWay) {
  for (const char* name : {"", ".", ".."}) EXPECT_EQ(con::fopen(name, "w"), nullptr) << name;
  std::filesystem::create_directory(vc.directory() / "dir.txt");
  EXPECT_EQ(con::fopen("dir.txt", "w"), nullptr);
  EXPECT_EQ(con::fopen("a.txt", "r"), nullptr);
}

// POSIX file modes and owners; Windows files have neither.
#ifndef _WIN32
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
  // bits.
  return status.st_mode & 07777;
}

// False means a refused open or a failed close. The result of fwrite is not needed, because a
// failed write makes fclose fail.
bool replace_file(const char* name, const char* text) {
  con::File* f = con::fopen(name, "w");
  if (f == nullptr) return false;
  con::fwrite(text, std::strlen(text), 1, f);
  return con::fclose(f) == 0;
}

// chmod sets the mode exactly, whereas a mode given at creation would lose the bits in the umask.
void make_file(const std::filesystem::path& path, const char* text, mode_t mode) {
  std::ofstream(path) << text;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST_F(FileTest, TheReplacementKeepsTheModeOfTheFileItReplaces) {
  // None of these is 0644, which a plain create gives under the common umask of 022, so a mode
  // that was not carried over shows.
  for (mode_t mode : {0600, 0640, 0604}) {
    make_file(vc.directory() / "a.txt", "old", mode);
    ASSERT_TRUE(replace_file("a.txt", "new"));
    EXPECT_EQ(vc.file_contents("a.txt"), "new");
    EXPECT_EQ(mode_of(vc.directory() / "a.txt"), mode);
  }
}

TEST_F(FileTest, ANewFileGetsTheModeOfAPlainCreate) {
  for (mode_t mask : {022, 077, 002}) {
    const mode_t earlier = ::umask(mask);
    // A name for each mask makes every file a new one; the number is decimal, so 022 gives
    // "new18.txt".
    const std::string name = "new" + std::to_string(mask) + ".txt";
    const bool written = replace_file(name.c_str(), "x");
    ::umask(earlier);
    // The umask belongs to the whole process, so it is put back before this check, which leaves
    // the test when it fails. For 022 the mode expected is 0666 & ~022 = 0644.
    ASSERT_TRUE(written);
    EXPECT_EQ(mode_of(vc.directory() / name), 0666 & ~mask) << mask;
  }
}

// A file the user may not write is not replaced; a new file beside it is still written, so the
// refusal is the file's own.
TEST_F(FileTest, AWriteProtectedFileRefusesTheOpenForAnOrdinaryUser) {
  give_to_ordinary_user(vc.directory());
  make_file(vc.directory() / "a.txt", "protected", 0444);
  give_to_ordinary_user(vc.directory() / "a.txt");
  // The function's int carries one bit for each check: 1 for the refused open, 2 for the new file
  // written. 3 means both held.
  const int result = run_as_ordinary_user([] {
    const bool refused = con::fopen("a.txt", "w") == nullptr;
    return (refused ? 1 : 0) | (replace_file("b.txt", "b") ? 2 : 0);
  });
  EXPECT_EQ(result, 3);
  EXPECT_EQ(vc.file_contents("a.txt"), "protected");
  EXPECT_EQ(mode_of(vc.directory() / "a.txt"), 0444);
  EXPECT_EQ(vc.files().size(), 2u);  // a.txt and b.txt, no temporary file
}

// An ordinary user's replacement keeps the earlier file's group when the user may give it that
// group; when not, the group's bits go, so that no other group gains what the earlier one had.
TEST_F(FileTest, AnOrdinaryUsersReplacementKeepsTheGroupOrGivesItNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up the groups";
  constexpr unsigned kMemberGroup = 4242, kOtherGroup = 4343;
  give_to_ordinary_user(vc.directory());
  // The user will own both files; only the first one's group is among the groups passed to
  // run_as_ordinary_user.
  make_file(vc.directory() / "kept.txt", "old", 0640);
  make_file(vc.directory() / "foreign.txt", "old", 0660);
  ASSERT_EQ(::chown((vc.directory() / "kept.txt").c_str(), kOrdinaryId, kMemberGroup), 0);
  ASSERT_EQ(::chown((vc.directory() / "foreign.txt").c_str(), kOrdinaryId, kOtherGroup), 0);
  const int result = run_as_ordinary_user(
      [] {
        return (replace_file("kept.txt", "new") ? 1 : 0) |
               (replace_file("foreign.txt", "new") ? 2 : 0);
      },
      {kMemberGroup});
  EXPECT_EQ(result, 3);
  struct stat kept {
  }, foreign{};
  ASSERT_EQ(::stat((vc.directory() / "kept.txt").c_str(), &kept), 0);
  ASSERT_EQ(::stat((vc.directory() / "foreign.txt").c_str(), &foreign), 0);
  EXPECT_EQ(vc.file_contents("kept.txt"), "new");
  EXPECT_EQ(kept.st_gid, kMemberGroup);
  EXPECT_EQ(kept.st_mode & 07777, 0640u);
  EXPECT_EQ(vc.file_contents("foreign.txt"), "new");
  // The user cannot give the file to kOtherGroup, so it gets the user's own group and 0660 shrinks
  // to 0600.
  EXPECT_EQ(foreign.st_gid, kOrdinaryId);
  EXPECT_EQ(foreign.st_mode & 07777, 0600u);
}

TEST_F(FileTest, RootReplacesAWriteProtectedFileKeepingItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // The mode gives no one write permission, but it does not bind root. A file made by root would
  // belong to root, so owner and group have to be carried over as well.
  make_file(vc.directory() / "a.txt", "old", 0440);
  ASSERT_EQ(::chown((vc.directory() / "a.txt").c_str(), kOrdinaryId, kOrdinaryId), 0);
  ASSERT_TRUE(replace_file("a.txt", "new"));
  struct stat status {};
  ASSERT_EQ(::stat((vc.directory() / "a.txt").c_str(), &status), 0);
  EXPECT_EQ(vc.file_contents("a.txt"), "new");
  EXPECT_EQ(status.st_uid, kOrdinaryId);
  EXPECT_EQ(status.st_gid, kOrdinaryId);
  EXPECT_EQ(status.st_mode & 07777, 0440u);
}

// Where no temporary file can replace the earlier file, but the user may write that file, it is
// written in place: a sticky directory in which the file is another user's (the rename is
// refused), and a read-only directory (no new file can be made in it).
TEST_F(FileTest, WhereTheReplacementCannotBeDoneAWritableFileIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to another user";
  // users_own_file says whether the file and its directory go to the ordinary user. In the sticky
  // case they do not, and the file's mode 0666 is what lets the user write it.
  struct InPlaceCase {
    const char* name;
    mode_t directory_mode;
    bool users_own_file;
  };
  for (const InPlaceCase& c :
       {InPlaceCase{"sticky", 01777, false}, InPlaceCase{"read-only", 0555, true}}) {
    // Each pass needs a fresh file, since the pass before may have left one with another owner.
    std::filesystem::remove_all(vc.directory() / "a.txt");
    make_file(vc.directory() / "a.txt", "old contents", 0666);
    if (c.users_own_file) {
      give_to_ordinary_user(vc.directory() / "a.txt");
      give_to_ordinary_user(vc.directory());
    }
    ASSERT_EQ(::chmod(vc.directory().c_str(), c.directory_mode), 0);
    const int result = run_as_ordinary_user([] { return replace_file("a.txt", "new") ? 1 : 0; });
    // The mode is put back right after the write, so the next pass starts with a directory of
    // ordinary permissions.
    ASSERT_EQ(::chmod(vc.directory().c_str(), 0755), 0);
    EXPECT_EQ(result, 1) << c.name;
    EXPECT_EQ(vc.file_contents("a.txt"), "new") << c.name;
    EXPECT_EQ(vc.files(), std::vector<std::string>{"a.txt"}) << c.name;
    EXPECT_EQ(mode_of(vc.directory() / "a.txt"), 0666u) << c.name;
  }
}

// A write past the file size limit fails as an error, the earlier file whole, instead of ending
// the program by SIGXFSZ.
TEST_F(FileTest, AWritePastTheFileSizeLimitFailsAndLeavesTheEarlierFileWhole) {
  make_file(vc.directory() / "a.txt", "old", 0644);
  give_to_ordinary_user(vc.directory() / "a.txt");
  give_to_ordinary_user(vc.directory());
  const int result = run_as_ordinary_user([] {
    // Four bytes are fewer than the new contents need, so the write must fail. The limit is set
    // inside the function handed to run_as_ordinary_user, just before the write.
    const rlimit tiny{4, 4};
    if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) return 0;
    const bool failed = !replace_file("a.txt", "new contents");
    // errno must still hold the cause of the failed write when replace_file returns, so nothing
    // may be called in between.
    return (failed ? 1 : 0) | (errno == EFBIG ? 2 : 0);
  });
  EXPECT_EQ(result, 3);
  EXPECT_EQ(vc.file_contents("a.txt"), "old");
  EXPECT_EQ(vc.files(), std::vector<std::string>{"a.txt"});
}

// The limit of descriptors that leaves just so many free beside those open now.
rlim_t limit_leaving_free(int free) {
  // Walks up from descriptor 0 and counts those that fcntl reports as not open. The limit is one
  // above the last one counted: with 0, 1 and 2 open and two wanted, 3 and 4 are counted and the
  // result is 5. free must be at least 1, or the count never gets to 0.
  int fd = 0;
  for (;; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && --free == 0) break;
  return static_cast<rlim_t>(fd + 1);
}

// The two descriptors taken at the start are what the file needs at the end, when the rest of
// the program has taken every other one.
TEST_F(FileTest, TheDescriptorsReservedAtTheStartWriteTheFile) {
  give_to_ordinary_user(vc.directory());
  const int result = run_as_ordinary_user([] {
    // The sanitizer's check of dynamic types needs descriptors of its own for a type it has
    // not seen yet: one file written first shows it every type the write uses.
    if (!replace_file("seen.txt", "x")) return 0;
    // Only the soft limit is one short. The hard limit already has its final value, because an
    // ordinary user can raise the soft limit up to the hard one but cannot raise the hard one
    // again.
    const rlimit one_short{limit_leaving_free(1), limit_leaving_free(2)};
    const rlimit enough{limit_leaving_free(2), limit_leaving_free(2)};
    if (::setrlimit(RLIMIT_NOFILE, &one_short) != 0) return 0;
    const bool refused = !platform::reserve_for_the_file() && errno == EMFILE;
    // Two descriptors are free in all, so this succeeds only if the failed attempt before it gave
    // back whatever it had taken.
    if (::setrlimit(RLIMIT_NOFILE, &enough) != 0 || !platform::reserve_for_the_file()) return 0;
    // That nothing else can be opened shows both descriptors are held. The write that follows can
    // then work only with those two.
    const bool all_taken = ::open("/dev/null", O_RDONLY) < 0;
    return (refused ? 1 : 0) | (all_taken ? 2 : 0) | (replace_file("a.txt", "new") ? 4 : 0);
  });
  // 1 for the refusal, 2 for no descriptor left and 4 for the file written.
  EXPECT_EQ(result, 7);
  EXPECT_EQ(vc.file_contents("a.txt"), "new");
}

// Points TMPDIR at a directory inside the console's own for the length of each test, so that
// recovery files land where the test can look at them and not among those of other programs.
class RecoveryFileTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    const char* earlier = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer be good after setenv.
    if (earlier != nullptr) earlier_tmpdir_ = earlier;
    std::filesystem::create_directory(vc.directory() / "tmp");
    ::setenv("TMPDIR", (vc.directory() / "tmp").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again, which is not the same as setting it to
    // an empty text.
    if (earlier_tmpdir_)
      ::setenv("TMPDIR", earlier_tmpdir_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    FileTest::TearDown();
  }

 private:
  std::optional<std::string> earlier_tmpdir_;
};

TEST_F(RecoveryFileTest, KeepsTheTextInAPrivateFileNamedAfterTheApplicationFile) {
  // A file that already has the plain name must be neither overwritten nor used.
  std::ofstream(vc.directory() / "tmp" / "NightOwl.txt") << "someone else's";
  const std::optional<std::string> first = platform::keep_in_recovery_file("NightOwl.txt", "a,b\n");
  const std::optional<std::string> second = platform::keep_in_recovery_file("NightOwl.txt", "c");
  ASSERT_TRUE(first && second);
  // The same application file kept twice gives two files, so the second text does not replace the
  // first.
  EXPECT_NE(*first, *second);
  const std::filesystem::path path(*first);
  EXPECT_EQ(path.parent_path(), vc.directory() / "tmp");
  // rfind with position 0 looks only at the beginning, so this checks what the name starts with;
  // the rest is left open.
  EXPECT_EQ(path.filename().string().rfind("NightOwl-", 0), 0u) << path;
  EXPECT_EQ(path.extension(), ".txt");
  EXPECT_EQ(mode_of(path), 0600u);
  // Line feeds are stored as CR LF, just as in the application file.
  EXPECT_EQ(vc.file_contents("tmp/" + path.filename().string()), "a,b\r\n");
  EXPECT_EQ(vc.file_contents("tmp/NightOwl.txt"), "someone else's");
}

TEST_F(RecoveryFileTest, GivesNothingWhereNoFileCanBeMade) {
  ::setenv("TMPDIR", (vc.directory() / "missing").c_str(), 1);
  EXPECT_EQ(platform::keep_in_recovery_file("NightOwl.txt", "a,b"), std::nullopt);
}

#endif

TEST_F(FileTest, AFailedWriteOrCloseLeavesTheEarlierFileWholeAndNoTemporaryFile) {
  // With either fault the open still succeeds and the failure shows at fclose, so a caller has to
  // check that result. A failing open gives no file to close and is tested after the loop.
  for (FileStep step : {FileStep::write, FileStep::close}) {
    std::ofstream(vc.directory() / "a.txt") << "old";
    platform::fail_file_step(vc, step);
    con::File* f = con::fopen("a.txt", "w");
    ASSERT_NE(f, nullptr);
    con::fwrite("new", 3, 1, f);
    EXPECT_NE(con::fclose(f), 0);
    EXPECT_EQ(vc.file_contents("a.txt"), "old");
    EXPECT_EQ(vc.files(), std::vector<std::string>{"a.txt"});
  }
  platform::fail_file_step(vc, FileStep::open);
  EXPECT_EQ(con::fopen("b.txt", "w"), nullptr);
}

}  // namespace
