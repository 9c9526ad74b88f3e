// The key trace: one line per read, with the bytes escaped and what the decoder made of them,
// in a file of the owner's alone that is appended to and never followed through a link; and the
// real program writing it while the form runs.
#include "platform/terminal/key_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pty/pty_session.h"

namespace {

using platform::KeyDecoder;
using platform::KeyLog;
using Millis = KeyLog::Millis;

// Checks the key trace by writing it and reading the file back as text. The fixture gives each
// test a directory of its own; bytes go through a KeyDecoder, whose keystrokes and notes are
// passed to KeyLog together with the time and the raw bytes. Tests that look for written lines let
// the log, or the program writing it, end before they open the file. The last test has the program
// itself write the log, in a pseudo-terminal.
class KeyLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running in parallel processes out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("appgen-keylog-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& file) {
    // A file that cannot be opened reads as empty text, so it shows up as a failed comparison in
    // the caller.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t permissions(const std::string& file) {
    struct stat s {};
    EXPECT_EQ(::stat(file.c_str(), &s), 0);
    // The mask keeps the set-id and sticky bits too, so a comparison with 0600 also demands that
    // those are clear.
    return s.st_mode & 07777;
  }

  // What a decoder that keeps its sequences makes of bytes, logged as one read at time at.
  static void log_read(KeyLog& log, Millis at, std::string_view bytes) {
    // A new decoder for each call: no unfinished sequence carries over from one logged read to the
    // next.
    KeyDecoder decoder;
    decoder.keep_sequences(true);
    std::vector<platform::Keystroke> keys;
    decoder.feed(bytes, at, keys);
    log.record_read(at, bytes, keys, decoder.notes());
  }

  std::filesystem::path dir_;
};

TEST_F(KeyLogTest, EachReadIsALineWithItsTimeBytesKeysAndWhatWasSwallowedOrDropped) {
  const std::string file = path("keys.log");
  {
    KeyLog log(file);
    ASSERT_TRUE(log.active()) << log.problem();
    log_read(log, Millis{1234}, "a\x1b[A\x1b]11;rgb:0/0/0\a\x1b[99~\xc3\xa9");
    log_read(log, Millis{61005}, "\x1b[M !!\x1b[?62c");
  }
  const std::string text = contents(file);
  EXPECT_NE(text.find("appgen key log, "), std::string::npos) << text;
  // 26 counts raw bytes, not keys: 1 for the a, 3 for the arrow, 15 for the control string, 5 for
  // the dropped sequence and 2 for the UTF-8 é, which becomes the single key 0/130, its code page
  // 437 character.
  EXPECT_NE(text.find("\n1.234 read 26 \"a\\e[A\\e]11;rgb:0/0/0\\a\\e[99~\\xc3\\xa9\" keys 30/97 "
                      "72/0 0/130 swallowed \"\\e]11;rgb:0/0/0\\a\" dropped \"\\e[99~\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("\n61.005 read 12 \"\\e[M !!\\e[?62c\" swallowed \"\\e[M !!\" \"\\e[?62c\"\n"),
      std::string::npos)
      << text;
}

TEST_F(KeyLogTest, WhatSettlesWithoutAReadIsALineAndNothingSettledIsNone) {
  const std::string file = path("keys.log");
  {
    KeyLog log(file);
    KeyDecoder decoder;
    std::vector<platform::Keystroke> keys;
    // A lone ESC may begin a sequence, so it is held: at 1 ms no key has come of it, and at
    // kEscTimeout it settles as the Esc key.
    decoder.feed("\x1b", Millis{0}, keys);
    decoder.idle(Millis{1}, keys);
    log.record_settled(Millis{1}, keys, decoder.notes());
    decoder.idle(KeyDecoder::kEscTimeout, keys);
    log.record_settled(KeyDecoder::kEscTimeout, keys, decoder.notes());
  }
  const std::string text = contents(file);
  // Comparing all that follows the header line proves that the record made at 1 ms wrote nothing.
  EXPECT_EQ(text.substr(text.find('\n') + 1), "0.025 settled keys 1/27\n");
}

TEST_F(KeyLogTest, IsTheOwnersAloneAndAppendedTo) {
  const std::string file = path("keys.log");
  { KeyLog(file).record_read(Millis{1}, "first", {}, {}); }
  EXPECT_EQ(permissions(file), 0600u);
  { KeyLog(file).record_read(Millis{2}, "second", {}, {}); }
  const std::string text = contents(file);
  EXPECT_LT(text.find("\"first\""), text.find("\"second\"")) << text;

  const std::string readable = path("readable.log");
  std::ofstream(readable) << "before\n";
  ::chmod(readable.c_str(), 0644);
  { KeyLog log(readable); }
  EXPECT_EQ(permissions(readable), 0600u);
  // Found at position 0, the old text is still the start of the file: opening tightened the mode
  // without truncating.
  EXPECT_EQ(contents(readable).rfind("before\n", 0), 0u);
}

TEST_F(KeyLogTest, IsNeverWrittenThroughALinkOrIntoWhatIsNoFile) {
  const std::string target = path("target");
  std::ofstream(target) << "untouched\n";
  const std::string link = path("link.log");
  std::filesystem::create_symlink(target, link);
  KeyLog through_link(link);
  EXPECT_FALSE(through_link.active());
  EXPECT_NE(through_link.problem().find("the key log " + link + " cannot be opened"),
            std::string::npos)
      << through_link.problem();
  // Recording on a log that did not open must do nothing; the target's text shows that it did.
  through_link.record_read(Millis{1}, "x", {}, {});
  EXPECT_EQ(contents(target), "untouched\n");

  KeyLog directory(dir_.string());
  EXPECT_FALSE(directory.active());
  EXPECT_FALSE(directory.problem().empty());
}

TEST(KeyLogEscapes, ShowEveryByteUnambiguously) {
  // Quotes and backslashes are escaped as well, so a quote among the bytes cannot be taken for the
  // end of the field.
  EXPECT_EQ(KeyLog::escaped("a \"q\" \\ \x1b\r\n\t\a\x7f\x01\xff"),
            "\"a \\\"q\\\" \\\\ \\e\\r\\n\\t\\a\\x7f\\x01\\xff\"");
}

// The real program: what the terminal sent while the form ran is in the log afterwards, a
// control string swallowed among the keys typed.
TEST_F(KeyLogTest, TheProgramLogsEachReadFromTheTerminal) {
  const std::string file = path("appgen.log");
  ptytest::PtySession s({.argv = {APPGEN_EXECUTABLE}, .env = {{"APPGEN_KEYLOG", file}}});
  ASSERT_TRUE(s.wait_for_text("Quillmesh")) << s.screen_text();
  s.send("\x1b]11;rgb:0000/0000/0000\a");
  // Lets the program read the control string by itself; sent together, the two could arrive in one
  // read and the "read 1" line below would not appear.
  s.settle();
  s.send("\x1c");  // Ctrl-\: the form is left
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << s.screen_text();
  const std::string text = contents(file);
  EXPECT_NE(text.find("swallowed \"\\e]11;rgb:0000/0000/0000\\a\""), std::string::npos) << text;
  EXPECT_NE(text.find("read 1 \"\\x1c\" keys 43/28"), std::string::npos) << text;
  EXPECT_EQ(permissions(file), 0600u);
}

}  // namespace
