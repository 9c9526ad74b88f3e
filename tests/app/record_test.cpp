/*
 * Checks how the answers in info become the one-line application file, and how its name is made
 * from the board's name. Most tests set members of info directly, call write() and read the file
 * back from the virtual console's directory. The line holds 0992, nineteen answers and the hub,
 * joined by twenty commas, and an empty answer keeps its place between them. The remaining tests
 * call clearstruct, or comma and getbbsname, on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/app/form_fixture.h"
#include "tests/case_name.h"

namespace {

class RecordTest : public FormTest {
 protected:
  // Writes the application file as the closing steps do, with a key for the final wait.
  void write() {
    // The key has to be queued before the call, since write_application does its waiting inside
    // it.
    vc.type(" ");
    app::write_application(form);
  }

  // CoSysop, FaxNum, BBS2Num, RelayAdd and InterAdd stay empty, so the expected line shows
  // adjacent commas at their places.
  void fill_example() {
    set(info.BBSName, "Night Owl BBS");
    set(info.Sysop, "Pat Sample");
    set(info.Address, "12 Harbor Road");
    set(info.City, "Port Elm");
    set(info.State, "OR");
    set(info.Zip, "97000");
    set(info.PhoneNum, "503-555-0100");
    set(info.BBS1Num, "503-555-0101");
    set(info.ModemSpeed, "9600");
    set(info.Hours, "24 hours");
    set(info.BBSSoft, "MyBoard 3");
    set(info.MailSoft, "MyTosser 2");
    set(info.NetsEcho, "FIDO");
    set(info.FidoAdd, "1:105/1");
    set(info.HUB, "Local Node");
  }
};

TEST_F(RecordTest, TheExampleGivesExactlyItsLine) {
  fill_example();
  write();
  // The first eight characters are "Night Ow"; without the blank they give NightOw.
  EXPECT_EQ(vc.file_contents("NightOw.txt"),
            "0992,Night Owl BBS,Pat Sample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
            "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO,1:105/1,,,Local Node");
  EXPECT_EQ(vc.file_contents("NightOw.txt").size(), 152u);
  EXPECT_EQ(vc.files(), std::vector<std::string>{"NightOw.txt"});
  EXPECT_EQ(form.exit_status, 0);
}

TEST_F(RecordTest, EveryAnswerEmptyWithALocalHubGives33Bytes) {
  set(info.HUB, "Local HUB");
  // The 33 bytes are 4 for 0992, 20 commas and 9 for Local HUB.
  write();
  EXPECT_EQ(vc.file_contents(",.txt"), "0992,,,,,,,,,,,,,,,,,,,,Local HUB");
}

TEST_F(RecordTest, EveryAnswerAtItsLongestWithALocalNodeGives412Bytes) {
  // Each answer filled to its longest entry with a letter of its own.
  char letter = 'a';
  // The array is taken by reference so that sizeof gives the member's full size. Two bytes stay
  // free, for the terminator and for the comma that follows the answer.
  auto fill = [&letter](auto& member) {
    std::string text(sizeof member - 2, letter++);
    std::strcpy(member, text.c_str());
  };
  // The comma operator runs these calls from left to right, so the letters follow the order of the
  // fields in the line: a for BBSName up to s for InterAdd.
  fill(info.BBSName), fill(info.Sysop), fill(info.CoSysop), fill(info.Address), fill(info.City);
  fill(info.State), fill(info.Zip), fill(info.PhoneNum), fill(info.FaxNum), fill(info.BBS1Num);
  fill(info.BBS2Num), fill(info.ModemSpeed), fill(info.Hours), fill(info.BBSSoft);
  fill(info.MailSoft), fill(info.NetsEcho), fill(info.FidoAdd), fill(info.RelayAdd);
  fill(info.InterAdd);
  set(info.HUB, "Local Node");
  write();
  std::string line = vc.file_contents("aaaaaaaa.txt");
  // The 412 bytes are 4 for 0992, 20 commas, 10 for Local Node and 378 letters.
  EXPECT_EQ(line.size(), 412u);
  // The letters n and o belong to BBSSoft and MailSoft, the 14th and 15th filled; each must arrive
  // with all 20 characters, neither cut nor run into its neighbour.
  EXPECT_NE(line.find("," + std::string(20, 'n') + "," + std::string(20, 'o') + ","),
            std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 11), ",Local Node");
}

TEST_F(RecordTest, ALineFeedInAnAnswerReachesTheFileAsCarriageReturnAndLineFeed) {
  set(info.BBSName, "Board");
  set(info.Sysop, "Pat\nSample");
  set(info.HUB, "Local HUB");
  write();
  EXPECT_EQ(vc.file_contents("Board,.txt").substr(0, 23), "0992,Board,Pat\r\nSample,");
}

TEST_F(RecordTest, AnExistingFileIsReplacedByTheNewLine) {
  // The old content is longer than the new line of 41 bytes, so a file that was not truncated
  // would show its tail. The temporary stream closes at the end of this statement, before write()
  // opens the same file.
  std::ofstream(vc.directory() / "Starbase.txt") << std::string(500, 'x');
  set(info.BBSName, "Starbase");
  set(info.HUB, "Local HUB");
  write();
  EXPECT_EQ(vc.file_contents("Starbase.txt"), "0992,Starbase,,,,,,,,,,,,,,,,,,,Local HUB");
}

// Each member's first byte becomes the terminator; nothing else in the record is written.
TEST_F(RecordTest, ClearstructEmptiesEveryMember) {
  // With every byte set to x beforehand, each zero found later must have been written by
  // clearstruct.
  std::memset(&info, 'x', sizeof info);
  app::clearstruct(form);
  const char* members[] = {
      info.AppDate,    info.BBSName,  info.Sysop,    info.CoSysop,  info.Address,  info.City,
      info.State,      info.Zip,      info.PhoneNum, info.FaxNum,   info.BBS1Num,  info.BBS2Num,
      info.ModemSpeed, info.Hours,    info.BBSSoft,  info.MailSoft, info.NetsEcho, info.FidoAdd,
      info.RelayAdd,   info.InterAdd, info.HUB,
  };
  for (std::size_t i = 0; i < std::size(members); ++i) {
    EXPECT_EQ(members[i][0], '\0') << "member " << i + 1;
    EXPECT_EQ(members[i][1], 'x') << "member " << i + 1;
  }
  const char* bytes = reinterpret_cast<const char*>(&info);
  // One zero for each of the 21 members over the whole record, so a write past a first byte is
  // caught wherever it lands.
  EXPECT_EQ(std::count(bytes, bytes + sizeof info, '\0'), 21);
}

struct NameCase {
  const char* typed;
  const char* file;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }
};

class BoardNameTest : public FormTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(BoardNameTest, FileNameIsTheFirstEightCharactersWithoutBlanks) {
  set(info.BBSName, GetParam().typed);
  // comma has to run before getbbsname, because its comma counts among the eight characters:
  // Dragons has seven and gives "Dragons,", while Starbase fills all eight and shows none.
  app::comma(form);
  app::getbbsname(form);
  EXPECT_STREQ(form.file2, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Table, BoardNameTest,
                         ::testing::Values(NameCase{"Night Owl BBS", "NightOw.txt"},
                                           NameCase{"Starbase", "Starbase.txt"},
                                           NameCase{"Dragons", "Dragons,.txt"},
                                           NameCase{"ABC", "ABC,.txt"}, NameCase{"", ",.txt"},
                                           NameCase{"  Alpha One", "Alpha.txt"},
                                           NameCase{"abcdefghijklmnopqrstuvwxyz", "abcdefgh.txt"}),
                         [](const auto& info) { return case_name(info.param.typed); });

}  // namespace
