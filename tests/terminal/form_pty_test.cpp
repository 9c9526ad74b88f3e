// The whole form in a real terminal: answers typed key by key from the welcome screen to the
// written application file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/console_fixture.h"
#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Program;

// The nineteen text answers in the order the entry screens ask for them, and the hub type.
struct Answers {
  std::vector<std::string> text;
  char hub;
};

Answers example() {
  return {{"Night Owl BBS", "Pat Sample", "", "12 Harbor Road", "Port Elm", "OR", "97000",
           "503-555-0100", "", "503-555-0101", "", "9600", "24 hours", "MyBoard 3", "MyTosser 2",
           "FIDO", "1:105/1", "", ""},
          '2'};
}

Answers empty_answers() {
  return {std::vector<std::string>(19), '1'};
}

Answers longest_answers() {
  const int longest[] = {30, 30, 30, 30, 25, 2, 10, 14, 14, 14, 14, 15, 10, 20, 20, 55, 10, 10, 25};
  Answers a{{}, '2'};
  char letter = 'a';
  for (int n : longest) a.text.push_back(std::string(n, letter++));
  return a;
}

class FormInTerminal : public terminaltest::FormSession {
 protected:
  std::string screen() const { return s_->screen_text(); }

  // Types one pass of answers, each ended by the bytes of enter, from the welcome screen (or,
  // after a no, from the first entry screen) up to the listing.
  void type_pass(const Answers& a, bool from_welcome = true, const std::string& enter = "\r") {
    if (from_welcome) s_->send(" ");
    ASSERT_TRUE(s_->wait_until([&] {
      std::string text = screen();
      return text.find("BBS Name:") != std::string::npos &&
             text.find("Is everything correct") == std::string::npos;
    })) << screen();
    s_->settle();
    EXPECT_EQ(screen().find("Pat Sample"), std::string::npos) << "an earlier answer is shown";
    for (int i = 0; i < 7; ++i) s_->send(a.text[i] + enter);
    expect_text("press any key...");
    s_->send(" ");
    expect_text("Voice Phone Number:");
    for (int i = 7; i < 19; ++i) s_->send(a.text[i] + enter);
    expect_text("press any key...");
    choose_hub(a.hub);
  }

  // Answers yes, leaves with a key, and returns the exit status.
  int confirm_and_exit() {
    s_->send("y");
    expect_text("press any key to exit...");
    s_->send(" ");
    auto status = s_->wait_exit();
    EXPECT_TRUE(status && status->exited) << screen();
    return status ? status->code : -1;
  }

  std::vector<std::string> files() const { return dir_.entries(); }
  std::string contents(const std::string& name) const { return dir_.contents(name); }
  static std::string example_line() {
    return "0992,Night Owl BBS,Pat Sample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
           "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO,1:105/1,,,Local Node";
  }
};

TEST_F(FormInTerminal, TheExampleWritesExactlyIts152Bytes) {
  type_pass(example());
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(files(), std::vector<std::string>{"NightOw.txt"});
  EXPECT_EQ(contents("NightOw.txt"),
            "0992,Night Owl BBS,Pat Sample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
            "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO,1:105/1,,,Local Node");
  EXPECT_NE(s_->output().find("Application file: NightOw.txt (152 bytes)"), std::string::npos);
}

TEST_F(FormInTerminal, EveryAnswerEmptyWithHubType1Gives33Bytes) {
  type_pass(empty_answers());
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(contents(",.txt"), "0992,,,,,,,,,,,,,,,,,,,,Local HUB");
}

TEST_F(FormInTerminal, EveryAnswerAtItsLongestWithHubType2Gives412Bytes) {
  Answers a = longest_answers();
  type_pass(a);
  EXPECT_EQ(confirm_and_exit(), 0);
  std::string expected = "0992,";
  for (const std::string& t : a.text) expected += t + ",";
  expected += "Local Node";
  ASSERT_EQ(expected.size(), 412u);
  EXPECT_EQ(contents("aaaaaaaa.txt"), expected);
}

TEST_F(FormInTerminal, ANoAndASecondPassLeaveOnlyTheSecondPassAnswers) {
  Answers first = example();
  type_pass(first);
  s_->send("n");
  Answers second = empty_answers();
  second.text[0] = "Night Owl BBS";
  second.text[1] = "Second Sysop";
  type_pass(second, false);
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(contents("NightOw.txt"), "0992,Night Owl BBS,Second Sysop,,,,,,,,,,,,,,,,,,Local HUB");
}

// Keypad Enter through tmux on an entry without keypad mode is a line feed: it ends each answer as
// Enter does. A comma typed in an answer is refused, so the line keeps its 21 fields.
TEST_F(FormInTerminal, LineFeedsEndTheAnswersAndTypedCommasStayOutOfTheLine) {
  Answers a = example();
  a.text[15] = "FIDO, PCRelay";
  type_pass(a, true, "\n");
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(contents("NightOw.txt"),
            "0992,Night Owl BBS,Pat Sample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
            "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO PCRelay,1:105/1,,,Local Node");
}

TEST_F(FormInTerminal, ABoardNameWithAPathSeparatorWritesTheFileInTheDirectory) {
  std::filesystem::create_directory(dir_.path() / "a");
  Answers a = empty_answers();
  a.text[0] = "a/b";
  type_pass(a);
  EXPECT_EQ(confirm_and_exit(), 0);
  std::vector<std::string> names = files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a_b,.txt"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "a"));
  EXPECT_EQ(contents("a_b,.txt"), "0992,a/b,,,,,,,,,,,,,,,,,,,Local HUB");
}

// An application file that cannot be written loses no answers: once the terminal is back, one
// line names the file and the cause, and where the answers are kept, or shows their line.
struct UnwrittenCase {
  const char* name;
  bool recovery_directory;  // whether $TMPDIR is a directory a file can be made in
  const char* cause;
};

class UnwrittenFileTest : public FormInTerminal,
                          public ::testing::WithParamInterface<UnwrittenCase> {
 protected:
  Program program() const override {
    return {.argv = {APPGEN_EXECUTABLE},
            .cwd = dir_.path(),
            .env = {{"TMPDIR", (dir_.path() / "kept").string()}}};
  }
};

TEST_P(UnwrittenFileTest, KeepsTheAnswersAndNamesTheFileAndTheCause) {
  std::filesystem::create_directory(dir_.path() / "NightOw.txt");  // in the way
  if (GetParam().recovery_directory) std::filesystem::create_directory(dir_.path() / "kept");
  type_pass(example());
  s_->send("y");
  auto status = s_->wait_exit();
  ASSERT_TRUE(status && status->exited) << screen();
  EXPECT_EQ(status->code, 1);
  const std::string out = s_->output();
  const std::string told = "appgen: the application file NightOw.txt could not be written (" +
                           std::string(GetParam().cause) + "); ";
  const std::size_t at = out.find(told);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("Error opening application file."), std::string::npos) << out;
  const std::string rest = out.substr(at + told.size(), out.find('\r', at) - at - told.size());
  if (!GetParam().recovery_directory) {
    EXPECT_EQ(rest, "its line, with the answers: " + example_line());
    return;
  }
  const std::string kept_in = "the answers are kept in " + (dir_.path() / "kept").string() + "/";
  ASSERT_EQ(rest.substr(0, kept_in.size()), kept_in) << rest;
  const std::string kept_name = rest.substr(kept_in.size());
  EXPECT_EQ(kept_name.substr(0, 8), "NightOw-");
  EXPECT_EQ(dir_.contents("kept/" + kept_name), example_line());
}

INSTANTIATE_TEST_SUITE_P(Where, UnwrittenFileTest,
                         ::testing::Values(UnwrittenCase{"InARecoveryFile", true, "Is a directory"},
                                           UnwrittenCase{"OnStandardError", false,
                                                         "Is a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal that comes while the write fails, or right after it failed, ends the program only once
// the answers are in their recovery file and the line says so: the disk's failure and the signal
// are made by file_fault_shim, preloaded.
struct SignalCase {
  const char* name;
  int signal;
  const char* at;  // the call in which it comes
};

class SignalAtAFailingWriteTest : public FormInTerminal,
                                  public ::testing::WithParamInterface<SignalCase> {
 protected:
  Program program() const override {
    return {.argv = {APPGEN_EXECUTABLE},
            .cwd = dir_.path(),
            .env = {{"LD_PRELOAD", FILE_FAULT_SHIM},
                    // The sanitizers' runtime is loaded after the shim in a sanitizer build.
                    {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                    {"APPGEN_TEST_SIGNAL", std::to_string(GetParam().signal)},
                    {"APPGEN_TEST_SIGNAL_AT", GetParam().at},
                    {"TMPDIR", (dir_.path() / "kept").string()}}};
  }
};

TEST_P(SignalAtAFailingWriteTest, KeepsTheAnswersBeforeTheSignalEndsTheProgram) {
  std::filesystem::create_directory(dir_.path() / "kept");
  type_pass(example());
  s_->send("y");
  auto status = s_->wait_exit();
  ASSERT_TRUE(status) << screen();
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, GetParam().signal);
  const std::string out = s_->output();
  EXPECT_NE(out.find("Error writing application file."), std::string::npos) << out;
  const std::string told =
      "appgen: the application file NightOw.txt could not be written (Input/output error); "
      "the answers are kept in " +
      (dir_.path() / "kept").string() + "/";
  const std::size_t at = out.find(told);
  ASSERT_NE(at, std::string::npos) << out;
  const std::size_t name_at = at + told.size();
  const std::string kept_name = out.substr(name_at, out.find('\r', name_at) - name_at);
  EXPECT_EQ(dir_.contents("kept/" + kept_name), example_line());
  EXPECT_EQ(files(), std::vector<std::string>{"kept"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtAFailingWriteTest,
                         ::testing::Values(SignalCase{"TermDuringTheWrite", SIGTERM, "fsync"},
                                           SignalCase{"HangUpDuringTheWrite", SIGHUP, "fsync"},
                                           SignalCase{"TermAfterTheFailedWrite", SIGTERM,
                                                      "unlink"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Past the file size limit the write fails as any failed write does, instead of the program
// being killed: status 1, the earlier file whole.
class FileSizeLimitTest : public FormInTerminal {
 protected:
  Program program() const override {
    return {.argv = {"/bin/sh", "-c", "ulimit -f 0; exec \"$1\"", "sh", APPGEN_EXECUTABLE},
            .cwd = dir_.path()};
  }
};

TEST_F(FileSizeLimitTest, AWriteTooLargeFailsWithStatus1AndLeavesTheEarlierFileWhole) {
  std::ofstream(dir_.path() / "NightOw.txt") << "earlier";
  type_pass(example());
  s_->send("y");
  auto status = s_->wait_exit();
  ASSERT_TRUE(status && status->exited) << "ended by signal " << (status ? status->signal : 0);
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(s_->output().find("Error writing application file."), std::string::npos);
  EXPECT_NE(s_->output().find("could not be written (File too large)"), std::string::npos)
      << s_->output();
  EXPECT_EQ(contents("NightOw.txt"), "earlier");
  EXPECT_EQ(files(), std::vector<std::string>{"NightOw.txt"});
}

// The closing line names the file as it is on disk, in the terminal's characters, with its size.
struct ClosingLineCase {
  const char* label;
  std::string typed_board_name;  // as the terminal sends it (UTF-8)
  std::string name_on_disk;
  std::string closing_line;
};

class ClosingLineTest : public FormInTerminal,
                        public ::testing::WithParamInterface<ClosingLineCase> {};

TEST_P(ClosingLineTest, NamesTheFileOnDiskAndItsSize) {
  Answers a = empty_answers();
  a.text[0] = GetParam().typed_board_name;
  type_pass(a);
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(files(), std::vector<std::string>{GetParam().name_on_disk});
  EXPECT_NE(s_->output().find(GetParam().closing_line), std::string::npos) << s_->output();
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClosingLineTest,
    ::testing::Values(ClosingLineCase{"Accented", "Caf\xC3\xA9", "Caf\xC3\xA9,.txt",
                                      "Application file: Caf\xC3\xA9,.txt (37 bytes)"},
                      ClosingLineCase{"Separator", "OS/2 Hub", "OS_2Hub.txt",
                                      "Application file: OS_2Hub.txt (41 bytes)"}),
    [](const auto& info) { return std::string(info.param.label); });

// Standard output sent to a file: the form runs on the controlling terminal all the same, and
// the closing line goes to the file.
class FormWithOutputToAFile : public FormInTerminal {
 protected:
  Program program() const override {
    return {.argv = {"/bin/sh", "-c", "exec \"$1\" >closing.log", "sh", APPGEN_EXECUTABLE},
            .cwd = dir_.path()};
  }
};

TEST_F(FormWithOutputToAFile, RunsOnTheTerminalAndTheClosingLineGoesToTheFile) {
  type_pass(example());
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(contents("closing.log"), "Application file: NightOw.txt (152 bytes)\n");
  EXPECT_EQ(contents("NightOw.txt").size(), 152u);
  EXPECT_EQ(s_->output().find("Application file:"), std::string::npos);
}

// Another user on the operator's terminal (su, setpriv, runuser): the device belongs to the
// login user and cannot be opened anew, so the form runs on the descriptors it was given.
class FormAsAnotherUser : public FormInTerminal {
 protected:
  FormAsAnotherUser() { give_to_ordinary_user(dir_.path()); }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the program as another user";
    FormInTerminal::SetUp();
  }
  Program program() const override {
    return {.argv = {program_.path()}, .cwd = dir_.path(), .user = static_cast<int>(kOrdinaryId)};
  }

  terminaltest::ProgramCopy program_{APPGEN_EXECUTABLE};
};

TEST_F(FormAsAnotherUser, RunsOnTheInheritedTerminalAndWritesTheFile) {
  type_pass(example());
  EXPECT_EQ(confirm_and_exit(), 0);
  EXPECT_EQ(contents("NightOw.txt").size(), 152u);
  EXPECT_TRUE(ptytest::same_modes(s_->modes(), s_->modes_at_start()));
}

}  // namespace
