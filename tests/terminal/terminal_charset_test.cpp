// A terminal that takes no UTF-8: the question whether it does, asked of a fake terminal over
// pipes, and the conversion of the screen's characters, of typed ones, and of the file's name and
// the printed lines in a locale of that character set.
#include "platform/terminal/terminal_charset.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>

#include "platform/charset/locale_charset.h"
#include "platform/file/file_name.h"

namespace {

using namespace std::chrono_literals;
using platform::TerminalCharset;
using platform::Utf8Answer;

std::string read_all(int fd) {
  std::string bytes;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  return bytes;
}

struct AskCase {
  const char* name;
  std::string reply;  // what the terminal has sent by the time it is asked
  Utf8Answer answer;
  std::string typed;  // what of it is kept for the console: all but the report
};

class AskWhetherUtf8Test : public ::testing::TestWithParam<AskCase> {};

// The reply may come among keys typed meanwhile, which are kept.
TEST_P(AskWhetherUtf8Test, TheCursorsColumnSaysAndTheKeysAroundItAreKept) {
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe2(input, O_NONBLOCK), 0);
  ASSERT_EQ(::pipe2(output, O_NONBLOCK), 0);
  const std::string& reply = GetParam().reply;
  ASSERT_EQ(::write(input[1], reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  std::string typed = "x";
  EXPECT_EQ(platform::ask_whether_utf8(input[0], output[1], 200ms, typed), GetParam().answer);
  EXPECT_EQ(typed, "x" + GetParam().typed);
  EXPECT_EQ(read_all(output[0]), "\r\xc3\xa9\x1b[6n\r  \r") << "asked and blanked";
  for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AskWhetherUtf8Test,
    ::testing::Values(
        AskCase{"OneColumnIsUtf8", "\x1b[12;2R", Utf8Answer::kUtf8, ""},
        AskCase{"TwoColumnsIsNot", "\x1b[12;3R", Utf8Answer::kNotUtf8, ""},
        AskCase{"AfterAKey", "a\x1b[1;3R", Utf8Answer::kNotUtf8, "a"},
        AskCase{"AmongKeys", "ab\x1b[1;2R\x1b[Ac\r", Utf8Answer::kUtf8, "ab\x1b[Ac\r"},
        AskCase{"NoReplyWithinTheLimit", "", Utf8Answer::kNoAnswer, ""},
        AskCase{"AnotherSequenceIsNoReply", "\x1b[A", Utf8Answer::kNoAnswer, "\x1b[A"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
  const char* name;
  const char* codeset;
  std::string utf8;
  std::string expected;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Transliterated in the locale the program sets for itself.
TEST_P(EncodeTest, DrawsWithTheCharacterSetOrItsStandIns) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  TerminalCharset charset(GetParam().codeset);
  EXPECT_EQ(charset.encode(GetParam().utf8), GetParam().expected);
  std::setlocale(LC_CTYPE, before.c_str());
}

INSTANTIATE_TEST_SUITE_P(Screens, EncodeTest,
                         ::testing::Values(EncodeCase{"Latin9HasTheLetters", "ISO-8859-15",
                                                      "\x1b[1;1H"
                                                      "caf\u00e9 \u00fc",
                                                      "\x1b[1;1H"
                                                      "caf\xe9 \xfc"},
                                           EncodeCase{"Latin9LacksTheBoxLines", "ISO-8859-15",
                                                      "\u2554\u2550\u2557\u2551\u2591", "+-+|#"},
                                           EncodeCase{"TheTabAndEscGlyphs", "ISO-8859-15",
                                                      "\u25cb\u2190", "o<"},
                                           EncodeCase{"AsciiTransliterates", "ANSI_X3.4-1968",
                                                      "\u00e9\u00c4\u2190\u00bd", "eA<?"},
                                           EncodeCase{"AByteThatIsNoUtf8StaysAsItIs", "ISO-8859-15",
                                                      "\x9b"
                                                      "1m",
                                                      "\x9b"
                                                      "1m"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A letter typed comes as UTF-8; a byte that is no character of the set as U+FFFD, which the
// console refuses; a character cut off waits for the rest.
TEST(DecodeTest, TypedLettersComeAsUtf8) {
  TerminalCharset latin9("ISO-8859-15");
  EXPECT_EQ(latin9.decode("a\xe9\xa4"), "a\u00e9\u20ac");
  TerminalCharset ascii("ANSI_X3.4-1968");
  EXPECT_EQ(ascii.decode("a\xe9z"), "a\ufffdz");
  TerminalCharset euc("EUC-JP");
  EXPECT_EQ(euc.decode("\xa4"), "");
  EXPECT_EQ(euc.decode("\xa2"), "\u3042");
}

struct NameCase {
  const char* name;
  const char* codeset;
  std::string cp437;                   // the name the form gives
  std::optional<std::string> on_disk;  // in the locale's character set
};

class LocaleNameTest : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override {
    before_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    platform::use_locale_charset(std::make_shared<TerminalCharset>(GetParam().codeset));
  }
  void TearDown() override {
    platform::use_locale_charset(nullptr);
    std::setlocale(LC_CTYPE, before_.c_str());
  }

  std::string before_;
};

// The glyphs as the screen has them in that set; a separator or a name no file can have shows
// only once converted (÷ is '/' and · is '.' in ASCII).
TEST_P(LocaleNameTest, TheNameOnDiskIsInTheLocalesCharacterSet) {
  EXPECT_EQ(platform::file_name_on_disk(GetParam().cp437), GetParam().on_disk);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleNameTest,
    ::testing::Values(
        NameCase{"Latin1HasTheLetters", "ISO-8859-1", "Z\x82\x81No\x89l,.txt",
                 "Z\xe9\xfcNo\xebl,.txt"},
        NameCase{"Latin1LacksTheTabsPictureAndTheBoxLines", "ISO-8859-1", "Owl\x09\xc9\xcd.txt",
                 "Owlo+-.txt"},
        NameCase{"Latin1SeparatorMapped", "ISO-8859-1", "AC/DC,.txt", "AC_DC,.txt"},
        NameCase{"AsciiTransliterates", "ANSI_X3.4-1968", "Caf\x82\xa4,.txt", "Cafen,.txt"},
        NameCase{"AsciiControlPicturesAsStandIns", "ANSI_X3.4-1968", "\x01\x09\x1b\x7f.txt",
                 "oo<^.txt"},
        NameCase{"AsciiDivisionSignIsNoSeparator", "ANSI_X3.4-1968",
                 "1\xf6"
                 "2,.txt",
                 "1_2,.txt"},
        NameCase{"AsciiDotsAreNoName", "ANSI_X3.4-1968", "\xfa\xfa", std::nullopt},
        NameCase{"EucJpHasTheGreek", "EUC-JP", "\xe0\xea.txt", "\xa6\xc1\xa6\xb8.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines printed (the answers when no recovery file could be kept) in the same set.
TEST(LocaleLineTest, Cp437TextInTheLocalesCharacterSet) {
  EXPECT_EQ(platform::cp437_in_locale_charset("Caf\x82\x09"), "Caf\u00e9\u25cb")
      << "UTF-8 by default";
  platform::use_locale_charset(std::make_shared<TerminalCharset>("ISO-8859-1"));
  EXPECT_EQ(platform::cp437_in_locale_charset("0992,Caf\x82\x09,\xb0"), "0992,Caf\xe9o,#");
  platform::use_locale_charset(nullptr);
}

// The terminal's character set: named outright, in any case and spelling iconv allows, or a
// BBS terminal type's code page 437, or the locale's.
TEST(ChooseCharsetTest, NamedOrByTheTerminalTypeOrTheLocales) {
  using Set = platform::CharsetChoice::Set;
  struct Case {
    const char* named;
    bool bbs;
    Set set;
    std::string codeset;
    bool said;
  };
  const Case cases[] = {
      {nullptr, false, Set::kFromLocale, "", false},
      {"", false, Set::kFromLocale, "", false},
      {nullptr, true, Set::kCp437, "", false},
      {"", true, Set::kCp437, "", false},
      {"cp437", false, Set::kCp437, "", true},
      {"CP437", false, Set::kCp437, "", true},
      {"IBM437", false, Set::kCp437, "", true},
      {"437", false, Set::kCp437, "", true},
      {"cp-437", false, Set::kCp437, "", true},
      {"utf-8", true, Set::kUtf8, "", true},
      {"UTF8", true, Set::kUtf8, "", true},
      {"ISO-8859-1", true, Set::kNamed, "ISO-8859-1", true},
      {"koi8-r", false, Set::kNamed, "koi8-r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named ? c.named : "(none)");
    std::optional<platform::CharsetChoice> choice = platform::choose_charset(c.named, c.bbs);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->set, c.set);
    EXPECT_EQ(choice->codeset, c.codeset);
    EXPECT_EQ(choice->said, c.said);
  }
  for (const char* unknown : {"no-such-set", "cp4370", "utf-9"})
    EXPECT_FALSE(platform::choose_charset(unknown, true)) << unknown;
}

}  // namespace
