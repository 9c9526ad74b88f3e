// The application file on Windows: the names Windows gives another meaning, the name in UTF-16,
// and a read-only earlier file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/conio.h"
#include "platform/file/file_name.h"
#include "tests/console_fixture.h"

namespace {

using platform::file_name_on_disk;
using Names = std::vector<std::string>;

class WindowsFileTest : public ConsoleTest {
 protected:
  bool write_file(const char* name, const char* text) {
    con::File* f = con::fopen(name, "w");
    if (f == nullptr) return false;
    con::fwrite(text, std::strlen(text), 1, f);
    return con::fclose(f) == 0;
  }
};

TEST_F(WindowsFileTest, DeviceNamesAreRefusedWithAnyExtensionOrCase) {
  for (const char* device : {"CON", "con.txt", "PRN.txt", "aux", "NUL.TXT", "Nul.tar.gz",
                             "COM1.txt", "com9", "LPT1.txt", "lpt9.x", "CON .txt"}) {
    EXPECT_EQ(file_name_on_disk(device), std::nullopt) << device;
    EXPECT_EQ(con::fopen(device, "w"), nullptr) << device;
  }
  EXPECT_EQ(vc.files(), Names{});
}

TEST_F(WindowsFileTest, NamesLikeDevicesButNotOneAreFiles) {
  for (const char* name : {"CONS.txt", "COM0.txt", "COM10.txt", "LPT.txt", "xNUL.txt", "ACON.txt"})
    EXPECT_TRUE(write_file(name, "x")) << name;
  EXPECT_EQ(vc.files().size(), 6u);
}

TEST_F(WindowsFileTest, BackslashColonAndSlashBecomeUnderscoresAndTheFileStaysHere) {
  struct Case {
    const char* cp437;
    const char* on_disk;
  };
  for (Case c :
       {Case{"a\\b.txt", "a_b.txt"}, Case{"C:x.txt", "C_x.txt"}, Case{"..\\up.txt", ".._up.txt"},
        Case{"\\\\h\\s.txt", "__h_s.txt"}, Case{"OS/2.txt", "OS_2.txt"}}) {
    EXPECT_EQ(file_name_on_disk(c.cp437), std::optional<std::string>(c.on_disk)) << c.cp437;
    ASSERT_TRUE(write_file(c.cp437, c.cp437)) << c.cp437;
    EXPECT_EQ(vc.file_contents(c.on_disk), c.cp437);
  }
  EXPECT_EQ(vc.files().size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(vc.directory().parent_path() / "up.txt"));
}

// Windows refuses these in any file name, and takes '?' and '*' as wildcards: a board named with
// one still gets its file.
TEST_F(WindowsFileTest, CharactersWindowsRefusesInNamesBecomeUnderscores) {
  for (const char* name : {"Why?,.txt", "All*,.txt", "\"Q\",.txt", "<BBS>,.txt", "A|B,.txt"}) {
    std::optional<std::string> on_disk = file_name_on_disk(name);
    ASSERT_TRUE(on_disk) << name;
    EXPECT_EQ(on_disk->find_first_of("?*\"<>|"), std::string::npos) << *on_disk;
    ASSERT_TRUE(write_file(name, "x")) << name;
    EXPECT_EQ(vc.file_contents(*on_disk), "x") << *on_disk;
  }
  EXPECT_EQ(vc.files().size(), 5u);
}

// The glyphs of the code page 437 name, in UTF-16 on disk.
TEST_F(WindowsFileTest, TheNameOnDiskIsTheGlyphsInUtf16) {
  ASSERT_TRUE(write_file("Caf\x82\x01.txt", "x"));
  const std::filesystem::path wide = vc.directory() / L"Caf\u00e9\u263a.txt";
  EXPECT_TRUE(std::filesystem::exists(wide));
  EXPECT_EQ(std::filesystem::file_size(wide), 1u);
}

TEST_F(WindowsFileTest, AReadOnlyFileRefusesTheOpenAndStaysWhole) {
  const std::filesystem::path path = vc.directory() / "a.txt";
  std::ofstream(path) << "protected";
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(con::fopen("a.txt", "w"), nullptr);
  EXPECT_TRUE(write_file("b.txt", "b"));
  EXPECT_EQ(vc.file_contents("a.txt"), "protected");
  EXPECT_EQ(vc.files(), (Names{"a.txt", "b.txt"}));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The replacement is one move over the earlier file, which an open reader keeps whole.
TEST_F(WindowsFileTest, ReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
  std::ofstream(vc.directory() / "a.txt") << "earlier";
  con::File* f = con::fopen("a.txt", "w");
  ASSERT_NE(f, nullptr);
  con::fwrite("new\n", 4, 1, f);
  EXPECT_EQ(vc.file_contents("a.txt"), "earlier");
  EXPECT_EQ(vc.files().size(), 2u);  // the earlier file and the temporary one
  EXPECT_EQ(con::fclose(f), 0);
  EXPECT_EQ(vc.file_contents("a.txt"), "new\r\n");
  EXPECT_EQ(vc.files(), Names{"a.txt"});
}

}  // namespace
