// The system's steps under the application file and the recovery file on a POSIX system: their
// order, each one failing, and what may stand at the name meanwhile (a link, a FIFO, a file that
// appeared), by the virtual console's file faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/conio.h"
#include "platform/file/file_faults.h"
#include "platform/file/file_text.h"
#include "tests/console_fixture.h"

namespace {

using platform::FileStep;

class FileStepTest : public ConsoleTest {
 protected:
  std::filesystem::path at(const std::string& name) const { return vc.directory() / name; }
  void make_file(const std::string& name, const char* text) { std::ofstream(at(name)) << text; }

  // Writes text to name; 0 when kept, else errno as the close left it.
  int replace_file(const char* name, const char* text) {
    con::File* f = con::fopen(name, "w");
    if (f == nullptr) return errno;
    con::fwrite(text, std::strlen(text), 1, f);
    return con::fclose(f) == 0 ? 0 : errno;
  }
};

// The data is on disk before its file takes the name, and the directory after, so that a crash
// at any point leaves the earlier file or the new one whole.
TEST_F(FileStepTest, TheDataIsSyncedBeforeTheRenameAndTheDirectoryAfterIt) {
  make_file("a.txt", "old");
  ASSERT_EQ(replace_file("a.txt", "new"), 0);
  const std::vector<FileStep>& steps = platform::file_steps(vc);
  const auto sync = std::find(steps.begin(), steps.end(), FileStep::sync);
  ASSERT_NE(sync, steps.end());
  EXPECT_EQ(std::vector<FileStep>(sync, steps.end()),
            (std::vector<FileStep>{FileStep::sync, FileStep::close_written, FileStep::rename,
                                   FileStep::sync_directory}));
  EXPECT_EQ(vc.file_contents("a.txt"), "new");
}

struct StepFault {
  const char* name;
  FileStep step;
  int error;
};

// Each failing step leaves the earlier file whole and no temporary file, and reports its own
// cause: a close tells of writes that failed only then (NFS, a quota), not of an earlier errno.
TEST_F(FileStepTest, AFailingStepLeavesTheEarlierFileWholeAndReportsItsOwnCause) {
  for (const StepFault& c : {StepFault{"sync", FileStep::sync, EIO},
                             StepFault{"close quota", FileStep::close_written, EDQUOT},
                             StepFault{"close full", FileStep::close_written, ENOSPC}}) {
    make_file("a.txt", "old");
    platform::fail_file_step(vc, c.step, c.error);
    errno = ENOENT;  // what a lookup before the close could have left
    EXPECT_EQ(replace_file("a.txt", "new"), c.error) << c.name;
    EXPECT_EQ(vc.file_contents("a.txt"), "old") << c.name;
    EXPECT_EQ(vc.files(), std::vector<std::string>{"a.txt"}) << c.name;
  }
}

// The rename is on disk only once the directory is, but the answers are whole either way: a
// directory that cannot be synced is no failure.
TEST_F(FileStepTest, ADirectoryThatCannotBeSyncedStillKeepsTheFile) {
  platform::fail_file_step(vc, FileStep::sync_directory);
  EXPECT_EQ(replace_file("a.txt", "new"), 0);
  EXPECT_EQ(vc.file_contents("a.txt"), "new");
}

// A new file whose rename fails is not written in place, even over a file that appeared at the
// name meanwhile: that one was never the user's to replace.
TEST_F(FileStepTest, ARefusedRenameOfANewFileWritesNothingInPlace) {
  platform::at_file_step(vc, [this](FileStep step) {
    if (step == FileStep::rename) make_file("a.txt", "appeared");
  });
  platform::fail_file_step(vc, FileStep::rename, EPERM);
  EXPECT_EQ(replace_file("a.txt", "new"), EPERM);
  EXPECT_EQ(vc.file_contents("a.txt"), "appeared");
  EXPECT_EQ(vc.files(), std::vector<std::string>{"a.txt"});
}

// Where the rename is refused (as a sticky directory refuses it for another user's name) the
// earlier file is written in place, but never through a link put at the name: it could lead to
// any file the user may write.
TEST_F(FileStepTest, TheWriteInPlaceNeverFollowsALinkAtTheName) {
  std::filesystem::create_directory(at("elsewhere"));
  make_file("elsewhere/target.txt", "the target's own");
  std::filesystem::create_symlink(at("elsewhere/target.txt"), at("a.txt"));
  platform::fail_file_step(vc, FileStep::rename, EPERM);
  EXPECT_EQ(replace_file("a.txt", "new"), ELOOP);
  EXPECT_EQ(vc.file_contents("elsewhere/target.txt"), "the target's own");
  EXPECT_TRUE(std::filesystem::is_symlink(at("a.txt")));
}

// Mode "wx" takes a name only while nothing stands under it: a file or a link there (to nowhere
// too) refuses the open; a file that took the name while the text was written refuses the close,
// that file left as it is and no temporary file left behind.
TEST_F(FileStepTest, ANewFileOnlyNeverTakesTheNameFromAnything) {
  make_file("file.txt", "another caller's");
  std::filesystem::create_symlink(at("nowhere"), at("link.txt"));
  for (const char* name : {"file.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(con::fopen(name, "wx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_FALSE(std::filesystem::exists(at("nowhere")));

  con::File* f = con::fopen("late.txt", "wx");
  ASSERT_NE(f, nullptr);
  make_file("late.txt", "came first");
  con::fwrite("mine", 4, 1, f);
  EXPECT_EQ(con::fclose(f), EOF);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(vc.file_contents("late.txt"), "came first");

  EXPECT_EQ(replace_file("free.txt", "mine"), 0);
  f = con::fopen("new.txt", "wx");
  ASSERT_NE(f, nullptr);
  con::fwrite("mine", 4, 1, f);
  EXPECT_EQ(con::fclose(f), 0);
  EXPECT_EQ(vc.file_contents("new.txt"), "mine");
  std::vector<std::string> files = vc.files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<std::string>{"file.txt", "free.txt", "late.txt", "link.txt", "new.txt"}));
}

// body's result in a child process, or -1 when it did not end by itself within 10 s (a wait
// that never ends).
int in_child_within_seconds(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct SwappedIn {
  const char* name;
  bool reader;  // whether a reader holds the FIFO open
  int cause;
};

// A FIFO swapped in for the earlier file once the temporary file is there, the rename refused:
// the open in place waits for no reader and writes nothing into one; the failure gives its cause
// at once.
TEST_F(FileStepTest, AFifoSwappedInAtTheNameIsNeitherWaitedForNorWritten) {
  for (const SwappedIn& c :
       {SwappedIn{"no reader", false, ENXIO}, SwappedIn{"a reader", true, EINVAL}}) {
    make_file("a.txt", "old");
    const int result = in_child_within_seconds([&] {
      int reader = -1;
      platform::at_file_step(vc, [&](FileStep step) {
        if (step != FileStep::rename) return;
        std::filesystem::remove(at("a.txt"));
        if (::mkfifo(at("a.txt").c_str(), 0666) != 0) return;
        if (c.reader) reader = ::open(at("a.txt").c_str(), O_RDONLY | O_NONBLOCK);
      });
      platform::fail_file_step(vc, FileStep::rename, EPERM);
      const bool told = replace_file("a.txt", "new") == c.cause;
      char byte = 0;
      const bool nothing_written = !c.reader || (reader >= 0 && ::read(reader, &byte, 1) <= 0);
      return (told ? 1 : 0) | (nothing_written ? 2 : 0);
    });
    EXPECT_EQ(result, 3) << c.name;
    std::filesystem::remove(at("a.txt"));
  }
}

// A FIFO standing at the name from the start is refused with its cause, nothing opened.
TEST_F(FileStepTest, AFifoAtTheNameIsRefusedAtTheOpen) {
  ASSERT_EQ(::mkfifo(at("a.txt").c_str(), 0666), 0);
  EXPECT_EQ(con::fopen("a.txt", "w"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

// A recovery file whose own writing fails is removed: part of the answers in a file that stays
// would be taken for all of them.
TEST_F(FileStepTest, ARecoveryFileThatCannotBeWrittenWholeIsRemoved) {
  RecoveryDirectory recovery;
  for (FileStep step : {FileStep::write, FileStep::sync, FileStep::close_written}) {
    platform::fail_file_step(vc, step);
    EXPECT_EQ(platform::keep_in_recovery_file("NightOw.txt", "0992,Night Owl BBS"), std::nullopt);
    EXPECT_EQ(recovery.files(), std::vector<std::string>{});
  }
  platform::clear_file_fault(vc);
  EXPECT_NE(platform::keep_in_recovery_file("NightOw.txt", "0992,Night Owl BBS"), std::nullopt);
  EXPECT_EQ(recovery.files().size(), 1u);
}

}  // namespace
