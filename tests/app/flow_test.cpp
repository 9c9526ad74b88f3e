/*
 * Drives the welcome screen, the closing screen and the Y/N question below the listing with
 * scripted keys, then checks the rows, the cursor, the keys left over and the files. A script that
 * runs dry throws ScriptExhausted, which some tests use to stop at a wait and look at the screen.
 * The answer comes back in form.loop, 0 for no and 1 for yes, while exit_status and unwritten_file
 * tell how the write went. The later tests make opening, writing or closing the file fail and
 * check the message, the kept line and the earlier file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file/file_faults.h"
#include "tests/app/form_fixture.h"
#include "tests/case_name.h"

namespace {

class FlowTest : public FormTest {
 protected:
  void expect_heading_rows(int first) {
    EXPECT_EQ(trimmed_row(first), std::string(34, ' ') + "Quillmesh");
    EXPECT_EQ(trimmed_row(first + 1), std::string(28, ' ') + "Application Generator");
    EXPECT_EQ(trimmed_row(first + 2), std::string(36, ' ') + "v2.0");
  }
  static std::string warning() {
    return std::string(12, ' ') + "**Please do not use comma's in any of your entries!!**";
  }
};

TEST_F(FlowTest, WelcomeScreenLayout) {
  vc.type("x");
  app::screen1();
  expect_heading_rows(0);
  EXPECT_EQ(trimmed_row(3), "");
  EXPECT_EQ(trimmed_row(4), warning());
  // Rows left null are expected blank, so the loop below also catches stray text between the
  // paragraphs and under the prompt.
  const char* expected[25] = {};
  expected[7] = "      We are glad that you chose to ECHO Quillmesh.  This NET is programming";
  expected[8] = " and technically oriented.  You can find all the conference listings in this";
  expected[9] = " archived file.  Please take the time to answer all of the questions fully and";
  expected[10] = " honestly so we can get you online as soon as possible.";
  expected[12] = "      This program will generate a text file with all your answers. Please ZIP";
  expected[13] = " the file bbsname.TXT and upload it to the closest HUB. Thanks for";
  expected[14] = " your time.";
  expected[16] = " Rusk Delor";
  expected[17] = " Network Administrator";
  expected[21] = "press any key to continue...";
  for (int r = 5; r < 25; ++r)
    EXPECT_EQ(trimmed_row(r), expected[r] ? expected[r] : "") << "row " << r + 1;
  EXPECT_EQ(vc.keys_left(), 0u);
}

TEST_F(FlowTest, WelcomeScreenTakesAnExtendedKeyAsTheOneKey) {
  // F5 is one extended key: if the wait took only its first half, the rest would still be queued
  // and more than the "z" would be left.
  vc.press("F5").type("z");
  app::screen1();
  EXPECT_EQ(vc.keys_left(), 1u);
}

TEST_F(FlowTest, ClosingScreenWaitsForAKeyBelowItsText) {
  // No key is scripted, so the exception leaves screen5 at its first wait and the screen stays as
  // it was drawn.
  EXPECT_THROW(app::screen5(form), platform::ScriptExhausted);
  expect_heading_rows(0);
  EXPECT_EQ(trimmed_row(7),
            "    Again, thank you for taking the time to fill out the application.  The");
  EXPECT_EQ(trimmed_row(8),
            " program will now generate your application.  Please do not forget to ZIP");
  EXPECT_EQ(trimmed_row(9),
            " the file bbsname.TXT.  If you have made any mistakes answer NO to the next");
  EXPECT_EQ(trimmed_row(10),
            " question.  If everything is alright after you are done, upload the .ZIP");
  EXPECT_EQ(trimmed_row(11), " file as soon as possible to your HUB and we'll get you NetStatus.");
  EXPECT_EQ(trimmed_row(14), "press any key to continue...");
  EXPECT_EQ(form.loop, 1);
}

// The warning stands on row 4 of the entry screens and on row 1 here, which is the scroll of three
// rows. The 20 fields from BBS Name to HUB type then fill rows 3 to 22, and the question gets row
// 24.
TEST_F(FlowTest, ListingScrollsUpThreeRowsAndPromptsOnTheLastRow) {
  set(info.BBSName, "Night Owl BBS");
  set(info.NetsEcho, std::string(55, 'n'));
  set(info.HUB, "Local Node");
  EXPECT_THROW(app::infocorr(form), platform::ScriptExhausted);
  EXPECT_EQ(trimmed_row(1), warning());
  EXPECT_EQ(trimmed_row(0), "");
  EXPECT_EQ(trimmed_row(3), "            BBS Name: Night Owl BBS");
  EXPECT_EQ(trimmed_row(4), "          Sysop Name:");
  EXPECT_EQ(trimmed_row(12), "  Primary BBS Number:");
  // The longest answer still fits on one row: 22 columns of label and 55 of text make 77 of 80.
  EXPECT_EQ(trimmed_row(18), "Other NET's you ECHO: " + std::string(55, 'n'));
  EXPECT_EQ(trimmed_row(22), "            HUB type: Local Node");
  EXPECT_EQ(trimmed_row(23), "");
  EXPECT_EQ(trimmed_row(24), "Is everything correct (Y/N)?");
  EXPECT_EQ(vc.row(24).size(), 80u);
  EXPECT_EQ(vc.cursor_row(), 24);
  // The question takes columns 0 to 27 and column 28 stays blank, so the answer is echoed at 29
  // (0-based), the column 30 named in a test below.
  EXPECT_EQ(vc.cursor_col(), 29);
}

struct Answer {
  const char* keys;
  // The value form.loop must have afterwards: 0 asks for another pass through the entry screens, 1
  // does not.
  int loop;
  friend void PrintTo(const Answer& a, std::ostream* os) { *os << '"' << a.keys << '"'; }
};

class ConfirmationTest : public FlowTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(ConfirmationTest, OnlyYesOrNoEndsTheWait) {
  // Set beforehand because yes need only leave it at 1; a case with no must change it to 0.
  form.loop = 1;
  vc.type(GetParam().keys);
  app::infocorr(form);
  EXPECT_EQ(form.loop, GetParam().loop);
  // Nothing left over shows that the keys before the deciding one were taken and ignored: "q1 \rY"
  // passes over four keys before Y ends the wait.
  EXPECT_EQ(vc.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfirmationTest,
                         ::testing::Values(Answer{"y", 1}, Answer{"Y", 1}, Answer{"n", 0},
                                           Answer{"N", 0}, Answer{"q1 \rY", 1}, Answer{"xn", 0}),
                         [](const auto& info) { return case_name(info.param.keys); });

// Control characters among them: a line feed echoed on the last row must not scroll the listing.
TEST_F(FlowTest, EveryOtherKeyIsEchoedAtColumn30AndOverwrittenByTheNext) {
  form.loop = 1;
  set(info.HUB, "Local HUB");
  vc.type("a\n\r\t\bb");
  EXPECT_THROW(app::infocorr(form), platform::ScriptExhausted);
  EXPECT_EQ(trimmed_row(24), "Is everything correct (Y/N)? b");
  // Had the line feed scrolled the screen, this row would have moved up to 21.
  EXPECT_EQ(trimmed_row(22), "            HUB type: Local HUB");
  EXPECT_EQ(vc.cursor_row(), 24);
  EXPECT_EQ(vc.cursor_col(), 29);
  EXPECT_EQ(form.loop, 1);
}

TEST_F(FlowTest, AnExtendedKeyAtTheConfirmationIsAnyOtherKey) {
  form.loop = 1;
  // If the second half of the key were read as a character, it would count as yes: the wait would
  // end with loop still 1 and "n" unread.
  vc.press("Shift-F6").type("n");  // Shift-F6 has the scan code of Y
  app::infocorr(form);
  EXPECT_EQ(form.loop, 0);
  EXPECT_EQ(vc.cell(24, 29).ch, 'n');
}

TEST_F(FlowTest, YesWritesTheFileBelowThePromptAndWaitsForAKey) {
  set(info.BBSName, "Starbase");
  set(info.HUB, "Local HUB");
  // The first blank ends the wait under the closing text. A blank that reaches the question is
  // ignored like any other key, y answers it, and the last blank ends the wait before exit.
  vc.type(" ").type(" y").type(" ");
  app::screen5(form);
  EXPECT_EQ(form.loop, 1);
  EXPECT_EQ(form.exit_status, 0);
  // The stamp, the board and the hub are filled in; the other 18 of the 21 fields are empty but
  // keep their commas.
  EXPECT_EQ(vc.file_contents("Starbase.txt"), "0992,Starbase,,,,,,,,,,,,,,,,,,,Local HUB");
  EXPECT_EQ(trimmed_row(21), "Creating application file....");
  EXPECT_EQ(trimmed_row(22), "Application file created....");
  EXPECT_EQ(trimmed_row(23), "");
  EXPECT_EQ(trimmed_row(24), "press any key to exit...");
  EXPECT_EQ(vc.keys_left(), 0u);
}

TEST_F(FlowTest, NoEndsThePassWithoutWriting) {
  set(info.BBSName, "Starbase");
  vc.type("  n");
  app::screen5(form);
  EXPECT_EQ(form.loop, 0);
  EXPECT_TRUE(vc.files().empty());
}

TEST_F(FlowTest, AFailedOpenClearsTheScreenReportsAndEndsWithoutAKeyWait) {
  set(info.BBSName, "Starbase");
  // A directory already holding the file's name makes the open fail, whatever rights the user
  // running the test has.
  std::filesystem::create_directory(vc.directory() / "Starbase.txt");
  // No key follows the y: a wait after the error would exhaust the script and throw out of
  // screen5.
  vc.type("  y");
  app::screen5(form);
  EXPECT_EQ(vc.error_text(), "Error opening application file.");
  EXPECT_EQ(trimmed_row(0), "Error opening application file.");
  for (int r = 1; r < 25; ++r) EXPECT_EQ(trimmed_row(r), "");
  EXPECT_EQ(form.exit_status, 1);
}

struct BoardNameCase {
  const char* board;  // as typed, in code page 437
  const char* on_disk;
};

class BoardFileNameTest : public FlowTest, public ::testing::WithParamInterface<BoardNameCase> {};

// A separator in the board name becomes '_' and the file stays in the directory; the name on
// disk shows each character as the screen does, the contents keep the typed bytes.
TEST_P(BoardFileNameTest, TheFileLandsInTheDirectoryUnderTheNameOnDisk) {
  set(info.BBSName, GetParam().board);
  set(info.HUB, "Local HUB");
  vc.type("  y ");
  app::screen5(form);
  EXPECT_EQ(form.exit_status, 0);
  // Comparing the whole list also shows that no second file was left beside the expected one.
  EXPECT_EQ(vc.files(), std::vector<std::string>{GetParam().on_disk});
  EXPECT_EQ(vc.file_contents(GetParam().on_disk),
            std::string("0992,") + GetParam().board + ",,,,,,,,,,,,,,,,,,,Local HUB");
  EXPECT_EQ(trimmed_row(21), "Creating application file....");
  EXPECT_EQ(trimmed_row(22), "Application file created....");
  EXPECT_EQ(trimmed_row(24), "press any key to exit...");
  // The place "../x" would lead to if its separator were kept: "x,.txt" one level above the
  // directory.
  EXPECT_FALSE(std::filesystem::exists(vc.directory().parent_path() / "x,.txt"));
}

// The expected names fit the first eight characters of the board name plus its comma, with blanks
// dropped and '/' turned into '_'. "OS/2 Hub" fills all eight and gives "OS_2Hub", while "AC/DC"
// has five, so its comma stays in "AC_DC,". Byte 0x82 is é in code page 437.
INSTANTIATE_TEST_SUITE_P(Boards, BoardFileNameTest,
                         ::testing::Values(BoardNameCase{"OS/2 Hub", "OS_2Hub.txt"},
                                           BoardNameCase{"AC/DC", "AC_DC,.txt"},
                                           BoardNameCase{"../x", ".._x,.txt"},
                                           BoardNameCase{"Caf\x82", "Caf\u00e9,.txt"}),
                         [](const auto& info) { return case_name(info.param.board); });

// Run as an ordinary user: a write-protected earlier file is not replaced.
TEST_F(FlowTest, AWriteProtectedApplicationFileFailsTheOpenAndStaysWhole) {
  // File permissions do not hold back root, so screen5 must run as a user they apply to. That user
  // gets the directory too, which leaves the file's own mode as the reason for the refusal.
  give_to_ordinary_user(vc.directory());
  std::ofstream(vc.directory() / "Starbase.txt") << "earlier";
  std::filesystem::permissions(vc.directory() / "Starbase.txt",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  give_to_ordinary_user(vc.directory() / "Starbase.txt");
  set(info.BBSName, "Starbase");
  vc.type("  y");
  const int status = run_as_ordinary_user([this] {
    app::screen5(form);
    const bool told = vc.error_text() == "Error opening application file." &&
                      trimmed_row(0) == "Error opening application file." && vc.keys_left() == 0;
    // Only a number comes back from the run, so the checks on message and keys are folded into it:
    // 100 means one of them failed, distinct from the expected exit status 1.
    return told ? form.exit_status : 100;
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(vc.file_contents("Starbase.txt"), "earlier");
  EXPECT_EQ(vc.files(), std::vector<std::string>{"Starbase.txt"});
}

// The answers are in their recovery file as soon as the write failed, before the form ends and
// the terminal is given back: a signal that ends the run then cannot lose them.
void expect_kept_at_once(const app::UnwrittenFile& file) {
  const std::string told = "the application file Starbase.txt could not be written (" +
                           std::generic_category().message(EIO) + "); the answers are kept in ";
  // The rest of the report is used as a path, so its beginning must match first; on a shorter
  // report the substr below would throw.
  ASSERT_EQ(file.report.substr(0, told.size()), told) << file.report;
  std::ifstream kept(file.report.substr(told.size()), std::ios::binary);
  const std::string contents{std::istreambuf_iterator<char>(kept), {}};
  EXPECT_EQ(contents, file.line) << file.report;
}

// What could not be written is kept: the file's name, the cause, and the line.
TEST_F(FlowTest, AFailedStepKeepsTheLineTheFileWasToHold) {
  for (platform::FileStep step : {platform::FileStep::open, platform::FileStep::close}) {
    // A fresh form for each step, so that a result kept from the first failure cannot pass for the
    // second.
    app::Form run;
    set(run.info.BBSName, "Starbase");
    set(run.info.HUB, "Local HUB");
    platform::fail_file_step(vc, step);
    vc.type("  y");
    app::screen5(run);
    // Stops here if nothing was kept, since the lines below dereference it.
    ASSERT_TRUE(run.unwritten_file);
    EXPECT_EQ(run.unwritten_file->name, "Starbase.txt");
    EXPECT_EQ(run.unwritten_file->error, EIO);
    EXPECT_EQ(run.unwritten_file->line, "0992,Starbase,,,,,,,,,,,,,,,,,,,Local HUB");
    expect_kept_at_once(*run.unwritten_file);
  }
  // One recovery file for each of the two failures: the second did not overwrite the first, though
  // both were for Starbase.txt.
  EXPECT_EQ(recovery_.files().size(), 2u);
  platform::clear_file_fault(vc);
  set(info.BBSName, "Starbase");
  // The trailing blank is needed now: a file that was written ends in a key wait, a failed one
  // does not.
  vc.type("  y ");
  app::screen5(form);
  EXPECT_FALSE(form.unwritten_file) << "a file written leaves nothing to keep";
}

TEST_F(FlowTest, AFailedWriteReportsAndLeavesTheEarlierFileWhole) {
  for (platform::FileStep step : {platform::FileStep::write, platform::FileStep::close}) {
    app::Form run;
    // Written anew for each step, so both start from the same earlier contents.
    std::ofstream(vc.directory() / "Starbase.txt") << "earlier";
    set(run.info.BBSName, "Starbase");
    set(run.info.HUB, "Local HUB");
    platform::fail_file_step(vc, step);
    vc.type("  y");
    app::screen5(run);
    // The message is 31 characters long. Only the end is compared, so text in front of it, such as
    // the first pass's message, does not matter.
    EXPECT_EQ(vc.error_text().substr(vc.error_text().size() - 31),
              "Error writing application file.");
    EXPECT_EQ(trimmed_row(0).substr(trimmed_row(0).size() - 31), "Error writing application file.");
    EXPECT_EQ(vc.file_contents("Starbase.txt"), "earlier");
    // A single file means the failed write left no partial or temporary one behind.
    EXPECT_EQ(vc.files().size(), 1u);
    EXPECT_EQ(run.exit_status, 1);
  }
}

}  // namespace
