/*
 * Checks two lookups: key_by_name, from a key's name to its scan code and character, and
 * scan_code_for_char, from a character to the scan code of the key that types it. The expected
 * values come from a list of fixed names here and from the tables in key_cases.h, which are turned
 * into names with their modifiers. Names and characters that belong to no key are checked as well.
 */
#include "platform/keys/keystroke.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/terminal/key_cases.h"

namespace platform {
namespace {

using keycases::extended;

struct NameCase {
  std::string name;
  Keystroke expected;
};

// Joins the fixed names with those built from the key tables, so a key added to a table is tested
// under its names without a change here.
std::vector<NameCase> named_keys() {
  std::vector<NameCase> cases = {
      {"Enter", {28, 13}},
      {"Tab", {15, 9}},
      {"Backspace", {14, 8}},
      {"Ctrl-Enter", {28, 10}},
      {"Esc", {1, 27}},
      {"Shift-Tab", extended(15)},
      {"Home", extended(71)},
      {"Up", extended(72)},
      {"PgUp", extended(73)},
      {"Left", extended(75)},
      {"Right", extended(77)},
      {"End", extended(79)},
      {"Down", extended(80)},
      {"PgDn", extended(81)},
      {"Ins", extended(82)},
      {"Del", extended(83)},
      {"Ctrl-Left", extended(115)},
      {"Ctrl-Right", extended(116)},
      {"Ctrl-End", extended(117)},
      {"Ctrl-Home", extended(119)},
      {"Ctrl-Break", {0, 0}},
      {"Ctrl-2", {3, 0}},
  };
  for (const auto& key : keycases::kFunctionKeys) {
    const std::string f = "F" + std::to_string(key.number);
    cases.push_back({f, extended(key.plain)});
    // F11 and above are added without a modifier only; "Shift-F11" is among the unknown names
    // below.
    if (key.number > 10) continue;  // names with a modifier go up to F10
    cases.push_back({"Shift-" + f, extended(key.shift)});
    cases.push_back({"Ctrl-" + f, extended(key.ctrl)});
    cases.push_back({"Alt-" + f, extended(key.alt)});
  }
  for (const auto& key : keycases::kLetters) {
    // Names carry the capital letter, whichever case the table has. toupper is defined only for
    // values of an unsigned char, hence the cast.
    const std::string letter(
        1, static_cast<char>(std::toupper(static_cast<unsigned char>(key.letter))));
    // With Ctrl the key keeps its scan code and gives a control character; with Alt the same scan
    // code makes an extended key.
    cases.push_back({"Ctrl-" + letter, {key.scan, key.control}});
    cases.push_back({"Alt-" + letter, extended(key.scan)});
  }
  // Unlike letters, digits have a separate scan code for use with Alt.
  for (const auto& key : keycases::kDigits)
    cases.push_back({"Alt-" + std::string(1, key.digit), extended(key.alt_scan)});
  return cases;
}

TEST(KeyByName, EveryNameGivesThePcKeystroke) {
  for (const auto& [name, expected] : named_keys()) {
    auto key = key_by_name(name);
    ASSERT_TRUE(key) << name;
    EXPECT_EQ(key->scan, expected.scan) << name;
    EXPECT_EQ(key->chr, expected.chr) << name;
  }
}

TEST(KeyByName, UnknownNamesGiveNothing) {
  // Names must match exactly: "enter" differs from "Enter" only in its case. "Ctrl-1" is refused
  // although "Ctrl-2" is a key.
  for (const char* name : {"", "F0", "F13", "Shift-F11", "Ctrl-F0", "Alt-F100", "Ctrl-1", "Alt-",
                           "Ctrl-", "enter", "Alt-AB", "Meta-A"})
    EXPECT_FALSE(key_by_name(name)) << name;
}

TEST(ScanCodeForChar, EveryCharacterOfTheUsLayoutHasItsKeysCode) {
  for (const auto& key : keycases::kLetters) {
    EXPECT_EQ(scan_code_for_char(key.letter), key.scan) << key.letter;
    EXPECT_EQ(scan_code_for_char(std::toupper(key.letter)), key.scan) << key.letter;
  }
  // Both characters of a key share its scan code, since Shift changes the character and not the
  // key.
  for (const auto& key : keycases::kPunctuationKeys) {
    EXPECT_EQ(scan_code_for_char(key.plain), key.scan) << key.plain;
    EXPECT_EQ(scan_code_for_char(key.shifted), key.scan) << key.shifted;
  }
  EXPECT_EQ(scan_code_for_char(0x82), 0);  // é: typed by code, no key of its own
}

}  // namespace
}  // namespace platform
