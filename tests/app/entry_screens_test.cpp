#include "app/entry_screens.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kit/keys.h"
#include "tests/app/form_fixture.h"
#include "tests/kit/kit_fixture.h"

namespace {

using platform::Tone;

struct Field {
  const char* label;   // as the row shows it
  std::size_t member;  // where in the record (offsetof)
  int maxlen;
};

constexpr int kFirstRow = 6;  // 0-based: row 7

const std::vector<Field> kContactFields = {
    {"     BBS Name: ", offsetof(app::infoall, BBSName), 30},
    {"   Sysop Name: ", offsetof(app::infoall, Sysop), 30},
    {"Co-Sysop Name: ", offsetof(app::infoall, CoSysop), 30},
    {"  BBS Address: ", offsetof(app::infoall, Address), 30},
    {"         City: ", offsetof(app::infoall, City), 25},
    {"        State: ", offsetof(app::infoall, State), 2},
    {"      Zipcode: ", offsetof(app::infoall, Zip), 10},
};

const std::string kModemHint = "(i.e. 1200/2400/9600)";

const std::vector<Field> kSystemFields = {
    {"  Voice Phone Number: ", offsetof(app::infoall, PhoneNum), 14},
    {"          Fax Number: ", offsetof(app::infoall, FaxNum), 14},
    {"     Main BBS Number: ", offsetof(app::infoall, BBS1Num), 14},
    {"   Second BBS Number: ", offsetof(app::infoall, BBS2Num), 14},
    {"         Modem Speed: ", offsetof(app::infoall, ModemSpeed), 15},
    {"           BBS Hours: ", offsetof(app::infoall, Hours), 10},
    {"        BBS Software: ", offsetof(app::infoall, BBSSoft), 20},
    {"         Mail Tosser: ", offsetof(app::infoall, MailSoft), 20},
    {"Other NET's you ECHO: ", offsetof(app::infoall, NetsEcho), 55},
    {"        FIDO Address: ", offsetof(app::infoall, FidoAdd), 10},
    {"     PCRelay Address: ", offsetof(app::infoall, RelayAdd), 10},
    {"    Internet Address: ", offsetof(app::infoall, InterAdd), 25},
};

// The answers keep to their fields' limits ("OR" just fills the two characters of State), so
// typing them sounds no tone.
const std::vector<std::string> kContactExample = {
    "Night Owl BBS", "Pat Sample", "", "12 Harbor Road", "Port Elm", "OR", "97000"};
const std::vector<std::string> kSystemExample = {
    "503-555-0100", "",           "503-555-0101", "",        "9600", "24 hours",
    "MyBoard 3",    "MyTosser 2", "FIDO",         "1:105/1", "",     ""};

struct Screen {
  const char* name;
  void (*run)(app::Form&);
  const std::vector<Field>* fields;
  int prompt_row;  // 0-based
  friend void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
};

// The prompt follows two blank rows below the last field: 6 + 7 + 2 = 15 here and 6 + 12 + 2 = 20
// for the other screen.
const Screen kScreen2{"screen2", app::screen2, &kContactFields, 15};
const Screen kScreen3{"screen3", app::screen3, &kSystemFields, 20};

class EntryScreenTest : public FormTest {
 protected:
  // The answer the record holds for field.
  const char* answer_in(const Field& field) const {
    return reinterpret_cast<const char*>(&info) + field.member;
  }
  // Each answer with its Enter, then the key for the closing wait.
  void answer(const std::vector<std::string>& answers) {
    for (const std::string& a : answers) script_keys(vc, a + "{Enter}");
    vc.type(" ");
  }
  // The row of a field without its trailing blanks: its label, the answer, and the Modem Speed
  // hint from column 42 on.
  static std::string expected_row(const Field& field, const std::string& answer) {
    std::string row = field.label + answer;
    if (field.member == offsetof(app::infoall, ModemSpeed)) {
      row.resize(41, ' ');
      row += kModemHint;
    }
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  void expect_rows(const Screen& screen, const std::vector<std::string>& answers) {
    const auto& fields = *screen.fields;
    EXPECT_EQ(trimmed_row(4),
              std::string(12, ' ') + "**Please do not use comma's in any of your entries!!**");
    EXPECT_EQ(trimmed_row(5), "");
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(trimmed_row(kFirstRow + static_cast<int>(i)), expected_row(fields[i], answers[i]))
          << "field " << i + 1;
      EXPECT_EQ(answer_in(fields[i]), answers[i]) << "field " << i + 1;
    }
    for (int r = kFirstRow + static_cast<int>(fields.size()); r < 25; ++r)
      EXPECT_EQ(trimmed_row(r), r == screen.prompt_row ? "press any key..." : "") << "row " << r;
  }
  static std::vector<std::string> empty_answers(const Screen& screen) {
    return std::vector<std::string>(screen.fields->size());
  }
  static std::vector<std::string> full_answers(const Screen& screen) {
    std::vector<std::string> answers;
    char letter = 'a';
    for (const Field& f : *screen.fields) answers.emplace_back(f.maxlen, letter++);
    return answers;
  }
};

class EachEntryScreenTest : public EntryScreenTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(EachEntryScreenTest, EmptyAnswersLeaveTheLabelsAloneAndTheMembersEmpty) {
  const auto answers = empty_answers(GetParam());
  answer(answers);
  GetParam().run(form);
  expect_rows(GetParam(), answers);
  EXPECT_TRUE(vc.tones().empty());
  EXPECT_EQ(vc.keys_left(), 0u);
}

// Each field takes its longest entry and refuses one character more with the short tone.
TEST_P(EachEntryScreenTest, AFullFieldRefusesWithTheShortTone) {
  const auto answers = full_answers(GetParam());
  for (const std::string& a : answers) script_keys(vc, a + "+{Enter}");
  vc.type(" ");
  GetParam().run(form);
  expect_rows(GetParam(), answers);
  EXPECT_EQ(vc.tones(), std::vector<Tone>(answers.size(), Tone{500, 2}));
  EXPECT_EQ(vc.keys_left(), 0u);
}

TEST_P(EachEntryScreenTest, WaitsForAKeyBehindThePrompt) {
  for (std::size_t i = 0; i < GetParam().fields->size(); ++i) vc.press("Enter");
  EXPECT_THROW(GetParam().run(form), platform::ScriptExhausted);
  EXPECT_EQ(trimmed_row(GetParam().prompt_row), "press any key...");
  EXPECT_EQ(vc.cursor_row(), GetParam().prompt_row);
  EXPECT_EQ(vc.cursor_col(), 16);
}

TEST_P(EachEntryScreenTest, TheWaitTakesAnExtendedKeyWhole) {
  for (std::size_t i = 0; i < GetParam().fields->size(); ++i) vc.press("Enter");
  vc.press("F5").type("z");
  GetParam().run(form);
  EXPECT_EQ(vc.keys_left(), 1u);
}

// A Unix terminal's line feed is its Enter, and tmux sends one for keypad Enter when the keypad
// is not in application mode: in every field it ends the answer as Enter does, stored nowhere,
// with no tone, and the next field takes the keys that follow.
TEST_P(EachEntryScreenTest, ALineFeedEndsEveryAnswerAsEnterDoes) {
  std::vector<std::string> answers;
  for (std::size_t i = 0; i < GetParam().fields->size(); ++i) {
    answers.push_back(i % 2 == 0 ? "ab" : "");
    vc.type(answers.back());
    if (i % 2 == 0) {
      vc.press("Ctrl-Enter");
    } else {
      vc.key({36, 10});  // Ctrl-J
    }
  }
  vc.type(" ");
  GetParam().run(form);
  expect_rows(GetParam(), answers);
  EXPECT_TRUE(vc.tones().empty());
  EXPECT_EQ(vc.keys_left(), 0u);
}

// The application file must stay one line of 21 fields: in every field a comma and the
// end-of-file mark are refused like any other key the field refuses, and the answer goes on.
TEST_P(EachEntryScreenTest, ACommaAndTheEndOfFileMarkAreRefusedWithTheShortTone) {
  const std::size_t count = GetParam().fields->size();
  for (std::size_t i = 0; i < count; ++i) {
    vc.type("a,");
    vc.key({44, 26}).type("b");  // Ctrl-Z
    vc.press("Enter");
  }
  vc.type(" ");
  GetParam().run(form);
  expect_rows(GetParam(), std::vector<std::string>(count, "ab"));
  EXPECT_EQ(vc.tones(), std::vector<Tone>(2 * count, Tone{500, 2}));
  EXPECT_EQ(vc.keys_left(), 0u);
  EXPECT_EQ(kit::asc_exit, kit::default_asc_exit) << "the filter outlived the form's fields";
}

INSTANTIATE_TEST_SUITE_P(Screens, EachEntryScreenTest, ::testing::Values(kScreen2, kScreen3),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryScreenTest, Screen2ShowsItsAnswersFromColumn16) {
  answer(kContactExample);
  app::screen2(form);
  expect_rows(kScreen2, kContactExample);
  EXPECT_EQ(vc.cell(kFirstRow, 15).ch, 'N');
  EXPECT_EQ(vc.cell(kFirstRow, 14).ch, ' ');
}

TEST_F(EntryScreenTest, Screen3ShowsItsAnswersFromColumn23) {
  answer(kSystemExample);
  app::screen3(form);
  expect_rows(kScreen3, kSystemExample);
  EXPECT_EQ(vc.cell(kFirstRow, 22).ch, '5');
  EXPECT_EQ(vc.cell(kFirstRow, 21).ch, ' ');
  EXPECT_EQ(text_at(kFirstRow + 4, 41, 21), kModemHint);
}

TEST_F(EntryScreenTest, Screen2EmptiesTheRecordFirst) {
  set(info.AppDate, "0992,");
  set(info.BBSName, "Old Board");
  set(info.PhoneNum, "555-1234");
  set(info.HUB, "Local Node");
  answer(empty_answers(kScreen2));
  app::screen2(form);
  for (const char* member : {info.AppDate, info.BBSName, info.PhoneNum, info.NetsEcho, info.HUB})
    EXPECT_STREQ(member, "");
}

TEST_F(EntryScreenTest, ASecondPassShowsEveryFieldEmpty) {
  answer(kContactExample);
  app::screen2(form);
  answer(kSystemExample);
  app::screen3(form);
  answer(empty_answers(kScreen2));
  app::screen2(form);
  expect_rows(kScreen2, empty_answers(kScreen2));
  for (const Field& f : kSystemFields) EXPECT_STREQ(answer_in(f), "");
  answer(empty_answers(kScreen3));
  app::screen3(form);
  expect_rows(kScreen3, empty_answers(kScreen3));
}

TEST_F(EntryScreenTest, OnlyBackspaceErasesAndControlCharactersAreStored) {
  script_keys(vc, "ab{Up}{Down}{Del}{F1}{Left}{Ctrl-C}{Backspace}c{Tab}{Esc}{Enter}");
  answer(std::vector<std::string>(6));
  app::screen2(form);
  EXPECT_STREQ(info.BBSName, "ac\t\x1b");
  EXPECT_EQ(text_at(kFirstRow, 15, 5), "ac\t\x1b ");
  EXPECT_EQ(vc.tones(), std::vector<Tone>(6, Tone{500, 2}));
}

// The whole form on the virtual console: the welcome key, the answers of the entry screens and
// their keys, the hub type, the closing key, yes, and the key at the end.
TEST_F(EntryScreenTest, TheFormWritesTheTypedAnswers) {
  vc.type(" ");
  answer(kContactExample);
  answer(kSystemExample);
  script_keys(vc, "2{Enter} ");
  vc.type(" y ");
  EXPECT_EQ(app::run_form(form), 0);
  EXPECT_EQ(vc.keys_left(), 0u);
  EXPECT_EQ(vc.file_contents("NightOw.txt"),
            "0992,Night Owl BBS,Pat Sample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
            "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO,1:105/1,,,Local Node");
  EXPECT_TRUE(vc.tones().empty());
}

// Each no runs every entry screen again, not the welcome screen, from an emptied record; only
// the confirmed pass reaches the file, its date stamp with one comma.
class PassesAfterNoTest : public EntryScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(PassesAfterNoTest, TheFileHoldsOnlyTheConfirmedPass) {
  vc.type(" ");
  for (int pass = 0; pass < GetParam(); ++pass) {
    answer(std::vector<std::string>(7, "Old Board " + std::to_string(pass)));
    answer(std::vector<std::string>(12, "old"));
    script_keys(vc, "1{Enter} ");
    vc.type(" n");
  }
  answer(kContactExample);
  answer(kSystemExample);
  script_keys(vc, "2{Enter} ");
  vc.type(" y ");
  EXPECT_EQ(app::run_form(form), 0);
  EXPECT_EQ(vc.keys_left(), 0u);
  EXPECT_STREQ(info.AppDate, "0992,");
  EXPECT_EQ(vc.files(), std::vector<std::string>{"NightOw.txt"});
  EXPECT_EQ(vc.file_contents("NightOw.txt"),
            "0992,Night Owl BBS,Pat Sample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
            "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO,1:105/1,,,Local Node");
}

INSTANTIATE_TEST_SUITE_P(Noes, PassesAfterNoTest, ::testing::Values(1, 2), [](const auto& info) {
  return info.param == 1 ? std::string("OneNo") : std::to_string(info.param) + "Noes";
});

}  // namespace
